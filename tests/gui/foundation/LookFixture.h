#pragma once

#include "gui/foundation/FlatArchive.h"
#include "gui/foundation/GraphicsRecorder.h"

#include <vector>

namespace test
{
// Every picture the switch, slider and knob looks ask for, at the sizes the painter gives them.
inline std::vector<FlatArchive::Picture> lookPictures()
{
    // Width and height are those of one frame. The knob strips have 127 frames, numbered 0 to 126.
    std::vector<FlatArchive::Picture> list{
        {"White switch BLACK-UP.png", 41, 61},        {"White switch BLACK-DWN.png", 41, 61},
        {"Grey switch BLACK-UP.png", 41, 61},         {"Grey switch BLACK-DWN.png", 41, 61},
        {"Blue switch-on-41x61.png", 41, 61},         {"Grey switch-on-41x61.png", 41, 61},
        {"White switch-on-41x61.png", 41, 61},        {"channel grading purple (GR).png", 55, 281},
        {"channel grading green (GR).png", 55, 281},  {"xmod slider static glow new.png", 37, 276},
        {"xmod slider glow new.png", 37, 276},        {"Slider Glow-99.png", 37, 276, 99, false},
        {"Slider Tops/Black slider top.png", 43, 45}, {"Z3_effects_knob.png", 91, 91, 127},
        {"Z3_effects_knob_shadow.png", 91, 91, 127},  {"Z3-Vintage-knob-3200.png", 119, 119, 127},
    };
    for (int i = 1; i <= 4; ++i)
        list.push_back({"xmod-focus-corner-" + juce::String(i) + ".png", 19, 19});
    // Numbers are padded to four digits, so 7 becomes "0007" and 49 becomes "0049".
    for (int i = 0; i < 100; ++i)
        list.push_back(
            {"XModKnobGlowDark/XMod knob glow dark" + juce::String(i).paddedLeft('0', 4) + ".png", 131, 131});
    return list;
}

// The archive of those pictures, packed once for every test that needs it.
inline std::shared_ptr<const FlatArchive::Packed> lookArchive()
{
    // A local static is initialised once, even with several threads, and callers share the same
    // read-only pack.
    static const auto packed = FlatArchive::pack(lookPictures());
    return packed;
}

// What a recorded picture was: its name and frame, and where it went.
struct DrawnPicture
{
    juce::String name;
    int frame = 0;
    juce::Rectangle<float> bounds;
    float opacity = 1.0f;
};

inline std::vector<DrawnPicture> drawnPictures(const FlatArchive& archive, const GraphicsRecorder& recorder)
{
    std::vector<DrawnPicture> result;
    // Only pictures drawn as they are; alpha fills are left out.
    for (const auto& op : recorder.images())
        result.push_back(
            {archive.nameOf(op.imageColour), FlatArchive::frameOf(op.imageColour), op.bounds, op.opacity()});
    return result;
}

inline void expectArea(juce::Rectangle<float> actual, juce::Rectangle<float> expected,
                       const juce::String& what, float tolerance = 0.01f)
{
    // EXPECT rather than ASSERT, so one call reports every side that is off. `what` tells which
    // caller failed, since the reported line is in this helper.
    EXPECT_NEAR(actual.getX(), expected.getX(), tolerance) << what;
    EXPECT_NEAR(actual.getY(), expected.getY(), tolerance) << what;
    EXPECT_NEAR(actual.getWidth(), expected.getWidth(), tolerance) << what;
    EXPECT_NEAR(actual.getHeight(), expected.getHeight(), tolerance) << what;
}
} // namespace test
