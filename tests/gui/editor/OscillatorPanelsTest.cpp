/*
 * Builds the oscillator and sub-oscillator panels over a real processor and checks where their
 * controls sit, which parameter each one moves and what they paint. Input goes in through
 * parameter writes or direct calls to the controls' mouse and drag handlers; results are read back
 * from parameters, component bounds and snapshot pixels. place() lays a panel over the whole
 * reference component, so panel coordinates equal those of the layout tables. The panels share the
 * fixture's one xmod, whose selected parameter tells which slider was last grabbed. After a
 * parameter write, the tests pump the message loop before they look at the panel.
 */
#include "PanelFixture.h"
#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/editor/PanelLayouts.h"
#include "gui/editor/Zorvan_SubOsc_Panel.h"
#include "gui/editor/Zorvan_VCO_Panel.h"
#include "gui/editor/Zorvan_XMod_Panel.h"
#include "gui/foundation/FakeMouse.h"

namespace
{
// Adds to the base fixture what a panel's constructor asks for. Each test gets a fresh processor
// and xmod, so selections and values never carry over between tests.
class OscillatorPanelsTest : public paneltest::PanelFixture
{
protected:
    TKJuce_UPB_AlertManager alerts{reference};
    // Must stay below `alerts`, which it takes by reference: members are built in declaration
    // order and destroyed in reverse. The base class's processor and reference outlive both.
    Zorvan_XMod_Panel xmod{processor.getParameterTree(), reference, processor, processor.getXModClipboard(),
                           alerts};

    // Every bound control sits in its layout table's area: the painter prints its caption from the same.
    static void expectPlacedByTable(juce::Component& panel, juce::AudioProcessorValueTreeState& tree,
                                    const PanelLayout::Panel& layout)
    {
        // getBounds() is relative to the parent, so the comparison holds for controls whose parent
        // starts at the reference's 0,0, as a placed panel does.
        for (auto* c : paneltest::boundControls(panel, tree))
        {
            const auto name = c->getName();
            // Checked before the table is indexed with the name. A failed ASSERT leaves only this
            // helper; the calling test carries on.
            ASSERT_TRUE(layout.has(name.toRawUTF8())) << name;
            const auto a = PanelLayout::areaOf(layout[name.toRawUTF8()]);
            EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(a.x, a.y, a.w, a.h)) << name;
        }
    }

    // The picture drawn at a point of a control, as the control paints itself.
    static juce::Colour drawnAt(juce::Component& c, juce::Point<int> p)
    {
        // The snapshot covers the control's local bounds at scale 1, so p is in the control's own
        // coordinates.
        return c.createComponentSnapshot(c.getLocalBounds()).getPixelAt(p.x, p.y);
    }
};

// A point where two pictures of the same size differ.
juce::Point<int> oscPanelsDifferingPixel(const juce::Image& a, const juce::Image& b)
{
    // Row by row, the first difference wins. Identical pictures record a failure and give 0,0, so
    // the caller goes on with a point that proves nothing.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return {x, y};
    ADD_FAILURE() << "the pictures are the same";
    return {};
}
} // namespace

