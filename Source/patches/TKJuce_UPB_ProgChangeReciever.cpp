/*
 * Carries program numbers from the audio thread to the patch selection callback through a single
 * atomic. The block scan stores a number, and either the poll timer or an owner calling the two
 * delivery halves exchanges it out, so each stored number is delivered at most once.
 */
#include "patches/TKJuce_UPB_ProgChangeReciever.h"

#include "patches/PatchIdentifiers.h"
#include "patches/ProgramChangeSlots.h"

TKJuce_UPB_ProgChangeReciever::TKJuce_UPB_ProgChangeReciever(juce::ValueTree& progChangeSlots)
    : slots(progChangeSlots)
{
    poller.startTimer(pollMilliseconds);
}

TKJuce_UPB_ProgChangeReciever::~TKJuce_UPB_ProgChangeReciever()
{
    poller.stopTimer();
    cancelPendingUpdate();
}

void TKJuce_UPB_ProgChangeReciever::Poller::timerCallback()
{
    // This load only peeks; if an owner takes the number first, the exchange yields -1 and
    // deliverProgram returns.
    if (receiver.pendingProgram.load(std::memory_order_acquire) != noProgram)
        receiver.handleAsyncUpdate();
}

void TKJuce_UPB_ProgChangeReciever::handleProgramChanges(const juce::MidiBuffer& midi)
{
    // Masked data bytes span 0 to 127, so -1 cannot clash; C0 05 then C3 0C leaves 12.
    int program = noProgram;
    for (const auto event : midi)
    {
        // 0xC0..0xCF: a program change on any of the sixteen channels.
        if (event.numBytes >= 2 && (event.data[0] & 0xf0) == 0xc0)
            program = event.data[1] & 0x7f;
    }

    // Storing -1 here would erase a number from an earlier block that is still waiting.
    if (program == noProgram)
        return;

    pendingProgram.store(program, std::memory_order_release);
}

void TKJuce_UPB_ProgChangeReciever::handleAsyncUpdate()
{
    deliverProgram(takePendingProgram());
}

int TKJuce_UPB_ProgChangeReciever::takePendingProgram() noexcept
{
    // Reading and clearing in one step keeps a number stored meanwhile from being lost.
    return pendingProgram.exchange(noProgram, std::memory_order_acquire);
}

void TKJuce_UPB_ProgChangeReciever::deliverProgram(int program)
{
    if (program == noProgram)
        return;

    // Past the last slot, getChild gives an invalid tree, whose name reads empty.
    pendingSlot = slots.getChild(program);
    const auto name = pendingSlot[PatchIds::assigned_patch].toString();

    // A free slot leaves the current patch and selection alone; a patch named "Empty" still loads.
    if (name.isEmpty() || ProgramChangeSlots::isFree(pendingSlot))
        return;

    if (onProgramChange)
        onProgramChange(name);
}
