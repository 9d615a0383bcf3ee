#pragma once

#include "platform/FileServices.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace test
{
// File services that open nothing: choosers answer from a queue of prepared answers (a test with no
// answer queued fails), the trash and the file manager only record what they were given. Installed for
// its lifetime; the services before it come back when it goes.
class FakeFileServices : public platform::FileServices
{
public:
    FakeFileServices()
        : previous(&platform::getFileServices())
    {
        platform::setFileServices(this);
    }
    ~FakeFileServices() override { platform::setFileServices(previous); }

    juce::File getDesktopFolder() override { return desktop; }

    void chooseFileToOpen(const juce::String& title, const juce::File& start, const juce::String& patterns,
                          FileCallback callback) override
    {
        answer("open", title, start, patterns, std::move(callback));
    }
    void chooseFileToSave(const juce::String& title, const juce::File& start, const juce::String& patterns,
                          FileCallback callback) override
    {
        answer("save", title, start, patterns, std::move(callback));
    }
    void chooseFolder(const juce::String& title, const juce::File& start, FileCallback callback) override
    {
        answer("folder", title, start, {}, std::move(callback));
    }

    bool moveToTrash(const juce::File& file) override
    {
        trashed.push_back(file);
        return trashSucceeds && file.deleteRecursively();
    }

    bool revealToUser(const juce::File& file) override
    {
        revealed.push_back(file);
        return true;
    }

    struct Request
    {
        juce::String kind, title;
        juce::File start;
        juce::String patterns;
    };

    juce::File desktop{"/nonexistent/Desktop"};
    // What the next choosers answer, in turn; an empty juce::File is a cancel.
    std::deque<juce::File> answers;
    std::vector<Request> requests;
    std::vector<juce::File> trashed, revealed;
    bool trashSucceeds = true;

private:
    void answer(const char* kind, const juce::String& title, const juce::File& start,
                const juce::String& patterns, FileCallback callback)
    {
        requests.push_back({kind, title, start, patterns});
        if (answers.empty())
        {
            ADD_FAILURE() << "a " << kind << " chooser was opened with no answer prepared: " << title;
            return;
        }
        auto chosen = answers.front();
        answers.pop_front();
        // Asynchronous, as the real choosers answer.
        juce::MessageManager::callAsync([callback = std::move(callback), chosen] { callback(chosen); });
    }

    platform::FileServices* previous;
};

// What every test runs with: a chooser or the file manager fails the test instead of opening on the
// desktop; the trash is the system's, which lies in the folder environment the test set up.
class RefusingFileServices : public platform::FileServices
{
public:
    juce::File getDesktopFolder() override { return system->getDesktopFolder(); }
    void chooseFileToOpen(const juce::String& title, const juce::File&, const juce::String&,
                          FileCallback) override
    {
        ADD_FAILURE() << "a test opened a file chooser: " << title;
    }
    void chooseFileToSave(const juce::String& title, const juce::File&, const juce::String&,
                          FileCallback) override
    {
        ADD_FAILURE() << "a test opened a save chooser: " << title;
    }
    void chooseFolder(const juce::String& title, const juce::File&, FileCallback) override
    {
        ADD_FAILURE() << "a test opened a folder chooser: " << title;
    }
    bool moveToTrash(const juce::File& file) override { return system->moveToTrash(file); }
    bool revealToUser(const juce::File& file) override
    {
        ADD_FAILURE() << "a test tried to show " << file.getFullPathName();
        return false;
    }

private:
    std::unique_ptr<platform::FileServices> system = platform::createSystemFileServices();
};
} // namespace test
