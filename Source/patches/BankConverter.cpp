#include "patches/BankConverter.h"

#include "patches/FileAccess.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"
#include "patches/PresetChunkPreformated.h"

namespace
{
const juce::String base64Alphabet{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"};

int base64Value(juce::juce_wchar c) noexcept
{
    return c > 0 && c < 128 ? base64Alphabet.indexOfChar(c) : -1;
}

// At most maxBytes from the start of a plain file; empty when it is not one or cannot be opened.
juce::MemoryBlock readFileStart(const juce::File& file, size_t maxBytes)
{
    juce::MemoryBlock block;
    if (!FileAccess::isRegularFile(file))
        return block;

    juce::FileInputStream in(file);
    if (in.openedOk())
        in.readIntoMemoryBlock(block, static_cast<ssize_t>(maxBytes));
    return block;
}

// Characters a name can hold: what an XML attribute of a patch file can carry and read back, without
// control characters (C0, DEL and C1), surrogate halves or non-characters.
bool isNameCharacter(juce::juce_wchar c) noexcept
{
    return c >= 32 && !(c >= 127 && c < 160) && !(c >= 0xd800 && c <= 0xdfff) && c != 0xfffe && c != 0xffff &&
           c <= 0x10ffff;
}
} // namespace

BankConverter::BankConverter()
{
    initialiseLegacyParameterMap();
}

void BankConverter::initialiseLegacyParameterMap()
{
    legacyParameterMap = LegacyParameterMap::create();
}

bool BankConverter::convertBank(const std::vector<qelt::ProgramSlot>& programs)
{
    return programs.size() == static_cast<size_t>(programsPerBank) && convertChunk(programs.front());
}

bool BankConverter::convertChunk(const qelt::ProgramSlot& program)
{
    // A decoder of its own for every call, so tests from the scan and conversions never share state.
    PresetChunkPreformated decoder;
    const auto& chunk = program.getChunkData();
    return decoder.parseChunk(chunk.data(), chunk.size()) == PresetChunkPreformated::valid;
}

bool BankConverter::isConvertiblePbk(const juce::File& file)
{
    const auto bytes = readPbkProgramBytes(file, 0);
    if (bytes.isEmpty())
        return false;

    qelt::ProgramSlot program;
    return program.deserialize(bytes.getData(), bytes.getSize()) == qelt::ProgramSlot::ok &&
           convertChunk(program);
}

bool BankConverter::isConvertibleAUPreset(const juce::File& file)
{
    return isConvertibleAUPresetText(readPresetText(file));
}

bool BankConverter::isConvertibleAUPresetText(const juce::String& presetText)
{
    const auto image = presetProgramImage(presetText);
    if (image.getSize() != programImageSize)
        return false;

    qelt::ProgramSlot program;
    return program.deserialize(image.getData(), image.getSize()) == qelt::ProgramSlot::ok &&
           convertChunk(program);
}

juce::ValueTree BankConverter::convertPbkProgram(const juce::File& file, int index)
{
    const auto bytes = readPbkProgramBytes(file, index);
    return bytes.isEmpty() ? juce::ValueTree()
                           : convertProgramImage(bytes.getData(), bytes.getSize(), nullptr);
}

juce::ValueTree BankConverter::convertPbkProgram(const juce::MemoryBlock& bank, int index)
{
    const auto bytes = programBytesFromBank(bank, index);
    return bytes.isEmpty() ? juce::ValueTree()
                           : convertProgramImage(bytes.getData(), bytes.getSize(), nullptr);
}

juce::ValueTree BankConverter::convertAUPreset(const juce::File& file)
{
    // Read once: the test and the conversion work on the same text.
    return convertAUPresetText(readPresetText(file), file.getFileNameWithoutExtension());
}

juce::ValueTree BankConverter::convertAUPresetText(const juce::String& presetText,
                                                   const juce::String& patchName)
{
    const auto image = presetProgramImage(presetText);
    if (image.getSize() != programImageSize)
        return {};

    // A preset is named after its file; the name inside the image is not used.
    const auto name = cleanName(patchName);
    return convertProgramImage(image.getData(), image.getSize(), &name);
}

juce::ValueTree BankConverter::convertProgramImage(const void* data, size_t size,
                                                   const juce::String* nameOverride)
{
    qelt::ProgramSlot program;
    if (program.deserialize(data, size) != qelt::ProgramSlot::ok || !convertChunk(program))
        return {};

    const auto name = nameOverride != nullptr ? *nameOverride : decodeProgramName(program.getName());
    return createPatchFromLegacyProgram(name, program.toParameterData(legacyParameterMap));
}

juce::MemoryBlock BankConverter::readPbkBank(const juce::File& file)
{
    return readFileStart(file, bankFileSize);
}

juce::MemoryBlock BankConverter::readPbkProgramBytes(const juce::File& file, int index)
{
    if (!juce::isPositiveAndBelow(index, programsPerBank))
        return {};
    return programBytesFromBank(
        readFileStart(file, bankHeaderSize + static_cast<size_t>(index + 1) * programImageSize), index);
}

juce::MemoryBlock BankConverter::programBytesFromBank(const juce::MemoryBlock& bank, int index)
{
    if (!juce::isPositiveAndBelow(index, programsPerBank))
        return {};

    const auto start = bankHeaderSize + static_cast<size_t>(index) * programImageSize;
    // A bank cut short does not hold this program: nothing is read past the file's content.
    if (bank.getSize() < start + programImageSize)
        return {};
    return {static_cast<const char*>(bank.getData()) + start, programImageSize};
}

juce::String BankConverter::readPresetText(const juce::File& file)
{
    juce::MemoryBlock content;
    if (!FileAccess::readWholeFile(file, maxPresetFileBytes, content) || content.isEmpty())
        return {};
    return juce::String::createStringFromData(content.getData(), static_cast<int>(content.getSize()));
}

juce::String BankConverter::readFirstPlistKey(const juce::File& file)
{
    return firstElementText(readPresetText(file), "key");
}

juce::String BankConverter::readFirstPlistData(const juce::File& file)
{
    return firstElementText(readPresetText(file), "data");
}

juce::String BankConverter::firstElementText(const juce::String& text, const juce::String& tagName)
{
    const auto opening = "<" + tagName + ">";
    const auto start = text.indexOf(opening);
    if (start < 0)
        return {};

    const auto content = text.substring(start + opening.length());
    return content.upToFirstOccurrenceOf("</" + tagName + ">", false, false);
}

juce::MemoryBlock BankConverter::presetProgramImage(const juce::String& presetText)
{
    if (firstElementText(presetText, "key") != "Object Chunk")
        return {};
    return base64Decode(stripWhitespace(firstElementText(presetText, "data")));
}

juce::String BankConverter::stripWhitespace(const juce::String& text)
{
    return text.removeCharacters(" \t\n\r\f\v");
}

bool BankConverter::isBase64Char(juce::juce_wchar c) noexcept
{
    return base64Value(c) >= 0;
}

juce::MemoryBlock BankConverter::base64Decode(const juce::String& text)
{
    juce::MemoryOutputStream out;
    std::uint32_t group = 0;
    int inGroup = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto value = base64Value(*p);
        if (value < 0)
            break;

        group = (group << 6) | static_cast<std::uint32_t>(value);
        if (++inGroup == 4)
        {
            out.writeByte(static_cast<char>(group >> 16));
            out.writeByte(static_cast<char>(group >> 8));
            out.writeByte(static_cast<char>(group));
            group = 0;
            inGroup = 0;
        }
    }

