#include "AllocationGuard.h"
#include "VoiceStagesRig.h"
#include "engine/SignalAnalysis.h"

#include <gtest/gtest.h>

namespace
{
using test::VoiceStagesRig;
using namespace ParamIDs;

// Everything the voice does with the two stages on the audio thread: notes, knob moves delivered through
// the queues, running XMod modulators, a filter type fade, the envelopes and the whole signal path.
TEST(VoiceStages, SubBlocksAllocateNothingAndStayFinite)
{
    VoiceStagesRig rig;
    rig.openTonePath();
    rig.set(VCFResonance, 1.0f);
    rig.set(VCFFreq + XModSuffixes::LfoDepth, 0.5f);
    rig.set(ADSRAttack + XModSuffixes::EnvAmp, 0.5f);
    rig.set(VCFEnvModDepth, 0.5f);
    rig.set(VCFEnvModSource, 1.0f);
    rig.set(ADSREnvTriggerSource, 1.0f);
    rig.set(LFOFreq, 20.0f);
    rig.render(1024, VoiceStagesRig::tone(110.0, 1.0));

    const int length = 48000;
    for (auto* v : {&rig.out, &rig.adsr, &rig.ar})
        v->reserve(v->size() + static_cast<std::size_t>(length) + 2048);
    const auto from = rig.out.size();
    rig.set(FilterType, 1.0f);
    rig.set(VCFFreq, 300.0f);

    const test::AllocationGuard guard;
    rig.noteOn(2.0f);
    rig.render(length / 2, VoiceStagesRig::tone(110.0, 1.0));
    rig.noteOff();
    rig.render(length / 2, VoiceStagesRig::tone(110.0, 1.0));
    EXPECT_EQ(guard.getCount(), 0);

    const std::vector<float> rendered(rig.out.begin() + static_cast<long>(from), rig.out.end());
    EXPECT_TRUE(measure::allFinite(rendered));
    EXPECT_GT(measure::rms(rendered, 0, rendered.size()), 1e-3);
}
} // namespace
