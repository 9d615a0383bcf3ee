// What the message thread pays while a host drives an instance whose editor is open: a parameter value the
// host sets, with the repaint it asks for painted as the window would paint it, and a project restored.
#include "BenchMessages.h"
#include "processor/BenchInstance.h"

#include "gui/editor/Zorvan3AudioProcessorEditor.h"
#include "gui/foundation/DataArchive.h"

#include "../../tests/gui/editor/RepaintRecorder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

namespace
{
// An instance with its editor open at its stored size, drawing with the built archive's pictures; the
// editor paints into an image what a window would paint of it.
struct OpenEditor
{
    OpenEditor()
    {
        DataArchive::shared().reopen(juce::File(ZORVAN_BUILT_ARCHIVE));
        editor = std::make_unique<Zorvan3AudioProcessorEditor>(*instance.processor);
        editor->setVisible(true);
        repaints = &test::RepaintRecorder::attachTo(*editor);
        canvas = juce::Image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        settle();
        repaints->take();
    }
    ~OpenEditor()
    {
        editor.reset();
        settle();
    }
    OpenEditor(const OpenEditor&) = delete;
    OpenEditor& operator=(const OpenEditor&) = delete;

    // Runs what is queued for the message thread, as its loop would before the window paints.
    static void settle() { bench::runQueuedMessages(); }

    // Paints what was asked to be repainted since the last call; the share of the editor's area it was.
    double paintRepaints()
    {
        const auto areas = repaints->take();
        if (!areas.isEmpty())
        {
            juce::Graphics g(canvas);
            g.reduceClipRegion(areas);
            editor->paintEntireComponent(g, true);
        }
        return repaints->shareOf(areas);
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    bench::Instance instance;
    std::unique_ptr<Zorvan3AudioProcessorEditor> editor;
    test::RepaintRecorder* repaints = nullptr;
    juce::Image canvas;
};

// Random values as a host sets them, normalised.
class HostValues
{
public:
    explicit HostValues(unsigned seed)
        : random(seed)
    {
    }
    float next() { return unit(random); }

private:
    std::mt19937 random;
    std::uniform_real_distribution<float> unit{0.0f, 1.0f};
};

double perIteration(const benchmark::State& state, double total)
{
    return total / static_cast<double>(juce::jmax<benchmark::IterationCount>(1, state.iterations()));
}

// One host value after another, each on the next parameter of the instance (all of them in turn, random
// values), set on the message thread as a host's generic editor or automation there does; each is
// handled and its repaint painted before the next. Counters: "repainted", the share of the editor's area
// repainted per change, and "repainted_worst", the largest share one change had repainted.
void parameterChangeWithEditorOpen(benchmark::State& state)
{
    OpenEditor open;
    const auto& parameters = open.instance.processor->getParameters();
    HostValues values(5);

    int next = 0;
    double repainted = 0.0, worst = 0.0;
    for (auto _ : state)
    {
        parameters[next]->setValueNotifyingHost(values.next());
        next = (next + 1) % parameters.size();
        OpenEditor::settle();
        const auto share = open.paintRepaints();
        repainted += share;
        worst = std::max(worst, share);
    }
    state.counters["repainted"] = benchmark::Counter(perIteration(state, repainted));
    state.counters["repainted_worst"] = benchmark::Counter(worst);
}
BENCHMARK(parameterChangeWithEditorOpen)->Unit(benchmark::kMicrosecond);

// What a validator's automation does to an open editor: every parameter set to a random value on the host's
// thread, then the message thread catches up and paints. Per round of all parameters.
void everyParameterFromHostThreadWithEditorOpen(benchmark::State& state)
{
    OpenEditor open;
    HostValues values(7);
    double repainted = 0.0;
    for (auto _ : state)
    {
        std::thread host(
            [&]
            {
                for (auto* parameter : open.instance.processor->getParameters())
                    parameter->setValueNotifyingHost(values.next());
            });
        host.join();
        OpenEditor::settle();
        repainted += open.paintRepaints();
    }
    state.counters["repainted"] = benchmark::Counter(perIteration(state, repainted));
}
BENCHMARK(everyParameterFromHostThreadWithEditorOpen)->Unit(benchmark::kMillisecond);

// A project restored as a validator restores it, once for every parameter: one value moved by the host,
// then the saved project restored over it. Argument 1: with the editor open, its repaints painted.
// Counter "seconds_1090": what 1090 restores in a row take at this rate.
void projectRestore(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<OpenEditor> open;
    std::unique_ptr<bench::Instance> closed;
    if (state.range(0) != 0)
        open = std::make_unique<OpenEditor>();
    else
        closed = std::make_unique<bench::Instance>();
    auto& processor = open != nullptr ? *open->instance.processor : *closed->processor;

    juce::MemoryBlock project;
    processor.getStateInformation(project);
    const auto& parameters = processor.getParameters();
    HostValues values(9);

    int next = 0;
    double repainted = 0.0;
    for (auto _ : state)
    {
        parameters[next]->setValueNotifyingHost(values.next());
        next = (next + 1) % parameters.size();
        processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
        OpenEditor::settle();
        if (open != nullptr)
            repainted += open->paintRepaints();
    }
    state.counters["repainted"] = benchmark::Counter(perIteration(state, repainted));
    state.counters["seconds_1090"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 1090.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(projectRestore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
