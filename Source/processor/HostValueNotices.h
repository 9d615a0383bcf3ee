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
    values it then reads; a VST2 host through audioMasterUpdateDisplay; any other through a display update.

    Every listener the processor gets (the format's wrapper, a host's code) is wrapped in a gate. While the
    instance applies a whole-state change on the calling thread, the gate keeps the values and gestures to
    itself and notes which parameters changed; at the change's end they are told as above. At all other
    times (the user's edits, the audio thread's) it passes everything on as it comes.

    Threads: a host hears of a change only on a thread of its own, inside a call it makes. A change made in
    a host's call (a restore, or anything on the message thread while the host's run loop drives it, as
    with an attached editor) is told on that thread before the call returns. A change made on a thread the
    plug-in runs itself (on Linux the framework's private message thread, which a host's run loop does not
    drive until it attaches an editor) is kept, and told at the host's next call into the instance on a
    thread of its own (a save, a restore, a program name read, preparing or releasing it): a restart sent
    from a foreign thread trips a host's thread checks, and a host that defers it to its own loop may run
    it after it has taken the instance apart. Wrap and unwrap on the message thread (where wrappers add
    and remove listeners); the gates on any thread.
*/
class HostValueNotices
{
public:
    // changeUnderWay: whether the calling thread applies a whole-state change (any thread, no lock).
    HostValueNotices(juce::AudioProcessor& processorToUse, std::function<bool()> changeUnderWay);
    ~HostValueNotices();

    /** Whether the calling thread is one the plug-in runs itself, which no host drives: by default a
        thread the framework started in this binary (its private message thread, its pools). Tests stand
        in for a plug-in whose message thread is its own. */
    void setOwnThreadCheck(std::function<bool()> isOwnThread);

    /** The listener the processor keeps in place of the given one (itself for those that must hear every
        value: the edit history). */
    juce::AudioProcessorListener* wrap(juce::AudioProcessorListener* listener,
                                       const std::function<bool(juce::AudioProcessorListener*)>& hearsAll);
    /** The listener the processor keeps for one given to wrap; forgets it. */
    juce::AudioProcessorListener* unwrap(juce::AudioProcessorListener* listener);

    /** A VST3 host's component handler, as the wrapper hands it over. */
    void setComponentHandler(Steinberg::FUnknown* handler);

    /** A VST2 host's callback, as the wrapper hands it over. */
    void setVst2HostCallback(std::function<juce::VSTCallbackHandler::VstHostCallbackType> callback);

    /** A whole-state change ended on the calling thread: the host hears of the values it set, now or at
        its next call (see the class's note). */
    void changeApplied();

    /** The host calls into the instance on the calling thread (never its audio callback): what was kept
        for it is told now, on a thread of its own. */
    void hostCalls();

    /** While held (any thread), the values noted are dropped at the change's end rather than told: a
        wrapper still being connected by its host (which reads a new instance whole once connected) is not
        ready to be told of anything. */
    void holdNotices(bool hold) noexcept { held = hold; }

private:
    class Gate;

    bool onOwnThread() const;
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
    // Held (under gatesLock) while the VST3 controller it came with listens: the host withdraws it before
    // it takes the instance apart, and a restart sent to it afterwards reaches a host instance gone.
    Steinberg::FUnknown* componentHandler = nullptr;
    std::atomic<bool> held{false};
    // A change made on the plug-in's own thread waits for the host's next call.
    std::atomic<bool> kept{false};
    std::function<bool()> ownThread;
    std::function<juce::VSTCallbackHandler::VstHostCallbackType> vst2Host; // under gatesLock

    JUCE_DECLARE_NON_COPYABLE(HostValueNotices)
};
