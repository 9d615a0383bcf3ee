#include "TestDisplay.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace test
{
namespace
{
// Set by the script in the run it starts under the private server.
const char* const onPrivateDisplayVariable = "ZORVAN_TEST_ON_PRIVATE_DISPLAY";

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

std::vector<juce::String>& onScreenTests()
{
    static std::vector<juce::String> names;
    return names;
}

bool selectsATestOnScreen()
{
    if (GTEST_FLAG_GET(list_tests))
        return false;
    const juce::String filter(GTEST_FLAG_GET(filter));
    for (const auto& name : onScreenTests())
        if (matchesFilter(name, filter) &&
            (!name.contains("DISABLED_") || GTEST_FLAG_GET(also_run_disabled_tests)))
            return true;
    return false;
}
} // namespace

OnScreenTest::OnScreenTest(const char* fullName)
{
    onScreenTests().emplace_back(fullName);
}

std::optional<int> arrangeDisplay(const std::vector<std::string>& commandLine)
{
    if (const auto* marker = std::getenv(onPrivateDisplayVariable); marker != nullptr && *marker != '\0')
        return std::nullopt;

    if (!selectsATestOnScreen())
    {
        // A name that is no display: the framework's connection fails at once and it works without one.
        setenv("DISPLAY", "none", 1);
        return std::nullopt;
    }

    const auto script = juce::File(ZORVAN_TEST_DATA_DIR).getChildFile("tools/run_on_private_display.sh");
    std::vector<std::string> arguments{
        "bash", script.getFullPathName().toStdString(),
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString()};
    arguments.insert(arguments.end(), commandLine.begin() + 1, commandLine.end());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    execvp("bash", argv.data());
    std::cerr << "could not start " << script.getFullPathName() << "\n";
    return 1;
}
} // namespace test
