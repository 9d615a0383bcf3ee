#include "processor/HostValueNotices.h"

#include "PostedMessages.h"
#include "parameters/ParameterRig.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace Steinberg;

// A VST3 host's component handler: counts the references the plug-in holds and the restarts it asks for.
class CountingHandler : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++references); }
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--references); }
    tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override
    {
        ++restarts;
        return kResultOk;
    }

    std::atomic<int> references{0};
    std::atomic<int> restarts{0};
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
        info.id = static_cast<Vst::ParamID>(index);
        const auto name = processor.getParameters()[index]->getName(128);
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
        ++valuesTaken;
        return kResultOk;
    }
    tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler*) override { return kResultOk; }
    IPlugView* PLUGIN_API createView(FIDString) override { return nullptr; }

    juce::AudioProcessor& processor;
    std::atomic<int> valuesTaken{0};
};

enum class ChangeEndsOn
{
    messageThread,
    hostThread
};

enum class ControllerLeaves
{
    never,
    beforeTheChange,
    beforeTheNoticeArrives,
    afterTheNotice
};

struct NoticeCase
{
    ChangeEndsOn endsOn;
    ControllerLeaves leaves;
    int restarts;
};

class HostValueNoticesHandler : public ::testing::TestWithParam<NoticeCase>
{
};

// A host withdraws its component handler and then terminates the controller when it takes an instance
// apart; its restarts reach its own instance, gone by then. Whatever order a whole-state change and that
// teardown come in, on either thread, the handler hears a restart only while the controller listens, and
// no reference to it outlives the controller.
TEST_P(HostValueNoticesHandler, IsToldOnlyWhileItsControllerListensAndNotHeldAfter)
{
    const auto [endsOn, leaves, expectedRestarts] = GetParam();
    const juce::ScopedJuceInitialiser_GUI juce;
    test::TreeProcessor processor;
    processor.addParameter(new juce::AudioParameterFloat(juce::ParameterID{"a", 1}, "A", 0.0f, 1.0f, 0.5f));
    processor.addParameter(new juce::AudioParameterFloat(juce::ParameterID{"b", 1}, "B", 0.0f, 1.0f, 0.5f));

    std::atomic<bool> applying{false};
    CountingHandler handler;
    ListeningController controller(processor);
    {
        HostValueNotices notices(processor, [&applying] { return applying.load(); });
        auto* gate = notices.wrap(&controller, [](juce::AudioProcessorListener*) { return false; });
        processor.addListener(gate);
        notices.setComponentHandler(&handler);
        EXPECT_EQ(handler.references.load(), 1);

        const auto controllerLeaves = [&]
        {
            processor.removeListener(notices.unwrap(&controller));
            EXPECT_EQ(handler.references.load(), 0) << "the handler is held after its controller left";
        };
        const auto change = [&]
        {
            applying = true;
            processor.getParameters()[1]->setValueNotifyingHost(0.25f);
            applying = false;
            notices.changeApplied();
        };

        if (leaves == ControllerLeaves::beforeTheChange)
            controllerLeaves();
        if (endsOn == ChangeEndsOn::hostThread)
            std::thread(change).join();
        else
            change();
        if (leaves == ControllerLeaves::beforeTheNoticeArrives)
            controllerLeaves();
        ASSERT_TRUE(test::pumpPostedMessages());
        if (leaves == ControllerLeaves::afterTheNotice)
            controllerLeaves();

        EXPECT_EQ(handler.restarts.load(), expectedRestarts);
        EXPECT_EQ(controller.valuesTaken.load(), expectedRestarts);
        if (leaves == ControllerLeaves::never)
            processor.removeListener(notices.unwrap(&controller));
    }
    EXPECT_EQ(handler.references.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryOrder, HostValueNoticesHandler,
    ::testing::Values(NoticeCase{ChangeEndsOn::messageThread, ControllerLeaves::never, 1},
                      NoticeCase{ChangeEndsOn::messageThread, ControllerLeaves::beforeTheChange, 0},
                      NoticeCase{ChangeEndsOn::messageThread, ControllerLeaves::afterTheNotice, 1},
                      NoticeCase{ChangeEndsOn::hostThread, ControllerLeaves::never, 1},
                      NoticeCase{ChangeEndsOn::hostThread, ControllerLeaves::beforeTheChange, 0},
                      NoticeCase{ChangeEndsOn::hostThread, ControllerLeaves::beforeTheNoticeArrives, 0},
                      NoticeCase{ChangeEndsOn::hostThread, ControllerLeaves::afterTheNotice, 1}));
} // namespace