TEST_F(OscillatorPanelsTest, EachOscillatorBindsOnlyItsOwnControlsWhereTheLayoutPutsThem)
{
    auto& tree = processor.getParameterTree();
    for (int index : {0, 1})
    {
        SCOPED_TRACE(index);
        // A new panel for each pass: the old one leaves the reference when it is destroyed, so it
        // cannot cover the next one in the hit tests.
        Zorvan_VCO_Panel panel(index, tree, reference, xmod);
        place(panel);
        paneltest::expectEveryControlBoundToItsParameterAlone(panel, tree);
        paneltest::expectHitTestsFindEachControl(reference, panel, tree);
        expectPlacedByTable(panel, tree, index == 0 ? PanelLayout::vco1 : PanelLayout::vco2);

        const auto prefix = index == 0 ? juce::String("VCO1") : juce::String("VCO2");
        const auto ownSwitch = index == 0 ? juce::String("VCOLfoMode") : juce::String("VCOSync");
        const auto controls = paneltest::boundControls(panel, tree);
        // Six sliders, three source rockers and the panel's own switch.
        EXPECT_EQ(controls.size(), 10u);
        for (auto* c : controls)
            EXPECT_TRUE(c->getName().startsWith(prefix) || c->getName() == ownSwitch) << c->getName();
        // Both panels have both switch members, but only the one that belongs is added as a child.
        // boundControls() walks children, so the other is not counted above.
        EXPECT_EQ(panel.lfoMode.imageSwitch.getParentComponent() == &panel, index == 0);
        EXPECT_EQ(panel.sync.imageSwitch.getParentComponent() == &panel, index == 1);

        // VCO 2's tuning and pulse-width thumbs are green, VCO 1's blue.
        const auto green = DataArchive::shared().getImage("Slider Tops/Light Green slider top.png");
        const auto blue = DataArchive::shared().getImage("Slider Tops/Blue slider top.png");
        const auto centre = juce::Point<int>(green.getWidth() / 2, green.getHeight() / 2);
        // Without a colour difference at this point the thumb checks below would pass for either
        // picture.
        ASSERT_NE(green.getPixelAt(centre.x, centre.y), blue.getPixelAt(centre.x, centre.y));
        for (auto* w : {&panel.coarseTune, &panel.fineTune, &panel.pulseWidth})
            EXPECT_EQ(w->slider.getThumbImage().getPixelAt(centre.x, centre.y),
                      (index == 1 ? green : blue).getPixelAt(centre.x, centre.y));
    }
}

