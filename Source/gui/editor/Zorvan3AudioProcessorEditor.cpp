#include "gui/editor/Zorvan3AudioProcessorEditor.h"

#include "gui/foundation/DataArchive.h"

#include "processor/SettingsPaths.h"
#include "processor/Zorvan3AudioProcessor.h"

Zorvan3AudioProcessorEditor::Zorvan3AudioProcessorEditor(Zorvan3AudioProcessor& owner)
    : Zorvan3AudioProcessorEditor(owner, DataArchive::shared())
{
}

Zorvan3AudioProcessorEditor::Zorvan3AudioProcessorEditor(Zorvan3AudioProcessor& owner,
                                                         const DataArchive& resources)
    : juce::AudioProcessorEditor(owner)
{
    // The AAX build does not load the default patch with the processor: the first editor does.
    auto& patches = owner.getZorvanPatchManager();
    if (owner.isAaxWrapper() && !patches.currentPatch.isValid())
        owner.loadDefaultPatch();

    // Without its pictures the editor still works; the notice over it says what is missing.
    if (resources.isMissing())
        addAndMakeVisible(contactSupportWindow);

    setSize(1000, 600);
}

Zorvan3AudioProcessorEditor::~Zorvan3AudioProcessorEditor() = default;

void Zorvan3AudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
    g.setColour(juce::Colours::white);
    g.setFont(24.0f);
    g.drawText(getAudioProcessor()->getName(), getLocalBounds(), juce::Justification::centred);
}

void Zorvan3AudioProcessorEditor::resized()
{
    contactSupportWindow.setBounds(getLocalBounds());
}
