// zorvan3-packer: writes a resource archive from folders of files, one entry per file named by its path
// inside its folder ("Waveforms/On (Dark)/Waveform-3-on.png"), with the directories above it.
#include "tklib/tklCPTPacker.h"

#include <iostream>

namespace
{
constexpr const char* usage =
    R"(usage: zorvan3-packer [--scramble] [--seed N] [--info TEXT] OUTPUT [FOLDER...]

Packs every file below the FOLDERs (merged into one tree of names; a name found twice is an error) into
the archive OUTPUT. Plain unless --scramble: then every page after the first is enciphered with the key
derived from the seed N (decimal or 0x hex, 0 if not given). --info stores a text in the archive's header.
The same files and options always give the same bytes.
)";

// Prints the message and returns 1, so that main can report a problem and leave in one statement.
int fail(const juce::String& message)
{
    std::cerr << "zorvan3-packer: " << message << "\n";
    return 1;
}
} // namespace

// Reads all arguments before it touches a folder, so a bad option ends the run with nothing
// packed. The exit code is 0 on success or for the help text, 2 when no path is given and 1 for
// other failures, an unknown option among them.
int main(int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::CharPointer_UTF8(argv[i]));
    if (args.contains("--help"))
    {
        std::cout << usage;
        return 0;
    }

    tkl::CPTPacker::Options options;
    juce::StringArray paths;
    // Options and paths may be mixed; only the order of the paths among themselves counts. A
    // "--seed" or "--info" at the very end has no value and is reported as an unknown option.
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--scramble")
            options.scrambled = true;
        else if ((args[i] == "--seed" || args[i] == "--info") && i + 1 < args.size())
        {
            // Steps onto the value so that the loop does not read it again as a path; the option's
            // name is now at i - 1.
            const auto value = args[++i];
            // The text is taken as it is, while a seed has to fit 32 bits: "0x1F" gives 31, and
            // 4294967296 is refused.
            if (args[i - 1] == "--info")
                options.info = value;
            else if (value.startsWithIgnoreCase("0x") && value.length() <= 10 &&
                     value.substring(2).containsOnly("0123456789abcdefABCDEF"))
                options.seed = static_cast<uint32_t>(value.substring(2).getHexValue64());
            else if (value.containsOnly("0123456789") && value.isNotEmpty() &&
                     value.getLargeIntValue() <= 0xFFFFFFFFll)
                options.seed = static_cast<uint32_t>(value.getLargeIntValue());
            else
                return fail("the seed must be a 32-bit number: " + value);
        }
        else if (args[i].startsWith("--"))
            return fail("unknown option " + args[i] + "\n" + usage);
        else
            paths.add(args[i]);
    }
    if (paths.isEmpty())
    {
        std::cerr << usage;
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    tkl::CPTPacker packer;
    // The first path is the output, so the folders start at index 1. A failure here returns before
    // the archive is written.
    for (int i = 1; i < paths.size(); ++i)
        if (auto result = packer.addFolder(cwd.getChildFile(paths[i])); result.failed())
            return fail(result.getErrorMessage());

    const auto output = cwd.getChildFile(paths[0]);
    if (auto result = packer.writeToFile(output, options); result.failed())
        return fail(result.getErrorMessage());
    std::cout << "packed " << packer.getNumEntries() << " entries into " << output.getFullPathName() << "\n";
    return 0;
}
