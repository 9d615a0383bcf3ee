#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <set>
#include <vector>

// What a conversion of the previous generation's banks and presets is asked to do: exactly the files the
// user agreed to convert, each with the programs of it that an earlier, interrupted conversion finished
// already (they are not converted a second time), and whom to tell as each program is finished.
struct LegacyImportJob
{
    struct Source
    {
        juce::File file;
        std::set<int> programsDone;
    };

    // Every program of every file.
    static LegacyImportJob of(const std::vector<juce::File>& files)
    {
        LegacyImportJob job;
        for (const auto& file : files)
            job.sources.push_back({file, {}});
        return job;
    }

    std::vector<Source> sources;

    // Called on the conversion's thread as each program is finished: its patch file is written, or the
    // program does not convert (a second attempt would not change that). A program whose file could not
    // be written, or that a stop request left out, is not finished. programCount: the file's programs (1
    // for a preset, 64 for a bank).
    std::function<void(const juce::File& file, int program, int programCount)> onProgramDone;
};
