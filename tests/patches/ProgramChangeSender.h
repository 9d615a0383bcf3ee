#pragma once

#include "patches/TKJuce_UniversalPatchManager.h"

#include <atomic>
#include <thread>

namespace pmtest
{
// An audio thread that hands the patch manager one block with a program change after another, without
// pause, until it is destroyed: programs 0 to numPrograms - 1 in turn, on the sixteen channels in turn.
class ProgramChangeSender
{
public:
    ProgramChangeSender(TKJuce_UniversalPatchManager& manager, int numPrograms)
        : audio(
              [this, &manager, numPrograms]
              {
                  juce::MidiBuffer midi;
                  midi.ensureSize(64);
                  int program = 0;
                  while (running.load())
                  {
                      midi.clear();
                      midi.addEvent(juce::MidiMessage::programChange(1 + program % 16, program % numPrograms),
                                    0);
                      manager.handleProgramChanges(midi);
                      program = (program + 1) % 128;
                      blocks.fetch_add(1);
                      std::this_thread::yield();
                  }
              })
    {
    }

    ~ProgramChangeSender() { stop(); }

    ProgramChangeSender(const ProgramChangeSender&) = delete;
    ProgramChangeSender& operator=(const ProgramChangeSender&) = delete;

    void stop()
    {
        running = false;
        if (audio.joinable())
            audio.join();
    }

    std::atomic<int> blocks{0};

private:
    std::atomic<bool> running{true};
    std::thread audio;
};
} // namespace pmtest
