#pragma once

#include "patches/BankConverterInterface.h"
#include "patches/LegacyParameterMap.h"
#include "patches/ProgramSlot.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/**
    Turns the previous generation's banks (".pbk": a 16-byte header, then 64 program images of 11364
    bytes each) and presets (".aupreset": a property list whose first key is "Object Chunk" and whose first
    data element holds one program image in base64) into patch trees. Its tests tell the library scan
    which such files are importable; the patch manager's import converts them. It never writes files.

    Everything read comes from files anybody may have made: files are read only when they are plain files
    and only up to the size the format needs, a program image is checked against its buffer, names are
    freed of control characters, and stored values reach the patch limited to 0..1.

    Calls are independent of each other and may run on any thread; the converter only reads its map
    after construction.
*/
class BankConverter : public qelt::BankConverterInterface
{
public:
    static constexpr int programsPerBank = 64;
    static constexpr size_t programImageSize = 11364;
    static constexpr size_t bankHeaderSize = 16;
    static constexpr size_t bankFileSize = bankHeaderSize + programsPerBank * programImageSize;
    // A preset holds one image of 11364 bytes as base64 text; a file far larger is no preset.
    static constexpr size_t maxPresetFileBytes = 1u << 20;

    BankConverter();

    // True when the list holds exactly 64 programs and the first one passes convertChunk.
    bool convertBank(const std::vector<qelt::ProgramSlot>& programs) override;
    // True when the program's chunk parses as one of the previous generation's own.
    bool convertChunk(const qelt::ProgramSlot& program) override;

    // A bank is importable when its first program is convertible.
    bool isConvertiblePbk(const juce::File& file);
    // A preset is importable when its first key is "Object Chunk" and its first data element decodes to
    // a convertible image of exactly 11364 bytes.
    bool isConvertibleAUPreset(const juce::File& file);
    bool isConvertibleAUPresetText(const juce::String& presetText);

    // Program index (0 to 63) of a bank as a patch named after the program's own name; an invalid tree
    // when the program is missing or not convertible. The file version reads the file for this program
    // alone; an import reads the bank once with readPbkBank and converts from that.
    juce::ValueTree convertPbkProgram(const juce::File& file, int index);
    juce::ValueTree convertPbkProgram(const juce::MemoryBlock& bank, int index);

    // A preset as a patch named after the file (its name without extension); an invalid tree when it is
    // not convertible. The text version takes the file's text and the name to give the patch.
    juce::ValueTree convertAUPreset(const juce::File& file);
    juce::ValueTree convertAUPresetText(const juce::String& presetText, const juce::String& patchName);

    // The bank's bytes, at most bankFileSize of them (anything after the 64th program is never used);
    // empty when the file is not a readable plain file.
    static juce::MemoryBlock readPbkBank(const juce::File& file);
    // The 11364 bytes of one program, or an empty block when the index is outside 0..63 or the bank
    // does not hold the whole program.
    static juce::MemoryBlock readPbkProgramBytes(const juce::File& file, int index);
    static juce::MemoryBlock programBytesFromBank(const juce::MemoryBlock& bank, int index);

    // A preset's text (the framework's decoding: UTF-8 unless a byte-order mark says otherwise); empty when
    // it is not a readable plain file of at most maxPresetFileBytes.
    static juce::String readPresetText(const juce::File& file);
    // What follows the first "<key>" ("<data>") of the preset's text, up to the next "</key>" ("</data>")
    // or to the end; empty when there is none. Exact, case-sensitive matching.
    static juce::String readFirstPlistKey(const juce::File& file);
    static juce::String readFirstPlistData(const juce::File& file);
    static juce::String firstElementText(const juce::String& text, const juce::String& tagName);

    // The program image a preset's text carries: its first data element with all white space removed
    // (property lists wrap base64 into lines, with any line ends and indentation), decoded. Empty when the
    // first key is not "Object Chunk".
    static juce::MemoryBlock presetProgramImage(const juce::String& presetText);

    // Removes every white-space character (space, tab, line feed, carriage return, form feed, vertical tab).
    static juce::String stripWhitespace(const juce::String& text);
    // Decodes base64 (RFC 4648 alphabet) up to the first "=" or character outside the alphabet; a final
    // group of 2 or 3 characters yields 1 or 2 bytes, a single leftover character nothing.
    static juce::MemoryBlock base64Decode(const juce::String& text);
    static bool isBase64Char(juce::juce_wchar c) noexcept;

    // A program's name bytes as text: UTF-8 (a last character cut by the 63-byte field dropped, a leading
    // byte-order mark too), Windows-1252 byte by byte when they are not UTF-8, with control and other
    // characters that patch files cannot carry removed and white space trimmed at both ends.
    static juce::String decodeProgramName(const std::string& bytes);
    // The same cleaning for text already decoded (file names).
    static juce::String cleanName(const juce::String& text);

    // The empty patch tree with the given name and the properties and children of the parameter data.
    static juce::ValueTree createPatchFromLegacyProgram(const juce::String& name,
                                                        const juce::ValueTree& parameterData);

    const LegacyParameterMap::Map& getLegacyParameterMap() const noexcept { return legacyParameterMap; }

private:
    void initialiseLegacyParameterMap();
    // The image's program, or an invalid tree when the image is refused or its chunk is not convertible.
    juce::ValueTree convertProgramImage(const void* data, size_t size, const juce::String* nameOverride);

    LegacyParameterMap::Map legacyParameterMap;
};
