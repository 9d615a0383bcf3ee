#include "patches/PatchFileIO.h"

#include "patches/AtomicFileWriter.h"
#include "patches/FileAccess.h"
#include "patches/PatchNames.h"
#include "patches/XmlStructureCheck.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
void removeTextContent(juce::XmlElement& element)
{
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        removeTextContent(*child);
}

// The text with every character in its shortest UTF-8 form. Decoded file text can keep over-long
// sequences, which the framework writes back wrongly (it counts a string's bytes by re-encoding it but
// copies the raw ones), so a name read that way would be cut short when the patch is saved.
juce::String withCanonicalEncoding(const juce::String& text)
{
    if (text.getNumBytesAsUTF8() == std::strlen(text.toRawUTF8()))
        return text;

    std::vector<juce::juce_wchar> characters;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        characters.push_back(p.getAndAdvance());
    characters.push_back(0);
    return juce::String(juce::CharPointer_UTF32(characters.data()));
}

// The text with every numeric reference in an attribute value to a character beyond ASCII written as the
// character itself, for text that passed the structure check (every reference is one of a real character).
// The framework's parser appends such a character to the value read so far by walking the whole value again,
// which takes time growing with the square of its length: a note of 16384 Chinese characters, each written
// as a reference, took it tens of milliseconds. What is read is the same: the framework adds a reference's
// character as it adds one written as itself. Comments, processing instructions and CDATA sections are
// passed over, and references in text content are left to the parser, which reads text there as markup.
juce::String withCharactersForReferences(const juce::String& text)
{
    const auto* const bytes = text.toRawUTF8();
    const auto size = std::strlen(bytes);
    const std::string_view all(bytes, size);
    if (all.find("&#") == std::string_view::npos)
        return text;

    std::string out;
    out.reserve(size);
    size_t i = 0;
    const auto copyPast = [&](std::string_view terminator)
    {
        const auto end = all.find(terminator, i);
        const auto to = end == std::string_view::npos ? size : end + terminator.size();
        out.append(all.substr(i, to - i));
        i = to;
    };
    char quote = 0;
    bool inTag = false;
    while (i < size)
    {
        const auto c = bytes[i];
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
            else if (c == '&' && i + 1 < size && bytes[i + 1] == '#')
            {
                const auto hex = i + 2 < size && (bytes[i + 2] == 'x' || bytes[i + 2] == 'X');
                auto j = i + (hex ? 3 : 2);
                juce::int64 code = 0;
                for (; j < size && j - i < 16 && code <= 0x10ffff; ++j)
                {
                    const auto digit =
                        juce::CharacterFunctions::getHexDigitValue(static_cast<juce::juce_wchar>(bytes[j]));
                    if (digit < 0 || (!hex && digit > 9))
                        break;
                    code = code * (hex ? 16 : 10) + digit;
                }
                if (j < size && bytes[j] == ';' && code >= 0x80 && code <= 0x10ffff &&
                    !(code >= 0xd800 && code <= 0xdfff))
                {
                    char encoded[4];
                    const auto length =
                        juce::CharPointer_UTF8::getBytesRequiredFor(static_cast<juce::juce_wchar>(code));
                    juce::CharPointer_UTF8(encoded).write(static_cast<juce::juce_wchar>(code));
                    out.append(encoded, length);
                    i = j + 1;
                    continue;
                }
            }
        }
        else if (inTag)
        {
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                inTag = false;
        }
        else if (c == '<')
        {
            const auto rest = all.substr(i);
            if (rest.rfind("<!--", 0) == 0)
            {
                copyPast("-->");
                continue;
            }
            if (rest.rfind("<![CDATA[", 0) == 0)
            {
                copyPast("]]>");
                continue;
            }
            if (rest.rfind("<?", 0) == 0)
            {
                copyPast("?>");
                continue;
            }
            inTag = true;
        }
        out.push_back(c);
        ++i;
    }
    return juce::String::fromUTF8(out.data(), static_cast<int>(out.size()));
}

bool isReservedDeviceName(const juce::String& baseName)
{
    static const juce::StringArray devices{"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                           "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                           "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    return devices.contains(baseName.upToFirstOccurrenceOf(".", false, false).trimEnd(), true);
}
} // namespace

