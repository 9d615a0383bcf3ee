#include "EditorFixture.h"
#include "TestHelpers.h"
#include "gui/editor/Zorvan_Env_Panel.h"
#include "gui/editor/Zorvan_FX_XMod_Section.h"
#include "gui/editor/Zorvan_Global_Effect_Panel.h"
#include "gui/editor/Zorvan_Macros_Panel.h"
#include "gui/editor/Zorvan_Main_Section.h"
#include "gui/editor/Zorvan_Reverb_Panel.h"
#include "gui/editor/Zorvan_SubOsc_Panel.h"
#include "gui/editor/Zorvan_XMod_Panel.h"
#include "gui/editor/Zorvan_XMod_Parameter_Display.h"
#include "gui/foundation/EmbeddedFonts.h"
#include "gui/foundation/GraphicsRecorder.h"
#include "gui/foundation/ReadoutText.h"
#include "gui/foundation/ShapedText.h"
#include "parameters/ModulatorParameters.h"
#include "parameters/ParameterIDs.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "parameters/XModProcessorParameterGenerator.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

// Every text a read-out can show is drawn whole, each character a glyph of its own (never the face's box
// for a character it lacks), inside the read-out: the parameter names and value texts of every parameter over
// its range in both time modes, the X-mod settings and their parents, messages, patch names of every
// printable character and accented letters, and every text of the value and choice displays. A name too long
// to read whole even at the smallest readable height shows as much of itself as fits there, then an ellipsis.
namespace
{
// What a read-out label shows of its text: all of it where it fits at the smallest readable height, else as
// much as fits there followed by an ellipsis.
juce::String shownTextOf(juce::Label& l)
{
    const auto text = l.getText();
    auto& look = l.getLookAndFeel();
    const auto width = look.getLabelBorderSize(l).subtractedFrom(l.getLocalBounds()).toFloat().getWidth();
    const auto font = look.getLabelFont(l);
    const auto smallest = font.withHeight(font.getHeight() * ReadoutText::smallestReadableShare);
    if (ReadoutText::widthNeeded(text, font) <= width || ReadoutText::widthNeeded(text, smallest) <= width)
        return text;
    // The longer the part kept, the wider: the longest that fits, found by halving.
    const auto cutAt = [&text](int keep)
    { return text.substring(0, keep).trimEnd() + ReadoutText::ellipsis(); };
    int fits = 0, tooWide = text.length();
    while (tooWide - fits > 1)
    {
        const auto middle = (fits + tooWide) / 2;
        (ReadoutText::widthNeeded(cutAt(middle), smallest) <= width ? fits : tooWide) = middle;
    }
    return cutAt(fits);
}

// The box a typeface draws for a character it has no glyph for. U+E000 is a private-use character that no
// embedded face has.
juce::Path boxOf(juce::Typeface& typeface)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions(juce::String::charToString(static_cast<juce::juce_wchar>(0xe000)), glyphs,
                               offsets);
    juce::Path box;
    typeface.getOutlineForGlyph(glyphs.getFirst(), box);
    return box;
}

juce::Path outlineOf(juce::Typeface& typeface, int glyph)
{
    juce::Path outline;
    typeface.getOutlineForGlyph(glyph, outline);
    return outline;
}

// The glyphs a text drawn whole is made of, as its script is laid out: those of every cluster but the
// spaces, which draw nothing.
std::vector<int> visibleGlyphsOf(const juce::String& text, juce::Typeface& typeface)
{
    const ShapedText shaped(text, juce::Font(juce::Typeface::Ptr(&typeface)));
    std::vector<int> visible;
    for (int l = 0; l < shaped.getNumLines(); ++l)
    {
        const auto& line = shaped.getLine(l);
        for (const auto& glyph : line.glyphs)
            if (!line.clusters[static_cast<size_t>(glyph.cluster)].whitespace)
                visible.push_back(glyph.number);
    }
    return visible;
}

