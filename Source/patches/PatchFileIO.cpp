#include "patches/PatchFileIO.h"

#include "patches/AtomicFileWriter.h"
#include "patches/FileAccess.h"
#include "patches/XmlStructureCheck.h"

#include <cstring>
#include <optional>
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
    auto xml = juce::XmlDocument(text).getDocumentElement();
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

juce::File patchFileFor(const juce::File& folder, const juce::String& patchName)
{
    if (folder == juce::File())
        return {};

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
} // namespace PatchFileIO
