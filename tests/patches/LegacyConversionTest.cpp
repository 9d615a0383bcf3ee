/*
 * Checks the path from old banks and presets to patches: BankConverter finds the program image in
 * a file, reads its name and stored values, and gives each value the parameter ID that the legacy
 * map holds for its position. The fixtures build images whose values follow from a position and a
 * seed, so a converted patch can be compared value by value without a stored reference. The later
 * tests cover the steps on their own, among them property list text, Base64 and name decoding, and
 * the last one carries decoded names on through PatchFileIO to disk and back.
 */
#include "LegacyFixtures.h"

#include "patches/BankConverter.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "processor/ParameterLayoutTestHost.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using legacytest::Bytes;

namespace
{
// An empty block holds no data pointer at all, which MemoryBlock's own comparison passes to memcmp.
std::string asBytes(const juce::MemoryBlock& block)
{
    return block.isEmpty() ? std::string()
                           : std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// The block has no terminating zero, so its size has to go along with the pointer.
juce::String asText(const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8(static_cast<const char*>(block.getData()),
                                  static_cast<int>(block.getSize()));
}

// Every "PARAM" of a converted program holds the map's ID for its position and the stored value.
void expectMappedValues(const juce::ValueTree& patch, const LegacyParameterMap::Map& map, int seed)
{
    // The seed must be the one the program was made with; for the regular bank that is the
    // program's zero-based index. A failed ASSERT here leaves only this helper, and the calling
    // test goes on.
    const auto data = patch.getChildWithName(PatchIds::parameter_data);
    ASSERT_EQ(data.getNumChildren(), legacytest::storedValues);
    for (int i = 0; i < data.getNumChildren(); ++i)
    {
        const auto child = data.getChild(i);
        EXPECT_EQ(child[PatchIds::id].toString(), map.at(i)) << i;
        // Both sides widen to double before an exact comparison, so a value that was rounded or
        // rescaled on its way fails.
        EXPECT_EQ(static_cast<double>(child[PatchIds::value]),
                  static_cast<double>(legacytest::fixtureValue(i, seed)))
            << i;
    }
}
} // namespace

TEST(LegacyConversion, TheMapNamesTodaysParametersInTheStoredOrder)
{
    const BankConverter converter;
    const auto& map = converter.getLegacyParameterMap();
    // The keys are unique integers, so 697 of them from 0 to 696 leave no gap, and every stored
    // position has an ID.
    ASSERT_EQ(map.size(), 697u);
    EXPECT_EQ(map.begin()->first, 0);
    EXPECT_EQ(map.rbegin()->first, 696);

    // The landmarks sit at the edges of blocks of 15, where a shift by one would show:
    // VCO1PwmDepth at 4 has its last modulation value at 4 + 14 = 18, and the next block starts at
    // 19. The last block runs the same way from 682 to 696.
    const std::pair<int, const char*> landmarks[] = {
        {0, "GlobalTempo"},
        {1, "GlobalA440"},
        {4, "VCO1PwmDepth"},
        {12, "VCO1PwmDepthEnvAmp"},
        {13, "VCO1PwmDepthEnvAttack"},
        {18, "VCO1PwmDepthEnvVelo"},
        {19, "VCO1FmLfoShape"},
        {148, "SHTriggerSource"},
        {494, "VCFFreq"},
        {509, "VCFResonance"},
        {617, "PI_PAN_POS"},
        {631, "PI_PAN_POSEnvVelo"},
        {632, "PPCLfoDepth"},
        {682, "DelayFeedback"},
        {696, "DelayFeedbackEnvVelo"},
    };
    for (const auto& [position, id] : landmarks)
        EXPECT_EQ(map.at(position), juce::String(id)) << position;

    // Apart from the tempo and the old pan position, every stored value has a parameter to go to.
    test::ParameterLayoutHost host;
    for (const auto& [position, id] : map)
    {
        // The prefix also covers the modulation values of the old pan position, such as
        // PI_PAN_POSEnvVelo at 631. Any other ID without a parameter would be a stored value that
        // a converted patch can't deliver.
        if (id != "GlobalTempo" && !id.startsWith("PI_PAN_POS"))
        {
            EXPECT_NE(host.tree->getParameter(id), nullptr) << position << " " << id;
        }
    }
}

TEST(LegacyConversion, BankProgramsBecomePatchesWithTheMappedValues)
{
    test::TempFolder folder;
    const auto bank = legacytest::writeBank(folder / "Strings.pbk", legacytest::regularBank());

    BankConverter converter;
    EXPECT_TRUE(converter.isConvertiblePbk(bank));

    // Both ends of the bank, the second program and one in the middle: a wrong image size or
    // header size would shift all but the first of them further with each program.
    for (const int k : {0, 1, 37, 63})
    {
        const auto patch = converter.convertPbkProgram(bank, k);
        ASSERT_TRUE(patch.hasType(PatchIds::patch)) << k;
        // The children are fetched by index here, so their order counts as well: metadata,
        // parameters, macros.
        ASSERT_EQ(patch.getNumChildren(), 3);
        const auto metadata = patch.getChild(0);
        EXPECT_TRUE(metadata.hasType(PatchIds::metadata));
        // Indexes count from 0 and the fixture's names from 1, so index 37 must give "Program 38".
        EXPECT_EQ(metadata[PatchIds::name].toString(), "Program " + juce::String(k + 1));
        EXPECT_EQ(metadata[PatchIds::favourite].toString(), "0");
        EXPECT_EQ(metadata[PatchIds::instrument].toString(), "Zorvan3");
        // The old format supplies none of these; an absent property and an empty one both read as
        // empty text here.
        for (const auto* empty : {&PatchIds::author, &PatchIds::collection, &PatchIds::notes,
                                  &PatchIds::category, &PatchIds::types, &PatchIds::timbres})
            EXPECT_EQ(metadata[*empty].toString(), juce::String()) << empty->toString();

        const auto macros = patch.getChild(2);
        EXPECT_TRUE(macros.hasType(PatchIds::macro_data));
        ASSERT_EQ(macros.getNumChildren(), 4);
        for (int n = 0; n < 4; ++n)
        {
            EXPECT_EQ(macros.getChild(n).getType().toString(), "macro" + juce::String(n + 1));
            EXPECT_EQ(macros.getChild(n)[PatchIds::name].toString(), "Macro " + juce::String(n + 1));
            // A converted program starts with its four macros named but without mappings.
            EXPECT_EQ(macros.getChild(n).getNumChildren(), 0);
        }

        EXPECT_TRUE(patch.getChild(1).hasType(PatchIds::parameter_data));
        expectMappedValues(patch, converter.getLegacyParameterMap(), k);
    }

    // The bank read once converts exactly as the file does.
    const auto bytes = BankConverter::readPbkBank(bank);
    // The size must be the whole bank's, since the overload that takes bytes finds program 63 at
    // its very end.
    EXPECT_EQ(bytes.getSize(), BankConverter::bankFileSize);
    EXPECT_TRUE(converter.convertPbkProgram(bytes, 63).isEquivalentTo(converter.convertPbkProgram(bank, 63)));
    // An index just outside 0 to 63 gives an invalid tree instead of a read beyond the programs.
    EXPECT_FALSE(converter.convertPbkProgram(bytes, 64).isValid());
    EXPECT_FALSE(converter.convertPbkProgram(bytes, -1).isValid());
}

TEST(LegacyConversion, ABankIsJudgedByItsFirstProgram)
{
    test::TempFolder folder;
    BankConverter converter;

    auto laterForeign = legacytest::regularBank();
    // Index 5 is the sixth program. The bank as a whole is still accepted because program 0 is the
    // instrument's own, and the foreign program is refused only when it is converted itself.
    laterForeign[5] =
        legacytest::imageOf(legacytest::makeProgram("Foreign", 5, {{"PIID", legacytest::bytesOf("ABCD")}}));
    const auto mixed = legacytest::writeBank(folder / "Mixed.pbk", laterForeign);
    EXPECT_TRUE(converter.isConvertiblePbk(mixed));
    EXPECT_TRUE(converter.convertPbkProgram(mixed, 4).isValid());
    EXPECT_FALSE(converter.convertPbkProgram(mixed, 5).isValid());

    auto firstForeign = legacytest::regularBank();
    // The same foreign image at the front now turns the whole bank away, although the programs
    // behind it would convert.
    firstForeign[0] = laterForeign[5];
    EXPECT_FALSE(converter.isConvertiblePbk(legacytest::writeBank(folder / "Foreign.pbk", firstForeign)));

    // A bank cut short in its third program: the first two convert, the rest is not there.
    const auto full = legacytest::writeBank(folder / "Full.pbk", legacytest::regularBank());
    juce::MemoryBlock content;
    full.loadFileAsData(content);
    // Programs 0 and 1 are complete and program 2 has only its first 100 bytes. Program 63 lies
    // wholly past the end, so both a partial image and an absent one are tried.
    content.setSize(BankConverter::bankHeaderSize + 2 * BankConverter::programImageSize + 100);
    const auto cut = folder / "Cut.pbk";
    cut.replaceWithData(content.getData(), content.getSize());
    EXPECT_TRUE(converter.isConvertiblePbk(cut));
    EXPECT_TRUE(converter.convertPbkProgram(cut, 1).isValid());
    EXPECT_FALSE(converter.convertPbkProgram(cut, 2).isValid());
    EXPECT_FALSE(converter.convertPbkProgram(cut, 63).isValid());

    const auto text = folder / "Text.pbk";
    text.replaceWithText("not a bank");
    EXPECT_FALSE(converter.isConvertiblePbk(text));
    EXPECT_FALSE(converter.isConvertiblePbk(folder / "Missing.pbk"));
    // The folder itself exists but is no file that could be read as a bank.
    EXPECT_FALSE(converter.isConvertiblePbk(folder.get()));
}

TEST(LegacyConversion, PresetsAreRecognisedWhateverTheirLineLayout)
{
    test::TempFolder folder;
    BankConverter converter;
    // The image carries the name "Inner" and the seed 9; the name must not reach the patch, the
    // values made from the seed must.
    const auto image = legacytest::imageOf(legacytest::makeProgram("Inner", 9));

    struct Case
    {
        const char* what;
        legacytest::PresetLayout layout;
    };
    // A layout gives the line break, the indent and the number of Base64 characters in a line. The
    // limit of 1 << 20 is meant to keep the data on a single line, while 4 breaks it after every
    // group of three bytes. The layouts differ only in white space, so each must yield the same
    // values.
    const Case cases[] = {
        {"line feeds and tabs", {"\n", "\t"}},  {"carriage return and line feed", {"\r\n", "\t"}},
        {"carriage returns alone", {"\r", ""}}, {"indented with spaces", {"\n", "        "}},
        {"one long line", {"", "", 1 << 20}},   {"lines of one group", {"\r\n", " \t ", 4}},
    };

    for (const auto& c : cases)
    {
        const auto file =
            legacytest::writePreset(folder / "Warm Lead.aupreset", legacytest::presetText(image, c.layout));
        EXPECT_TRUE(converter.isConvertibleAUPreset(file)) << c.what;
        const auto patch = converter.convertAUPreset(file);
        ASSERT_TRUE(patch.isValid()) << c.what;
        // Named after its file, not after the name inside the image or the property list.
        EXPECT_EQ(patch.getChildWithName(PatchIds::metadata)[PatchIds::name].toString(), "Warm Lead")
            << c.what;
        expectMappedValues(patch, converter.getLegacyParameterMap(), 9);
    }
}

TEST(LegacyConversion, PresetsThatAreNotOneProgramAreNotImportable)
{
    test::TempFolder folder;
    BankConverter converter;
    const auto image = legacytest::imageOf(legacytest::makeProgram("Inner", 2));

    // One byte more or less is enough for refusal: the decoded data must have exactly the size of
    // a program image.
    auto longer = image;
    longer.push_back(0);
    auto shorter = image;
    shorter.pop_back();
    const auto foreign =
        legacytest::imageOf(legacytest::makeProgram("Other", 2, {{"PIID", legacytest::bytesOf("ABCD")}}));
    // The chunk is filed under "manufacturer" here, and the expected key is added behind it in the
    // case below. Only the first key in the text is looked at, so the later one doesn't help.
    auto otherKeyFirst = legacytest::presetText(image, {"\n", "\t", 68, "manufacturer"});
    // Puts a character that isn't Base64 in front of the data, where decoding stops before the
    // first byte. The search text relies on the default layout of presetText; if that changed,
    // nothing would be replaced and the preset would be accepted.
    auto brokenText = legacytest::presetText(image).replace("\t<data>\n\t", "\t<data>\n\t!");

    struct Case
    {
        const char* what;
        juce::String text;
    };
    const Case cases[] = {
        {"image one byte longer", legacytest::presetText(longer)},
        {"image one byte shorter", legacytest::presetText(shorter)},
        {"image of another product", legacytest::presetText(foreign)},
        {"another key first, the chunk key later",
         otherKeyFirst.replace("</dict>", "<key>Object Chunk</key></dict>")},
        {"a character outside the alphabet at the start", brokenText},
        {"key in another case", legacytest::presetText(image, {"\n", "\t", 68, "object chunk"})},
        {"no data element", "<plist><dict><key>Object Chunk</key></dict></plist>"},
        {"empty file", ""},
    };

    // Conversion has to refuse by itself as well, without counting on the caller to have asked
    // isConvertibleAUPreset first.
    for (const auto& c : cases)
    {
        const auto file = legacytest::writePreset(folder / "Case.aupreset", c.text);
        EXPECT_FALSE(converter.isConvertibleAUPreset(file)) << c.what;
        EXPECT_FALSE(converter.convertAUPreset(file).isValid()) << c.what;
    }
    EXPECT_FALSE(converter.isConvertibleAUPreset(folder / "Missing.aupreset"));
    EXPECT_FALSE(converter.convertAUPreset(folder / "Missing.aupreset").isValid());
}

TEST(LegacyConversion, PropertyListElementsAreTakenFromTheFirstOccurrence)
{
    test::TempFolder folder;
    const auto file = legacytest::writePreset(
        folder / "P.aupreset", "<key>First</key><data>AB\n\tCD</data><key>Second</key><data>EF");
    // Reading an element keeps the line breaks and tabs inside it; removing them is left to
    // stripWhitespace. An element without its end tag gives the rest of the text, tag names are
    // matched by case, and a file that can't be read gives empty text.
    EXPECT_EQ(BankConverter::readFirstPlistKey(file), "First");
    EXPECT_EQ(BankConverter::readFirstPlistData(file), "AB\n\tCD");
    EXPECT_EQ(BankConverter::firstElementText("<data>unterminated", "data"), "unterminated");
    EXPECT_EQ(BankConverter::firstElementText("<DATA>upper</DATA>", "data"), juce::String());
    EXPECT_EQ(BankConverter::readFirstPlistKey(folder / "Missing.aupreset"), juce::String());
    EXPECT_EQ(BankConverter::stripWhitespace(" A\tB\r\nC\fD\vE "), "ABCDE");
}

TEST(LegacyConversion, Base64Decoding)
{
    // Decoding ends at the first character outside the alphabet, including '=' and a space, and
    // keeps the whole bytes gathered so far. "TW Fu" stops after 2 characters, 12 bits, which hold
    // one byte, "M"; this is why white space has to be stripped first. A lone "T" has 6 bits and
    // gives nothing, while missing padding does no harm: "TWE" still gives "Ma".
    const std::pair<const char*, const char*> cases[] = {
        {"TWFu", "Man"},          {"TWE", "Ma"},     {"TQ", "M"},          {"T", ""},      {"TWFuTQ", "ManM"},
        {"TWE=", "Ma"},           {"TQ==TWFu", "M"}, {"TWFu!TWFu", "Man"}, {"TW Fu", "M"}, {"", ""},
        {"+/+/", "\xfb\xff\xbf"},
    };
    for (const auto& [encoded, decoded] : cases)
        EXPECT_EQ(asBytes(BankConverter::base64Decode(encoded)), std::string(decoded)) << encoded;

    // Text from JUCE's own encoder: 20 bytes become 28 characters, the last of them padding.
    EXPECT_EQ(asText(BankConverter::base64Decode(juce::Base64::toBase64("any carnal pleasure."))),
              "any carnal pleasure.");
    // The first and last character of each range in the alphabet, and its two symbols; then
    // neighbours that must stay outside, such as the '-' and '_' of the URL variant.
    for (const auto c : juce::String("AZaz09+/"))
        EXPECT_TRUE(BankConverter::isBase64Char(c));
    for (const auto c : juce::String("=-_ .\n"))
        EXPECT_FALSE(BankConverter::isBase64Char(c));
}

TEST(LegacyConversion, ProgramNamesLoseWhatAPatchFileCannotCarry)
{
    // Control characters go wherever they stand, and white space only at the ends. A name can come
    // out empty, and "../x" passes unchanged: decoding a name doesn't turn it into a file name,
    // which is the task of PatchFileIO::patchFileFor.
    const std::pair<std::string, juce::String> cases[] = {
        {"Plain Name", "Plain Name"},
        {"  Padded\t", "Padded"},
        {"Bell\x01\x1f\x7f Tone", "Bell Tone"},
        {"Caf\xc3\xa9", juce::String::fromUTF8("Caf\xc3\xa9")},
        {"Caf\xe9", juce::String::fromUTF8("Caf\xc3\xa9")}, // not UTF-8: read as Windows-1252
        {"\x01\x02", ""},
        {"", ""},
        {"../x", "../x"},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(BankConverter::decodeProgramName(bytes), expected) << bytes;
}

TEST(LegacyConversion, ValuesThatAreNotNormalisedReachThePatchLimited)
{
    auto program = legacytest::makeProgram("Wild", 1);
    // NaN needs attention of its own, because it compares false with both limits and would slip
    // through a plain clamp; it must become 0. The infinities and the finite values go to the
    // nearer end of 0 to 1.
    program.setParameter(494, std::numeric_limits<float>::quiet_NaN());
    program.setParameter(509, std::numeric_limits<float>::infinity());
    program.setParameter(524, -std::numeric_limits<float>::infinity());
    program.setParameter(539, 7.5f);
    program.setParameter(554, -1.0f);

    test::TempFolder folder;
    // A bank of a single image is enough, since only program 0 is converted.
    const auto bank = legacytest::writeBank(folder / "Wild.pbk", {legacytest::imageOf(program)});
    BankConverter converter;
    const auto data = converter.convertPbkProgram(bank, 0).getChildWithName(PatchIds::parameter_data);
    ASSERT_EQ(data.getNumChildren(), legacytest::storedValues);

    const std::pair<int, double> expected[] = {{494, 0.0}, {509, 1.0}, {524, 0.0}, {539, 1.0}, {554, 0.0}};
    for (const auto& [position, value] : expected)
        EXPECT_EQ(static_cast<double>(data.getChild(position)[PatchIds::value]), value) << position;
}

TEST(LegacyConversion, AWholeBankOfSlotsIsJudgedByItsFirstProgram)
{
    BankConverter converter;
    // The slots come straight from memory here, without a file. 63 good programs are refused for
    // their number, and 64 are refused when only the first is a blank slot.
    std::vector<qelt::ProgramSlot> programs(64, legacytest::makeProgram("Own"));
    EXPECT_TRUE(converter.convertBank(programs));
    programs.pop_back();
    EXPECT_FALSE(converter.convertBank(programs));
    programs.push_back(legacytest::makeProgram("Own"));
    programs.front() = qelt::ProgramSlot();
    EXPECT_FALSE(converter.convertBank(programs));
}

namespace
{
// A name's bytes and the patch name they must give.
struct NameCase
{
    // Kept as raw bytes, since many of the names are not valid UTF-8 and a juce::String couldn't
    // hold them unchanged.
    std::string bytes;
    juce::String expected;
};

std::string utf8Of(juce::juce_wchar c)
{
    return juce::String::charToString(c).toStdString();
}

// Characters no name keeps: C0 and C1 controls, DEL, non-characters, and the code page's unused bytes.
bool isDropped(juce::juce_wchar c)
{
    // 0xa0 is the first character kept above the C1 controls. The limits apply to decoded
    // characters, not to bytes: byte 0x80 in Windows-1252 becomes a character far above this range
    // and stays.
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0xfffe || c == 0xffff;
}

// Windows-1252 as the code page defines it; 0 where it defines no character.
juce::juce_wchar windows1252(std::uint8_t byte)
{
    static const juce::juce_wchar high[32] = {0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                              0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017d, 0,
                                              0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                              0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178};
    // The table covers only 0x80 to 0x9f, so 0x80 reads entry 0 and 0x9f entry 31. Every other
    // byte has the same number as its character.
    return byte >= 0x80 && byte < 0xa0 ? high[byte - 0x80] : static_cast<juce::juce_wchar>(byte);
}

// Names whose bytes, together, are every byte a name field can hold (1 to 255), each where the format
// puts it: in names that are not UTF-8 (read as Windows-1252), as every lead and continuation byte of
// UTF-8, and at the edges: byte-order marks, one-byte names, a last character cut by the 63-byte field.
std::vector<NameCase> everyNameByte()
{
    std::vector<NameCase> cases;

    // Runs of raw bytes between two letters; from 0x80 on no run is UTF-8.
    for (int first = 1; first <= 255; first += 61)
    {
        // The A also guards the first run: once bytes 1 to 31 are dropped, the space 0x20 would
        // otherwise stand at the front and could be trimmed.
        NameCase run{"A", "A"};
        // The runs start at 1, 62, 123, 184 and 245. A full run has 61 bytes, which with both
        // letters makes exactly the 63 the field holds; the last run ends at 255 after 11 bytes.
        for (int b = first; b < juce::jmin(first + 61, 256); ++b)
        {
            run.bytes += static_cast<char>(b);
            if (const auto c = windows1252(static_cast<std::uint8_t>(b)); c != 0 && !isDropped(c))
                run.expected += c;
        }
        run.bytes += "Z";
        run.expected += "Z";
        cases.push_back(run);
    }

    // UTF-8: every continuation byte (after C3), and every lead byte with a character of its length.
    std::vector<juce::juce_wchar> characters;
    // These 64 characters encode as C3 80 to C3 BF, which takes in every continuation byte.
    for (juce::juce_wchar c = 0xc0; c <= 0xff; ++c)
        characters.push_back(c);
    // The lead's five low bits become the character's high bits: C2 gives 2 << 6 = 0x80, and with
    // 0x21 that is 0xa1, encoded as C2 A1. Low bits under 0x20 would turn C2 into a C1 control,
    // which is dropped. C0 and C1 are missing because valid UTF-8 never uses them.
    for (juce::juce_wchar lead = 0xc2; lead <= 0xdf; ++lead)
        characters.push_back(((lead & 0x1f) << 6) | 0x21);
    // One character for each three-byte lead E0 to EF and each four-byte lead F0 to F4, then two
    // that are valid UTF-8 but must be dropped.
    for (const juce::juce_wchar c : {0x0800,  0x1000,  0x2000,  0x3000,  0x4000,   0x5000, 0x6000, 0x7000,
                                     0x8000,  0x9000,  0xa000,  0xb000,  0xc000,   0xd000, 0xe000, 0xff21,
                                     0x1f3b9, 0x40000, 0x80000, 0xc0000, 0x100000, 0x0085, 0xfffe})
        characters.push_back(c);
    NameCase utf8{"A", "A"};
    for (const auto c : characters)
    {
        const auto bytes = utf8Of(c);
        // The limit of 62 leaves one byte for the closing Z. After 30 two-byte characters the name
        // has 1 + 60 = 61 bytes; another would make 63, so the name is closed and the character
        // opens the next one.
        if (utf8.bytes.size() + bytes.size() > 62)
        {
            utf8.bytes += "Z";
            utf8.expected += "Z";
            cases.push_back(utf8);
            utf8 = {"A", "A"};
        }
        utf8.bytes += bytes;
        // A dropped character still takes up its bytes in the field, but leaves nothing in the
        // expected name.
        if (!isDropped(c))
            utf8.expected += c;
    }
    // The last name is still open when the characters run out.
    utf8.bytes += "Z";
    utf8.expected += "Z";
    cases.push_back(utf8);

    const auto text = [](const char* utf8Text) { return juce::String::fromUTF8(utf8Text); };
    const std::string x61(61, 'x'), x62(62, 'x');
    std::string e30;
    for (int i = 0; i < 30; ++i)
        e30 += "\xc3\xa9";
    // Only a name that fills all 63 bytes counts as cut: 62 + 1, 61 + 2 and 60 + 3 bytes each end
    // inside a character and lose just that piece, while 61 + 2 with a complete character keeps
    // it. The literal with EF BB BF is split because the B of "Bom" is a hex digit and would be
    // read as part of the last escape.
    const std::vector<NameCase> edges = {
        {"\xff\xfePad", text("\xc3\xbf\xc3\xbePad")}, // not UTF-16: the bytes FF FE are "ÿþ"
        {"\xfe\xffPad", text("\xc3\xbe\xc3\xbfPad")},
        {"\xef\xbb\xbf"
         "Bom",
         "Bom"},
        {"\x80", text("\xe2\x82\xac")}, // one byte reads as in a longer name
        {"\xe9", text("\xc3\xa9")},
        {"Q", "Q"},
        {"\xc3\xa9", text("\xc3\xa9")},
        {x61 + "\xc3\xa9", juce::String(x61) + text("\xc3\xa9")},
        // A UTF-8 name cut by the 63-byte field inside its last character keeps the characters before.
        {x62 + "\xc3", x62},
        {x61 + "\xe2\x82", x61},
        {e30 + "\xf0\x9f\x8e", text(e30.c_str())},
        // Shorter than the field, an unfinished character makes the name Windows-1252.
        {"Caf\xc3", text("Caf\xc3\x83")},
    };
    cases.insert(cases.end(), edges.begin(), edges.end());
    return cases;
}
} // namespace

TEST(LegacyConversion, BankProgramNamesReadEveryByteANameFieldHolds)
{
    auto cases = everyNameByte();
    // A name longer than the field is cut to 63 bytes when the program is made, inside a character.
    std::string e35;
    for (int i = 0; i < 35; ++i)
        e35 += "\xc3\xa9";
    // 35 characters of two bytes make 70. The cut at 63 leaves 31 whole characters, 62 bytes, and
    // one lead byte, which must disappear.
    cases.push_back({e35, juce::String::fromUTF8(e35.c_str(), 62)});
    // The cases share one bank; any beyond its 64 programs would never be written, and their
    // indexes would not convert.
    ASSERT_LE(cases.size(), 64u);

    std::vector<Bytes> images;
    // Ordinary names fill the rest, so that the bank has its full 64 programs.
    for (size_t k = 0; k < 64; ++k)
        images.push_back(legacytest::imageOf(legacytest::makeProgram(
            k < cases.size() ? cases[k].bytes : "Program " + std::to_string(k + 1), static_cast<int>(k))));

    test::TempFolder folder;
    const auto bank = legacytest::writeBank(folder / "Names.pbk", images);
    BankConverter converter;
    ASSERT_TRUE(converter.isConvertiblePbk(bank));

    for (size_t k = 0; k < cases.size(); ++k)
    {
        const auto patch = converter.convertPbkProgram(bank, static_cast<int>(k));
        const auto name = patch.getChildWithName(PatchIds::metadata)[PatchIds::name].toString();
        EXPECT_EQ(name, cases[k].expected) << "program " << k;

        // The name survives the patch file and gives a file in the folder.
        const auto file = PatchFileIO::patchFileFor(folder.get(), name);
        ASSERT_NE(file, juce::File()) << "program " << k;
        // The first run of raw bytes contains a '/', which would lead into a subfolder if it were
        // used in the file name as it is.
        EXPECT_EQ(file.getParentDirectory(), folder.get());
        ASSERT_TRUE(PatchFileIO::writePatchFile(patch, file)) << "program " << k;
        // Reading follows directly on writing, so cases with the same name, such as the two that
        // give a single é, can share a file. The name must come back from the metadata unchanged,
        // even where the file name had to differ from it.
        EXPECT_EQ(
            PatchFileIO::readPatchTree(file).getChildWithName(PatchIds::metadata)[PatchIds::name].toString(),
            name)
            << "program " << k;
    }
}
