#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// What the browser asks of the desktop: the user's Desktop folder, file and folder choosers, the trash and
// showing a file in the file manager. One object answers them all; tests install a fake so that no test
// opens a dialogue, a file manager or the user's real trash.
namespace platform
{
class FileServices
{
public:
    virtual ~FileServices() = default;

    using FileCallback = std::function<void(const juce::File& chosen)>;

    virtual juce::File getDesktopFolder() = 0;

    // Asynchronous; message thread. The callback gets the chosen file, or an empty juce::File when the
    // user cancelled. A save chooser asks before replacing an existing file.
    virtual void chooseFileToOpen(const juce::String& title, const juce::File& startFolder,
                                  const juce::String& patterns, FileCallback callback) = 0;
    virtual void chooseFileToSave(const juce::String& title, const juce::File& startFile,
                                  const juce::String& patterns, FileCallback callback) = 0;
    virtual void chooseFolder(const juce::String& title, const juce::File& startFolder,
                              FileCallback callback) = 0;

    // Moves a file or folder into the user's trash; false (and nothing moved) when that cannot be done.
    virtual bool moveToTrash(const juce::File& file) = 0;
    // Why the last moveToTrash on this thread that answered false failed: the file or folder and the
    // system's reason.
    virtual juce::String lastTrashFailure() { return {}; }

    // Shows the file in the file manager: its folder is opened (xdg-open). False when nothing could be
    // started.
    virtual bool revealToUser(const juce::File& file) = 0;
};

// The services in use: the system's unless a test installed others.
FileServices& getFileServices();

// Installs services (not owned; they must outlive their use); null puts the system's back.
void setFileServices(FileServices* services);

// The system's services: XDG folders, the framework's native choosers, the freedesktop trash, xdg-open.
std::unique_ptr<FileServices> createSystemFileServices();
} // namespace platform