// What went wrong, kept short: the first few cases and how many there were.
struct Findings
{
    void add(const juce::String& what)
    {
        if (++count <= 25)
            shown << what << "\n";
    }
    int count = 0;
    juce::String shown;
};

struct Checker
{
    // A label of a read-out: what its paint draws.
    void label(juce::Label& l, const juce::String& where)
    {
        const auto text = l.getText();
        if (!checked.insert(where + "|" + juce::String(l.getWidth()) + "|" + text).second)
            return;
        // One recorder for each size of label, its list emptied before each paint.
        auto& owned = recorders[{l.getWidth(), l.getHeight()}];
        if (owned == nullptr)
            owned = std::make_unique<test::GraphicsRecorder>(juce::jmax(1, l.getWidth()),
                                                             juce::jmax(1, l.getHeight()));
        auto& recorder = *owned;
        recorder.ops.clear();
        recorder.glyphs.clear();
        {
            juce::Graphics g(recorder);
            l.paintEntireComponent(g, true);
        }
        std::vector<int> drawn;
        std::vector<juce::Rectangle<float>> inks;
        juce::Typeface::Ptr typeface;
        const auto ops = recorder.ofKind(test::GraphicsRecorder::Kind::glyph);
        for (size_t i = 0; i < ops.size(); ++i)
        {
            typeface = ops[i].font.getTypefacePtr();
            const auto& glyph = recorder.glyphs[i];
            drawn.push_back(glyph.number);
            inks.push_back(outline(*typeface, glyph.number).getBoundsTransformed(glyph.transform));
        }
        if (typeface == nullptr)
        {
            if (text.trim().isNotEmpty())
                findings.add(where + ": \"" + text + "\" not drawn");
            return;
        }
        // Drawn whole, or else as much as fits at the smallest readable height.
        const auto shown = drawn == visibleGlyphsOf(text, *typeface) ? text : shownTextOf(l);
        compare(where, text, *typeface, drawn, inks, l.getLocalBounds().toFloat(), shown);
        ++texts;
    }

    // A value or choice display: the glyphs its paint laid out into its picture, in the read-outs' face.
    void display(TKJuce_Display& d, const juce::String& where)
    {
        juce::Image image(juce::Image::ARGB, juce::jmax(1, d.getWidth()), juce::jmax(1, d.getHeight()), true);
        {
            juce::Graphics g(image);
            d.paintEntireComponent(g, true);
        }
        const auto text = d.getText();
        auto typeface = loadDigital7ItalicTypeface().getTypefacePtr();
        juce::String drawnCharacters;
        std::vector<juce::Rectangle<float>> inks;
        for (const auto& glyph : d.getDrawnText())
        {
            if (glyph.isWhitespace())
                continue;
            drawnCharacters += juce::String::charToString(glyph.getCharacter());
            juce::Path ink;
            glyph.createPath(ink);
            inks.push_back(ink.getBounds());
        }
        if (drawnCharacters.isEmpty() && text.trim().isNotEmpty())
        {
            findings.add(where + ": \"" + text + "\" not drawn");
            return;
        }
        const auto drawn = visibleGlyphsOf(drawnCharacters, *typeface);
        compare(where, text, *typeface, drawn, inks, d.getLocalBounds().toFloat());
        ++texts;
    }

