/*
 * Shows the marked library entry as text fields and a row of tag pills. The database's callbacks
 * lead to selectedPatchChanged(), which ignores entries that are not marked, empties the old
 * content, fills the fields and lays the tags out again. The layout depends on the tags' texts, so
 * it has to follow each change of them. Hovering over the notes swaps the tags for a box with the
 * full text, and leaving swaps them back.
 */
#include "gui/browser/TKJuce_UPB_PatchInfo.h"

#include "gui/browser/BrowserPanelPainting.h"
#include "gui/foundation/BrowserFontScale.h"
#include "patches/PatchIdentifiers.h"

#include <cmath>

namespace
{
juce::Font patchInfoFont(bool heading)
{
    return heading ? getOswaldFont() : getSintonyFont();
}

// The tags of a library entry in the order shown: category, the plain "types" (which an entry does not
// keep: an empty spacer), then the numbered types and timbres it has.
juce::StringArray patchInfoTagsOf(const juce::ValueTree& entry)
{
    // Up to 22 strings can result: category, spacer, ten types and ten timbres. The caller shows
    // no more than maxTags, so with all of them present the last two timbres are dropped.
    juce::StringArray found{entry[PatchIds::category].toString(), entry[PatchIds::types].toString()};
    for (const auto& list : {PatchIds::types, PatchIds::timbres})
        for (int n = 0; n < 10; ++n)
        {
            // The digits 0 to 9 are appended to the list's name. Each number is tested by itself,
            // so a gap in the numbering does not hide the tags after it.
            const juce::Identifier numbered(list.toString() + juce::String(n));
            if (entry.hasProperty(numbered))
                found.add(entry[numbered].toString());
        }
    return found;
}
} // namespace

TKJuce_UPB_PatchInfo::TKJuce_UPB_PatchInfo(TKJuce_UPB_MDL_Manager* patchDatabase)
    : database(patchDatabase)
{
    const std::pair<UnderlinedLabel*, const char*> headings[] = {{&nameHeading, "Patch Name"},
                                                                 {&authorHeading, "Patch Author"},
                                                                 {&notesHeading, "Patch Notes"},
                                                                 {&tagsHeading, "Patch Tags"}};
    for (auto [heading, text] : headings)
    {
        addAndMakeVisible(*heading);
        heading->setText(text, juce::dontSendNotification);
    }
    for (auto* value : {&nameValue, &authorValue, &notesValue})
        addAndMakeVisible(*value);
    for (auto& tag : tags)
        addAndMakeVisible(tag);

    notesValue.hoverCallbacks = true;
    // No horizontal squeezing: text that is too long stays at full width, which is what
    // notesOverflow() measures against.
    notesValue.setMinimumHorizontalScale(1.0f);
    notesValue.onMouseEnter = [this]
    {
        if (notesOverflow())
            showFullNotes(true);
    };
    // Always back to the tags: the notes may have changed under the mouse to ones that fit.
    notesValue.onMouseExit = [this] { showFullNotes(false); };

    // Added hidden; only showFullNotes() makes it visible.
    addChildComponent(fullNotes);
    // The box covers the notes line, so the mouse has to pass through it. If it took the mouse
    // itself, notesValue would get an exit as soon as the box appeared, and the box would vanish
    // again.
    fullNotes.setInterceptsMouseClicks(false, true);
    fullNotes.drawWrapped = true;
    fullNotes.setJustificationType(juce::Justification::topLeft);
    fullNotes.setMinimumHorizontalScale(1.0f);

    applyFonts();
    if (database != nullptr)
        database->addListener(this);
}

TKJuce_UPB_PatchInfo::~TKJuce_UPB_PatchInfo()
{
    if (database != nullptr)
        database->removeListener(this);
}

void TKJuce_UPB_PatchInfo::selectedPatchChanged(juce::ValueTree& entry)
{
    if (database == nullptr || !database->isMarked(entry))
        return;
    // The new entry may have fewer tags than the last one; without this the surplus pills would
    // keep their old texts.
    clear();
    nameValue.setText(entry[PatchIds::name].toString(), juce::sendNotification);
    authorValue.setText(entry[PatchIds::author].toString(), juce::sendNotification);
    notesValue.setText(entry[PatchIds::notes].toString(), juce::sendNotification);
    fullNotes.setText(entry[PatchIds::notes].toString(), juce::sendNotification);

    const auto found = patchInfoTagsOf(entry);
    // Commas are removed before trimming, so ", Bass " becomes "Bass".
    for (int i = 0; i < juce::jmin(maxTags, found.size()); ++i)
        getTag(i).setText(found[i].removeCharacters(",").trim(), juce::dontSendNotification);
    // The panel's size is unchanged, so nothing else would trigger a layout for the new pill
    // widths.
    resized();
}

void TKJuce_UPB_PatchInfo::entriesRemoved(juce::ValueTree&)
{
    clear();
}

void TKJuce_UPB_PatchInfo::entriesChanged()
{
    if (database == nullptr)
        return;
    if (auto marked = database->markedEntry(); marked.isValid())
        selectedPatchChanged(marked);
}