    if (inGroup == 2)
    {
        out.writeByte(static_cast<char>(group >> 4));
    }
    else if (inGroup == 3)
    {
        out.writeByte(static_cast<char>(group >> 10));
        out.writeByte(static_cast<char>(group >> 2));
    }
    return out.getMemoryBlock();
}

juce::String BankConverter::decodeProgramName(const std::string& bytes)
{
    // The bytes are read as they are: no byte-order sniffing, so a name beginning with the bytes FF FE is
    // "ÿþ...", not UTF-16, and a one-byte name is a character of the same code page as a longer one.
    const auto* data = bytes.data();
    auto size = bytes.size();

    // The name field keeps 63 bytes, cut without regard to characters: a UTF-8 name cut inside its last
    // character is still a UTF-8 name, less that character.
    const auto isUtf8 = [data](size_t n)
    { return juce::CharPointer_UTF8::isValidString(data, static_cast<int>(n)); };
    if (size == static_cast<size_t>(qelt::ProgramSlot::nameFieldLength - 1) && !isUtf8(size))
    {
        for (size_t cut = 1; cut < 4 && cut < size; ++cut)
        {
            const auto lead = static_cast<unsigned char>(data[size - cut]);
            if ((lead & 0xc0) == 0x80)
                continue;
            // The tail is the start of a longer character than it holds: drop it if all before is UTF-8.
            const size_t needed = lead >= 0xf0 ? 4 : (lead >= 0xe0 ? 3 : (lead >= 0xc0 ? 2 : 1));
            if (needed > cut && isUtf8(size - cut))
                size -= cut;
            break;
        }
    }

    juce::String text;
    if (isUtf8(size))
    {
        text = juce::String(juce::CharPointer_UTF8(data), juce::CharPointer_UTF8(data + size));
        // A leading byte-order mark is no part of the name.
        if (text[0] == 0xfeff)
            text = text.substring(1);
    }
    else
    {
        for (size_t i = 0; i < size; ++i)
            text += juce::CharacterFunctions::getUnicodeCharFromWindows1252Codepage(
                static_cast<juce::uint8>(data[i]));
    }
    return cleanName(text);
}

juce::String BankConverter::cleanName(const juce::String& text)
{
    // Rebuilt character by character, so the result is also in canonical UTF-8 whatever the decoding kept.
    juce::String cleaned;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (isNameCharacter(*p))
            cleaned += *p;
    return cleaned.trim();
}

juce::ValueTree BankConverter::createPatchFromLegacyProgram(const juce::String& name,
                                                            const juce::ValueTree& parameterData)
{
    auto patch = PatchTrees::createEmptyPatchTree();
    patch.getChildWithName(PatchIds::metadata).setProperty(PatchIds::name, name, nullptr);
    patch.getChildWithName(PatchIds::parameter_data).copyPropertiesAndChildrenFrom(parameterData, nullptr);
    return patch;
}
