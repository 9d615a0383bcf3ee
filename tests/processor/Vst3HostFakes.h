/*
 * Stands in for the two host-facing ends of a VST3 plug-in, so that a test can watch what a
 * processor tells its host with no real host loaded. One fake takes the place of the host's
 * component handler and records references and restarts; the other is an edit controller that is
 * also a processor listener and answers from the processor's own parameter list. Neither deletes
 * itself when released, so the test owns both and must keep them alive while the plug-in holds
 * them. Tallies are atomic, because calls may come on several threads.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// The SDK's interfaces have no virtual destructors: their objects are released through their reference
// counts.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wnon-virtual-dtor")

namespace test
{
namespace vst3_host
{
using namespace Steinberg;

// A VST3 host's component handler: counts the references the plug-in holds and the restarts it asks for, and
// notes the thread of each.
class CountingHandler : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        // Refuses every interface, FUnknown included, and nulls the result so the caller has no
        // stale pointer to release.
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++references); }
    // Only counts: one addRef and one release go 1, then 0, and nothing is destroyed at 0.
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--references); }
    tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override
    {
        {
            // The thread is noted before the counter rises, so a test that has seen restarts reach
            // 2 finds at least two entries in the list.
            const std::lock_guard<std::mutex> guard(lock);
            threads.push_back(std::this_thread::get_id());
        }
        ++restarts;
        return kResultOk;
    }

    // The threads the restarts came on, in order.
    std::vector<std::thread::id> restartThreads()
    {
        // Returns a copy made under the lock, since a restart on another thread may grow the
        // vector.
        const std::lock_guard<std::mutex> guard(lock);
        return threads;
    }

    // Starts at 0, not 1: the owner's hold is not counted, so 0 means every reference was given
    // back.
    std::atomic<int> references{0};
    std::atomic<int> restarts{0};

private:
    std::mutex lock;
    std::vector<std::thread::id> threads;
};

// A format wrapper's controller, listening to the processor as a VST3 wrapper's does.
class ListeningController : public juce::AudioProcessorListener, public Vst::IEditController
{
public:
    explicit ListeningController(juce::AudioProcessor& p)
        : processor(p)
    {
    }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // A constant, as lifetime here does not depend on counting.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override { return kResultOk; }
    tresult PLUGIN_API setComponentState(IBStream*) override { return kResultOk; }
    tresult PLUGIN_API setState(IBStream*) override { return kResultOk; }
    tresult PLUGIN_API getState(IBStream*) override { return kResultOk; }
    int32 PLUGIN_API getParameterCount() override { return processor.getParameters().size(); }
    tresult PLUGIN_API getParameterInfo(int32 index, Vst::ParameterInfo& info) override
    {
        // The ID is simply the index, which must lie below getParameterCount(). Fields other than
        // id and title stay as the caller left them.
        info.id = static_cast<Vst::ParamID>(index);
        const auto name = processor.getParameters()[index]->getName(128);
        // The limit is in bytes: 128 units of 2 bytes make 256, terminator included, so a
        // 128-character name loses its last character.
        name.copyToUTF16(reinterpret_cast<juce::CharPointer_UTF16::CharType*>(info.title),
                         sizeof(info.title));
        return kResultOk;
    }
    tresult PLUGIN_API getParamStringByValue(Vst::ParamID, Vst::ParamValue, Vst::String128) override
    {
        return kResultFalse;
    }
    tresult PLUGIN_API getParamValueByString(Vst::ParamID, Vst::TChar*, Vst::ParamValue&) override
    {
        return kResultFalse;
    }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain(Vst::ParamID, Vst::ParamValue v) override { return v; }
    Vst::ParamValue PLUGIN_API plainParamToNormalized(Vst::ParamID, Vst::ParamValue v) override { return v; }
    Vst::ParamValue PLUGIN_API getParamNormalized(Vst::ParamID) override { return 0.0; }
    tresult PLUGIN_API setParamNormalized(Vst::ParamID, Vst::ParamValue) override
    {
        // The value itself is dropped; getParamNormalized still answers 0.0 afterwards.
        ++valuesTaken;
        return kResultOk;
    }
    tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler*) override { return kResultOk; }
    IPlugView* PLUGIN_API createView(FIDString) override { return nullptr; }

    juce::AudioProcessor& processor;
    std::atomic<int> valuesTaken{0};
};

} // namespace vst3_host

using vst3_host::CountingHandler;
using vst3_host::ListeningController;
} // namespace test

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
