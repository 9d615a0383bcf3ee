#pragma once

#include <juce_core/juce_core.h>

// The names of the pictures that differ by skin (0 white, 1 black and gold, 2 orange). A skin outside
// 0 to 2 gives an empty name, which the archive answers with a null image; only the channel grading
// has a picture for every value.
namespace SkinImages
{
constexpr int numSkins = 3;

juce::String mainSectionBackground(int skin);
juce::String fxSectionBackground(int skin);
// The editor's own background, the same in every skin: only its aspect ratio matters.
juce::String editorBackground();

juce::String buttonUp(int skin);
juce::String buttonDown(int skin);

// shape 1 to 10
juce::String waveformOff(int skin, int shape);
juce::String waveformOn(int shape);

juce::String delayArrowOff(int skin);
juce::String delayLinkOff(int skin);
juce::String delayArrowOn();
juce::String delayLinkOn();

juce::String clearLabel(int skin);

juce::String rockerUp(int skin);
juce::String rockerDown(int skin);
juce::String onOffRockerOn(int skin);
juce::String channelGrading(int skin);

// position 0 top, 1 centre, 2 bottom
juce::String filterTypeSwitch(int skin, int position);

// Every name above that the given skin asks for.
juce::StringArray all(int skin);
} // namespace SkinImages