TEST_F(OscillatorPanelsTest, SlidersSelectTheirXModTargetAndOnlyCoarseTuneSteps)
{
    Zorvan_VCO_Panel panel(1, processor.getParameterTree(), reference, xmod);
    place(panel);
    for (auto* w : {&panel.coarseTune, &panel.fineTune, &panel.fmLfoDepth, &panel.fmEnvDepth,
                    &panel.pulseWidth, &panel.pwmDepth})
    {
        // Called directly, as no mouse is needed to test the selection.
        w->slider.onDragStart();
        EXPECT_EQ(xmod.getSelectedParameter(), w->parameterID);
    }
    // The loop compares with each control's own parameterID; this literal also pins the ID itself,
    // for the last slider of the list.
    EXPECT_EQ(xmod.getSelectedParameter(), "VCO2PwmDepth");

    // Only the coarse tune takes whole steps with the stepped-tune modifier held.
    const juce::ModifierKeys alt(juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    for (auto* w : {&panel.coarseTune, &panel.fineTune, &panel.pulseWidth})
    {
        auto& slider = w->slider;
        slider.setSteppedTuneModifier(TKJuce_Slider::alt);
        // Stands in for the keyboard, so the slider sees Alt held whatever the real keys are
        // doing.
        slider.setModifierSource([alt] { return alt; });
        // Stretches the thumb over the whole slider, so that the press at 36,170 lands on it
        // wherever the value has put it.
        slider.thumbArea = slider.getLocalBounds().toFloat();
        // 8.3 pixels upwards: a distance at which the unstepped sliders must end on a fraction, or
        // the check below could not tell them from the stepped one.
        test::dragThrough(slider, {36.0f, 170.0f}, {{36.0f, 161.7f}}, alt);
        const auto v = slider.getValue();
        // Compares two truths: the coarse tune must end on a whole number and the other two must
        // not.
        EXPECT_EQ(w == &panel.coarseTune, v == std::round(v)) << w->parameterID << " " << v;
    }
}

TEST_F(OscillatorPanelsTest, SourceRockersAreDrawnUpForOneAndDownForZero)
{
    Zorvan_VCO_Panel panel(0, processor.getParameterTree(), reference, xmod);
    place(panel);
    // The names run against the values here: the "off" picture is the one expected for 1, the "on"
    // picture for 0.
    const auto& up = panel.rockerSwitchLookAndFeel.getOffImage();
    const auto& down = panel.rockerSwitchLookAndFeel.getOnImage();
    // Found in picture coordinates but read from the control below, which relies on the control
    // painting its picture unscaled from its top left corner.
    const auto p = oscPanelsDifferingPixel(up, down);
    for (auto* rocker : {&panel.pwmSource, &panel.fmLfoShape, &panel.fmEnvSource})
    {
        const auto id = rocker->imageSwitch.getName();
        setNormalised(id, 1.0f);
        test::pumpMessages(5);
        EXPECT_EQ(drawnAt(rocker->imageSwitch, p), up.getPixelAt(p.x, p.y)) << id;
        // As a patch load sets it.
        setNormalised(id, 0.0f);
        test::pumpMessages(5);
        EXPECT_EQ(drawnAt(rocker->imageSwitch, p), down.getPixelAt(p.x, p.y)) << id;
    }
}

namespace
{
// Keeps the sub-oscillator panel open for the whole test. A test that must look at the processor
// before the panel exists uses the base fixture instead.
class SubOscPanelTest : public OscillatorPanelsTest
{
protected:
    SubOscPanelTest() { place(panel); }

    // The bend in plain units from -1 to +1: normalised 0.75 gives 0.5, and the rest position 0.5
    // gives 0.
    float bend() { return parameter("PPCBendAmount").convertFrom0to1(normalised("PPCBendAmount")); }

    // Presses a pad at its centre and pushes it `up` pixels upwards (negative: downwards), then lets go
    // unless told not to.
    static void push(Zorvan_PPC_Slider& pad, float up, bool release = true)
    {
        // Screen y grows downwards, so `up` is subtracted: 50 ends at y 0 and 200 at y -150,
        // outside the pad, where a drag still counts.
        const juce::Point<float> from(44.0f, 50.0f);
        pad.mouseDown(test::mouseEventAt(pad, from, juce::ModifierKeys::leftButtonModifier, from));
        pad.mouseDrag(test::mouseEventAt(pad, from.translated(0.0f, -up),
                                         juce::ModifierKeys::leftButtonModifier, from));
        // A released pad springs back, so a test that wants to read the pushed value passes false
        // and sends the mouse-up itself.
        if (release)
            pad.mouseUp(test::mouseEventAt(pad, from.translated(0.0f, -up),
                                           juce::ModifierKeys::leftButtonModifier, from));
    }

    bool barDrawnIn(const juce::Rectangle<int>& area)
    {
        // An empty rectangle still has a centre, whose pixel would belong to something else.
        if (area.isEmpty())
            return false;
        const auto c = area.getCentre();
        return drawnAt(panel, c) == juce::Colour(Zorvan_SubOsc_Panel::barColour);
    }

    // Holds on to the base class's xmod, which is built before it and destroyed after it.
    Zorvan_SubOsc_Panel panel{processor.getParameterTree(), reference, xmod};
};
} // namespace

TEST_F(SubOscPanelTest, ControlsAreBoundAndPlacedFromTheLayout)
{
    auto& tree = processor.getParameterTree();
    // The pads spring back: their test is below.
    paneltest::expectEveryControlBoundToItsParameterAlone(panel, tree, {"PPCBendAmount", "PPCLfoDepth"});
    paneltest::expectHitTestsFindEachControl(reference, panel, tree);

    for (auto* c : paneltest::boundControls(panel, tree))
    {
        // Both side pads drive PPCBendAmount, so the parameter ID cannot pick their table entry.
        // They are told apart by address and looked up under keys of their own.
        const auto key = c == &panel.bendDownPad.pad ? juce::String("PPCBendDown")
                         : c == &panel.bendUpPad.pad ? juce::String("PPCBendUp")
                                                     : c->getName();
        ASSERT_TRUE(PanelLayout::subOsc.has(key.toRawUTF8())) << key;
        const auto a = PanelLayout::areaOf(PanelLayout::subOsc[key.toRawUTF8()]);
        EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(a.x, a.y, a.w, a.h)) << key;
    }

    // The noise switch shows white for 1 and pink for 0, in its own pictures.
    const auto& white = panel.noiseSwitchLookAndFeel.getOnImage();
    const auto& pink = panel.noiseSwitchLookAndFeel.getOffImage();
    const auto p = oscPanelsDifferingPixel(white, pink);
    // Here 1 goes with the "on" picture, the reverse of the oscillator panels' source rockers.
    for (const auto& [value, picture] : {std::pair{1.0f, &white}, std::pair{0.0f, &pink}})
    {
        setNormalised("NoiseType", value);
        test::pumpMessages(5);
        EXPECT_EQ(drawnAt(panel.noiseSwitch.imageSwitch, p), picture->getPixelAt(p.x, p.y)) << value;
    }

    // The octave rocker ignores the wheel; its strip runs from the highest octave down.
    auto& strip = panel.octaveShift.filmStrip;
    EXPECT_FALSE(strip.isScrollWheelEnabled());
    setNormalised("OctaveShift", 0.0f);
    test::pumpMessages(5);
    EXPECT_EQ(strip.getFrameIndex(), 98);
    setNormalised("OctaveShift", 1.0f);
    test::pumpMessages(5);
    EXPECT_EQ(strip.getFrameIndex(), 0);
}

