// Host automation as a sequencer plays it, measured on the message thread: what an open editor costs there.
#include "Automate.h"

#include "EditorSnapshot.h"
#include "PlayingHead.h"
#include "PluginHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <iostream>
#include <map>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

namespace host
{
namespace
{
// The parameters of the editor's first 50 sliders, by the names a host shows: the main section's, then the
// effect panels'.
constexpr const char* sliderParameters =
    "LFO Freq,Sample Hold Input 1,Sample Hold Input 2,Output Lag,Sub Osc Freq Coarse,Sub Osc Freq Fine,Glide,"
    "VCO2 Glide,PPC LFO Rate,VCO1 Freq Coarse,VCO1 Freq Fine,VCO1 FM LFO Depth,VCO1 FM Env Depth,"
    "VCO1 Pulse Width,VCO1 PW Mod Depth,VCO2 Freq Coarse,VCO2 Freq Fine,VCO2 FM LFO Depth,VCO2 FM Env Depth,"
    "VCO2 Pulse Width,VCO2 PW Mod Depth,AR Env Attack,AR Env Release,ADSR Env Attack,ADSR Env Decay,"
    "ADSR Env Sustain,ADSR Env Release,VCF Velocity,VCF Aftertouch,VCF Cutoff,VCF Resonance,HPF Cutoff,"
    "VCA Gain,Noise Amp,Sub Osc Amp,VCO 1 Amp,VCO 2 Amp,VCF Key Tracking,VCF LFO Mod Depth,VCF ENV Mod Depth,"
    "VCA Env Depth,Vintage,Pan Spread,Amp,Distortion Gain,Distortion Tone,Delay Amount,Delay Feedback,"
    "Delay Time L,Delay Time R";

double callingThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The threads of this process, by id, with the names the kernel keeps (their first 15 bytes).
std::map<juce::String, juce::String> processThreads()
{
    std::map<juce::String, juce::String> threads;
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
        threads[task.getFileName()] = task.getChildFile("comm").loadFileAsString().trim();
    return threads;
}

// Until its editor opens in a host's window, the framework in a plug-in on Linux runs its timers and
// messages on a thread of its own (the VST3 client moves them to the host's run loop when its view is
// attached): with the editor closed, the plug-in's message-thread work is done there, not on the host's
// thread. The framework's name for that thread is longer than the kernel keeps, so it goes by the
// process's name: of the threads that loading the plug-in started, those.
std::vector<juce::String> pluginMessageThreads(const std::map<juce::String, juce::String>& before)
{
    const auto processName = processThreads()[juce::String(getpid())];
    std::vector<juce::String> found;
    for (const auto& [id, name] : processThreads())
        if (before.count(id) == 0 && name == processName)
            found.push_back(id);
    return found;
}

// Processor seconds of each of the threads that is still there.
std::map<juce::String, double> threadsCpuSeconds(const std::vector<juce::String>& threads)
{
    std::map<juce::String, double> seconds;
    for (const auto& id : threads)
    {
        // Nanoseconds on a processor, the first field.
        const auto stat = juce::File("/proc/self/task/" + id + "/schedstat").loadFileAsString();
        if (stat.isNotEmpty())
            seconds[id] = stat.upToFirstOccurrenceOf(" ", false, false).getLargeIntValue() * 1e-9;
    }
    return seconds;
}

// What the threads there at both times used between them.
double cpuSecondsBetween(const std::map<juce::String, double>& before,
                         const std::map<juce::String, double>& after)
{
    double seconds = 0.0;
    for (const auto& [id, used] : after)
        if (const auto then = before.find(id); then != before.end())
            seconds += used - then->second;
    return seconds;
}

/** Counts the paints the X server sees in a window and everything inside it (the plug-in's own view is a
    child window): each paint puts its areas one after another, and a pause of 2 ms or more of the server's
    time parts two paints. Runs on a connection and a thread of its own. */
class PaintCounter
{
public:
    explicit PaintCounter(::Window window)
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr || !XDamageQueryExtension(display, &eventBase, &errorBase))
            return;
        damage = XDamageCreate(display, window, XDamageReportRawRectangles);
        XSync(display, False);
        thread = std::thread([this] { run(); });
    }
    ~PaintCounter()
    {
        running = false;
        if (thread.joinable())
            thread.join();
        if (display != nullptr)
        {
            if (damage != 0)
                XDamageDestroy(display, damage);
            XCloseDisplay(display);
        }
    }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    bool works() const { return damage != 0; }
    int paints() const { return count.load(); }
    // The areas the paints put, and their pixels.
    long areas() const { return areaCount.load(); }
    long long pixels() const { return pixelCount.load(); }

private:
    void run()
    {
        Time last = 0;
        bool first = true;
        while (running.load())
        {
            while (XPending(display) > 0)
            {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != eventBase + XDamageNotify)
                    continue;
                const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
                const auto now = notify.timestamp;
                ++areaCount;
                pixelCount += static_cast<long long>(notify.area.width) * notify.area.height;
                if (first || now - last >= 2)
                    ++count;
                first = false;
                last = now;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    Display* display = nullptr;
    Damage damage = 0;
    int eventBase = 0, errorBase = 0;
    std::atomic<bool> running{true};
    std::atomic<int> count{0};
    std::atomic<long> areaCount{0};
    std::atomic<long long> pixelCount{0};
    std::thread thread;
};

void runMessages(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}
} // namespace

int automateCommand(const juce::String& pluginPath, const juce::StringArray& args)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const auto seconds = juce::jmax(1.0, option(args, "--seconds", "10").getDoubleValue());
    const auto withEditor = args.contains("--editor");
    // A host plays its automation with its transport running: the VST3 wrapper then leaves the values the
    // host also hands its edit controller to the processor's. Stopped, it sets each again on the message
    // thread.
    const auto playing = args.contains("--playing");
    const auto view = option(args, "--view");
    if (view.isNotEmpty() && view != "extended" && view != "collapsed")
        return fail("--view takes extended or collapsed");
    const auto width = option(args, "--width").getIntValue();
    const auto skinText = option(args, "--skin");
    const auto skin = skinText.isNotEmpty() ? skinText.getIntValue() : -1;
    // A private copy of the settings: the user's are neither used nor changed.
    const auto settingsFolder =
        prepareEditorSettings(skin, width, view.isEmpty() ? -1 : (view == "extended" ? 1 : 0));

