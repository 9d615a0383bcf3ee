// painter: draws every picture of the manifest into a folder, each file named as its archive entry.
#include "ContactSheet.h"
#include "ImageManifest.h"
#include "Painter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <iostream>
#include <thread>

namespace
{
constexpr const char* usage = R"(usage: painter MANIFEST OUTPUT_FOLDER [options]

Draws every picture named in MANIFEST into OUTPUT_FOLDER, each file named as its archive entry (with
subfolders). The same manifest always gives the same bytes.

options:
  --sheets FOLDER   also write a labelled contact sheet per skin: contact-sheet-0-MKI.png, ...
  --logo FILE       also write the editor's logo (400 x 152 PNG)
  --jobs N          pictures painted at once (4)
)";

// Returns the argument that follows the name, or an empty string when the option is absent or
// comes last; callers treat both as not given.
juce::String option(const juce::StringArray& args, const juce::String& name)
{
    const auto index = args.indexOf(name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : juce::String();
}

int fail(const juce::String& message)
{
    std::cerr << "painter: " << message << "\n";
    return 1;
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    // The picture is encoded in memory first so that its bytes can be compared with the file on
    // disk; the size test avoids reading a file that cannot match.
    juce::MemoryOutputStream bytes;
    juce::PNGImageFormat png;
    if (!png.writeImageToStream(image, bytes))
        return false;
    // Only a changed picture is rewritten, so the archive step sees untouched files as they were.
    if (file.existsAsFile() && file.getSize() == static_cast<juce::int64>(bytes.getDataSize()))
    {
        juce::MemoryBlock old;
        if (file.loadFileAsData(old) && old == bytes.getMemoryBlock())
            return true;
    }
    return file.getParentDirectory().createDirectory() &&
           file.replaceWithData(bytes.getData(), bytes.getDataSize());
}

bool writeText(const juce::String& text, const juce::File& file)
{
    if (file.existsAsFile() && file.loadFileAsString() == text)
        return true;
    // The fixed "\n" line ending keeps the written bytes the same on every platform.
    return file.getParentDirectory().createDirectory() && file.replaceWithText(text, false, false, "\n");
}
} // namespace

int main(int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));
    if (args.size() < 2 || args.contains("--help"))
    {
        std::cout << usage;
        // Asking for help is a success; too few arguments is an error, though both print the same
        // text.
        return args.contains("--help") ? 0 : 1;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    // Relative paths are taken from the working directory, while an absolute path is used as it
    // stands.
    const auto manifest = ImageManifest::load(juce::File::getCurrentWorkingDirectory().getChildFile(args[0]));
    if (manifest.error.isNotEmpty())
        return fail(manifest.error);
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile(args[1]);

    // Every entry is checked before anything is written, so an unknown kind stops the run with the
    // output folder untouched. An entry passes with a painter for its kind, or as an SVG whose
    // text is not empty.
    for (const auto& entry : manifest.entries)
        if (Painter::find(entry.kind) == nullptr && !(entry.isSvg() && Painter::paintSvg(entry).isNotEmpty()))
            return fail("no way to draw \"" + entry.name + "\" (kind " + entry.kind + ")");

    // Folders are made here, before the threads start: two threads making the same folder would race.
    for (const auto& entry : manifest.entries)
        if (!output.getChildFile(entry.name).getParentDirectory().createDirectory())
            return fail("cannot make the folder for " + entry.name);

    const auto sheets = option(args, "--sheets");
    // One slot per entry, sized before the threads start: each thread writes only the slots of the
    // indices it took, so the vector needs no lock.
    std::vector<juce::Image> images(manifest.entries.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    // Filled in before the threads start and only read by them afterwards.
    std::vector<char> painted(manifest.entries.size(), 0);
    juce::CriticalSection reportLock;
    auto work = [&]
    {
        // The atomic increment hands each index to exactly one thread. With 3 entries and 2
        // threads, indices 0, 1 and 2 are shared out as the threads come free, and each thread
        // stops at its first index of 3 or more.
        for (auto i = next++; i < manifest.entries.size(); i = next++)
        {
            if (painted[i] != 0)
                continue;
            const auto& entry = manifest.entries[i];
            const auto file = output.getChildFile(entry.name);
            bool ok = true;
            if (entry.isSvg())
                ok = writeText(Painter::paintSvg(entry), file);
            else
            {
                auto image = Painter::paint(entry);
                ok = writePng(image, file);
                // Pictures are kept in memory only when a contact sheet will need them; otherwise
                // each is released once written.
                if (sheets.isNotEmpty())
                    images[i] = std::move(image);
            }
            if (!ok)
            {
                // The lock keeps messages from different threads from mixing. A failed write does
                // not stop the others; it only turns the final result into an error.
                const juce::ScopedLock lock(reportLock);
                std::cerr << "painter: cannot write " << file.getFullPathName() << "\n";
                failed = true;
            }
        }
    };

    // Text goes through one typeface engine that is not made for several threads: the pictures with
    // text are painted first, alone; the rest in parallel.
    for (size_t i = 0; i < manifest.entries.size(); ++i)
        if (juce::StringArray{"clear-label", "main-section", "fx-section", "editor-background"}.contains(
                manifest.entries[i].kind))
        {
            const auto& entry = manifest.entries[i];
            auto image = Painter::paint(entry);
            failed = failed || !writePng(image, output.getChildFile(entry.name));
            images[i] = image;
            // Tells the workers to skip this entry, which would otherwise be painted again on a
            // thread.
            painted[i] = 1;
        }
    {
        // The count is held between 1 and 16: "--jobs 40" gives 16, and 0 or a word that is not a
        // number gives 1.
        const auto jobs = juce::jlimit(
            1, 16, option(args, "--jobs").isNotEmpty() ? option(args, "--jobs").getIntValue() : 4);
        std::vector<std::thread> threads;
        for (int t = 0; t < jobs; ++t)
            threads.emplace_back(work);
        // All threads must be joined before the vector goes out of scope, since destroying a
        // running std::thread ends the program. It also makes failed and images complete for the
        // code below.
        for (auto& thread : threads)
            thread.join();
    }
    if (failed)
        return 1;

    // The logo contains text too, so it is drawn here, after the threads have ended.
    if (const auto logoFile = option(args, "--logo"); logoFile.isNotEmpty())
        if (!writePng(Painter::logo(400, 152),
                      juce::File::getCurrentWorkingDirectory().getChildFile(logoFile)))
            return fail("cannot write the logo");

    if (sheets.isNotEmpty())
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(sheets);
        for (int skin = 0; skin < ImageManifest::numSkins; ++skin)
        {
            const auto sheet = makeContactSheet(manifest, skin,
                                                [&](const ManifestEntry& entry) {
                                                    // The index comes from the entry's address, so the
                                                    // callback must be given a reference into
                                                    // manifest.entries and not a copy. Entries written
                                                    // as SVG by the workers have a null image in their
                                                    // slot.
                                                    return images[(size_t)(&entry - manifest.entries.data())];
                                                });
            const auto file = folder.getChildFile("contact-sheet-" + juce::String(skin) + "-" +
                                                  Finish::forSkin(skin).name + ".png");
            if (!writePng(sheet, file))
                return fail("cannot write " + file.getFullPathName());
            std::cout << file.getFullPathName() << "\n";
        }
    }
    std::cout << "painter: " << manifest.entries.size() << " pictures in " << output.getFullPathName()
              << "\n";
    return 0;
}
