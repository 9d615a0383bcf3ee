#pragma once

// What a library scan needs of the background task it runs on: the browser's task with its progress
// alert implements this, and a scan without a task (at start-up) runs to the end without reporting.
class PatchLibraryTask
{
public:
    virtual ~PatchLibraryTask() = default;

    // The task's thread has been asked to stop; the scan polls this before every file.
    virtual bool stopRequested() const = 0;

    // Progress from 0 to 1, written on the scan's thread after every file; the progress bar reads it.
    virtual void setProgress(double progress) = 0;
};
