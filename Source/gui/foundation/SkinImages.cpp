/*
 * Turns a skin number, and for some pictures a shape or a position, into the name of a picture;
 * nothing is loaded and no state is kept. Most functions hand three candidates to one chooser,
 * which answers an unknown skin with an empty string. The functions that index a table or gather a
 * list check the skin themselves. That list is built by calling the other functions, so a renamed
 * picture needs changing in one place only.
 */
#include "gui/foundation/SkinImages.h"

namespace SkinImages
{
namespace
{
// The candidates are told apart by position alone, so each caller must keep the order white, black
// and gold, orange. A skin of -1 or 3 matches no case and gives the empty string.
juce::String pick(int skin, const char* white, const char* blackGold, const char* orange)
{
    switch (skin)
    {
    case 0:
        return white;
    case 1:
        return blackGold;
    case 2:
        return orange;
    default:
        return {};
    }
}

// For the functions that cannot leave the range check to pick().
bool isSkin(int skin)
{
    return skin >= 0 && skin < numSkins;
}
} // namespace

juce::String mainSectionBackground(int skin)
{
    return pick(skin, "Backgrounds/White/Zorvan_main_section_white.png",
                "Backgrounds/Black/Zorvan_main_section_black.png",
                "Backgrounds/Orange/Zorvan_main_section_orange.png");
}

juce::String fxSectionBackground(int skin)
{
    return pick(skin, "Backgrounds/White/Zorvan_fx_section_white.png",
                "Backgrounds/Black/Zorvan_fx_section_black.png",
                "Backgrounds/Orange/Zorvan_fx_section_orange.png");
}

juce::String editorBackground()
{
    return "Backgrounds/Orange/Zorvan_background_orange.png";
}

juce::String buttonUp(int skin)
{
    return pick(skin, "ZR3-WHITE-Button-up-43x43.png", "ZR3-GOLD-Button-up-43x43.png",
                "ZR3-ORANGE-Button-up-43x43.png");
}

juce::String buttonDown(int skin)
{
    return pick(skin, "ZR3-WHITE-Button-dwn-43x43.png", "ZR3-GOLD-Button-dwn-43x43.png",
                "ZR3-ORANGE-Button-dwn-43x43.png");
}

juce::String waveformOff(int skin, int shape)
{
    // The folder brings its own leading slash: skin 1 and shape 3 give
    // "Waveforms/Gold/Waveform-3-off.png". An empty folder marks an unknown skin; without that
    // test the name would lose its folder but still look like a real one.
    const auto folder = pick(skin, "/White", "/Gold", "/Orange");
    if (folder.isEmpty() || shape < 1 || shape > 10)
        return {};
    return "Waveforms" + folder + "/Waveform-" + juce::String(shape) + "-off.png";
}

juce::String waveformOn(int shape)
{
    // The on pictures are shared by the skins, so only the shape can be out of range. Shapes count
    // from 1, so 0 gives an empty name.
    if (shape < 1 || shape > 10)
        return {};
    return "Waveforms/On (Dark)/Waveform-" + juce::String(shape) + "-on.png";
}

juce::String delayArrowOff(int skin)
{
    return pick(skin, "Delay Switch Icons/White/Delay-arrow-icon-off.png",
                "Delay Switch Icons/Black/Delay-arrow-icon-off.png",
                "Delay Switch Icons/Orange/Delay-arrow-icon-off.png");
}

juce::String delayLinkOff(int skin)
{
    return pick(skin, "Delay Switch Icons/White/Delay-link-icon-off.png",
                "Delay Switch Icons/Black/Delay-link-icon-off.png",
                "Delay Switch Icons/Orange/Delay-link-icon-off.png");
}

juce::String delayArrowOn()
{
    return "Delay Switch Icons/On/Delay-arrow-icon-on.png";
}

juce::String delayLinkOn()
{
    return "Delay Switch Icons/On/Delay-link-icon-on.png";
}

juce::String clearLabel(int skin)
{
    // The orange skin shares the white skin's picture.
    return pick(skin, "CLEAR-white.png", "CLEAR-gold.png", "CLEAR-white.png");
}

juce::String rockerUp(int skin)
{
    return pick(skin, "White switch BLACK-UP.png", "Grey switch BLACK-UP.png", "White switch BLACK-UP.png");
}

juce::String rockerDown(int skin)
{
    return pick(skin, "White switch BLACK-DWN.png", "Grey switch BLACK-DWN.png",
                "White switch BLACK-DWN.png");
}

juce::String onOffRockerOn(int skin)
{
    return pick(skin, "Blue switch-on-41x61.png", "Grey switch-on-41x61.png", "White switch-on-41x61.png");
}

juce::String channelGrading(int skin)
{
    // Only the white skin grades in purple; every other value, a skin outside 0 to 2 included, in green.
    return skin == 0 ? "channel grading purple (GR).png" : "channel grading green (GR).png";
}

juce::String filterTypeSwitch(int skin, int position)
{
    // The position indexes arrays of three, so it must be checked before the lookup.
    if (!isSkin(skin) || position < 0 || position > 2)
        return {};
    static const char* const white[] = {"WHITE-Filter Type Switch-top.png",
                                        "WHITE-Filter Type Switch-centre.png",
                                        "WHITE-Filter Type Switch-bottom.png"};
    static const char* const grey[] = {"FilterTypeSwitch-top-41x147.png", "FilterTypeSwitch-mid-41x147.png",
                                       "FilterTypeSwitch-bot-41x147.png"};
    // Orange shares the white set: skin 2 at position 1 gives "WHITE-Filter Type
    // Switch-centre.png".
    return skin == 1 ? grey[position] : white[position];
}

juce::StringArray all(int skin)
{
    // Without this check an unknown skin would still list the names that do not depend on a valid
    // skin, such as the editor background, mixed with empty strings.
    if (!isSkin(skin))
        return {};
    juce::StringArray names{mainSectionBackground(skin),
                            fxSectionBackground(skin),
                            editorBackground(),
                            buttonUp(skin),
                            buttonDown(skin),
                            delayArrowOff(skin),
                            delayLinkOff(skin),
                            delayArrowOn(),
                            delayLinkOn(),
                            clearLabel(skin),
                            rockerUp(skin),
                            rockerDown(skin),
                            onOffRockerOn(skin),
                            channelGrading(skin)};
    // Two names per shape, 20 in all; the on names come back the same for each skin.
    for (int shape = 1; shape <= 10; ++shape)
        names.add(waveformOff(skin, shape)), names.add(waveformOn(shape));
    for (int position = 0; position < 3; ++position)
        names.add(filterTypeSwitch(skin, position));
    // 14 single names, 20 waveforms and 3 switch positions make 37, none of them empty.
    return names;
}
} // namespace SkinImages
