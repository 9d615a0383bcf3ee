#pragma once

/**
    Where the synthesiser sends MIDI controllers other than the sustain pedal: the MIDI controller manager,
    which applies them to the parameters mapped to them, unless it is learning a new mapping.
*/
class MidiCCReceiver
{
public:
    virtual ~MidiCCReceiver() = default;

    /** True while a controller is being learnt; the synthesiser then applies no mapping. */
    virtual bool isLearning() const = 0;

    /** Applies one controller to the mapped parameters (audio thread). channel is 1..16. */
    virtual void dispatchMidiCC(int channel, int controller, int value) = 0;
};
