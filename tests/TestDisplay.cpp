#include "TestDisplay.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace test
{
namespace
{
// Set by the script in the run it starts under the private server.
const char* const onPrivateDisplayVariable = "ZORVAN_TEST_ON_PRIVATE_DISPLAY";
// Read by the script: the window manager it starts, and set by it for the run.
const char* const windowManagerVariable = "ZORVAN_TEST_WINDOW_MANAGER";

// gtest's filter: patterns joined by ':', the positive ones, then after a '-' the negative ones.
bool matchesFilter(const juce::String& name, const juce::String& filter)
{
    const auto anyMatches = [&](const juce::String& patterns)
    {
        for (const auto& pattern : juce::StringArray::fromTokens(patterns, ":", {}))
            if (name.matchesWildcard(pattern, false))
                return true;
        return false;
    };
    const auto positive = filter.upToFirstOccurrenceOf("-", false, false);
    const auto negative = filter.fromFirstOccurrenceOf("-", false, false);
    return anyMatches(positive.isEmpty() ? juce::String("*") : positive) && !anyMatches(negative);
}

// Each test on screen by its full name, with the window manager it runs under.
std::map<juce::String, juce::String>& onScreenTests()
{
    static std::map<juce::String, juce::String> windowManagers;
    return windowManagers;
}

// The tests on screen the run selects, by window manager.
std::map<juce::String, juce::StringArray> selectedOnScreen()
{
    std::map<juce::String, juce::StringArray> selected;
    if (GTEST_FLAG_GET(list_tests))
        return selected;
    const juce::String filter(GTEST_FLAG_GET(filter));
    for (const auto& [name, windowManager] : onScreenTests())
        if (matchesFilter(name, filter) &&
            (!name.contains("DISABLED_") || GTEST_FLAG_GET(also_run_disabled_tests)))
            selected[windowManager].add(name);
    return selected;
}

int execute(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::cerr << "could not start " << arguments[0] << "\n";
    return 1;
}

// Runs this binary again with the arguments it was given, its tests chosen by the filter given.
int runFiltered(const std::vector<std::string>& commandLine, const juce::String& filter)
{
    std::vector<std::string> arguments{
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString()};
    for (auto argument = commandLine.begin() + 1; argument != commandLine.end(); ++argument)
        if (argument->rfind("--gtest_filter=", 0) != 0)
            arguments.push_back(*argument);
    arguments.push_back(("--gtest_filter=" + filter).toStdString());
    const auto child = fork();
    if (child == 0)
        _exit(execute(arguments));
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
} // namespace

OnScreenTest::OnScreenTest(const char* fullName, const char* windowManager)
{
    onScreenTests()[fullName] = windowManager;
}

std::string windowManager()
{
    const auto* name = std::getenv(windowManagerVariable);
    return name != nullptr && *name != '\0' ? name : OnScreenTest::defaultWindowManager;
}

std::optional<int> arrangeDisplay(const std::vector<std::string>& commandLine)
{
    if (const auto* marker = std::getenv(onPrivateDisplayVariable); marker != nullptr && *marker != '\0')
        return std::nullopt;

    const auto selected = selectedOnScreen();
    if (selected.empty())
    {
        // A name that is no display: the framework's connection fails at once and it works without one.
        setenv("DISPLAY", "none", 1);
        return std::nullopt;
    }

    if (selected.size() > 1)
    {
        // A run for each other window manager's tests, and one for the rest, the default's among them.
        const juce::String filter(GTEST_FLAG_GET(filter));
        juce::StringArray elsewhere;
        int result = 0;
        for (const auto& [manager, names] : selected)
            if (manager != OnScreenTest::defaultWindowManager)
            {
                elsewhere.addArray(names);
                result = juce::jmax(result, runFiltered(commandLine, names.joinIntoString(":")));
            }
        const auto rest = filter + (filter.contains("-") ? ":" : "-") + elsewhere.joinIntoString(":");
        return juce::jmax(result, runFiltered(commandLine, rest));
    }

    setenv(windowManagerVariable, selected.begin()->first.toRawUTF8(), 1);
    const auto script = juce::File(ZORVAN_TEST_DATA_DIR).getChildFile("tools/run_on_private_display.sh");
    std::vector<std::string> arguments{
        "bash", script.getFullPathName().toStdString(),
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString()};
    arguments.insert(arguments.end(), commandLine.begin() + 1, commandLine.end());
    return execute(arguments);
}
} // namespace test