TEST_F(SubOscPanelTest, TheTwoSidePadsAreTheSamePadDraggedUpToRaiseTheBend)
{
    auto& undo = processor.getUndoManager();
    // Drops whatever the set-up left behind, so that canUndo() further down speaks only for the
    // pushes.
    undo.clearUndoHistory();
    test::GestureCounter gestures(parameter("PPCBendAmount"));

    // Either side pad: 250 pixels upwards cover the whole range from its lowest value; from the rest in
    // the middle, 125 pixels reach either end.
    struct Case
    {
        Zorvan_PPC_Slider* pad;
        float up, expected;
    };
    // The range is 2 wide, so 50 pixels give 50 / 250 * 2 = 0.4, while 200 would give 1.6 and
    // stops at 1.
    for (const auto& c :
         {Case{&panel.bendDownPad.pad, 50.0f, 0.4f}, Case{&panel.bendDownPad.pad, 200.0f, 1.0f},
          Case{&panel.bendDownPad.pad, -50.0f, -0.4f}, Case{&panel.bendUpPad.pad, 50.0f, 0.4f},
          Case{&panel.bendUpPad.pad, 200.0f, 1.0f}, Case{&panel.bendUpPad.pad, -200.0f, -1.0f}})
    {
        push(*c.pad, c.up, false);
        EXPECT_NEAR(bend(), c.expected, 1.0e-4f)
            << (c.pad == &panel.bendUpPad.pad ? "right " : "left ") << c.up;
        // Let go where the drag ended, and only after the bend was read.
        c.pad->mouseUp(test::mouseEventAt(*c.pad, {44.0f, 50.0f - c.up}));
        EXPECT_EQ(bend(), 0.0f) << "the pad springs back";
    }
    // One gesture for each of the six cases: the spring-back must not open another, and none may
    // stay open.
    EXPECT_EQ(gestures.begins, 6);
    EXPECT_EQ(gestures.ends, 6);
    EXPECT_FALSE(undo.canUndo()) << "playing is not an edit of the sound";

    // The modulation pad still covers its whole range upwards.
    push(panel.lfoDepthPad.pad, 500.0f, false);
    EXPECT_EQ(normalised("PPCLfoDepth"), 1.0f);
    panel.lfoDepthPad.pad.mouseUp(test::mouseEventAt(panel.lfoDepthPad.pad, {44.0f, 50.0f}));
    EXPECT_EQ(normalised("PPCLfoDepth"), 0.0f);

    // Only the modulation pad can be learnt.
    EXPECT_NE(panel.lfoDepthPad.pad.getMidiCCManager(), nullptr);
    EXPECT_EQ(panel.bendDownPad.pad.getMidiCCManager(), nullptr);
    EXPECT_EQ(panel.bendUpPad.pad.getMidiCCManager(), nullptr);
}

