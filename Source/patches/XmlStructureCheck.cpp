#include "patches/XmlStructureCheck.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

namespace
{
using TextPointer = juce::String::CharPointerType;

// The same characters the framework's parser accepts in tag and attribute names.
bool isIdentifierChar(juce::juce_wchar c)
{
    static const juce::uint32 legalChars[] = {0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0};
    if (c >= 0 && c < 160)
        return (legalChars[c >> 5] & (juce::uint32{1} << (c & 31))) != 0;
    return juce::CharacterFunctions::isLetterOrDigit(c) || c == '_' || c == '-' || c == ':' || c == '.';
}

// Stops at the first mismatch, so it never reads past the text's terminator.
bool startsWith(TextPointer p, const char* ascii)
{
    for (; *ascii != 0; ++ascii, ++p)
        if (*p != static_cast<juce::juce_wchar>(*ascii))
            return false;
    return true;
}

bool skipPast(TextPointer& p, const char* terminator)
{
    const auto index = p.indexOf(juce::CharPointer_ASCII(terminator));
    if (index < 0)
        return false;
    p += index + static_cast<int>(std::strlen(terminator));
    return true;
}

// Accepts "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" (any case, as the framework reads them) and decimal
// or hexadecimal character references of a real character. Anything else would make the framework
// consult a document type declaration or swallow following characters.
bool skipReference(TextPointer& p)
{
    ++p; // the ampersand
    for (const char* named : {"amp;", "quot;", "apos;", "lt;", "gt;"})
    {
        const auto length = static_cast<int>(std::strlen(named));
        if (p.compareIgnoreCaseUpTo(juce::CharPointer_ASCII(named), length) == 0)
        {
            p += length;
            return true;
        }
    }

    if (*p != '#')
        return false;
    ++p;

    juce::int64 code = 0;
    int numDigits = 0;
    if (*p == 'x' || *p == 'X')
    {
        ++p;
        for (int digit; (digit = juce::CharacterFunctions::getHexDigitValue(*p)) >= 0; ++p)
        {
            if (++numDigits > 8)
                return false;
            code = code * 16 + digit;
        }
    }
    else
    {
        for (; *p >= '0' && *p <= '9'; ++p)
        {
            if (++numDigits > 12)
                return false;
            code = code * 10 + (*p - '0');
        }
    }

    if (numDigits == 0 || *p != ';')
        return false;
    ++p;
    return code > 0 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
}

std::string_view bytesBetween(TextPointer start, TextPointer end)
{
    return {start.getAddress(), static_cast<size_t>(end.getAddress() - start.getAddress())};
}

// The name must be one the parser reads in full and a valid XML name, which the framework insists on
// for the elements and attributes it builds.
bool skipName(TextPointer& p)
{
    const auto start = p;
    while (isIdentifierChar(*p))
        ++p;
    return p != start && juce::XmlElement::isValidXmlName(juce::String(start, p));
}

// The names of a document's elements and attributes, counted as the parser will meet them: each new
// one becomes a framework identifier, which lives for the rest of the process.
class NameCount
{
public:
    bool admit(std::string_view name)
    {
        if (names.count(name) != 0)
            return true;
        if (names.size() >= XmlStructureCheck::maxDistinctNames)
            return false;
        names.insert(name);
        return true;
    }

private:
    std::unordered_set<std::string_view> names;
};

bool skipCountedName(TextPointer& p, NameCount& count)
{
    const auto start = p;
    return skipName(p) && count.admit(bytesBetween(start, p));
}

// Comments, processing instructions and CDATA sections; false when one is not closed.
enum class Skipped
{
    nothing,
    closed,
    unterminated
};

Skipped skipSpecialSection(TextPointer& p, bool allowCData)
{
    const char* terminator = nullptr;
    int openerLength = 0;
    if (startsWith(p, "<!--"))
        terminator = "-->", openerLength = 4;
    else if (startsWith(p, "<?"))
        terminator = "?>", openerLength = 2;
    else if (allowCData && startsWith(p, "<![CDATA["))
        terminator = "]]>", openerLength = 9;
    else
        return Skipped::nothing;

    p += openerLength;
    return skipPast(p, terminator) ? Skipped::closed : Skipped::unterminated;
}

// From just after the tag name to just after the tag's closing '>' or "/>". A name given twice is
// refused: the framework's parser keeps both, but a tree made from them cannot be written back as it
// was read. names is working storage, emptied here.
bool skipAttributes(TextPointer& p, bool& isEmptyElement, NameCount& count,
                    std::unordered_set<std::string_view>& names)
{
    names.clear();
    for (;;)
    {
        p.incrementToEndOfWhitespace();

        if (*p == '/' && p[1] == '>')
        {
            p += 2;
            isEmptyElement = true;
            return true;
        }

        if (*p == '>')
        {
            ++p;
            isEmptyElement = false;
            return true;
        }

        const auto nameStart = p;
        if (!skipCountedName(p, count))
            return false;
        if (!names.insert(bytesBetween(nameStart, p)).second ||
            names.size() > XmlStructureCheck::maxAttributesPerElement)
            return false;

        p.incrementToEndOfWhitespace();
        if (*p != '=')
            return false;
        ++p;
        p.incrementToEndOfWhitespace();

        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return false;
        ++p;

        for (;;)
        {
            const auto c = *p;
            if (c == 0)
                return false;
            if (c == quote)
            {
                ++p;
                break;
            }
            if (c == '&')
            {
                if (!skipReference(p))
                    return false;
                continue;
            }
            ++p;
        }
    }
}
} // namespace

