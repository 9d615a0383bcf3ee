// The import of the previous generation's banks and presets into the patch library.

#include "patches/Zorvan_PatchManager.h"

#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchNames.h"

namespace
{
const juce::String presetCollection{"Legacy"};
const juce::String presetFallbackName{"Legacy Preset"};

bool isPreset(const juce::File& file)
{
    return file.hasFileExtension(".aupreset");
}

bool isBank(const juce::File& file)
{
    return file.hasFileExtension(".pbk");
}

int programCountOf(const juce::File& file)
{
    return isPreset(file) ? 1 : (isBank(file) ? BankConverter::programsPerBank : 0);
}

// Passes the closing scan's progress on but never asks it to stop: a scan stopped half-way would leave
// the library without the patches it had not reached yet.
class ProgressOnly : public PatchLibraryTask
{
public:
    explicit ProgressOnly(PatchLibraryTask& taskToReportTo)
        : task(taskToReportTo)
    {
    }
    bool stopRequested() const override { return false; }
    void setProgress(double progress) override { task.setProgress(progress); }

private:
    PatchLibraryTask& task;
};
} // namespace

bool Zorvan_PatchManager::isImportableLegacyFile(juce::File file)
{
    if (isPreset(file))
        return converter.isConvertibleAUPreset(file);
    if (isBank(file))
        return converter.isConvertiblePbk(file);
    return false;
}

void Zorvan_PatchManager::importLegacyPatches(PatchLibraryTask* task, juce::String targetDirectory,
                                              const LegacyImportJob& job)
{
    if (targetDirectory.isEmpty() && defaultDirectories.size() >= 2)
        targetDirectory = defaultDirectories.getReference(1).getFullPathName();

    // Only a full path names a folder; anything else would depend on the working directory.
    const auto folder =
        juce::File::isAbsolutePath(targetDirectory) ? juce::File(targetDirectory) : juce::File();

    int total = 0;
    for (const auto& source : job.sources)
        for (int program = 0; program < programCountOf(source.file); ++program)
            total += source.programsDone.count(program) == 0 ? 1 : 0;

    int done = 0;
    bool stopped = false;
    auto startProgram = [&]
    {
        if (task != nullptr && task->stopRequested())
        {
            stopped = true;
            return false;
        }
        ++done;
        if (task != nullptr)
            task->setProgress(static_cast<double>(done) / static_cast<double>(total));
        return true;
    };

    auto finished = [&job](const juce::File& file, int program)
    {
        if (job.onProgramDone != nullptr)
            job.onProgramDone(file, program, programCountOf(file));
    };

    // The patch's file in the target folder, named after the patch, or after the fallback name (which the
    // patch then takes) when its own name leaves no usable file name.
    auto targetFileFor = [&folder](juce::ValueTree& patch, const juce::String& fallbackName)
    {
        auto metadata = patch.getChildWithName(PatchIds::metadata);
        if (const auto file = PatchFileIO::patchFileFor(folder, metadata[PatchIds::name].toString());
            file != juce::File())
            return file;

        metadata.setProperty(PatchIds::name, fallbackName, nullptr);
        return PatchFileIO::patchFileFor(folder, fallbackName);
    };

    namesImportedThisRun.clear();

    for (const auto& source : job.sources)
    {
        if (stopped)
            break;

        const auto& file = source.file;
        if (isPreset(file))
        {
            if (source.programsDone.count(0) > 0)
                continue;
            if (!startProgram())
                break;

            // A preset that cannot be read now is not finished; one that reads but does not convert is.
            const auto text = BankConverter::readPresetText(file);
            if (text.isEmpty())
                continue;
            auto patch = converter.convertAUPresetText(text, file.getFileNameWithoutExtension());
            if (!patch.isValid())
            {
                finished(file, 0);
                continue;
            }

            patch.getChildWithName(PatchIds::metadata)
                .setProperty(PatchIds::collection, presetCollection, nullptr);
            if (saveImportedPatch(patch, targetFileFor(patch, presetFallbackName)))
                finished(file, 0);
        }
        else if (isBank(file))
        {
            const auto bank = BankConverter::readPbkBank(file);
            if (bank.isEmpty())
                continue;
            auto collection = BankConverter::cleanName(file.getFileNameWithoutExtension());
            if (collection.isEmpty())
                collection = presetCollection;

            for (int index = 0; index < BankConverter::programsPerBank; ++index)
            {
                if (source.programsDone.count(index) > 0)
                    continue;
                if (!startProgram())
                    break;

                auto patch = converter.convertPbkProgram(bank, index);
                if (!patch.isValid())
                {
                    finished(file, index);
                    continue;
                }

                patch.getChildWithName(PatchIds::metadata)
                    .setProperty(PatchIds::collection, collection, nullptr);
                const auto fallbackName = collection + " " + juce::String(index + 1).paddedLeft('0', 2);
                if (saveImportedPatch(patch, targetFileFor(patch, fallbackName)))
                    finished(file, index);
            }
        }
    }

    namesImportedThisRun.clear();

    if (stopped && task != nullptr)
    {
        ProgressOnly closingScan(*task);
        rescanLibrary(&closingScan);
    }
    else
    {
        rescanLibrary(task);
    }
}

bool Zorvan_PatchManager::saveImportedPatch(juce::ValueTree patch, juce::File file)
{
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    if (file == juce::File() || !metadata.isValid())
        return false;

    // A folder of that name counts as taken too: the file could not be written there.
    if (file.exists())
    {
        file = file.getNonexistentSibling();
        metadata.setProperty(PatchIds::name, file.getFileNameWithoutExtension(), nullptr);
    }

    const auto baseName = metadata[PatchIds::name].toString();
    for (int n = 1; isNameTaken(metadata); ++n)
        metadata.setProperty(PatchIds::name, baseName + " (" + juce::String(n) + ")", nullptr);

    PatchFileStamp written;
    if (!PatchFileIO::writePatchFile(patch, file, &written))
        return false;
    libraryDatabase.tellOthersWritten(file, patch, written);
    libraryDatabase.takeOwnFile(file.getFullPathName(), SharedLibrary::entryAsWritten(file, patch, written));

    namesImportedThisRun.insert(PatchNames::comparable(metadata[PatchIds::name].toString()));
    return true;
}

bool Zorvan_PatchManager::isNameTaken(const juce::ValueTree& metadata) const
{
    // The import runs on a browser task's thread: the library's names are read from their copy.
    return libraryDatabase.hasEntryNamed(metadata[PatchIds::name].toString()) ||
           namesImportedThisRun.count(PatchNames::comparable(metadata[PatchIds::name].toString())) > 0;
}
