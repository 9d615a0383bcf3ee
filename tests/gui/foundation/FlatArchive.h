#pragma once

#include "TestHelpers.h"
#include "gui/foundation/DataArchive.h"
#include "tklib/tklCPTPacker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace test
{
/**
    A resource archive of flat-coloured pictures that the shared archive handle opens while it lives. Each
    name has its own red level and each frame of a strip its own blue level, so the colour of a drawn
    picture tells which picture and which frame was drawn.
*/
class FlatArchive
{
public:
    struct Picture
    {
        juce::String name;
        int width = 1;
        int height = 1;
        int frames = 1;
        bool vertical = true; // frames one under another, else side by side
    };

    // The packed file, which several tests may share: packing large strips takes a while.
    struct Packed
    {
        std::vector<Picture> pictures;
        TempFolder folder;
        juce::File file;
    };

    static std::shared_ptr<const Packed> pack(const std::vector<Picture>& list)
    {
        auto packed = std::make_shared<Packed>();
        packed->pictures = list;
        tkl::CPTPacker packer;
        for (size_t i = 0; i < list.size(); ++i)
        {
            const auto& p = list[i];
            const auto w = p.vertical ? p.width : p.width * p.frames;
            const auto h = p.vertical ? p.height * p.frames : p.height;
            juce::Image image(juce::Image::ARGB, w, h, false);
            for (int f = 0; f < p.frames; ++f)
            {
                const auto area = p.vertical ? juce::Rectangle<int>(0, f * p.height, p.width, p.height)
                                             : juce::Rectangle<int>(f * p.width, 0, p.width, p.height);
                image.clear(area, colourOf(static_cast<int>(i), f));
            }
            juce::MemoryOutputStream png;
            juce::PNGImageFormat().writeImageToStream(image, png);
            packer.addFile(p.name, png.getMemoryBlock());
        }
        packed->file = packed->folder / "flat.cpt4";
        packer.writeToFile(packed->file, {});
        return packed;
    }

    explicit FlatArchive(const std::vector<Picture>& list)
        : FlatArchive(pack(list))
    {
    }
    explicit FlatArchive(std::shared_ptr<const Packed> packedArchive)
        : packed(std::move(packedArchive))
    {
        reinstate();
    }

    ~FlatArchive() { DataArchive::shared().reopen(DataArchive::getDataArchiveFile()); }

    // Pictures asked for from now on are missing; those already taken stay as they are.
    void makeMissing() { DataArchive::shared().reopen(juce::File()); }
    void reinstate() { DataArchive::shared().reopen(packed->file); }

    static juce::Colour colourOf(int index, int frame)
    {
        return juce::Colour(static_cast<juce::uint8>(index + 1), 0x80, static_cast<juce::uint8>(frame));
    }
    // The name of the picture of that colour; empty for a colour of none.
    juce::String nameOf(juce::Colour c) const
    {
        const auto index = static_cast<int>(c.getRed()) - 1;
        if (c.getGreen() != 0x80 || index < 0 || index >= static_cast<int>(packed->pictures.size()))
            return {};
        return packed->pictures[static_cast<size_t>(index)].name;
    }
    static int frameOf(juce::Colour c) { return c.getBlue(); }

private:
    std::shared_ptr<const Packed> packed;
};
} // namespace test