namespace PatchFileIO
{
juce::XmlElement::TextFormat textFormat()
{
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    return format;
}

juce::MemoryBlock toFileContent(const juce::ValueTree& patch)
{
    const auto xml = patch.createXml();
    if (xml == nullptr)
        return {};

    juce::MemoryOutputStream out;
    xml->writeTo(out, textFormat());
    return out.getMemoryBlock();
}

bool writePatchFile(const juce::ValueTree& patch, const juce::File& file, PatchFileStamp* written,
                    juce::String* failure)
{
    const auto content = toFileContent(patch);
    const auto result = content.getSize() == 0 ? juce::Result::fail("The patch is empty.")
                                               : AtomicFileWriter::writeFile(file, content);
    if (failure != nullptr)
        *failure = result.getErrorMessage();
    if (result.failed())
        return false;
    if (written != nullptr)
        *written = PatchFileStamp::ofWritten(file, content);
    return true;
}

std::unique_ptr<juce::XmlElement> parseXmlText(const juce::String& rawText)
{
    const auto text = withCanonicalEncoding(rawText);
    if (!XmlStructureCheck::isSafeToParse(text, maxElementNesting))
        return nullptr;

    // Parsed from text, the document has no file to resolve external references against.
    auto xml = juce::XmlDocument(withCharactersForReferences(text)).getDocumentElement();
    if (xml != nullptr)
        removeTextContent(*xml);
    return xml;
}

namespace
{
// The file's text, or nothing when it is not a readable plain file of at most maxPatchFileBytes; stamp,
// when given, receives the stamp of the bytes read.
std::optional<juce::String> readFileText(const juce::File& file, PatchFileStamp* stamp = nullptr)
{
    const auto before = stamp != nullptr ? PatchFileStamp::describe(file) : PatchFileStamp::Description();
    juce::MemoryBlock content;
    if (!FileAccess::readWholeFile(file, PatchFileIO::maxPatchFileBytes, content) || content.getSize() == 0)
        return std::nullopt;
    if (stamp != nullptr)
        *stamp = PatchFileStamp::ofRead(before, content.getData(), content.getSize());

    // Same decoding as the framework's file reading: byte-order marks honoured, UTF-8 otherwise, and
    // text that is not UTF-8 read as Windows-1252.
    return juce::String::createStringFromData(content.getData(), static_cast<int>(content.getSize()));
}
} // namespace

std::unique_ptr<juce::XmlElement> readXmlFile(const juce::File& file)
{
    const auto text = readFileText(file);
    return text.has_value() ? parseXmlText(*text) : nullptr;
}

LibraryFile readLibraryFile(const juce::File& file)
{
    LibraryFile result;
    const auto text = readFileText(file, &result.stamp);
    if (!text.has_value() || XmlStructureCheck::rootElementName(*text) != "patch")
        return result;

    result.xml = parseXmlText(*text);
    result.kind = result.xml != nullptr && result.xml->hasTagName("patch") ? LibraryFileKind::patch
                                                                           : LibraryFileKind::damagedPatch;
    if (result.kind != LibraryFileKind::patch)
        result.xml.reset();
    return result;
}

juce::ValueTree readPatchTree(const juce::File& file, PatchFileStamp* stamp)
{
    if (stamp != nullptr)
        *stamp = {};
    const auto text = readFileText(file, stamp);
    const auto xml = text.has_value() ? parseXmlText(*text) : nullptr;
    return xml != nullptr ? juce::ValueTree::fromXml(*xml) : juce::ValueTree();
}

namespace
{
juce::File fileSpelled(const juce::File& folder, const juce::String& patchName)
{

    juce::String baseName;
    for (auto p = patchName.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        const bool unusable = c < 32 || c == 127 || juce::String("/\\:*?\"<>|").containsChar(c);
        baseName << (unusable ? juce::juce_wchar('_') : c);
    }

    baseName = baseName.trimCharactersAtStart(". ").trimCharactersAtEnd(". ");
    if (baseName.isEmpty())
        return {};
    if (isReservedDeviceName(baseName))
        baseName << "_";

    // Not getChildFile, which would take a name starting with '~' for a path in a home folder.
    const juce::File file{folder.getFullPathName() + juce::File::getSeparatorString() + baseName + ".xml"};
    return file.getParentDirectory() == folder ? file : juce::File();
}
} // namespace

juce::File patchFileFor(const juce::File& folder, const juce::String& patchName)
{
    if (folder == juce::File())
        return {};
    // A name that looks the same has one file, however its accents are stored: the file of that name that is
    // there (as typed, or as another system or program spelled it), else the composed spelling.
    const auto composed = PatchNames::comparable(patchName);
    if (composed == patchName && PatchNames::decomposed(patchName) == patchName)
        return fileSpelled(folder, patchName);
    for (const auto& spelling : {patchName, composed, PatchNames::decomposed(patchName)})
        if (const auto file = fileSpelled(folder, spelling); file != juce::File() && file.exists())
            return file;
    return fileSpelled(folder, composed);
}
} // namespace PatchFileIO