    void compare(const juce::String& where, const juce::String& text, juce::Typeface& typeface,
                 const std::vector<int>& drawn, const std::vector<juce::Rectangle<float>>& inks,
                 juce::Rectangle<float> bounds, const juce::String& shown = {})
    {
        const auto quoted = where + ": \"" + text + "\"";
        if (drawn != visibleGlyphsOf(shown.isEmpty() ? text : shown, typeface))
            findings.add(quoted + (shown == text || shown.isEmpty() ? " not drawn whole"
                                                                    : " not shown as \"" + shown + "\""));
        const auto& box = outline(typeface, boxGlyph);
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            const auto& glyph = outline(typeface, drawn[i]);
            if (glyph == box)
                findings.add(quoted + " draws a box for a missing glyph");
            if (glyph.isEmpty())
                findings.add(quoted + " draws nothing for a character");
            if (!bounds.expanded(0.5f).contains(inks[i]))
                findings.add(quoted + " reaches out of its read-out: " + inks[i].toString() + " in " +
                             bounds.toString());
        }
    }

    // Outlines by typeface and glyph, each asked for once; boxGlyph stands for the face's box.
    const juce::Path& outline(juce::Typeface& typeface, int glyph)
    {
        auto& known = outlines[&typeface];
        if (auto found = known.find(glyph); found != known.end())
            return found->second;
        return known[glyph] = glyph == boxGlyph ? boxOf(typeface) : outlineOf(typeface, glyph);
    }
    static constexpr int boxGlyph = -1;

    Findings findings;
    std::map<std::pair<int, int>, std::unique_ptr<test::GraphicsRecorder>> recorders;
    std::map<juce::Typeface*, std::map<int, juce::Path>> outlines;
    std::set<juce::String> checked;
    int texts = 0;
};

// Patch names of every printable character, a few accented letters, and all of them at once.
juce::StringArray patchNames()
{
    juce::StringArray names;
    juce::String all;
    for (juce::juce_wchar c = 0x20; c < 0x7f; ++c)
        all += juce::String::charToString(c);
    for (int start = 0; start < all.length(); start += 16)
        names.add(all.substring(start, start + 16));
    names.add(all);
    names.add(juce::CharPointer_UTF8("\xc3\x89lan W\xc3\xa4rme \xc3\x91"
                                     "and\xc3\xba \xc3\x98re Gar\xc3\xa7on"));
    names.add(juce::CharPointer_UTF8("Stra\xc3\x9f"
                                     "e \xc3\xa0 la cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
                                     "e"));
    return names;
}

// The normalised values a sweep shows: every step of a parameter with up to 33, as many evenly spread ones
// otherwise.
std::vector<float> sweepOf(const juce::RangedAudioParameter& p)
{
    const auto steps = juce::jlimit(2, 33, p.getNumSteps());
    std::vector<float> values;
    for (int i = 0; i < steps; ++i)
        values.push_back(static_cast<float>(i) / static_cast<float>(steps - 1));
    return values;
}

bool isXModSetting(const juce::RangedAudioParameter* p)
{
    return dynamic_cast<const ModulatorParameterBase*>(p) != nullptr;
}

class ReadoutTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.settings().setProperty(Zorvan3AudioProcessor::isExtended, true, nullptr);
        f.open();
    }
    juce::AudioProcessorValueTreeState& tree() { return f.processor.getParameterTree(); }
    std::vector<juce::RangedAudioParameter*> parameters()
    {
        std::vector<juce::RangedAudioParameter*> list;
        for (auto* p : f.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
                list.push_back(ranged);
        return list;
    }
    // Beats with the LFO free, then milliseconds with the LFO synced: each time text in each unit.
    template <typename Function> void inBothTimeModes(Function&& function)
    {
        auto& lfoSync = *tree().getParameter(ParamIDs::LFOSync);
        for (const auto mode : {qelt::TimeUnit::beatsMode, qelt::TimeUnit::millisecondsMode})
        {
            f.processor.getTimeUnit().setMode(mode);
            lfoSync.setValueNotifyingHost(mode == qelt::TimeUnit::beatsMode ? 0.0f : 1.0f);
            function(mode == qelt::TimeUnit::beatsMode ? "beats" : "ms");
        }
        f.processor.getTimeUnit().setMode(qelt::TimeUnit::beatsMode);
    }
    void expectNoFindings(int atLeast)
    {
        EXPECT_GE(check.texts, atLeast);
        EXPECT_EQ(check.findings.count, 0) << check.findings.shown;
    }

    test::EditorFixture f;
    Checker check;
};
} // namespace

