/*
 * Decides whether writing a file needs the user's consent, and asks for it in an alert that
 * answers later through a callback.
 */
#include "gui/browser/ReplaceFileQuestion.h"

#include "gui/browser/TKJuce_UPB_AlertManager.h"

namespace ReplaceFileQuestion
{
bool needsAsking(const juce::File& written, const juce::File& chosen)
{
    // No question for an empty path, a new file, or the one the chooser returned.
    return written != juce::File() && written.exists() && written != chosen;
}

void ask(TKJuce_UPB_AlertManager& alerts, const juce::File& file, std::function<void()> replace)
{
    alerts.createAndShowAlert(
        [replace = std::move(replace)](int answer)
        {
            if (answer == 0 && replace != nullptr)
                replace();
        },
        "WARNING", "A file named '" + file.getFileName() + "' already exists.\nDo you want to replace it?",
        "Replace", "Cancel", {}, false, false);
}
} // namespace ReplaceFileQuestion
