#pragma once

#include "gui/editor/MessageThreadRefresh.h"
#include "gui/editor/Zorvan_XADSR_Panel.h"
#include "gui/editor/Zorvan_XLFO_Panel.h"
#include "gui/foundation/TK_Alert_LF.h"
#include "gui/foundation/TranslucentOverlay.h"
#include "gui/foundation/Zorvan_GUI_Base.h"
#include "patches/TKJuce_UniversalPatchManager.h"

#include <functional>

class TKJuce_UPB_AlertManager;
class XModClipboard;
class Zorvan3AudioProcessor;

/**
    Edits the fourteen X-mod settings of one modulatable parameter at a time, the selected parameter, which
    follows the modulatable control the user last dragged. Copy, paste and clear work on the processor's
    clipboard, so a copy and the selection survive the editor closing. While the selected parameter belongs
    to a locked effect a translucent cover keeps the user off the settings.

    Tree changes are followed on the message thread only: a change or a whole new "processor_data" tree
    (a restored project) that arrives on another thread is looked at again on the message thread.
*/
class Zorvan_XMod_Panel : public Zorvan_GUI_Base,
                          public TKJuce_UniversalPatchManager::Listener,
                          public juce::ValueTree::Listener
{
public:
    static inline const juce::String firstSelection{"VCFFreq"};
    static inline const juce::String clearAllTitle{"Clear All X-Modulation"};
    static inline const juce::String clearAllMessage{"Pressing Yes will clear all X-Modulation for every "
                                                     "parameter. \n\nAre you sure you want to do this?"};

    Zorvan_XMod_Panel(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                      Zorvan3AudioProcessor& processor, XModClipboard& clipboard,
                      TKJuce_UPB_AlertManager& alertManager);
    ~Zorvan_XMod_Panel() override;

    /** Makes the parameter the one edited here; the same ID again changes nothing. */
    void setSelectedParameter(const juce::String& parameterID);
    const juce::String& getSelectedParameter() const noexcept { return selectedParameterID; }

    void copySettings();
    void pasteSettings();
    /** Resets the selected parameter's settings; with Ctrl held asks first, then resets every parameter's. */
    void clearButtonClicked();
    /** Resets the X-mod settings of every parameter, each change a gesture, in the current transaction. */
    void clearAllXModulation();

    /** Where the clear button reads the modifier keys: the real-time state unless a test injects its own. */
    void setModifierSource(std::function<juce::ModifierKeys()> source) { modifierSource = std::move(source); }

    void resized() override;
    void updateSkin(StyleSheet2::Skin skin) override;
    void patchChanged(TKJuce_UniversalPatchManager&) override;
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected(juce::ValueTree& tree) override;

    Zorvan_XLFO_Panel& getXLfoPanel() noexcept { return xlfoPanel; }
    Zorvan_XADSR_Panel& getXAdsrPanel() noexcept { return xadsrPanel; }
    juce::ImageButton& getCopyButton() noexcept { return copyButton; }
    juce::ImageButton& getPasteButton() noexcept { return pasteButton; }
    juce::ImageButton& getClearButton() noexcept { return clearButton; }
    TranslucentOverlay& getLockOverlay() noexcept { return lockOverlay; }

private:
    /** The cover's answer to a change of "processor_data": a lock of the selection's effect shows or hides
        it, another change hides it. Message thread. */
    void reactToProcessorData(const juce::Identifier& property);
    /** Shows the cover exactly while the selected parameter's effect is locked. Message thread. */
    void updateLockOverlay();
    void refreshDisplays();
    /** Sets the parameter to its default as one host gesture. */
    static void resetToDefault(juce::RangedAudioParameter& parameter);

    juce::ImageButton copyButton, pasteButton, clearButton;
    juce::String selectedParameterID;
    XModClipboard& clipboard;
    TKJuce_UniversalPatchManager& patchManager;
    Zorvan_XLFO_Panel xlfoPanel;
    Zorvan_XADSR_Panel xadsrPanel;
    TranslucentOverlay lockOverlay;
    juce::ValueTree* processorData;
    TK_Alert_LF alertLookAndFeel;
    TKJuce_UPB_AlertManager* alertManager;
    std::function<juce::ModifierKeys()> modifierSource;
    MessageThreadRefresh lockRefresh{[this] { updateLockOverlay(); }};

    JUCE_DECLARE_NON_COPYABLE(Zorvan_XMod_Panel)
};

/** The ID of the X-mod LFO depth setting of a parameter: the ID followed by "LfoDepth". */
juce::String lfoDepthParameterID(const juce::String& parameterID);