    int result = 0;
    {
        juce::String error;
        const auto threadsBefore = processThreads();
        auto plugin = loadPlugin(pluginPath, rate, block, error);
        if (plugin == nullptr)
            return fail(error.isNotEmpty() ? error : "cannot load " + pluginPath);
        const auto pluginThreads = pluginMessageThreads(threadsBefore);

        std::vector<juce::AudioProcessorParameter*> automated;
        for (const auto& name :
             juce::StringArray::fromTokens(option(args, "--params", sliderParameters), ",", {}))
        {
            juce::AudioProcessorParameter* found = nullptr;
            for (auto* p : plugin->getParameters())
                if (p->getName(256) == name)
                    found = p;
            if (found == nullptr)
                return fail("no parameter " + name);
            automated.push_back(found);
        }
        // More than the sliders: the plug-in's other parameters in the host's order.
        const auto count = option(args, "--count", "0").getIntValue();
        for (auto* p : plugin->getParameters())
            if (static_cast<int>(automated.size()) < count &&
                std::find(automated.begin(), automated.end(), p) == automated.end())
                automated.push_back(p);

        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<SnapshotWindow> window;
        std::unique_ptr<PaintCounter> paints;
        if (withEditor)
        {
            editor.reset(plugin->createEditorIfNeeded());
            if (editor == nullptr)
                return fail("the plug-in made no editor");
            window = std::make_unique<SnapshotWindow>();
            window->setContentNonOwned(editor.get(), true);
            window->setTopLeftPosition(0, 0);
            window->setVisible(true);
            runMessages(600);
            if (width > 0 && editor->getWidth() != width)
                editor->setSize(width, juce::roundToInt(width * static_cast<double>(editor->getHeight()) /
                                                        juce::jmax(1, editor->getWidth())));
            runMessages(1500);
            auto* peer = window->getPeer();
            if (peer == nullptr)
                return fail("the window did not open");
            paints = std::make_unique<PaintCounter>(reinterpret_cast<::Window>(peer->getNativeHandle()));
            if (!paints->works())
                return fail("the X server cannot report damage (no DAMAGE extension)");
            std::cout << "editor: " << editor->getWidth() << " x " << editor->getHeight() << "\n";
            if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
                std::cout << "display refresh: "
                          << juce::String(display->verticalFrequencyHz.value_or(0.0), 1) << " Hz\n";
        }
        else
        {
            runMessages(500);
        }

        // The host's audio thread: before each block it sets the automated parameters, then plays the block,
        // one block every 512 / 48000 s.
        PlayingHead head;
        if (playing)
            plugin->setPlayHead(&head);
        std::atomic<bool> running{true};
        std::atomic<int> blocks{0};
        std::thread audio(
            [&]
            {
                std::mt19937 random(3);
                std::uniform_real_distribution<float> unit(0.0f, 1.0f);
                juce::AudioBuffer<float> buffer(2, block);
                juce::MidiBuffer midi;
                const auto period = std::chrono::duration<double>(block / rate);
                auto next = std::chrono::steady_clock::now();
                while (running.load())
                {
                    for (auto* p : automated)
                        p->setValue(unit(random));
                    buffer.clear();
                    plugin->processBlock(buffer, midi);
                    head.samples += block;
                    ++blocks;
                    next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
                    std::this_thread::sleep_until(next);
                }
            });

        runMessages(1000); // warm-up
        const auto blocksBefore = blocks.load();
        const auto paintsBefore = paints != nullptr ? paints->paints() : 0;
        const auto areasBefore = paints != nullptr ? paints->areas() : 0;
        const auto pixelsBefore = paints != nullptr ? paints->pixels() : 0;
        const auto cpuBefore = callingThreadCpuSeconds();
        const auto pluginCpuBefore = threadsCpuSeconds(pluginThreads);
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        runMessages(juce::roundToInt(seconds * 1000.0));
        const auto hostCpu = callingThreadCpuSeconds() - cpuBefore;
        const auto pluginCpu = cpuSecondsBetween(pluginCpuBefore, threadsCpuSeconds(pluginThreads));
        const auto cpu = hostCpu + pluginCpu;
        const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
        const auto played = blocks.load() - blocksBefore;
        const auto painted = paints != nullptr ? paints->paints() - paintsBefore : 0;
        const auto areasPut = paints != nullptr ? paints->areas() - areasBefore : 0;
        const auto pixelsPut = paints != nullptr ? paints->pixels() - pixelsBefore : 0;
        running = false;
        audio.join();

        std::cout << "automated: " << automated.size() << " parameters, " << juce::String(played / wall, 1)
                  << " blocks a second\n"
                  << "message thread: " << juce::String(cpu / wall * 1000.0, 1) << " ms of CPU a second\n"
                  << "  the host's: " << juce::String(hostCpu / wall * 1000.0, 1)
                  << ", the plug-in's own message thread (while its editor is closed): "
                  << juce::String(pluginCpu / wall * 1000.0, 1) << "\n";
        if (withEditor)
            std::cout << "paints: " << juce::String(painted / wall, 1) << " a second, "
                      << juce::String(static_cast<double>(areasPut) / juce::jmax(1, painted), 1)
                      << " areas and "
                      << juce::String(static_cast<double>(pixelsPut) / juce::jmax(1, painted), 0)
                      << " pixels a paint\n";

        paints.reset();
        if (window != nullptr)
            window->clearContentComponent();
        editor.reset();
        window.reset();
        plugin->setPlayHead(nullptr);
        plugin->releaseResources();
    }
    settingsFolder.deleteRecursively();
    return result;
}
} // namespace host