TEST_F(SubOscPanelTest, BarsShowTheBendBesideItsPadAndTheModulationDepthUnderThePads)
{
    const auto down = panel.bendDownPad.pad.getBounds();
    const auto upPad = panel.bendUpPad.pad.getBounds();

    // Host automation moves the bars as the pads do.
    setNormalised("PPCBendAmount", 0.75f); // +0.5
    test::pumpMessages(5);
    // Half a bend is 50 pixels tall. The upward bar stands on the pad's bottom line, 8 wide with a
    // gap of 2 to the pad's left edge.
    EXPECT_EQ(panel.getBendBarArea(), juce::Rectangle<int>(upPad.getX() - 10, upPad.getBottom() - 50, 8, 50));
    EXPECT_TRUE(barDrawnIn(panel.getBendBarArea()));

    setNormalised("PPCBendAmount", 0.25f); // -0.5
    test::pumpMessages(5);
    // The downward bar mirrors it: it hangs from the pad's top line, 2 pixels off the right edge.
    EXPECT_EQ(panel.getBendBarArea(), juce::Rectangle<int>(down.getRight() + 2, down.getY(), 8, 50));
    EXPECT_TRUE(barDrawnIn(panel.getBendBarArea()));

    setNormalised("PPCBendAmount", 0.5f);
    test::pumpMessages(5);
    EXPECT_TRUE(panel.getBendBarArea().isEmpty());
    // The bar area is empty now and would give false without a look at any pixel, so fixed strips
    // inside the places of the two earlier bars are read instead.
    EXPECT_FALSE(barDrawnIn({upPad.getX() - 10, upPad.getBottom() - 20, 8, 20}));
    EXPECT_FALSE(barDrawnIn({down.getRight() + 2, down.getY(), 8, 20}));

    // No modulation, no bar; full modulation spans the three pads.
    EXPECT_TRUE(panel.getLfoDepthBarArea().isEmpty());
    setNormalised("PPCLfoDepth", 1.0f);
    test::pumpMessages(5);
    // From the left pad's left edge to the right pad's right edge. The expected bar is two equal
    // halves about the middle, so an odd span loses a pixel: 301 would give 2 * 150 = 300.
    const auto span = upPad.getRight() - down.getX();
    EXPECT_EQ(panel.getLfoDepthBarArea(),
              juce::Rectangle<int>(down.getX() + span / 2 - span / 2, down.getBottom() + 8, span / 2 * 2, 8));
    EXPECT_TRUE(barDrawnIn(panel.getLfoDepthBarArea()));
    // Samples one pixel in from the left end, to show that the bar is painted out to its edge and
    // not just in the middle.
    EXPECT_TRUE(barDrawnIn(panel.getLfoDepthBarArea().withWidth(2)));

    // The bars never cover the pads' printed captions (the capitals fill the middle of their boxes).
    for (const char* key : {"PPCBendDown", "PPCLfoDepth", "PPCBendUp"})
    {
        const auto box = PanelLayout::captionArea(PanelLayout::subOsc[key]);
        // A strip 20 high about the box's middle line. The depth is still at 1, so the bar is
        // tested at its widest.
        const juce::Rectangle<int> ink(box.x, box.y + box.h / 2 - 10, box.w, 20);
        EXPECT_FALSE(ink.intersects(panel.getLfoDepthBarArea())) << key;
    }
}

TEST_F(SubOscPanelTest, TheModulationRateNeverChangesTheXModTarget)
{
    // An empty callback: grabbing this slider has nothing to call, unlike the four below.
    EXPECT_FALSE(panel.ppcLfoRate.slider.onDragStart);
    // The selection a new xmod starts with, still untouched by building and placing the panel.
    EXPECT_EQ(xmod.getSelectedParameter(), "VCFFreq");
    for (auto* w : {&panel.subOscCoarse, &panel.subOscFine, &panel.portamento, &panel.vco2Portamento})
    {
        w->slider.onDragStart();
        EXPECT_EQ(xmod.getSelectedParameter(), w->parameterID);
    }
}

TEST_F(OscillatorPanelsTest, OpeningTheSubOscPanelMovesNoValueAModulationRateOffTheBeatIncluded)
{
    setNormalised("DontTrackHostTempo", 0.0f); // the rate follows the tempo in beats
    auto& rate = parameter("PPCLfoRate");
    // The host call takes a normalised value, so 0.3 of a beat is converted first.
    rate.setValueNotifyingHost(rate.convertTo0to1(0.3f));
    test::pumpMessages(10);
    // Taken once the messages have run, so that late effects of the two writes above are not
    // blamed on the panel.
    const auto before = paneltest::snapshot(processor.getParameterTree());

    // Built here and not in the fixture, because the snapshot has to come first.
    Zorvan_SubOsc_Panel panel(processor.getParameterTree(), reference, xmod);
    place(panel);
    test::pumpMessages(10);
    // It drags in beat values, and shows the rate between 1/4 and 1/3 of a beat where it is.
    EXPECT_TRUE(panel.ppcLfoRate.slider.getFollowsHostTempo());
    // A slider that snapped to beat values as it opened would write 0.25 or 0.333 back, far
    // outside this tolerance.
    EXPECT_NEAR(rate.convertFrom0to1(rate.getValue()), 0.3f, 1e-5f);
    EXPECT_NEAR(panel.ppcLfoRate.slider.getValue(), 0.3, 1e-5);
    // Compared exactly and over the whole tree, so even a rounding error written back by some
    // other control shows up.
    EXPECT_EQ(before, paneltest::snapshot(processor.getParameterTree()));
}
