/*
 * Lets one row of the patch list show its patch's heart and badge, and be marked and dragged in
 * program-change mode. update fetches the row's entry; painting, the heart and the mouse methods
 * then work on that entry, so update must run again whenever the row stands for another patch.
 * Marks are a property of the entries themselves: mouseDown sets them, and mouseDrag counts them
 * through the list to decide what the drag carries.
 */
#include "gui/browser/PatchListboxRowComponent.h"

#include "gui/browser/LibraryIcons.h"
#include "gui/browser/TKJuce_UPB_PatchList.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "gui/foundation/UserText.h"
#include "patches/PatchIdentifiers.h"

#include <cmath>

namespace
{
const juce::Colour patchRowGrey{0xff808080};
// The icons' left edges, as shares of the row's width.
constexpr float alphaLeft = 0.75f, heartLeft = 0.85f;
} // namespace

PatchListboxRowComponent::PatchListboxRowComponent(TKJuce_UPB_PatchList& list, int newRow)
    : row(newRow)
    , owner(list)
    , heartFilled(LibraryIcons::heartFilled())
    , heartOutline(LibraryIcons::heartOutline())
    , alphaBadge(LibraryIcons::alphaBadge())
{
    setInterceptsMouseClicks(owner.programChangeMode, true);

    addAndMakeVisible(alphaIcon);
    alphaIcon.setEnabled(false);
    // The badge is only a picture: a click on it goes on to the row.
    alphaIcon.setInterceptsMouseClicks(false, false);
    setAlphaImages(juce::Colours::white);

    addAndMakeVisible(favouriteButton);
    favouriteButton.setBufferedToImage(true);
    favouriteButton.setClickingTogglesState(true);
    setHeartImages(juce::Colours::white);
    favouriteButton.onClick = [this]
    {
        // Without a valid entry there is no node to store the flag in.
        if (entry.isValid())
            entry.setProperty(PatchIds::favourite, favouriteButton.getToggleState(), nullptr);
    };

    // wasFirstSelected is still false and both icons are white, so update recolours them only if
    // this row is the first selected one.
    update(newRow);
}

PatchListboxRowComponent::~PatchListboxRowComponent() = default;

void PatchListboxRowComponent::setAlphaImages(juce::Colour overlay)
{
    alphaIcon.setImages(false, true, true, alphaBadge, 1.0f, overlay, alphaBadge, 1.0f, overlay, alphaBadge,
                        1.0f, overlay);
}

void PatchListboxRowComponent::setHeartImages(juce::Colour overlay)
{
    // An ImageButton shows its down image while toggled on, so a favourite has the filled heart
    // and any other patch the grey outline, which takes the overlay colour under the mouse.
    favouriteButton.setImages(false, true, true, heartOutline, 1.0f, patchRowGrey, heartOutline, 1.0f,
                              overlay, heartFilled, 1.0f, overlay);
}

void PatchListboxRowComponent::update(int newRow)
{
    row = newRow;
    entry = owner.getEntry(row);
    setInterceptsMouseClicks(owner.programChangeMode, true);
    alphaIcon.setVisible(entry.hasProperty(PatchIds::alpha));

    const auto isFirst = owner.getSelectedRow(0) == row;
    // The images are set again only when the row becomes or stops being the first selected one;
    // wasFirstSelected must therefore match the colours last set.
    if (isFirst != wasFirstSelected)
    {
        const auto colour = isFirst ? juce::Colours::black : juce::Colours::white;
        setAlphaImages(colour);
        setHeartImages(colour);
    }
    // With a notification this would count as a click, and onClick would write to the entry that
    // is only being shown.
    favouriteButton.setToggleState(static_cast<bool>(entry[PatchIds::favourite]), juce::dontSendNotification);
    wasFirstSelected = isFirst;
    repaint();
}

void PatchListboxRowComponent::resized()
{
    alphaIcon.setBoundsRelative(alphaLeft, 0.08f, 0.1f, 0.8f);
    favouriteButton.setBoundsRelative(heartLeft, 0.1f, 0.1f, 0.8f);
}

int PatchListboxRowComponent::textRight(int width, bool showsAlphaBadge, float indent)
{
    // As setBoundsRelative places the icons.
    const auto w = static_cast<float>(width);
    // For a width of 300 and an indent of 0.0625 the badge starts at 225 and the indent rounds up
    // from 18.75 to 19, so the text ends at 206; without a badge it ends at 255 - 19 = 236.
    const auto iconLeft = juce::roundToInt((showsAlphaBadge ? alphaLeft : heartLeft) * w);
    return iconLeft - static_cast<int>(std::ceil(indent * w));
}

