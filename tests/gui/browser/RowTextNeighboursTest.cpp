#include "LibraryViewRig.h"
#include "gui/browser/PatchListboxRowComponent.h"

#include <gtest/gtest.h>

// A list row's text ends before what the row shows beside it: the patch list's alpha badge and heart, the
// slot's name in the program-change list, the right-hand strip of every row. However long a name, in any
// script, its ink (the pixels that change when the text colour does) stays out of those places.
namespace rowNeighbours
{
// Names far too long for a row, in several scripts.
juce::StringArray longNames()
{
    const char* words[] = {"Evolving Sweep Through The Night",
                           ("\xe6\x97\xa5\xe6\x9c\xac\xe3\x81\xae\xe3\x82\xb7"
                            "\xe3\x83\xb3\xe3\x82\xbb"),                       // 日本のシンセ
                           "\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1", // Ελλάδα
                           "Pad \xe2\x82\xac \xe2\x99\xad WWWWWWWWWW"};        // Pad € ♭
    juce::StringArray names;
    for (const auto* word : words)
    {
        const juce::String w = juce::CharPointer_UTF8(word);
        names.add(w + " " + w + " " + w + " " + w);
    }
    return names;
}

// Where a picture drawn in the text colour differs from the same drawn with invisible text.
juce::RectangleList<int> inkBetween(const juce::Image& unseen, const juce::Image& seen)
{
    juce::RectangleList<int> ink;
    for (int y = 0; y < seen.getHeight(); ++y)
        for (int x = 0; x < seen.getWidth(); ++x)
        {
            const auto a = unseen.getPixelAt(x, y), b = seen.getPixelAt(x, y);
            if (std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
                    std::abs(a.getBlue() - b.getBlue()) >
                24)
                ink.addWithoutMerging({x, y, 1, 1});
        }
    return ink;
}

juce::Image pictureOf(juce::Component& c)
{
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(image);
    c.paintEntireComponent(g, true);
    return image;
}

struct Findings
{
    void add(const juce::String& what)
    {
        if (++count <= 20)
            shown << what << "\n";
    }
    int count = 0;
    juce::String shown;
};
} // namespace rowNeighbours

TEST(RowTextNeighbours, NoNameRunsUnderTheIconsTheSlotNameOrTheStripOfItsRow)
{
    using namespace rowNeighbours;
    std::vector<libview::TaggedPatch> library;
    const auto names = longNames();
    for (int i = 0; i < names.size(); ++i)
    {
        // Every name with and without the alpha badge; the tag list shows the names as collections.
        library.push_back({names[i], names[i], {}, {}, {}, 0, -1});
        library.push_back({names[i] + " 2", names[i], {}, {}, {}, 1, 0});
    }
    libview::LibraryViewRig view(library);
    auto& look = view.host.look;
    auto& patches = *view.patches;
    patches.deselectAllRows();
    view.collections->deselectAllRows();
    view.settle();
    Findings findings;

    // The list in its text colour and with invisible text: the rows' icons and backgrounds are the same.
    const auto inkOf = [&look](juce::ListBox& list)
    {
        const auto colour = look.findColour(juce::ListBox::textColourId);
        list.repaint();
        const auto seen = pictureOf(list);
        look.setColour(juce::ListBox::textColourId, juce::Colours::transparentWhite);
        const auto unseen = pictureOf(list);
        look.setColour(juce::ListBox::textColourId, colour);
        return inkBetween(unseen, seen);
    };
    const auto expectClear =
        [&findings](const juce::RectangleList<int>& ink, juce::Rectangle<int> place, const juce::String& what)
    {
        if (ink.intersectsRectangle(place))
            findings.add(what + " reaches " + place.toString() + ", ink " + ink.getBounds().toString());
    };
    const auto stripOf = [](juce::ListBox& list, int row)
    {
        const auto area = list.getRowPosition(row, true);
        const auto left = static_cast<int>(0.975f * static_cast<float>(area.getWidth() + 2));
        return area.withTrimmedLeft(left);
    };

    for (const bool programChangeMode : {false, true})
    {
        patches.programChangeMode = programChangeMode;
        patches.updateContent();
        const auto ink = inkOf(patches);
        int checked = 0;
        for (int row = 0; row < patches.getNumRows(); ++row)
        {
            auto* rowComponent =
                dynamic_cast<PatchListboxRowComponent*>(patches.getComponentForRowNumber(row));
            if (rowComponent == nullptr)
                continue;
            const auto area = patches.getRowPosition(row, true);
            const auto rowInk = ink.getBounds().getIntersection(area).isEmpty() ? juce::RectangleList<int>()
                                                                                : [&]
            {
                auto clipped = ink;
                clipped.clipTo(area);
                return clipped;
            }();
            const auto what = juce::String(programChangeMode ? "program-change mode, " : "") +
                              "patch row \"" + patches.getEntry(row).getType().toString() + "\"";
            if (rowInk.isEmpty())
                findings.add(what + " shows no text");
            for (auto* icon : {static_cast<juce::Component*>(&rowComponent->alphaIcon),
                               static_cast<juce::Component*>(&rowComponent->favouriteButton)})
                if (icon->isVisible())
                    expectClear(rowInk, patches.getLocalArea(rowComponent, icon->getBounds()), what);
            expectClear(rowInk, stripOf(patches, row), what);
            ++checked;
        }
        EXPECT_EQ(checked, static_cast<int>(library.size()));
    }

    const auto tagInk = inkOf(*view.collections);
    for (int row = 1; row < view.collections->getNumRows(); ++row)
        expectClear(tagInk, stripOf(*view.collections, row), "tag row " + juce::String(row));

    // A slot's row: the patch's name against the slot's, drawn apart.
    const int width = 190, height = 35;
    const auto slotRow = [&](const juce::String& patch, const juce::String& slot)
    {
        juce::Image image(juce::Image::ARGB, width, height, true);
        juce::Graphics g(image);
        look.drawProgramChangeRow(0, g, width, height, patch, slot, false);
        return image;
    };
    for (const auto& slot : {"Slot 1", "Slot 128"})
    {
        const auto slotInk = inkBetween(slotRow({}, {}), slotRow({}, slot)).getBounds();
        ASSERT_FALSE(slotInk.isEmpty());
        for (const auto& name : names)
            expectClear(inkBetween(slotRow({}, slot), slotRow(name, slot)),
                        slotInk.withLeft(slotInk.getX() - 1).withRight(width), "slot row \"" + name + "\"");
    }
    EXPECT_EQ(findings.count, 0) << findings.shown;
}