namespace
{
// Prolog: white space, comments, the XML declaration and other processing instructions. False when one
// of them is not closed.
bool skipProlog(TextPointer& p)
{
    for (;;)
    {
        p.incrementToEndOfWhitespace();
        const auto skipped = skipSpecialSection(p, false);
        if (skipped == Skipped::unterminated)
            return false;
        if (skipped == Skipped::nothing)
            return true;
    }
}
} // namespace

namespace XmlStructureCheck
{
juce::String rootElementName(const juce::String& text)
{
    auto p = text.getCharPointer();
    if (!skipProlog(p) || *p != '<')
        return {};

    const auto start = ++p;
    while (isIdentifierChar(*p))
        ++p;
    return juce::String(start, p);
}

bool isSafeToParse(const juce::String& text, int maxDepth)
{
    auto p = text.getCharPointer();
    if (!skipProlog(p))
        return false;

    // A document type declaration fails here too: '!' cannot start a tag name.
    if (*p != '<')
        return false;

    NameCount nameCount;
    std::unordered_set<std::string_view> attributeNames;
    int depth = 0;
    for (;;)
    {
        // p is at the '<' of a start tag.
        ++p;
        if (!skipCountedName(p, nameCount))
            return false;

        bool isEmptyElement = false;
        if (!skipAttributes(p, isEmptyElement, nameCount, attributeNames))
            return false;

        if (isEmptyElement)
        {
            if (depth == 0)
                return true;
        }
        else if (++depth > maxDepth)
        {
            return false;
        }

        // Content up to the next start tag, or the end of the root element.
        for (;;)
        {
            const auto c = *p;
            if (c == 0)
                return false;

            if (c == '&')
            {
                if (!skipReference(p))
                    return false;
                continue;
            }

            if (c != '<')
            {
                ++p;
                continue;
            }

            // The framework's parser never gets past a processing instruction that is followed by text
            // inside an element (it rolls back to it for ever), so none is accepted there.
            if (startsWith(p, "<?"))
                return false;

            const auto skipped = skipSpecialSection(p, true);
            if (skipped == Skipped::unterminated)
                return false;
            if (skipped == Skipped::closed)
                continue;

            if (p[1] != '/')
                break; // a nested start tag

            p += 2;
            if (!skipName(p))
                return false;
            p.incrementToEndOfWhitespace();
            if (*p != '>')
                return false;
            ++p;
            if (--depth == 0)
                return true;
        }
    }
}
} // namespace XmlStructureCheck
