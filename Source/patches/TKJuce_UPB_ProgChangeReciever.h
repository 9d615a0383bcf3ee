#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// Turns MIDI program changes into patch selections. Program number p (on any channel) picks the slot at
// index p of the "ProgChangeSlots" tree ("Slot" + (p + 1)); the patch assigned to that slot is selected
// by its name on the message thread.
//
// The audio thread only hands the program number over through an atomic, which a timer on the message
// thread looks at every few milliseconds; the slot tree, which the browser edits on the message thread,
// is read on the message thread alone. Posting an asynchronous update from the audio thread instead
// would take the message queue's lock and can allocate its storage. Of several program changes before
// the message thread gets its turn, the last one decides. A free slot (or none at all) selects
// nothing, so the current patch stays as it is; so does a slot whose patch has left the library.
class TKJuce_UPB_ProgChangeReciever : public juce::AsyncUpdater
{
public:
    explicit TKJuce_UPB_ProgChangeReciever(juce::ValueTree& progChangeSlots);
    ~TKJuce_UPB_ProgChangeReciever() override;

    // Audio thread, once per block: notes the last program change of the block. The buffer is not
    // changed; the cost is a status test per event and, for a program change, one atomic store.
    void handleProgramChanges(const juce::MidiBuffer& midi);

    // Message thread: looks the slot of the pending program number up and hands its patch name to
    // onProgramChange, unless the slot is free or holds no name.
    void handleAsyncUpdate() override;

    // The two halves of the delivery, for an owner that puts a program change in order with other changes:
    // the program number noted and not yet taken (-1: none), taken on any thread; and, on the message
    // thread, its slot's patch handed to onProgramChange as handleAsyncUpdate does.
    int takePendingProgram() noexcept;
    void deliverProgram(int program);

    // The slot tree of the patch manager; child p serves program number p.
    juce::ValueTree& slots;

    // The slot of the last program change delivered; invalid until then. Message thread only.
    juce::ValueTree pendingSlot;

    // Called on the message thread with the assigned patch name.
    std::function<void(juce::String)> onProgramChange = [](juce::String) {};

private:
    // Hands a program number noted by the audio thread to handleAsyncUpdate on the message thread.
    class Poller : public juce::Timer
    {
    public:
        explicit Poller(TKJuce_UPB_ProgChangeReciever& r)
            : receiver(r)
        {
        }
        void timerCallback() override;

    private:
        TKJuce_UPB_ProgChangeReciever& receiver;
    };

    static constexpr int noProgram = -1;
    static constexpr int pollMilliseconds = 10;
    std::atomic<int> pendingProgram{noProgram};
    Poller poller{*this};

    JUCE_DECLARE_NON_COPYABLE(TKJuce_UPB_ProgChangeReciever)
};