TEST_F(ReadoutTexts, EveryNameValueAndMessageOfTheParameterLinesIsDrawnWholeInsideItsLine)
{
    auto& bar = f.main().getParameterDisplay();
    auto& xmod = f.gui().getFxSection().getXModPanel();
    Zorvan_XMod_Parameter_Display* lines[] = {xmod.getXLfoPanel().getDisplay(),
                                              xmod.getXAdsrPanel().getDisplay()};

    inBothTimeModes(
        [&](const char* mode)
        {
            for (auto* p : parameters())
            {
                if (isXModSetting(p))
                    continue;
                for (const auto normalised : sweepOf(*p))
                {
                    bar.parameterChanged(p->paramID, p->convertFrom0to1(normalised));
                    check.label(bar.getNameLabel(), "preset bar name");
                    check.label(bar.getValueLabel(), juce::String("preset bar value, ") + mode);
                }
                bar.showMacroAmount(p->paramID, 0.5f);
                check.label(bar.getNameLabel(), "preset bar macro amount name");
                check.label(bar.getValueLabel(), "preset bar macro amount");
            }
            // The settings are the same for every modulatable parameter: the cutoff's stand for all.
            for (auto* line : lines)
                for (const auto& suffix : XModSuffixes::getAll())
                {
                    auto& setting = *tree().getParameter(ParamIDs::VCFFreq + suffix);
                    for (const auto normalised : sweepOf(setting))
                    {
                        line->parameterChanged(setting.paramID, setting.convertFrom0to1(normalised));
                        check.label(line->getNameLabel(), "X-mod setting name");
                        check.label(line->getValueLabel(), juce::String("X-mod setting value, ") + mode);
                    }
                }
        });

    // At rest an X-mod line names the parameter whose settings it shows.
    for (auto* p : parameters())
        if (auto* generated = dynamic_cast<XModProcessorParameterGenerator::ParameterBase*>(p))
            for (auto* line : lines)
            {
                line->setCurrentSetting(tree().getParameter(generated->lfoIDs[0]), 0.0);
                line->timerCallback();
                check.label(line->getNameLabel(), "X-mod parent name");
            }

    auto messages = patchNames();
    messages.addArray({Zorvan_Parameter_Display::welcomeText, Zorvan_Parameter_Display::quickSavedText});
    for (const char* modifier : {"Cmd/Ctrl", "Right", "Alt"})
        messages.add(juce::String(modifier) + "-Click and drag to adjust macro amount");
    for (const auto& message : messages)
    {
        bar.showMessage(message);
        check.label(bar.getNameLabel(), "preset bar message");
    }
    expectNoFindings(1000);
}

TEST_F(ReadoutTexts, EveryTextOfTheValueAndChoiceDisplaysIsDrawnWholeInsideIt)
{
    auto& main = f.main();
    auto& env = main.getEnvPanel();
    auto& global = main.getGlobalPanel();
    for (auto* choice : {&env.aftertouchDestination.display, &env.velocityDestination.display})
        for (int i = 0; i < choice->shownTexts.size(); ++i)
        {
            choice->setValue(i, juce::dontSendNotification);
            check.display(*choice, "destination " + juce::String(i));
        }

    const std::pair<TKJuce_Display*, const char*> numbers[] = {
        {&global.polyphonyDisplay.display, "voices"},
        {&global.a440Display.display, "A440"},
        {&main.getSubOscPanel().bendRange.display, "bend"}};
    for (const auto& [display, where] : numbers)
        for (auto v = display->getMinimum(); v <= display->getMaximum(); v += 1.0)
        {
            display->setValue(v, juce::dontSendNotification);
            check.display(*display, where);
        }
    check.display(global.tempoDisplay, "tempo");

    auto& presets = f.gui().getFxSection().getReverbPanel().presetDisplay;
    for (int preset = 1; preset <= 5; ++preset)
    {
        presets.setValue(preset, juce::dontSendNotification);
        check.display(presets, "reverb preset");
    }

    // A macro's count of destinations, one to a dozen.
    auto& macro = dynamic_cast<TK_MacroProcessorParameter&>(*tree().getParameter("macro1"));
    auto& count = main.getMacrosPanel().macroKnobs[0]->display;
    int mapped = 0;
    for (auto* p : parameters())
        if (!isXModSetting(p) && p->paramID != "macro1" && mapped < 12)
        {
            macro.addMapping(p->paramID);
            ++mapped;
            test::pumpMessages(1);
            check.display(count, "macro count");
        }
    expectNoFindings(60);
}

