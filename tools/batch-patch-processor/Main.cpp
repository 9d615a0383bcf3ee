// Reworks the factory patch files of one folder into another:
//     zorvan3-batch-patches INPUT_FOLDER OUTPUT_FOLDER
// Every patch read is printed to the standard output; problems are reported there too. The exit code is
// 0 when every file was reworked, 1 when some were skipped, 2 for a wrong call.

#include "BatchPatchProcessor.h"

#include <iostream>

int main(int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: zorvan3-batch-patches INPUT_FOLDER OUTPUT_FOLDER\n";
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto input = cwd.getChildFile(juce::String::fromUTF8(argv[1]));
    const auto output = cwd.getChildFile(juce::String::fromUTF8(argv[2]));
    if (input == output)
    {
        std::cerr << "The output folder must not be the input folder.\n";
        return 2;
    }

    BatchPatchProcessor processor(input, output, std::cout);
    return processor.runBatch() == 0 ? 0 : 1;
}
