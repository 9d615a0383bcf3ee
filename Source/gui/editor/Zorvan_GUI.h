#pragma once

#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/editor/Zorvan_FX_XMod_Section.h"
#include "gui/editor/TempoSnaps.h"
#include "gui/editor/Zorvan_Main_Section.h"
#include "gui/foundation/OwnedModulatorParameters.h"
#include "gui/foundation/TKJuce_DiagonalButton.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "gui/foundation/TK_ValueTreeListener.h"

#include <functional>

class Zorvan3AudioProcessor;

/**
    The editor's content: the effects strip on top of the main section, in design units. Its own
    coordinates are the 2607 x 2052 design space, in which every section and panel lays itself out; the
    sections keep their design places in both views, and the editor shows the part of the design that the
    view holds (everything when extended, the main section when collapsed) through one transform.

    It answers the nine editor commands, follows "isExtended" and the two drag-modifier settings, lends its
    alert manager to the sections, and hands the macros panel's state to every panel.
*/
class Zorvan_GUI : public Zorvan_GUI_Base,
                   public juce::ComponentListener,
                   public juce::ApplicationCommandTarget
{
public:
    static constexpr int designWidth = 2607;
    static constexpr int designHeight = 2052;

    enum CommandIDs
    {
        showMacroCoronas = 1,
        openSettings,
        previousPatch,
        nextPatch,
        showExtendedPanel,
        showCCMap,
        setSkin1,
        setSkin2,
        setSkin3
    };

    Zorvan_GUI(juce::AudioProcessorValueTreeState& parameters, Zorvan3AudioProcessor& processor,
               std::shared_ptr<juce::ValueTree> settings);
    ~Zorvan_GUI() override;

    // The part of the design shown in a view: all of it extended, the main section collapsed.
    static juce::Rectangle<int> getVisibleDesignArea(bool extended);
    bool isExtendedView() const { return extended; }

    // Runs after each change of view (not during construction): the editor fits the window to it.
    std::function<void()> onViewChanged;
    // Whether the resource notice covers the editor; the "EXTEND" caption is then not drawn.
    std::function<bool()> isResourceNoticeShown = [] { return false; };

    void toggleFxSectionView(bool extendedView);
    void toggleExtendedView();
    void addMacroGUIStateListeners();

    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void updateSkin(StyleSheet2::Skin skin) override;
    void componentVisibilityChanged(juce::Component& component) override;
    // Gives each new alert the browser's look, which draws the alert boxes.
    void childrenChanged() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const juce::ApplicationCommandTarget::InvocationInfo& info) override;

    Zorvan_FX_XMod_Section& getFxSection() { return fxSection; }
    Zorvan_Main_Section& getMainSection() { return mainSection; }
    TKJuce_DiagonalButton& getExtendButton() { return extendButton; }
    TKJuce_UPB_AlertManager& getAlertManager() { return alertManager; }
    TKJuce_UPB_LookAndFeel& getAlertLookAndFeel() { return alertLook; }
    juce::Rectangle<int> getAlertArea() const { return alertArea; }
    juce::Rectangle<int> getExtendCaptionArea() const;

private:
    void handleSettingsPropertyChange(juce::ValueTree& tree, const juce::Identifier& property);

    Zorvan3AudioProcessor& processor;
    std::shared_ptr<juce::ValueTree> settings;
    OwnedModulatorParameterList ownedModulatorParameters;
    TKJuce_UPB_LookAndFeel alertLook;
    // Built before the sections, which keep a reference to it.
    TKJuce_UPB_AlertManager alertManager{*this};
    Zorvan_FX_XMod_Section fxSection;
    Zorvan_Main_Section mainSection;
    TKJuce_DiagonalButton extendButton;
    TK_ValueTreeListener settingsListener;
    TempoSnaps tempoSnaps;
    juce::Rectangle<int> alertArea;
    bool extended = false;
    bool constructed = false;

    JUCE_DECLARE_NON_COPYABLE(Zorvan_GUI)
};
