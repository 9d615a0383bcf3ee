/*
 * Answers the desktop requests of FileServices with the real system. The three choosers differ
 * only in their flags and meet in launch, while the trash and Desktop calls pass on to free
 * functions of this namespace. getFileServices hands out the installed object when there is one,
 * else a single system object built on first use. The installed pointer is atomic, so one thread
 * may swap it while another asks.
 */
#include "platform/FileServices.h"

#include "platform/FreedesktopTrash.h"
#include "platform/PlatformFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace platform
{
namespace
{
class SystemFileServices : public FileServices
{
public:
    juce::File getDesktopFolder() override { return platform::getDesktopFolder(); }

    void chooseFileToOpen(const juce::String& title, const juce::File& startFolder,
                          const juce::String& patterns, FileCallback callback) override
    {
        launch(title, startFolder, patterns,
               juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
               std::move(callback));
    }

    void chooseFileToSave(const juce::String& title, const juce::File& startFile,
                          const juce::String& patterns, FileCallback callback) override
    {
        launch(title, startFile, patterns,
               juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                   juce::FileBrowserComponent::warnAboutOverwriting,
               std::move(callback));
    }

    void chooseFolder(const juce::String& title, const juce::File& startFolder,
                      FileCallback callback) override
    {
        launch(title, startFolder, {},
               juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
               std::move(callback));
    }

    bool moveToTrash(const juce::File& file) override
    {
        // The reason for a false is kept per thread by the trash code, so lastTrashFailure must be
        // asked on the same thread.
        return moveToFreedesktopTrash(file, getHomeTrashFolder());
    }

    juce::String lastTrashFailure() override { return lastFreedesktopTrashFailure(); }

    bool revealToUser(const juce::File& file) override
    {
        // A path that is no longer there counts as a file, so its parent folder is still opened.
        const auto folder = file.isDirectory() ? file : file.getParentDirectory();
        if (!folder.isDirectory())
            return false;
        juce::ChildProcess opener;
        // The arguments go as a list, so a path with spaces needs no quoting. True says only that
        // the process was started.
        return opener.start(juce::StringArray{"xdg-open", folder.getFullPathName()}, 0);
    }

private:
    void launch(const juce::String& title, const juce::File& start, const juce::String& patterns, int flags,
                FileCallback callback)
    {
        // Kept until the next dialogue: the framework's chooser must outlive its asynchronous answer.
        chooser = std::make_unique<juce::FileChooser>(title, start, patterns);
        // A further launch destroys the previous chooser, and the callback of a dialogue still
        // open then does not come.
        chooser->launchAsync(flags, [done = std::move(callback)](const juce::FileChooser& fc)
                             { done(fc.getResult()); });
    }

    std::unique_ptr<juce::FileChooser> chooser;
};

std::atomic<FileServices*> installed{nullptr};

FileServices& systemServices()
{
    static const auto services = createSystemFileServices();
    return *services;
}
} // namespace

std::unique_ptr<FileServices> createSystemFileServices()
{
    return std::make_unique<SystemFileServices>();
}

FileServices& getFileServices()
{
    // Loaded once, so the null test and the dereference see the same pointer.
    auto* services = installed.load();
    return services != nullptr ? *services : systemServices();
}

void setFileServices(FileServices* services)
{
    installed.store(services);
}
} // namespace platform
