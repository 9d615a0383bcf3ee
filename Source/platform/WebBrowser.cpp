/*
 * Sends a page to the installed opener, or to the default browser when none is set.
 */
#include "platform/WebBrowser.h"

#include <mutex>

namespace platform
{
namespace
{
std::mutex openerMutex;
WebOpener openerOverride;
} // namespace

bool openWebPage(const juce::URL& page)
{
    WebOpener opener;
    {
        const std::lock_guard<std::mutex> lock(openerMutex);
        // Copied so that the call runs unlocked; an opener may then call setWebOpener without a
        // deadlock.
        opener = openerOverride;
    }
    return opener ? opener(page) : page.launchInDefaultBrowser();
}

void setWebOpener(WebOpener opener)
{
    const std::lock_guard<std::mutex> lock(openerMutex);
    openerOverride = std::move(opener);
}

void resetWebOpener()
{
    setWebOpener({});
}
} // namespace platform
