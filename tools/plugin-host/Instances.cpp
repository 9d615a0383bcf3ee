/*
 * Measures what it costs a host to open many instances of a plug-in in one process. For every run
 * instancesCommand starts this same executable again with --child; the child opens the instances
 * one after another, times each step and prints its figures on one tagged line. The parent reads
 * that line back, takes the median of each figure over the repetitions and prints a table, with a
 * second plug-in beside the first when asked. The list in fields() ties the two processes
 * together: a figure missing from it is neither sent, read nor reduced, and stays zero in the
 * table.
 */
#include "Instances.h"

#include "PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace host
{
namespace
{
// Picks the result out of everything else on the child's output: the parent reads the output and
// error streams together, and the plug-in may write to either.
constexpr const char* resultTag = "instances-result:";

// Seconds on the given POSIX clock. The process CPU clock used here adds up the work of all
// threads, the plug-in's own included.
double clockSecondsOf(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A steady clock, so setting the system's time during a run cannot bend an interval. Its zero is
// arbitrary: only differences mean something.
double wallClockSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What the process holds in memory (its resident set).
double residentMiB()
{
    // Linux gives the sizes in pages, the total first and the resident set second, so the first is
    // read only to reach the second. With pages of 4096 bytes, 25600 resident pages are 100 MiB.
    // If the file cannot be read the result is 0.
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Until the plug-ins' own threads (their message thread finishing a restore, a library read) have nothing
// left to do: the process's CPU time stands still for a while. Outside every timed step.
void settleInstances()
{
    // Comes before the loop, which only sleeps and so runs none of this thread's messages.
    runQueuedMessages();
    // A plug-in whose threads never rest would otherwise hold the run here for good.
    const auto giveUp = wallClockSeconds() + 10.0;
    int quietRounds = 0;
    // A round is quiet when the whole process used less than 1 ms of CPU time during a sleep of 20
    // ms. Three in succession are needed and a busy one sets the count back to 0, so a short pause
    // between two pieces of work does not pass for the end.
    while (quietRounds < 3 && wallClockSeconds() < giveUp)
    {
        const auto before = clockSecondsOf(CLOCK_PROCESS_CPUTIME_ID);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        quietRounds = clockSecondsOf(CLOCK_PROCESS_CPUTIME_ID) - before < 0.001 ? quietRounds + 1 : 0;
    }
}

// The process's page faults so far: the first write of every page of memory costs one, a share of an
// instance's time that the machine's load changes little.
double pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Faults served from memory and those that needed the disk, together. Both are running totals,
    // so callers take differences.
    return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// Milliseconds of the host's thread (wall clock) for one call; adds the page faults meanwhile to faults.
template <typename Call> double timed(double& faults, Call&& call)
{
    // Read before the clock starts, and again after it stops, so that counting the faults adds
    // nothing to the time.
    const auto faultsBefore = pageFaults();
    const auto start = wallClockSeconds();
    call();
    const auto elapsed = (wallClockSeconds() - start) * 1000.0;
    faults += pageFaults() - faultsBefore;
    return elapsed;
}

// What one child process measured for one count. Every member is a double, so that fields() can
// reach each through a member pointer and printing, parsing and medians are plain loops.
struct Figures
{
    // The first instance (the plug-in's library loaded, what a process makes once) and the mean of the
    // others, in ms of the host's thread.
    double firstCreate = 0, firstPrepare = 0, firstRestore = 0, firstBlock = 0;
    // Sums while runChild's loop runs, divided by the number of further instances at its end. With
    // a single instance they stay 0.
    double create = 0, prepare = 0, restore = 0, block = 0;
    // Host's thread, every step of every instance, in seconds.
    double openAll = 0;
    // The process's CPU time per further instance (its threads' work included), ms.
    double cpu = 0;
    // Memory the first instance added, and each further one.
    double firstMiB = 0, eachMiB = 0;
    // Page faults of each step, the mean over the further instances.
    double createFaults = 0, prepareFaults = 0, restoreFaults = 0, blockFaults = 0;
};

// The name of each figure on the result line and the member it belongs to. A name must be unique
// and hold neither a space nor "=", since parseResult splits at both.
const std::vector<std::pair<const char*, double Figures::*>>& fields()
{
    static const std::vector<std::pair<const char*, double Figures::*>> list{
        {"create", &Figures::create},
        {"prepare", &Figures::prepare},
        {"restore", &Figures::restore},
        {"block", &Figures::block},
        {"cpu", &Figures::cpu},
        {"mib", &Figures::eachMiB},
        {"first_create", &Figures::firstCreate},
        {"first_prepare", &Figures::firstPrepare},
        {"first_restore", &Figures::firstRestore},
        {"first_block", &Figures::firstBlock},
        {"first_mib", &Figures::firstMiB},
        {"open_s", &Figures::openAll},
        {"create_faults", &Figures::createFaults},
        {"prepare_faults", &Figures::prepareFaults},
        {"restore_faults", &Figures::restoreFaults},
        {"block_faults", &Figures::blockFaults},
    };
    return list;
}

// One count in this process: the instances stay open to the end, as a project's do.
int runChild(const juce::String& pluginPath, int count, double rate, int block)
{
    // Declared before the instances and so destroyed after them, on the early returns too.
    juce::AudioPluginFormatManager formats;
    juce::String error;
    const auto description = describePlugin(formats, pluginPath, error);
    if (description == nullptr)
        return fail(error);

    // A pattern only: processBlock may change the MIDI buffer it is given, so each instance gets a
    // copy.
    juce::MidiBuffer note;
    note.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    Figures figures;
    // What reading the description left running must end before the first reading, or it would
    // count as the first instance's.
    settleInstances();
    const auto startMiB = residentMiB();
    double firstEndMiB = startMiB, furtherCpu = 0.0;
    for (int i = 0; i < count; ++i)
    {
        // Read again after settleInstances, so the span takes in work the plug-in's threads finish
        // after the host's calls have returned. The save and the settling's own polling fall into
        // it too.
        const auto cpuBefore = clockSecondsOf(CLOCK_PROCESS_CPUTIME_ID);
        // The first instance's are left out.
        double unused = 0.0;
        auto& createFaults = i == 0 ? unused : figures.createFaults;
        auto& prepareFaults = i == 0 ? unused : figures.prepareFaults;
        auto& restoreFaults = i == 0 ? unused : figures.restoreFaults;
        auto& blockFaults = i == 0 ? unused : figures.blockFaults;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        const auto create = timed(
            createFaults, [&] { plugin = formats.createPluginInstance(*description, rate, block, error); });
        // No result line is printed then, by which the parent knows that the run failed.
        if (plugin == nullptr)
            return fail("instance " + juce::String(i + 1) + ": " + error);
        // The buses and the block size must stand before prepareToPlay, where a plug-in sets up
        // its processing for them.
        const auto prepare = timed(prepareFaults,
                                   [&]
                                   {
                                       plugin->enableAllBuses();
                                       plugin->setRateAndBufferSizeDetails(rate, block);
                                       plugin->prepareToPlay(rate, block);
                                   });
        // Its own project, as a host reopening it hands it back.
        juce::MemoryBlock state;
        // Outside the timed calls: saving is no part of opening a project.
        plugin->getStateInformation(state);
        const auto restore =
            timed(restoreFaults,
                  [&] { plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize())); });
        // JUCE processes in place, inputs on entry and outputs on return, so the buffer needs the
        // larger count: 2 in and 6 out take 6 channels.
        juce::AudioBuffer<float> buffer(
            juce::jmax(plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), block);
        // A new AudioBuffer is not zeroed; the plug-in would be fed whatever the memory held.
        buffer.clear();
        auto midi = note;
        const auto firstBlock = timed(blockFaults, [&] { plugin->processBlock(buffer, midi); });
        instances.push_back(std::move(plugin));

        // The four timed steps alone: 1200, 30, 15 and 5 ms add 1.25 s.
        figures.openAll += (create + prepare + restore + firstBlock) / 1000.0;
        settleInstances();
        if (i == 0)
        {
            figures.firstCreate = create;
            figures.firstPrepare = prepare;
            figures.firstRestore = restore;
            figures.firstBlock = firstBlock;
            // The base from which the further instances' memory is counted.
            firstEndMiB = residentMiB();
            figures.firstMiB = firstEndMiB - startMiB;
            continue;
        }
        figures.create += create;
        figures.prepare += prepare;
        figures.restore += restore;
        figures.block += firstBlock;
        furtherCpu += (clockSecondsOf(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore) * 1000.0;
    }
    // With one instance there is nothing to divide by; printTable leaves those rows out.
    if (count > 1)
    {
        const auto further = static_cast<double>(count - 1);
        figures.create /= further;
        figures.prepare /= further;
        figures.restore /= further;
        figures.block /= further;
        figures.cpu = furtherCpu / further;
        figures.createFaults /= further;
        figures.prepareFaults /= further;
        figures.restoreFaults /= further;
        figures.blockFaults /= further;
        // With 8 instances, 150 MiB after the first and 500 MiB at the end give 350 / 7 = 50 MiB
        // each.
        figures.eachMiB = (residentMiB() - firstEndMiB) / further;
    }

    std::cout << resultTag;
    for (const auto& [name, field] : fields())
        std::cout << " " << name << "=" << figures.*field;
    std::cout << std::endl;

    // The result is printed and flushed by now, and the parent goes by that line alone, not by how
    // the process ends.
    for (auto& plugin : instances)
        plugin->releaseResources();
    instances.clear();
    return 0;
}

// Fills figures from the first tagged line; without one it returns false and leaves them
// untouched. "create=12.5 open_s=0.4" after the tag sets those two, and every name the line lacks
// becomes 0.
bool parseResult(const juce::String& output, Figures& figures)
{
    for (const auto& line : juce::StringArray::fromLines(output))
    {
        if (!line.startsWith(resultTag))
            continue;
        std::map<juce::String, double> values;
        for (const auto& token :
             juce::StringArray::fromTokens(line.substring(juce::String(resultTag).length()), " ", {}))
            if (token.contains("="))
                values[token.upToFirstOccurrenceOf("=", false, false)] =
                    token.fromFirstOccurrenceOf("=", false, false).getDoubleValue();
        for (const auto& [name, field] : fields())
            figures.*field = values[name];
        return true;
    }
    return false;
}

// Runs one measurement in a fresh process and waits for its end, so no run finds the library
// already loaded or memory already claimed by an earlier one.
bool runChildProcess(const juce::String& pluginPath, int count, const juce::StringArray& args, double rate,
                     int block, Figures& figures)
{
    // The command word and --child lead through main and instancesCommand to runChild. Rate and
    // block are passed as already resolved, so the child's defaults play no part.
    juce::StringArray command{
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName(),
        "instances",
        pluginPath,
        "--child",
        "--count",
        juce::String(count),
        "--rate",
        juce::String(rate),
        "--block",
        juce::String(block)};
    if (const auto cpu = option(args, "--cpu"); cpu.isNotEmpty())
        command.addArray({"--cpu", cpu});
    juce::ChildProcess child;
    if (!child.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;
    // Read to the end before waiting: a child that filled the pipe would stop at its next write,
    // and each process would wait for the other.
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish(-1);
    if (!parseResult(output, figures))
    {
        std::cerr << output;
        return false;
    }
    return true;
}

// Takes a copy, since it sorts. 3, 1, 2 give 2; 4, 1, 3, 2 give 2.5, the mean of the middle pair;
// no values give 0.
double medianOfValues(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Each figure's median is taken on its own, so the result may join the create time of one run with
// the memory of another.
Figures medianOf(const std::vector<Figures>& runs)
{
    Figures result;
    for (const auto& [name, field] : fields())
    {
        std::vector<double> values;
        for (const auto& run : runs)
            values.push_back(run.*field);
        result.*field = medianOfValues(values);
    }
    return result;
}

juce::String cell(double value, int decimals)
{
    return juce::String(value, decimals).paddedLeft(' ', 10);
}

void printTable(int count, const Figures& a, const Figures* b)
{
    struct Row
    {
        const char* name;
        double Figures::*field;
        int decimals;
        // True for rows that hold with a single instance; the others are means over the further
        // ones.
        bool forFirst;
    };
    const std::vector<Row> rows{
        {"first: create, ms", &Figures::firstCreate, 1, true},
        {"first: prepare, ms", &Figures::firstPrepare, 2, true},
        {"first: restore, ms", &Figures::firstRestore, 2, true},
        {"first: first block, ms", &Figures::firstBlock, 2, true},
        {"first: memory, MiB", &Figures::firstMiB, 1, true},
        {"each: create, ms", &Figures::create, 1, false},
        {"each: prepare, ms", &Figures::prepare, 2, false},
        {"each: restore, ms", &Figures::restore, 2, false},
        {"each: first block, ms", &Figures::block, 2, false},
        {"each: process CPU, ms", &Figures::cpu, 1, false},
        {"each: memory, MiB", &Figures::eachMiB, 1, false},
        {"each: create, page faults", &Figures::createFaults, 0, false},
        {"each: prepare, page faults", &Figures::prepareFaults, 0, false},
        {"each: restore, page faults", &Figures::restoreFaults, 0, false},
        {"each: block, page faults", &Figures::blockFaults, 0, false},
        {"all: host's thread, s", &Figures::openAll, 2, true},
    };
    std::cout << "\n"
              << count << (count == 1 ? " instance" : " instances") << "\n"
              << juce::String("figure").paddedRight(' ', 26) << juce::String("A").paddedLeft(' ', 10)
              << (b != nullptr
                      ? juce::String("B").paddedLeft(' ', 10) + juce::String("A/B").paddedLeft(' ', 10)
                      : juce::String())
              << "\n";
    for (const auto& row : rows)
    {
        if (!row.forFirst && count == 1)
            continue;
        // A over B: 30 ms against 20 ms shows 1.50, so above 1 A costs more. Where B is 0 the
        // ratio prints as 0.00 instead of being divided.
        std::cout << juce::String(row.name).paddedRight(' ', 26) << cell(a.*(row.field), row.decimals);
        if (b != nullptr)
            std::cout << cell(b->*(row.field), row.decimals)
                      << cell(b->*(row.field) != 0.0 ? a.*(row.field) / (b->*(row.field)) : 0.0, 2);
        std::cout << "\n";
    }
}
} // namespace

int instancesCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate, int block)
{
    // Set before a plug-in is loaded or a child started, since threads and processes begun later
    // inherit the core.
    if (const auto cpu = option(args, "--cpu"); cpu.isNotEmpty())
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(static_cast<size_t>(cpu.getIntValue()), &set);
        if (sched_setaffinity(0, sizeof(set), &set) != 0)
            return fail("cannot keep the process on core " + cpu);
    }
    if (args.contains("--child"))
        return runChild(pluginPath, juce::jmax(1, option(args, "--count", "1").getIntValue()), rate, block);

    juce::Array<int> counts;
    // An entry below 1 or not a number counts as 1: "1,8,x" gives 1, 8, 1.
    for (const auto& n : juce::StringArray::fromTokens(option(args, "--counts", "1,8,50"), ",", {}))
        counts.add(juce::jmax(1, n.getIntValue()));
    const auto repeat = juce::jmax(1, option(args, "--repeat", "3").getIntValue());
    const auto against = option(args, "--against");
    juce::StringArray plugins{pluginPath};
    if (against.isNotEmpty())
        plugins.add(against);

    std::cout << "instances at " << rate << " Hz, blocks of " << block << " samples, " << repeat
              << " runs each (medians); A: " << pluginPath
              << (against.isNotEmpty() ? "\nB: " + against : juce::String()) << std::endl;
    // A first process of each builds the library's cache and warms the disk's: no run pays for that.
    Figures unused;
    for (const auto& plugin : plugins)
        if (!runChildProcess(plugin, 1, args, rate, block, unused))
            return fail("the warm-up of " + plugin + " failed");

    for (const auto count : counts)
    {
        // First by plug-in (0 is A, 1 is B), then by repetition.
        std::vector<std::vector<Figures>> runs(static_cast<size_t>(plugins.size()));
        // Two plug-ins and three repetitions run as A B, B A, A B.
        for (int r = 0; r < repeat; ++r)
            for (int p = 0; p < plugins.size(); ++p)
            {
                // In turn, the order changing from run to run, so that neither is always first after the
                // other.
                const auto which = (r % 2 == 0) ? p : plugins.size() - 1 - p;
                Figures figures;
                if (!runChildProcess(plugins[which], count, args, rate, block, figures))
                    return fail("a run of " + juce::String(count) + " instances of " + plugins[which] +
                                " failed");
                // Filed under the plug-in, not under its turn, or the reversed rounds would swap A
                // and B.
                runs[static_cast<size_t>(which)].push_back(figures);
            }
        const auto a = medianOf(runs[0]);
        if (plugins.size() > 1)
        {
            const auto b = medianOf(runs[1]);
            printTable(count, a, &b);
        }
        else
            printTable(count, a, nullptr);
    }
    return 0;
}
} // namespace host
