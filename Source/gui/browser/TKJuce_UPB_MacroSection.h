#pragma once

#include "gui/foundation/UserSlider.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The browser's strip of four macro knobs, each bound to its macro parameter so the macros can be played
// while browsing, each captioned with the macro's name in the selected patch.
class TKJuce_UPB_MacroSection : public juce::Component,
                                public juce::AsyncUpdater,
                                public TKJuce_UPB_MDL_Manager::Listener
{
public:
    static constexpr int numMacros = 4;

    explicit TKJuce_UPB_MacroSection(TKJuce_UPB_MDL_Manager* database);
    ~TKJuce_UPB_MacroSection() override;

    // Binds knob i to the parameter parameterIDs[i] of the tree; an ID the tree lacks leaves knob i as it
    // was.
    void attachToParameters(juce::AudioProcessorValueTreeState& tree, const juce::StringArray& parameterIDs);

    void selectedPatchChanged(juce::ValueTree& entry) override;
    // Another instance changed the library: the names follow the marked entry as its file now holds it.
    void entriesChanged() override;

    // Repaints the knobs on the next message-loop turn (after a font scale change).
    void refresh() { triggerAsyncUpdate(); }

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Slider& getKnob(int index) { return controls[static_cast<size_t>(index)].knob; }
    juce::Label& getCaption(int index) { return controls[static_cast<size_t>(index)].caption; }
    bool isAttached(int index) const { return controls[static_cast<size_t>(index)].attachment != nullptr; }

private:
    void handleAsyncUpdate() override;

    struct MacroControl
    {
        // The user plays the macros on it: his edits.
        UserSlider knob;
        juce::Label caption;
        std::unique_ptr<juce::SliderParameterAttachment> attachment;
    };

    TKJuce_UPB_MDL_Manager* database;
    std::array<MacroControl, numMacros> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TKJuce_UPB_MacroSection)
};
