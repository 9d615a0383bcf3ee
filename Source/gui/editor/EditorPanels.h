#pragma once

#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/editor/Zorvan_XMod_Panel.h"
#include "gui/foundation/UPB_StyleSheet.h"
#include "gui/editor/Zorvan_Global_Effect_Panel.h"
#include "gui/editor/Zorvan_Keyboard_Panel.h"
#include "gui/editor/Zorvan_Macros_Panel.h"
#include "gui/foundation/Zorvan_GUI_Base.h"

#include <memory>
#include <vector>

class TKJuce_UniversalPatchManager;

/*
    The panels and the patch browser that the sections hold. Until their own classes land, each name below
    is an empty stand-in at the panel's place: replacing one line here with the include of the real class
    (constructed with the same arguments by the sections) swaps it in.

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

class EditorPanelStandIn : public Zorvan_GUI_Base
{
public:
    template <typename... Rest>
    EditorPanelStandIn(juce::AudioProcessorValueTreeState& parameterTree, juce::Component& designSpace,
                       Rest&&...)
        : Zorvan_GUI_Base(parameterTree, designSpace)
    {
    }
};

// clang-format off
class Zorvan_Delay_Panel final : public EditorPanelStandIn { public: using EditorPanelStandIn::EditorPanelStandIn; };
class Zorvan_Reverb_Panel final : public EditorPanelStandIn { public: using EditorPanelStandIn::EditorPanelStandIn; };
class Zorvan_Distortion_Panel final : public EditorPanelStandIn { public: using EditorPanelStandIn::EditorPanelStandIn; };
class Zorvan_SubOsc_Panel final : public EditorPanelStandIn { public: using EditorPanelStandIn::EditorPanelStandIn; };
class Zorvan_VCO_Panel final : public EditorPanelStandIn { public: using EditorPanelStandIn::EditorPanelStandIn; };
class Zorvan_SampleHold_LFO_Panel final : public EditorPanelStandIn { public: using EditorPanelStandIn::EditorPanelStandIn; };
class Zorvan_Env_Panel final : public EditorPanelStandIn { public: using EditorPanelStandIn::EditorPanelStandIn; };
class Zorvan_Mixer_Filter_Panel final : public EditorPanelStandIn { public: using EditorPanelStandIn::EditorPanelStandIn; };
// clang-format on

// What the sections and the preset bar use of the patch browser.
class TKJuce_UniversalPatchBrowser final : public juce::Component
{
public:
    class PatchList
    {
    public:
        void selectNext(bool) { ++nextRequests; }
        void selectPrevious(bool) { ++previousRequests; }
        int nextRequests = 0, previousRequests = 0;
    };

    TKJuce_UniversalPatchBrowser(TKJuce_UniversalPatchManager&, std::unique_ptr<UPB_StyleSheet> sheet)
        : styleSheet(std::move(sheet))
    {
    }

    void setScaleTransform(juce::AffineTransform transform) { scaleTransform = transform; }
    juce::AffineTransform getScaleTransform() const { return scaleTransform; }
    void setFontScale(float scale) { fontScale = scale; }
    float getFontScale() const { return fontScale; }
    void loadInitPatch() {}
    void showSaveMenu() { saveMenuVisible = true; }
    void hideSaveMenu() { saveMenuVisible = false; }
    bool isSaveMenuVisible() const { return saveMenuVisible; }
    // The quick save asks and reports through the given alerts (the browser's own when null): the caller
    // picks alerts the user can see, which the hidden browser's are not.
    void doQuickSave(TKJuce_UPB_AlertManager* alerts) { quickSaves.push_back(alerts); }
    std::vector<TKJuce_UPB_AlertManager*> quickSaves;
    PatchList& getPatchList() { return patchList; }
    juce::Button& getCloseButton() { return closeButton; }
    juce::Button& getInitPatchButton() { return initPatchButton; }

private:
    std::unique_ptr<UPB_StyleSheet> styleSheet;
    juce::AffineTransform scaleTransform;
    float fontScale = 1.0f;
    bool saveMenuVisible = false;
    PatchList patchList;
    juce::TextButton closeButton{"Close"}, initPatchButton{"Init Patch"};
};
