/*
 * Reads patch files from one folder, changes credits and two parameters, and writes the results to
 * another. The batch run handles one file at a time: read, print, rework in memory, derive the
 * target from the patch's own name, write. A file that fails at one of these steps is logged and
 * counted, and the run goes on with the next. A separate method builds a new patch from a name and
 * a parameter element.
 */
#include "BatchPatchProcessor.h"

#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"

namespace
{
struct Credits
{
    const char* author;
    const char* notes;
};

constexpr Credits credits1976{"Tarvik Software", "Recreated from the 1976 model's factory patch sheet."};
constexpr Credits credits1981{"Tarvik Software", "Recreated from the 1981 model's factory patch sheet."};

// The normalised pitch-bend range of the original instruments: two semitones.
constexpr double originalBendRange = 0.234043;

// Finds the parameter with this id or appends a new one without a value. A ValueTree is a handle
// to shared data, so setting a property on the returned child changes the patch itself.
juce::ValueTree parameterChild(juce::ValueTree& parameterData, const juce::String& id)
{
    auto child = parameterData.getChildWithProperty(PatchIds::id, id);
    if (!child.isValid())
    {
        child = juce::ValueTree{PatchIds::PARAM, {{PatchIds::id, id}}};
        parameterData.appendChild(child, nullptr);
    }
    return child;
}
} // namespace

// The stream is held by reference and must outlive the processor.
BatchPatchProcessor::BatchPatchProcessor(juce::File inputFolder, juce::File outputFolder,
                                         std::ostream& logStream)
    : input(std::move(inputFolder))
    , output(std::move(outputFolder))
    , log(logStream)
{
}

// Changes the caller's tree in place. Both children are checked before the first change, so a tree
// that gets false back is untouched.
bool BatchPatchProcessor::reworkPatch(juce::ValueTree& patch, const juce::String& fileNameWithoutExtension)
{
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    auto parameterData = patch.getChildWithName(PatchIds::parameter_data);
    if (!metadata.isValid() || !parameterData.isValid())
        return false;

    // "1976" is tested first, so a file name with both years gets the 1976 credits. With neither,
    // the author and notes stay as they were.
    const Credits* credits = fileNameWithoutExtension.contains("1976")   ? &credits1976
                             : fileNameWithoutExtension.contains("1981") ? &credits1981
                                                                         : nullptr;
    if (credits != nullptr)
    {
        metadata.setProperty(PatchIds::author, credits->author, nullptr);
        metadata.setProperty(PatchIds::notes, credits->notes, nullptr);
    }

    parameterChild(parameterData, "BendRange").setProperty(PatchIds::value, originalBendRange, nullptr);

    auto vintage = parameterChild(parameterData, "Vintage");
    // A missing value becomes 0 and a positive one is lowered to 0: 0.3 turns into 0, while -0.1
    // would stay.
    if (!vintage.hasProperty(PatchIds::value) || static_cast<double>(vintage[PatchIds::value]) > 0.0)
        vintage.setProperty(PatchIds::value, 0.0, nullptr);
    return true;
}

// Returns the number of files that failed. A folder that cannot be used also gives 1, so only zero
// against non-zero tells success from failure.
int BatchPatchProcessor::runBatch()
{
    if (!input.isDirectory())
    {
        log << "No input folder " << input.getFullPathName() << "\n";
        return 1;
    }
    if (!output.createDirectory().wasOk())
    {
        log << "Cannot create the output folder " << output.getFullPathName() << "\n";
        return 1;
    }

    auto files = input.findChildFiles(juce::File::findFiles, false, "*");
    // The search promises no order; sorting keeps the log in the same order from run to run.
    files.sort();

    int failures = 0;
    for (const auto& file : files)
    {
        // A name without a dot, such as "README", is passed over without a message and does not
        // count as a failure.
        if (!file.getFileName().containsChar('.'))
            continue;

        auto patch = PatchFileIO::readPatchTree(file);
        if (!patch.isValid())
        {
            log << "Skipped, not XML: " << file.getFullPathName() << "\n";
            ++failures;
            continue;
        }

        log << patch.toXmlString() << "\n";

        if (!reworkPatch(patch, file.getFileNameWithoutExtension()))
        {
            log << "Skipped, not a patch: " << file.getFullPathName() << "\n";
            ++failures;
            continue;
        }

        // The name is the patch file's content, not a path: it must not lead out of the output folder.
        const auto name = patch.getChildWithName(PatchIds::metadata)[PatchIds::name].toString();
        // The rework succeeded, so the metadata child is there to read the name from. An empty
        // File means that the name gave no usable file name, and it is tested first so that
        // nothing is written to it.
        const auto target = PatchFileIO::patchFileFor(output, name);
        if (target == juce::File() || !PatchFileIO::writePatchFile(patch, target))
        {
            log << "Not written: " << file.getFullPathName() << " (name \"" << name << "\")\n";
            ++failures;
        }
    }
    return failures;
}

bool BatchPatchProcessor::writePatchFile(juce::String name, const juce::XmlElement& parameters,
                                         juce::File file)
{
    auto patch = PatchTrees::createEmptyPatchTree();
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    metadata.setProperty(PatchIds::name, name, nullptr);
    metadata.setProperty(PatchIds::author, "Tarvik Software", nullptr);
    metadata.setProperty(PatchIds::collection, "Classic", nullptr);
    // Set to empty text so that the properties exist in the written patch instead of being absent.
    for (const auto* empty :
         {&PatchIds::notes, &PatchIds::category, &PatchIds::types, &PatchIds::timbres, &PatchIds::favourite})
        metadata.setProperty(*empty, juce::String(), nullptr);
    metadata.setProperty(PatchIds::instrument, "Zorvan3", nullptr);

    // The copy replaces whatever the empty patch held in this child. The child keeps its own type,
    // so the tag name of the given element does not matter.
    patch.getChildWithName(PatchIds::parameter_data)
        .copyPropertiesAndChildrenFrom(juce::ValueTree::fromXml(parameters), nullptr);
    return PatchFileIO::writePatchFile(patch, file);
}
