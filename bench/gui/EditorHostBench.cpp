// What the message thread pays while a host drives an instance whose editor is open: a parameter value the
// host sets, with the repaint it asks for painted as the window would paint it, and a project restored.
#include "BenchMessages.h"
#include "processor/BenchInstance.h"

#include "gui/editor/EditorTreeWalks.h"
#include "gui/editor/Zorvan3AudioProcessorEditor.h"
#include "gui/editor/Zorvan_FX_XMod_Section.h"
#include "gui/editor/Zorvan_XMod_Panel.h"
#include "gui/foundation/DataArchive.h"

#include "../../tests/gui/editor/RepaintRecorder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

namespace
{
// An instance with its editor open at its stored size (or in the view and at the width asked for), drawing
// with the built archive's pictures; the editor paints into an image what a window would paint of it.
struct OpenEditor
{
    explicit OpenEditor(bool extended = false, int width = 0)
    {
        DataArchive::shared().reopen(juce::File(ZORVAN_BUILT_ARCHIVE));
        instance.processor->getUserSettings()->setProperty(Zorvan3AudioProcessor::isExtended, extended,
                                                           nullptr);
        editor = std::make_unique<Zorvan3AudioProcessorEditor>(*instance.processor);
        if (width > 0)
            editor->setSize(editor->getSizeForWidth(width).getWidth(),
                            editor->getSizeForWidth(width).getHeight());
        editor->setVisible(true);
        repaints = &test::RepaintRecorder::attachTo(*editor);
        canvas = juce::Image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        settle();
        // The whole window, as it is painted when it opens.
        repaints->take();
        juce::Graphics g(canvas);
        editor->paintEntireComponent(g, true);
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
            // As the window's repaint does: each area cleared, then everything in them painted.
            for (const auto& area : areas)
                canvas.clear(area);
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

namespace
{
// The CPU time the calling thread has used, in seconds.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The parameters a host automates: first the editor's sliders, those of the main section (what the collapsed
// view shows), then those of the effect panels, in the editor's order; beyond them the processor's other
// parameters in the host's order.
juce::StringArray automatedParameters(Zorvan3AudioProcessorEditor& editor, Zorvan3AudioProcessor& processor,
                                      int count)
{
    juce::StringArray main, effects;
    forEachSliderChild(editor,
                       [&](TKJuce_Slider* slider)
                       {
                           const auto id = slider->getName();
                           if (id.isEmpty() ||
                               slider->findParentComponentOfClass<Zorvan_XMod_Panel>() != nullptr)
                               return;
                           if (slider->findParentComponentOfClass<Zorvan_FX_XMod_Section>() != nullptr)
                               effects.addIfNotAlreadyThere(id);
                           else
                               main.addIfNotAlreadyThere(id);
                       });
    main.addArray(effects);
    for (auto* parameter : processor.getParameters())
        if (main.size() < count)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
                main.addIfNotAlreadyThere(ranged->getParameterID());
    main.removeRange(count, main.size());
    return main;
}

constexpr double hostBlocksPerSecond = 48000.0 / 512.0; // 93.75
constexpr double framesPerSecond = 60.0;

// The frames of a window on a screen, in the time the blocks play: the editor's clock runs its tasks, and
// the window paints what was asked, once a frame, not after every block.
class SimulatedFrames
{
public:
    explicit SimulatedFrames(OpenEditor& editor)
        : open(editor)
    {
        open.editor->getFrameClock().setFramesFromCaller(true);
    }
    ~SimulatedFrames() { open.editor->getFrameClock().setFramesFromCaller(false); }
    SimulatedFrames(const SimulatedFrames&) = delete;
    SimulatedFrames& operator=(const SimulatedFrames&) = delete;

    // A block played: at each frame it reached, the clock's tasks and the paint. Answers the share of the
    // editor repainted.
    double blockPlayed()
    {
        blocksPlayed += 1.0;
        const auto frame = static_cast<long>(blocksPlayed / hostBlocksPerSecond * framesPerSecond);
        if (frame == lastFrame)
            return 0.0;
        lastFrame = frame;
        open.editor->getFrameClock().frameAt(static_cast<double>(frame) * 1000.0 / framesPerSecond);
        OpenEditor::settle();
        return open.paintRepaints();
    }

private:
    OpenEditor& open;
    double blocksPlayed = 0.0;
    long lastFrame = 0;
};

// A host's block as the message thread sees it: a host thread sets the parameters (random values), then
// the message thread catches up and, with an editor open, paints what was asked to be repainted at the
// window's frames. Answers the message thread's CPU time.
double hostBlock(const std::vector<juce::RangedAudioParameter*>& automated, HostValues& values,
                 SimulatedFrames* frames, double& repainted)
{
    std::thread host(
        [&]
        {
            for (auto* parameter : automated)
                parameter->setValueNotifyingHost(values.next());
        });
    host.join();
    const auto start = threadCpuSeconds();
    OpenEditor::settle();
    if (frames != nullptr)
        repainted += frames->blockPlayed();
    return threadCpuSeconds() - start;
}

std::vector<juce::RangedAudioParameter*> parametersOf(Zorvan3AudioProcessor& processor,
                                                      const juce::StringArray& ids)
{
    std::vector<juce::RangedAudioParameter*> parameters;
    for (const auto& id : ids)
        parameters.push_back(processor.getParameterTree().getParameter(id));
    return parameters;
}

// Host automation as a sequencer plays it: each block of 512 samples at 48 kHz a host thread sets 50 or 200
// parameters. The editor paints at the frames of a window, 60 a second of the blocks' time, what its clock
// and its repaints have gathered since the last. The time reported is the message thread's CPU time per block
// with the editor open (the host thread's is left out). Each block is also played on a second instance whose
// editor is closed, in turns, so that both see the same machine. Counters: "msg_ms_per_s", the message
// thread's CPU milliseconds per second of automation, open; "closed_ms_per_s", the same with the editor
// closed; "open_over_closed", their ratio (in one process: the closed figure holds the plug-in's own work
// alone, not a host's message loop and format layer, which `plugin-host automate` counts); "blocks_per_s",
// how many such blocks a second the message thread could keep up with open (at least 93.75 to keep up);
// "repainted", the share of the editor repainted per block. Arguments: view (0 collapsed, 1 extended), window
// width (0: the stored size, 1185) and the number of parameters. The largest sizes are those of a 2560 x 1600
// screen (97 % of it): 2449 collapsed, 1971 extended.
void hostAutomation(benchmark::State& state)
{
    const auto width = static_cast<int>(state.range(1));
    const auto count = static_cast<int>(state.range(2));
    OpenEditor open(state.range(0) == 1, width);
    const auto ids = automatedParameters(*open.editor, *open.instance.processor, count);
    const auto automated = parametersOf(*open.instance.processor, ids);
    bench::Instance closed;
    const auto closedAutomated = parametersOf(*closed.processor, ids);

    SimulatedFrames frames(open);
    HostValues values(11), closedValues(11);
    double repainted = 0.0, cpu = 0.0, closedCpu = 0.0, unused = 0.0;
    for (auto _ : state)
    {
        closedCpu += hostBlock(closedAutomated, closedValues, nullptr, unused);
        const auto used = hostBlock(automated, values, &frames, repainted);
        cpu += used;
        state.SetIterationTime(used);
    }
    const auto perBlock = perIteration(state, cpu);
    const auto closedPerBlock = perIteration(state, closedCpu);
    state.counters["msg_ms_per_s"] = benchmark::Counter(perBlock * hostBlocksPerSecond * 1000.0);
    state.counters["closed_ms_per_s"] = benchmark::Counter(closedPerBlock * hostBlocksPerSecond * 1000.0);
    state.counters["open_over_closed"] =
        benchmark::Counter(closedPerBlock > 0.0 ? perBlock / closedPerBlock : 0.0);
    state.counters["blocks_per_s"] = benchmark::Counter(perBlock > 0.0 ? 1.0 / perBlock : 0.0);
    state.counters["repainted"] = benchmark::Counter(perIteration(state, repainted));
    state.counters["parameters"] = benchmark::Counter(static_cast<double>(automated.size()));
}
BENCHMARK(hostAutomation)
    ->ArgNames({"view", "width", "parameters"})
    ->ArgsProduct({{0}, {0, 2449}, {50, 200}})
    ->ArgsProduct({{1}, {1185, 1971}, {50, 200}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