void PatchListboxRowComponent::paint(juce::Graphics& g)
{
    if (!owner.programChangeMode)
        return;

    g.setColour(owner.isRowSelected(row) ? juce::Colours::black
                                         : owner.findColour(juce::ListBox::textColourId));
    auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&getLookAndFeel());
    if (look != nullptr)
        g.setFont(look->getSintonyFont());
    const auto indent = owner.getRowTextIndent();
    const auto width = getWidth();
    const auto x = static_cast<int>(static_cast<float>(width) * indent);
    // At width 300 and indent 0.0625, x is 18 and a row with a badge ends its text at 206, which
    // leaves 188 pixels for the name. In a very narrow row right can fall below x, hence the limit
    // to 0 below.
    const auto right = juce::jmin(x + static_cast<int>((1.0f - indent) * static_cast<float>(width)),
                                  textRight(width, alphaIcon.isVisible(), indent));
    UserText::drawText(g, entry.getType().toString(), x, 0, juce::jmax(0, right - x), getHeight(),
                       juce::Justification::centredLeft, true);

    if (static_cast<bool>(entry[PatchIds::multidrag]))
    {
        g.setColour(juce::Colours::white);
        g.drawRoundedRectangle(3.0f, 3.0f, static_cast<float>(juce::jmax(0, width - 6)),
                               static_cast<float>(juce::jmax(0, getHeight() - 6)), 8.0f, 2.0f);
    }
}

// Command toggles this row's mark, and wins over shift when both are held. Shift marks a range. A
// plain press on an unmarked row makes it the only marked one, while on a marked row it leaves all
// marks alone, so that several patches can be dragged together.
void PatchListboxRowComponent::mouseDown(const juce::MouseEvent& e)
{
    // The tree is passed by value but still refers to the shared node, so the list's own entry
    // changes.
    auto mark = [](juce::ValueTree item, bool value)
    { item.setProperty(PatchIds::multidrag, value, nullptr); };

    if (e.mods.isCommandDown())
    {
        mark(entry, !static_cast<bool>(entry[PatchIds::multidrag]));
    }
    else if (e.mods.isShiftDown())
    {
        // The range runs either way from the row pressed last: with 7 as the anchor, a press on
        // row 3 marks rows 3 to 7. With nothing marked it starts at the top of the list.
        if (owner.countMultidragPatches() > 0)
        {
            const auto anchor = owner.lastMultidragRow;
            for (int r = juce::jmin(anchor, row); r <= juce::jmax(anchor, row); ++r)
                if (auto item = owner.getEntry(r); item.isValid())
                    mark(item, true);
        }
        else
        {
            owner.clearMultidrag();
            for (int r = 0; r <= row; ++r)
                mark(owner.getEntry(r), true);
        }
    }
    else if (!static_cast<bool>(entry[PatchIds::multidrag]))
    {
        owner.clearMultidrag();
        mark(entry, true);
    }

    // Every press moves the anchor, whichever keys were held.
    owner.lastMultidragRow = row;
    owner.triggerAsyncUpdate();
}

juce::Image PatchListboxRowComponent::createDragImage(const juce::String& label, int width, int height)
{
    // The image is cleared to black, and its sides are at least 1 because an image needs a
    // positive size.
    juce::Image image(juce::Image::RGB, juce::jmax(1, width), juce::jmax(1, height), true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(0.8f * static_cast<float>(height)));
    UserText::drawText(g, label, 0, 0, width, height, juce::Justification::centredLeft, true);
    return image;
}

void PatchListboxRowComponent::mouseDrag(const juce::MouseEvent&)
{
    const auto marked = owner.countMultidragPatches();
    const auto isMarked = static_cast<bool>(entry[PatchIds::multidrag]);
    // A command press may just have unmarked this row while others stay marked; dragging it then
    // does nothing.
    if (marked > 0 && !isMarked)
        return;

    juce::String label = entry.getType().toString();
    if (marked > 1)
    {
        dragDescription = "ProgramChangeMulti";
        // The row's own name stands for the group: with four marked it reads as the name + 3 more.
        label << " + " << juce::String(marked - 1) << " more";
    }
    else
    {
        dragDescription = "ProgramChange";
    }

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // mouseDrag comes again for each movement of one gesture, so a drag already under way must not
    // be started twice.
    if (container == nullptr || container->isDragAndDropActive())
        return;

    const auto image = createDragImage(label, getWidth(), getHeight());
    const auto scaled =
        image.rescaled(juce::jmax(1, static_cast<int>(0.9f * static_cast<float>(getWidth()))),
                       juce::jmax(1, static_cast<int>(0.9f * static_cast<float>(getHeight()))));
    // At two image pixels to a point, a row 200 wide gives an image of 180 that shows 90 wide.
    container->startDragging(dragDescription, this, juce::ScaledImage(scaled, 2.0), false, nullptr, nullptr);
}
