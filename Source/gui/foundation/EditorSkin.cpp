/*
 * Reads the stored skin number from the settings; only integer types count, so a property holding
 * the text "2" reads as 0.
 */
#include "gui/foundation/EditorSkin.h"

#include "processor/Zorvan3AudioProcessor.h"

namespace EditorSkin
{
const juce::Identifier id = Zorvan3AudioProcessor::EditorSkin;

int read(const juce::ValueTree& settings)
{
    const auto* value = settings.getPropertyPointer(id);
    if (value == nullptr || !(value->isInt() || value->isInt64()))
        return 0;
    return static_cast<int>(*value);
}
} // namespace EditorSkin
