#pragma once

#include "gui/browser/TKJuce_AlertWithThread.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// The browser's background jobs. Their owners supply what a job does: the work runs on the task's
// thread, the completion on the message thread after the work has ended (or stopped early).
namespace ThreadTasks
{
class FunctionTask : public TKJuce_AlertWithThread
{
public:
    using TKJuce_AlertWithThread::TKJuce_AlertWithThread;
    // The work must be gone before the functions are; a class derived from this one stops the job in its
    // own destructor already.
    ~FunctionTask() override;

    void run() override;
    void threadComplete(bool wasStoppedEarly) override;

    // Asks a running job to exit and waits for it; its completion is not called and the task is not
    // launched again. An owner whose members the work reads calls it before any of those members goes.
    void stopJob() { abandonJob(); }

    // Set by the owner before the first launch.
    std::function<void()> workFunction;
    std::function<void()> completionFunction;
};

// The concrete tasks stop their job in their own destructors: the running work calls virtual functions of
// the task, so the job must be over before any destructor of the task's classes has begun.

// Rescans the library folders.
class RefreshPatchesClass final : public FunctionTask
{
public:
    explicit RefreshPatchesClass(TKJuce_UPB_AlertManager* manager);
    ~RefreshPatchesClass() override;
};

// Converts the legacy banks and presets that the last scan found.
class ScanLegacyPatchesClass final : public FunctionTask
{
public:
    explicit ScanLegacyPatchesClass(TKJuce_UPB_AlertManager* manager);
    ~ScanLegacyPatchesClass() override;
};

// Renames a collection in every patch that belongs to it.
class RenameCollectionTask final : public FunctionTask
{
public:
    explicit RenameCollectionTask(TKJuce_UPB_AlertManager* manager);
    ~RenameCollectionTask() override;

    // Set by the browser before each launch.
    juce::String newName, oldName;
    // Filled by the work, read by the completion.
    juce::ValueTree workingCopy;
};
} // namespace ThreadTasks
