#pragma once

#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"
#include "gui/editor/Zorvan_XMod_Panel.h"
#include "gui/foundation/UPB_StyleSheet.h"
#include "gui/editor/Zorvan_Delay_Panel.h"
#include "gui/editor/Zorvan_Distortion_Panel.h"
#include "gui/editor/Zorvan_Global_Effect_Panel.h"
#include "gui/editor/Zorvan_Keyboard_Panel.h"
#include "gui/editor/Zorvan_Macros_Panel.h"
#include "gui/editor/Zorvan_Env_Panel.h"
#include "gui/editor/Zorvan_Mixer_Filter_Panel.h"
#include "gui/editor/Zorvan_Reverb_Panel.h"
#include "gui/editor/Zorvan_SampleHold_LFO_Panel.h"
#include "gui/editor/Zorvan_SubOsc_Panel.h"
#include "gui/editor/Zorvan_VCO_Panel.h"
#include "gui/foundation/Zorvan_GUI_Base.h"

#include <memory>
#include <vector>

/*
    The panels and the patch browser that the sections hold.

    Every panel is built with the parameter tree and the design-space component (the editor's content,
    whose coordinates are the 2607 x 2052 design units), then the arguments of its own constructor.
*/
// The background picture of a section ("main_section", "fx_section") in a skin; empty for another value.
inline juce::String sectionBackgroundName(const juce::String& section, StyleSheet2::Skin skin)
{
    static const char* const folders[] = {"White", "Black", "Orange"};
    if (skin < StyleSheet2::white || skin > StyleSheet2::orange)
        return {};
    const juce::String folder = folders[skin];
    return "Backgrounds/" + folder + "/Zorvan_" + section + "_" + folder.toLowerCase() + ".png";
}