// Names of 16 to 250 characters on the preset bar at the editor's smallest, default and largest widths:
// a name that fits above the smallest readable height shrinks as far as it must, a longer one is drawn at
// that height, as much of it as fits, then an ellipsis. Measured in the window's pixels.
TEST_F(ReadoutTexts, LongNamesShrinkNoFurtherThanTheyReadThenEndInAnEllipsisAtEveryWidth)
{
    auto& editor = *f.editor;
    auto& bar = f.main().getParameterDisplay();
    auto& label = bar.getNameLabel();
    const juce::String words = "Warm Pad 7 Bright Keys, Deep Bass (Glass) Lead & Strings 2 ";
    int cut = 0, shrunk = 0;
    std::map<int, juce::String> shownTexts;
    for (const int width : {422, 1185, 3724})
    {
        editor.setSize(width, editor.getSizeForWidth(width).getHeight());
        ASSERT_EQ(editor.getWidth(), width);
        const auto origin = editor.getLocalPoint(&label, juce::Point<float>());
        const auto scale = editor.getLocalPoint(&label, juce::Point<float>(1.0f, 0.0f)).x - origin.x;
        const auto normal = label.getLookAndFeel().getLabelFont(label).getHeight() * scale;
        for (const int length : {16, 24, 32, 40, 48, 60, 95, 120, 250})
        {
            juce::String name;
            while (name.length() < length)
                name += words;
            name = name.substring(0, length).trimEnd() + "x";
            bar.showMessage(name);
            const auto what = juce::String(length) + " characters at " + juce::String(width);

            // The label as the window shows it.
            test::GraphicsRecorder recorder(static_cast<int>(label.getWidth() * scale) + 1,
                                            static_cast<int>(label.getHeight() * scale) + 1);
            {
                juce::Graphics g(recorder);
                g.addTransform(juce::AffineTransform::scale(scale));
                label.paintEntireComponent(g, true);
            }
            ASSERT_FALSE(recorder.glyphs.empty()) << what;
            for (const auto& glyph : recorder.glyphs)
            {
                EXPECT_GE(glyph.transform.mat11, normal * ReadoutText::smallestReadableShare - 0.001f)
                    << what;
                EXPECT_LE(glyph.transform.mat11, normal + 0.001f) << what;
            }
            const auto height = recorder.glyphs.front().transform.mat11;
            // In the label's own units every width shows the same.
            if (shownTexts.count(length) == 0)
                shownTexts[length] = shownTextOf(label);
            const auto& shown = shownTexts[length];
            if (shown != name)
            {
                ++cut;
                EXPECT_TRUE(shown.endsWith(ReadoutText::ellipsis()) &&
                            name.startsWith(shown.dropLastCharacters(1)))
                    << what;
                EXPECT_NEAR(height, normal * ReadoutText::smallestReadableShare, 0.001f) << what;
            }
            else if (height < normal - 0.001f)
                ++shrunk;
            // What is drawn, glyph by glyph, and all of it inside the line.
            check.label(label, juce::String(length) + " characters");
        }
    }
    EXPECT_EQ(cut, 3 * 5) << "names of 48 characters and more end in an ellipsis";
    EXPECT_EQ(shrunk, 3 * 3) << "names of 24 to 40 characters shrink whole";
    expectNoFindings(9);
}
