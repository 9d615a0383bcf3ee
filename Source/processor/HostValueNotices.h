#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace Steinberg
{
class FUnknown;
}

/**
    How the host hears of the values the instrument sets itself: a restored project, a patch loaded, a
    program change, Undo and Redo. To a host a value its plug-in reports one by one (a VST3 perform edit, a
    VST2 automate call) is the user moving that control, and armed automation records it; what the
    instrument sets as a whole is no such move. The host hears of it once, when the change is complete, the
    format's own way: a VST3 host through its "values changed" restart, after the controller holds the new
    values it then reads; any other through a display update (a VST2 host's audioMasterUpdateDisplay).

    Every listener the processor gets (the format's wrapper, a host's code) is wrapped in a gate. While the
    instance applies a whole-state change on the calling thread, the gate keeps the values and gestures to
    itself and notes which parameters changed; at the change's end they are told as above. At all other
    times (the user's edits, the audio thread's) it passes everything on as it comes.

    Threads: wrap and unwrap on the message thread (where wrappers add and remove listeners); the gates on
    any thread; the notice itself on the message thread, handed over from another.
*/
class HostValueNotices : private juce::AsyncUpdater
{
public:
    // changeUnderWay: whether the calling thread applies a whole-state change (any thread, no lock).
    HostValueNotices(juce::AudioProcessor& processorToUse, std::function<bool()> changeUnderWay);
    ~HostValueNotices() override;

    /** The listener the processor keeps in place of the given one (itself for those that must hear every
        value: the edit history). */
    juce::AudioProcessorListener* wrap(juce::AudioProcessorListener* listener,
                                       const std::function<bool(juce::AudioProcessorListener*)>& hearsAll);
    /** The listener the processor keeps for one given to wrap; forgets it. */
    juce::AudioProcessorListener* unwrap(juce::AudioProcessorListener* listener);

    /** A VST3 host's component handler, as the wrapper hands it over. */
    void setComponentHandler(Steinberg::FUnknown* handler);

    /** A whole-state change ended on the calling thread: the host hears of the values it set. */
    void changeApplied();

    /** While held (any thread), the values noted are dropped at the change's end rather than told: a
        wrapper still being connected by its host (which reads a new instance whole once connected) is not
        ready to be told of anything. */
    void holdNotices(bool hold) noexcept { held = hold; }

private:
    class Gate;

    void handleAsyncUpdate() override;
    void tellHosts();
    // A VST3 wrapper's controller: takes the values, then its host is told they changed. False for any
    // other listener.
    bool tellVst3Controller(juce::AudioProcessorListener& listener, const std::vector<int>& changed);

    juce::AudioProcessor& processor;
    std::function<bool()> underWay;
    juce::CriticalSection gatesLock;
    std::vector<std::unique_ptr<Gate>> gates;
    // Gates taken out of the processor: a call begun through one before may still run in it; they go at
    // the next notice.
    std::vector<std::unique_ptr<Gate>> retired;
    Steinberg::FUnknown* componentHandler = nullptr;
    std::atomic<bool> held{false};

    JUCE_DECLARE_NON_COPYABLE(HostValueNotices)
};
