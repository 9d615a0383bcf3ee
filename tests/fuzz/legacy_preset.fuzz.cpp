// libFuzzer target: the text of an ".aupreset" file in a library folder, taken through the legacy
// preset reader: the property-list elements, the white-space removal, the base64 decoding, the program
// image and its conversion into a patch. Nothing may crash, hang or allocate without bound; the test and
// the conversion must agree, and a converted patch must hold only normalised values and write as a patch
// file that reads back as a valid patch.

#include "patches/BankConverter.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
BankConverter& converter()
{
    static BankConverter instance;
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > BankConverter::maxPresetFileBytes)
        return 0;

    const auto text = juce::String::createStringFromData(data, static_cast<int>(size));

    // Decoding alone: never more than three bytes for four characters.
    const auto dataText = BankConverter::firstElementText(text, "data");
    const auto decoded = BankConverter::base64Decode(BankConverter::stripWhitespace(dataText));
    if (decoded.getSize() > static_cast<size_t>(dataText.length()) * 3 / 4 + 3)
        std::abort();

    const bool importable = converter().isConvertibleAUPresetText(text);
    auto patch = converter().convertAUPresetText(text, "Fuzzed Preset");
    if (importable != patch.isValid())
        std::abort();
    if (!patch.isValid())
        return 0;

    auto metadata = patch.getChildWithName(PatchIds::metadata);
    if (metadata[PatchIds::name].toString() != "Fuzzed Preset")
        std::abort();
    for (const auto& child : patch.getChildWithName(PatchIds::parameter_data))
    {
        const auto value = static_cast<double>(child[PatchIds::value]);
        if (!std::isfinite(value) || value < 0.0 || value > 1.0)
            std::abort();
    }

    // As the import writes it: a patch file the library accepts.
    metadata.setProperty(PatchIds::collection, "Legacy", nullptr);
    const auto written = PatchFileIO::toFileContent(patch);
    const auto reread = PatchFileIO::parseXmlText(
        juce::String::createStringFromData(written.getData(), static_cast<int>(written.getSize())));
    if (reread == nullptr || TKJuce_UPB_MDL_Manager::isMalformedPatch(juce::ValueTree::fromXml(*reread), {}))
        std::abort();
    return 0;
}