void TKJuce_UPB_PatchInfo::clear()
{
    for (auto* value : {&nameValue, &authorValue, &notesValue})
        value->setText({}, juce::sendNotification);
    for (auto& tag : tags)
        tag.setText({}, juce::dontSendNotification);
}

void TKJuce_UPB_PatchInfo::handleAsyncUpdate()
{
    // Fonts come before the layout at the end, so that the pills are measured after the new scale
    // has been applied.
    applyFonts();
    for (auto* child : getChildren())
        child->repaint();
    resized();
}

void TKJuce_UPB_PatchInfo::lookAndFeelChanged()
{
    applyFonts();
}

void TKJuce_UPB_PatchInfo::parentHierarchyChanged()
{
    applyFonts();
}

// The browser font scale may change while the panel lives: the fonts follow it.
void TKJuce_UPB_PatchInfo::applyFonts()
{
    const auto headingFont = patchInfoFont(true);
    const auto valueFont = patchInfoFont(false);
    for (auto* heading : {&nameHeading, &authorHeading, &notesHeading, &tagsHeading})
        heading->setFont(headingFont);
    for (auto* value : {&nameValue, &authorValue, &notesValue, &fullNotes})
        value->setFont(valueFont);
    for (auto& tag : tags)
        tag.setFont(valueFont);
}

void TKJuce_UPB_PatchInfo::paint(juce::Graphics& g)
{
    BrowserPanelPainting::fillBackground(g, *this);
}

void TKJuce_UPB_PatchInfo::resized()
{
    nameHeading.setBoundsRelative(0.025f, 0.0f, 0.275f, 0.2f);
    nameValue.setBoundsRelative(0.025f, 0.2f, 0.275f, 0.25f);
    authorHeading.setBoundsRelative(0.025f, 0.5f, 0.275f, 0.2f);
    authorValue.setBoundsRelative(0.025f, 0.7f, 0.275f, 0.25f);
    notesHeading.setBoundsRelative(0.3f, 0.0f, 0.4f, 0.2f);
    notesValue.setBoundsRelative(0.3f, 0.2f, 0.55f, 0.25f);
    fullNotes.setBoundsRelative(0.3f, 0.1f, 0.55f, 0.95f);
    tagsHeading.setBoundsRelative(0.3f, 0.5f, 0.4f, 0.2f);
    layOutTags();
}

// One row of pills from the tags heading's left edge; the first tag that does not fit the panel's width
// and every tag after it are moved out of sight.
void TKJuce_UPB_PatchInfo::layOutTags()
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto y = static_cast<int>(0.7f * h);
    const auto height = static_cast<int>(0.25f * h);
    auto& first = getTag(0);
    // The first tag is placed without a check for room, and its right edge is where the chain of
    // the others begins.
    first.setBounds(static_cast<int>(0.3f * w), y, static_cast<int>(first.pillWidth()), height);
    bool full = false;
    for (int i = 1; i < maxTags; ++i)
    {
        auto& tag = getTag(i);
        const auto& previous = getTag(i - 1);
        const auto right = static_cast<float>(previous.getRight());
        const auto pill = tag.pillWidth();
        // Ten pixels are added to the pill as spacing. In a panel 600 wide with the previous tag
        // ending at 540, a pill of 60 needs 610 and does not fit. The flag stays set, so a shorter
        // tag further on cannot slip into the gap and break the order.
        full = full || right + pill + 10.0f > w;
        // Twice the panel's width and height with zero size lies outside the panel. Visibility is
        // left alone, because showFullNotes() switches it for all tags at once.
        if (full)
            tag.setBoundsRelative(2.0f, 2.0f, 0.0f, 0.0f);
        else
            tag.setBounds(previous.getRight(), y, static_cast<int>(pill + 10.0f), height);
    }
}

bool TKJuce_UPB_PatchInfo::notesOverflow() const
{
    // Measures only the part of the notes that visiblePart() returns for one line, with the
    // label's current font, so a changed font scale changes the answer too.
    const auto textWidth = notesValue.getFont().getStringWidthFloat(
        InfoLabel::visiblePart(notesValue.getText(), notesValue.getFont(), notesValue.getWidth(), 1));
    // Rounded up to whole pixels: in a field 200 wide, a text of 200.3 counts as 201 and
    // overflows, while 199.6 counts as 200 and fits.
    return std::ceil(textWidth) > static_cast<float>(notesValue.getWidth());
}

void TKJuce_UPB_PatchInfo::showFullNotes(bool shown)
{
    // The colours are looked up at each showing, not in the constructor, so the box follows a
    // look-and-feel that has changed since.
    if (shown)
    {
        // A box of the pills' shade, framed in the highlight, so that the line of notes under it and the
        // tags do not show through.
        fullNotes.setColour(juce::Label::backgroundColourId, InfoLabel::pillColour(*this));
        fullNotes.setColour(juce::Label::outlineColourId, findColour(juce::ListBox::outlineColourId));
    }
    // The notes line itself stays visible under the box, since its mouse exit is what ends this
    // state.
    fullNotes.setVisible(shown);
    tagsHeading.setVisible(!shown);
    for (auto& tag : tags)
        tag.setVisible(!shown);
}
