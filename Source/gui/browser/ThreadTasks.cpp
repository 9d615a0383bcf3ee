/*
 * Routes the thread's work and its completion to functions set by the owner, and ends the job at
 * each level of destruction.
 */
#include "gui/browser/ThreadTasks.h"

namespace ThreadTasks
{
FunctionTask::~FunctionTask()
{
    abandonJob();
}

void FunctionTask::run()
{
    // Calling an empty std::function would throw, so a task with no work set simply returns.
    if (workFunction != nullptr)
        workFunction();
}

void FunctionTask::threadComplete(bool wasStoppedEarly)
{
    // The completion also runs after an early stop and is not told so.
    juce::ignoreUnused(wasStoppedEarly);
    if (completionFunction != nullptr)
        completionFunction();
}

RefreshPatchesClass::RefreshPatchesClass(TKJuce_UPB_AlertManager* manager)
    : FunctionTask("REFRESHING...", manager)
{
}

RefreshPatchesClass::~RefreshPatchesClass()
{
    abandonJob();
}

ScanLegacyPatchesClass::ScanLegacyPatchesClass(TKJuce_UPB_AlertManager* manager)
    : FunctionTask("CONVERTING...", manager)
{
}

ScanLegacyPatchesClass::~ScanLegacyPatchesClass()
{
    abandonJob();
}

RenameCollectionTask::RenameCollectionTask(TKJuce_UPB_AlertManager* manager)
    : FunctionTask("RENAMING...", manager)
{
}

RenameCollectionTask::~RenameCollectionTask()
{
    // The names and workingCopy are destroyed after this body, so the work must have ended by
    // here. The base destructor calls abandonJob again.
    abandonJob();
}
} // namespace ThreadTasks
