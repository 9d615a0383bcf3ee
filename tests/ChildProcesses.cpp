/*
 * Lets a test do work in a second process of the same binary. Routines are kept in a map by name;
 * startChild builds the command line that runChildRoutine takes apart in the new process.
 * waitForFile polls the disk.
 */
#include "ChildProcesses.h"

#include <map>
#include <string>

namespace test
{
namespace
{
const char* const childOption = "--child";

std::map<std::string, ChildRoutine>& routines()
{
    // Built on first use, so static constructors in other files can register whatever order they
    // run in.
    static std::map<std::string, ChildRoutine> registered;
    return registered;
}
} // namespace

RegisterChildRoutine::RegisterChildRoutine(const char* name, ChildRoutine routine)
{
    // A name registered twice keeps the later routine.
    routines()[name] = std::move(routine);
}

std::optional<int> runChildRoutine(int argc, char** argv)
{
    if (argc < 3 || std::string(argv[1]) != childOption)
        return std::nullopt;
    const auto found = routines().find(argv[2]);
    // An unknown name still gives an exit code, so main ends instead of running the tests.
    if (found == routines().end())
        return 127;
    juce::StringArray arguments;
    for (int i = 3; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));
    return found->second(arguments);
}

bool startChild(juce::ChildProcess& child, const juce::String& name, const juce::StringArray& arguments)
{
    juce::StringArray command{
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName(), childOption,
        name};
    command.addArray(arguments);
    return child.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
}

bool waitForFile(const juce::File& file, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMilliseconds);
    while (!file.exists())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep(5);
    }
    return true;
}
} // namespace test
