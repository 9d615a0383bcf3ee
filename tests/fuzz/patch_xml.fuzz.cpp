// libFuzzer target: the contents of a file in a patch folder, taken through what the library scan does
// with it: the guarded XML reading, the patch tree test and the making of a library entry. Nothing may
// crash, hang or recurse without bound; an accepted patch must survive being written in the patch file
// format and read again.

#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <cstdint>
#include <cstdlib>

namespace
{
int depthOf(const juce::XmlElement& element)
{
    int deepest = 0;
    for (auto* child : element.getChildIterator())
        deepest = juce::jmax(deepest, depthOf(*child));
    return deepest + 1;
}

// Surrogate code points can come in through lenient UTF-8 decoding, but the reader rightly refuses
// them as character references, so trees holding them cannot round-trip.
bool holdsSurrogates(const juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
        for (auto p = tree[tree.getPropertyName(i)].toString().getCharPointer(); !p.isEmpty(); ++p)
            if (*p >= 0xd800 && *p <= 0xdfff)
                return true;
    for (const auto& child : tree)
        if (holdsSurrogates(child))
            return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > PatchFileIO::maxPatchFileBytes)
        return 0;

    const auto text = juce::String::createStringFromData(data, static_cast<int>(size));
    const auto xml = PatchFileIO::parseXmlText(text);
    if (xml == nullptr)
        return 0;

    if (depthOf(*xml) > PatchFileIO::maxElementNesting + 1)
        std::abort();

    if (xml->getTagName() != PatchIds::patch.toString())
        return 0;

    const auto patch = juce::ValueTree::fromXml(*xml);
    TKJuce_UPB_MDL_Manager::isMalformedPatch(patch, {});

    const auto entry = TKJuce_UPB_MDL_Manager::createLibraryEntry(patch, juce::File("/library/Patch.xml"));
    if (entry.hasProperty(PatchIds::types) || entry.hasProperty(PatchIds::timbres) ||
        entry.hasProperty(PatchIds::selected) || entry[PatchIds::path].toString() != "/library/Patch.xml")
        std::abort();

    if (holdsSurrogates(patch))
        return 0;

    const auto written = PatchFileIO::toFileContent(patch);
    const auto reread = PatchFileIO::parseXmlText(
        juce::String::createStringFromData(written.getData(), static_cast<int>(written.getSize())));
    if (reread == nullptr || !juce::ValueTree::fromXml(*reread).isEquivalentTo(patch))
        std::abort();
    return 0;
}
