#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace test
{
// What a test runs in a second process: the test starts this binary again with startChild, and main runs
// the named routine in place of the tests. The routine's result is the child's exit code.
using ChildRoutine = std::function<int(const juce::StringArray& arguments)>;

// A routine registered under a name, at static initialisation.
struct RegisterChildRoutine
{
    RegisterChildRoutine(const char* name, ChildRoutine routine);
};

// For main: when the command line is "--child NAME ARGUMENTS...", runs that routine and gives its result.
std::optional<int> runChildRoutine(int argc, char** argv);

// Starts this binary as a child that runs the named routine with the arguments; false when it does not start.
bool startChild(juce::ChildProcess& child, const juce::String& name, const juce::StringArray& arguments);

// Waits until the file exists; false when the time runs out first.
bool waitForFile(const juce::File& file, int timeoutMilliseconds);
} // namespace test
