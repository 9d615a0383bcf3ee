#pragma once

#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/editor/Zorvan_XMod_Panel.h"
#include "gui/foundation/DataArchive.h"
#include "processor/ProcessorFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

namespace test
{
/** Points the shared archive handle at the archive the build packed, for the object's life. */
struct BuiltArchiveForPanels
{
    BuiltArchiveForPanels() { DataArchive::shared().reopen(juce::File(ZORVAN_BUILT_ARCHIVE)); }
    ~BuiltArchiveForPanels() { DataArchive::shared().reopen(DataArchive::getDataArchiveFile()); }
};

/** A processor, a reference component of the editor's design size and the editor's X-mod panel on them. */
struct XModHost
{
    XModHost() { editor.setBounds(0, 0, 2607, 2052); }

    juce::AudioProcessorValueTreeState& tree() { return processor.getParameterTree(); }
    juce::RangedAudioParameter& parameter(const juce::String& id) { return *tree().getParameter(id); }
    void setPlain(const juce::String& id, float value)
    {
        parameter(id).setValueNotifyingHost(parameter(id).convertTo0to1(value));
    }
    float plain(const juce::String& id) { return parameter(id).convertFrom0to1(parameter(id).getValue()); }

    ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    juce::Component editor;
    TKJuce_UPB_AlertManager alerts{editor};
};

/** The host with its X-mod panel built, as the effects section builds it. */
struct XModPanelHost : XModHost
{
    Zorvan_XMod_Panel xmodPanel{tree(), editor, processor, processor.getXModClipboard(), alerts};
};
} // namespace test

namespace test
{
/** Records which parameters of the processor change and how many gestures each sees. */
struct AllParameterRecorder : juce::AudioProcessorParameter::Listener
{
    explicit AllParameterRecorder(juce::AudioProcessor& p)
        : processor(p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener(this);
    }
    ~AllParameterRecorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener(this);
    }
    juce::String idOf(int index) const
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters()[index]);
        return ranged != nullptr ? ranged->getParameterID() : juce::String();
    }
    void parameterValueChanged(int index, float) override
    {
        changed.addIfNotAlreadyThere(idOf(index));
        // A change is inside a gesture when more gestures began than ended for that parameter.
        if (open[idOf(index)] <= 0)
            ++changesOutsideGestures;
    }
    void parameterGestureChanged(int index, bool starting) override
    {
        const auto id = idOf(index);
        open.set(id, open[id] + (starting ? 1 : -1));
        ++(starting ? begins : ends);
        if (starting)
            touched.addIfNotAlreadyThere(id);
    }

    juce::AudioProcessor& processor;
    juce::StringArray changed;
    // The parameters a gesture began on, as a host sees them touched.
    juce::StringArray touched;
    juce::HashMap<juce::String, int> open;
    int begins = 0;
    int ends = 0;
    int changesOutsideGestures = 0;
};
} // namespace test
