#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Opening a web page in the user's default browser (xdg-open on Linux). Tests put their own opener in
// place so that no test ever starts a browser.
namespace platform
{
using WebOpener = std::function<bool(const juce::URL& page)>;

// Returns false when no browser could be started.
bool openWebPage(const juce::URL& page);

void setWebOpener(WebOpener opener);
void resetWebOpener();
} // namespace platform
