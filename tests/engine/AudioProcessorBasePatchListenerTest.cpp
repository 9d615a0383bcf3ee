/*
 * Checks that a processor joins its patch manager's listeners when it is built and leaves them
 * when it is destroyed, using a subclass that counts the callbacks.
 */
#include "patches/PatchManagerRig.h"

#include "engine/AudioProcessorBase.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A processing object that counts the loads it hears of.
class CountingProcessor : public AudioProcessorBase
{
public:
    using AudioProcessorBase::AudioProcessorBase;
    void patchLoadStarting(TKJuce_UniversalPatchManager&) override { ++starting; }
    void patchChanged(TKJuce_UniversalPatchManager&) override { ++changed; }

    int starting = 0;
    int changed = 0;
};

TEST(AudioProcessorBasePatchListener, ListensToItsPatchManagerForItsWholeLife)
{
    pmtest::PatchManagerRig rig;
    auto& manager = rig.start();
    // The rig may have listeners of its own, so the test compares against this count, not zero.
    const auto before = manager.listeners.size();

    auto processor = std::make_unique<CountingProcessor>(*rig.host.tree, 48000.0f, rig.macros, &manager);
    auto withoutManager = std::make_unique<CountingProcessor>(*rig.host.tree, 48000.0f, rig.macros, nullptr);
    EXPECT_EQ(manager.listeners.size(), before + 1);

    auto patch = pmtest::makePatch({"Any"});
    manager.applyPatch(patch);
    EXPECT_EQ(processor->starting, 1);
    EXPECT_EQ(processor->changed, 1);
    EXPECT_EQ(withoutManager->changed, 0);

    processor.reset();
    EXPECT_EQ(manager.listeners.size(), before);
    // Loads once more with the processor gone: a listener left behind would be called through a
    // dangling pointer.
    manager.applyPatch(patch);
}
} // namespace
