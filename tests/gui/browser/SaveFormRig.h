#pragma once

#include "BrowserHarness.h"
#include "LibraryViewRig.h"
#include "platform/FakeFileServices.h"

#include <gtest/gtest.h>

namespace saveform
{
// The browser over a library with tags: the harness's "Init", "Alpha Pad", "Bass One", "Cello" (all
// "Pads") and the given tagged patches in the user folder, scanned; "Bass One" is current. Choosers
// answer from files.answers.
class SaveFormRig
{
public:
    explicit SaveFormRig(const std::vector<libview::TaggedPatch>& patches = {})
    {
        for (const auto& p : patches)
            libview::writeTaggedPatch(pmtest::PatchManagerRig::user(), p);
        h.manager().rescanLibrary(nullptr);
        h.database().selectPatch("Bass One", true);
        h.open();
        settle();
    }

    ~SaveFormRig() { juce::ModifierKeys::currentModifiers = {}; }

    static void settle() { test::pumpMessages(20); }

    TKJuce_UniversalPatchBrowser& browser() { return *h.browser; }
    TKJuce_UPB_Saving& form() { return h.browser->getSaveForm(); }
    juce::ValueTree& input() { return form().inputValues; }
    const std::vector<std::unique_ptr<TKJuce_UPB_Alert>>& alerts()
    {
        return h.browser->getAlertManager().getAlerts();
    }
    TKJuce_UPB_Alert* lastAlert() { return alerts().empty() ? nullptr : alerts().back().get(); }

    // A click on a tag's row as the list box handles it.
    static void click(TKJuce_UPB_EditList& list, const juce::String& tag, bool ctrl = false)
    {
        list.deliverPendingUpdate();
        const auto row = tag == TKJuce_UPB_EditList::noTagName ? 0 : list.findTagRow(tag);
        ASSERT_GE(row, 0) << "no tag " << tag;
        const auto mods = ctrl ? juce::ModifierKeys(juce::ModifierKeys::commandModifier |
                                                    juce::ModifierKeys::leftButtonModifier)
                               : juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        list.selectRowsBasedOnModifierKeys(row, mods, false);
        list.listBoxItemClicked(row, test::mouseEventAt(list, {5.0f, 5.0f}, mods));
    }

    // Typing: the field changes now, the form hears of it later.
    static void type(TextBar& field, const juce::String& text) { field.setText(text, true); }

    juce::String numbered(const juce::String& base, int from = 0, int to = 10)
    {
        juce::StringArray values;
        for (int n = from; n < to; ++n)
            values.add(input()[juce::Identifier(base + juce::String(n))].toString());
        return values.joinIntoString("|");
    }

    bool answer(int button)
    {
        auto* alert = lastAlert();
        return alert != nullptr && h.answerAlert(*alert, button);
    }

    test::FakeFileServices files;
    test::BrowserHarness h;
};
} // namespace saveform
