#pragma once

#include "platform/WebBrowser.h"

#include <gtest/gtest.h>

namespace test
{
// What every test runs with: opening a web page fails the test instead of starting a browser. A test that
// expects a page to open puts its own opener in place and calls this again at its end.
inline void refuseWebPages()
{
    platform::setWebOpener(
        [](const juce::URL& page)
        {
            ADD_FAILURE() << "a test tried to open " << page.toString(false);
            return false;
        });
}
} // namespace test
