#pragma once

// Where every control of the synth and effect panels sits, and what is printed beside it: one table per
// panel, read by the panels to place their controls and by the painter to print the captions and titles
// onto the section backgrounds. Moving a control here moves its caption with it.
//
// Everything is in the editor's design space (2607 x 2052: the effects strip is y 0 to 400, the main
// section below it). Plain C++ so that the painter can read it without the plug-in's GUI classes.
namespace PanelLayout
{
// What a control is decides the size of its area and where its caption goes.
enum class Kind
{
    slider,       // 73 x 340, caption above
    xmodSlider,   // 73 x 298, caption below: an X-mod fader, whose top runs under the read-out over it
    rocker,       // 41 x 61, up and down texts above and below, caption under the down text
    sideRocker,   // 41 x 61, up and down texts on its right, no caption
    onOff,        // 41 x 61, caption above
    lampBelow,    // 41 x 61, caption below
    knob,         // 91 x 91, caption below
    knobAbove,    // 91 x 91, caption above
    largeKnob,    // 131 x 131, caption below
    display,      // 77 x 61, caption below
    macroDisplay, // 53 x 29, caption below
    handle,       // 43 x 43, no caption
    pad,          // 89 x 101, caption below
    octaveStrip,  // 37 x 205, caption above
    filterSwitch, // 41 x 147, caption above, one text beside each of its three stops
    iconSwitch,   // 43 x 33, no caption
    light,        // 31 x 31, no caption
    lock,         // 39 x 39, no caption
    button,       // 69 x 45, caption above
    buttonBelow,  // 69 x 45, caption below
    hotArea,      // 180 x 110, nothing printed
    label,        // 55 x 13, a picture of its own, nothing printed
    shapeSwitch,  // 59 x 39, a picture of its own, nothing printed
};

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
    constexpr int right() const { return x + w; }
    constexpr int bottom() const { return y + h; }
    constexpr bool contains(int px, int py) const
    {
        return px >= x && py >= y && px < right() && py < bottom();
    }
    constexpr bool intersects(const Rect& o) const
    {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
};

struct Control
{
    const char* key; // the bound parameter ID, or a role name where one parameter has two controls
    Kind kind;
    int x, y;                 // centre
    const char* caption = ""; // printed under or over the control
    const char* up = "";      // rocker: the text of its up position; filter switch: the top stop
    const char* down = "";    // rocker: the down position; filter switch: the bottom stop
    const char* middle = "";  // filter switch: the centre stop
};

// Caption and title sizes: legends read at half size on a laptop.
constexpr int captionHeight = 27;
constexpr int captionBox = 30;
constexpr int titleHeight = 42;

struct Size
{
    int w, h, dx, dy; // size and the centre's offset from the top left
};

// How near a fader's thumb comes to the ends of the fader's area: the 45-high thumb's middle stays 30 from
// either end (its look's thumb radius), so the thumb covers all but 8 at each end.
constexpr int thumbReach = 8;

// The offsets are those of the panel base's centred areas (the slider's track is left of its middle).
constexpr Size sizeOf(Kind kind)
{
    switch (kind)
    {
    case Kind::slider:
        return {73, 340, 38, 169};
    case Kind::xmodSlider:
        return {73, 298, 38, 148};
    case Kind::rocker:
    case Kind::sideRocker:
    case Kind::onOff:
    case Kind::lampBelow:
        return {41, 61, 20, 30};
    case Kind::knob:
    case Kind::knobAbove:
        return {91, 91, 45, 45};
    case Kind::largeKnob:
        return {131, 131, 65, 65};
    case Kind::display:
        return {77, 61, 38, 30};
    case Kind::macroDisplay:
        return {53, 29, 26, 14};
    case Kind::handle:
        return {43, 43, 21, 21};
    case Kind::pad:
        return {89, 101, 44, 50};
    case Kind::octaveStrip:
        return {37, 205, 18, 102};
    case Kind::filterSwitch:
        return {41, 147, 20, 73};
    case Kind::iconSwitch:
        return {43, 33, 21, 16};
    case Kind::light:
        return {31, 31, 15, 15};
    case Kind::lock:
        return {39, 39, 19, 19};
    case Kind::button:
    case Kind::buttonBelow:
        return {69, 45, 34, 22};
    case Kind::hotArea:
        return {180, 110, 89, 54};
    case Kind::label:
        return {55, 13, 27, 6};
    case Kind::shapeSwitch:
        return {59, 39, 29, 19};
    }
    return {0, 0, 0, 0};
}

constexpr Rect areaOf(const Control& c)
{
    const auto s = sizeOf(c.kind);
    return {c.x - s.dx, c.y - s.dy, s.w, s.h};
}

// The box a caption is centred in (its width is the text's own; the box is wide enough for any caption).
constexpr Rect captionArea(const Control& c)
{
    const auto a = areaOf(c);
    constexpr int w = 240;
    const auto above = c.kind == Kind::onOff || c.kind == Kind::octaveStrip || c.kind == Kind::filterSwitch ||
                       c.kind == Kind::knobAbove || c.kind == Kind::button;
    // The capitals of a caption fill the middle of its box, from about 8 to 23: clear of the thumb (which
    // comes to within thumbReach of the area's ends) at both ends of its travel. An X-mod fader's top runs
    // under the read-out: its caption goes under it.
    if (c.kind == Kind::slider)
        return {c.x - w / 2, a.y - 20, w, captionBox};
    if (c.kind == Kind::xmodSlider)
        return {c.x - w / 2, a.bottom() - 12, w, captionBox};
    if (above)
        return {c.x - w / 2, a.y - captionBox - 2, w, captionBox};
    if (c.kind == Kind::rocker)
        return {c.x - w / 2, a.bottom() + captionBox + 4, w, captionBox};
    // Under the performance pads runs the live bar of the modulation depth (8 high, 8 below the pads):
    // their captions go under it.
    if (c.kind == Kind::pad)
        return {c.x - w / 2, a.bottom() + 18, w, captionBox};
    // A button on the bottom edge: its caption's capitals fit between the button and the frame.
    if (c.kind == Kind::buttonBelow)
        return {c.x - w / 2, a.bottom() - 5, w, captionBox};
    return {c.x - w / 2, a.bottom() + 2, w, captionBox};
}

// Rocker position texts: above and below the rocker, or beside it on the right for a side rocker.
constexpr Rect upTextArea(const Control& c)
{
    const auto a = areaOf(c);
    if (c.kind == Kind::sideRocker)
        return {a.right() + 4, a.y, 120, captionBox};
    if (c.kind == Kind::filterSwitch)
        return {a.right() + 8, a.y + a.h / 6 - captionBox / 2, 120, captionBox};
    return {c.x - 120, a.y - captionBox - 2, 240, captionBox};
}

constexpr Rect downTextArea(const Control& c)
{
    const auto a = areaOf(c);
    if (c.kind == Kind::sideRocker)
        return {a.right() + 4, a.bottom() - captionBox, 120, captionBox};
    if (c.kind == Kind::filterSwitch)
        return {a.right() + 8, a.y + a.h * 5 / 6 - captionBox / 2, 120, captionBox};
    return {c.x - 120, a.bottom() + 2, 240, captionBox};
}

constexpr Rect middleTextArea(const Control& c)
{
    const auto a = areaOf(c);
    return {a.right() + 8, a.y + a.h / 2 - captionBox / 2, 120, captionBox};
}

enum class Section
{
    effects, // the strip at y 0 to 400
    main     // the main section, y 400 to 2052
};
constexpr int mainSectionTop = 400;

struct Panel
{
    const char* title;
    Section section;
    Rect frame;       // the engraved outline
    int headerHeight; // the title band at the top of the frame (0: no band, no title)
    const Control* controls;
    int count;

    constexpr const Control* begin() const { return controls; }
    constexpr const Control* end() const { return controls + count; }

    // The control named key; the panels only ask for keys their table has.
    constexpr const Control& operator[](const char* key) const
    {
        for (const auto& c : *this)
            if (same(c.key, key))
                return c;
        return controls[0];
    }
    constexpr bool has(const char* key) const
    {
        for (const auto& c : *this)
            if (same(c.key, key))
                return true;
        return false;
    }

    constexpr Rect titleArea() const { return {frame.x + 6, frame.y + 6, frame.w - 12, headerHeight - 12}; }

private:
    static constexpr bool same(const char* a, const char* b)
    {
        while (*a != 0 && *a == *b)
            ++a, ++b;
        return *a == *b;
    }
};

// clang-format off
inline constexpr Control subOscControls[] = {
    {"NoiseType", Kind::onOff, 117, 596, "NOISE"},
    {"SubOscFreqCoarse", Kind::slider, 269, 685, "COARSE"},
    {"SubOscFreqFine", Kind::slider, 353, 685, "FINE"},
    {"OctaveShift", Kind::octaveStrip, 117, 827, "OCTAVE"},
    {"BendRange", Kind::display, 107, 1248, "RANGE"},
    {"Portamento", Kind::slider, 185, 1148, "GLIDE"},
    {"VCO2Portamento", Kind::slider, 268, 1148, "GLIDE 2"},
    {"PPCLfoRate", Kind::slider, 353, 1148, "RATE"},
    {"PPCBendDown", Kind::pad, 116, 1399, "BEND -"},
    {"PPCLfoDepth", Kind::pad, 227, 1399, "MOD"},
    {"PPCBendUp", Kind::pad, 338, 1399, "BEND +"},
};

inline constexpr Control vco1Controls[] = {
    {"VCO1FreqCoarse", Kind::slider, 459, 686, "COARSE"},
    {"VCO1FreqFine", Kind::slider, 543, 686, "FINE"},
    {"VCOLfoMode", Kind::onOff, 665, 596, "LFO MODE"},
    {"VCO1FmLfoDepth", Kind::slider, 459, 1148, "FM LFO"},
    {"VCO1FmEnvDepth", Kind::slider, 543, 1148, "FM ENV"},
    {"VCO1PulseWidth", Kind::slider, 626, 1148, "PW"},
    {"VCO1PwmDepth", Kind::slider, 710, 1148, "PWM"},
    {"VCO1FmLfoShape", Kind::rocker, 458, 1388, "", "SINE", "SQUARE"},
    {"VCO1FmEnvSource", Kind::rocker, 542, 1388, "", "S/H", "ADSR"},
    {"VCO1PwmSource", Kind::rocker, 709, 1388, "", "LFO", "ADSR"},
};

inline constexpr Control vco2Controls[] = {
    {"VCO2FreqCoarse", Kind::slider, 814, 686, "COARSE"},
    {"VCO2FreqFine", Kind::slider, 897, 686, "FINE"},
    {"VCOSync", Kind::onOff, 1016, 596, "SYNC"},
    {"VCO2FmLfoDepth", Kind::slider, 814, 1148, "FM LFO"},
    {"VCO2FmEnvDepth", Kind::slider, 897, 1148, "FM ENV"},
    {"VCO2PulseWidth", Kind::slider, 981, 1148, "PW"},
    {"VCO2PwmDepth", Kind::slider, 1064, 1148, "PWM"},
    {"VCO2FmLfoShape", Kind::rocker, 813, 1388, "", "SINE", "S/H"},
    {"VCO2FmEnvSource", Kind::rocker, 896, 1388, "", "S/H", "ADSR"},
    {"VCO2PwmSource", Kind::rocker, 1063, 1388, "", "LFO", "ADSR"},
};

inline constexpr Control sampleHoldLfoControls[] = {
    {"LFOSync", Kind::onOff, 1168, 596, "SYNC"},
    {"LFORetrigger", Kind::onOff, 1253, 596, "RETRIG"},
    {"LFOFreq", Kind::slider, 1421, 686, "LFO RATE"},
    {"SHLevel1", Kind::slider, 1169, 1148, "LEVEL 1"},
    {"SHLevel2", Kind::slider, 1252, 1148, "LEVEL 2"},
    {"SHOutputLag", Kind::slider, 1420, 1148, "LAG"},
    {"SHSource1", Kind::rocker, 1168, 1388, "", "SAW", "SQUARE"},
    {"SHSource2", Kind::rocker, 1251, 1388, "", "NOISE", "SQUARE"},
    {"SHTriggerSource", Kind::rocker, 1344, 1388, "TRIGGER", "LFO", "KEYS"},
};

inline constexpr Control mixerFilterControls[] = {
    {"VCFFreq", Kind::slider, 1520, 686, "CUTOFF"},
    {"VCFResonance", Kind::slider, 1603, 686, "RES"},
    {"HPFCutoff", Kind::slider, 1935, 686, "HPF"},
    {"VCAGain", Kind::slider, 2163, 686, "VCA"},
    {"NoiseAmp", Kind::slider, 1520, 1148, "NOISE"},
    {"SubOscAmp", Kind::slider, 1603, 1148, "SUB"},
    {"VCO1Amp", Kind::slider, 1686, 1148, "VCO 1"},
    {"VCO2Amp", Kind::slider, 1769, 1148, "VCO 2"},
    {"KbrdTrack", Kind::slider, 1850, 1148, "KEY TRK"},
    {"VCFLfoModDepth", Kind::slider, 1935, 1148, "LFO"},
    {"VCFEnvModDepth", Kind::slider, 2018, 1148, "ENV"},
    {"VCAModAmount", Kind::slider, 2163, 1148, "VCA MOD"},
    {"NoiseRingMod", Kind::rocker, 1519, 1388, "", "NOISE", "RING"},
    {"SubOscShape", Kind::rocker, 1602, 1388, "", "SAW", "SQR"},
    {"VCO1Shape", Kind::rocker, 1685, 1388, "", "SAW", "SQR"},
    {"VCO2Shape", Kind::rocker, 1768, 1388, "", "SAW", "SQR"},
    {"KeyboardTrackSwitch", Kind::rocker, 1849, 1388, "", "KEYS", "S/H"},
    {"VCFLfoModSource", Kind::rocker, 1934, 1388, "", "S/H", "SINE"},
    {"VCFEnvModSource", Kind::rocker, 2017, 1388, "", "ADSR", "AR"},
    {"VCAModSource", Kind::rocker, 2162, 1388, "", "AR", "ADSR"},
    {"FilterType", Kind::filterSwitch, 1774, 685, "TYPE", "7150", "7120", "7130"},
};

inline constexpr Control envelopeControls[] = {
    {"ARAttack", Kind::slider, 2260, 686, "AR ATT"},
    {"ARRelease", Kind::slider, 2342, 686, "AR REL"},
    {"VelocityAmount", Kind::slider, 2426, 686, "VELO"},
    {"AftertouchAmount", Kind::slider, 2511, 686, "AFTER"},
    {"ADSRAttack", Kind::slider, 2260, 1148, "ATT"},
    {"ADSRDecay", Kind::slider, 2342, 1148, "DEC"},
    {"ADSRSustain", Kind::slider, 2426, 1148, "SUS"},
    {"ADSRRelease", Kind::slider, 2511, 1148, "REL"},
    {"ADSREnvTriggerSource", Kind::rocker, 2296, 1388, "TRIG", "GATE", "LFO"},
    {"ADSRAutoRepeat", Kind::rocker, 2391, 1388, "REPEAT", "OFF", "ON"},
    {"AREnvTriggerSource", Kind::rocker, 2510, 1388, "AR TRIG", "GATE", "LFO"},
    {"VelocityDestination", Kind::display, 2420, 894},
    {"ATDestination", Kind::display, 2509, 894},
};

inline constexpr Control globalControls[] = {
    {"KeyboardMode3", Kind::lampBelow, 79, 1652, "POLY"},
    {"KeyboardMode0", Kind::lampBelow, 151, 1652, "MONO"},
    {"KeyboardMode2", Kind::lampBelow, 223, 1652, "DUO"},
    {"KeyboardMode1", Kind::lampBelow, 295, 1652, "LEGATO"},
    {"GlobalTempo", Kind::display, 86, 1753, "TEMPO"},
    {"GlobalA440", Kind::display, 189, 1753, "A440"},
    {"Polyphony", Kind::display, 289, 1753, "VOICES"},
    {"DontTrackHostTempo", Kind::lampBelow, 79, 1861, "HOST"},
    {"Hold", Kind::lampBelow, 295, 1861, "HOLD"},
    {"Vintage", Kind::largeKnob, 187, 1913, "VINTAGE"},
    {"Undo", Kind::button, 78, 2005, "UNDO"},
    {"Redo", Kind::button, 298, 2005, "REDO"},
};

inline constexpr Control macroControls[] = {
    {"macro1Area", Kind::hotArea, 2280, 1680},
    {"macro2Area", Kind::hotArea, 2485, 1680},
    {"macro3Area", Kind::hotArea, 2280, 1809},
    {"macro4Area", Kind::hotArea, 2485, 1809},
    {"macro1", Kind::knob, 2243, 1676},
    {"macro2", Kind::knob, 2449, 1676},
    {"macro3", Kind::knob, 2243, 1806},
    {"macro4", Kind::knob, 2449, 1806},
    {"macro1Handle", Kind::handle, 2321, 1649},
    {"macro2Handle", Kind::handle, 2525, 1649},
    {"macro3Handle", Kind::handle, 2321, 1780},
    {"macro4Handle", Kind::handle, 2525, 1780},
    {"macro1Display", Kind::macroDisplay, 2324, 1697, "MACRO 1"},
    {"macro2Display", Kind::macroDisplay, 2528, 1697, "MACRO 2"},
    {"macro3Display", Kind::macroDisplay, 2324, 1831, "MACRO 3"},
    {"macro4Display", Kind::macroDisplay, 2528, 1831, "MACRO 4"},
    {"PanSpread", Kind::knobAbove, 2242, 1933, "SPREAD"},
    {"PanMode", Kind::sideRocker, 2348, 1931, "", "CTR", "RND"},
    {"OutputAmp", Kind::largeKnob, 2486, 1933, "OUTPUT"},
    {"Learn", Kind::buttonBelow, 2248, 2005, "LEARN"},
    {"ClearMappings", Kind::button, 2348, 2005},
    {"ClearLabel", Kind::label, 2348, 2038},
};

inline constexpr Control distortionControls[] = {
    {"DistGain", Kind::knob, 1483, 124, "GAIN"},
    {"DistTone", Kind::knob, 1483, 274, "TONE"},
    {"DistState", Kind::light, 1402, 49},
    {"DistortionLock", Kind::lock, 1561, 53},
};

inline constexpr Control delayControls[] = {
    {"DelayAmount", Kind::knob, 1670, 124, "AMOUNT"},
    {"DelayFeedback", Kind::knob, 1824, 124, "FEEDBACK"},
    {"DelayTimeL", Kind::knob, 1670, 274, "TIME L"},
    {"DelayTimeR", Kind::knob, 1824, 274, "TIME R"},
    {"DelayPPMode", Kind::iconSwitch, 1748, 257},
    {"DelayTimeSync", Kind::iconSwitch, 1748, 291},
    {"DelayState", Kind::light, 1616, 49},
    {"DelayLock", Kind::lock, 1884, 53},
};

inline constexpr Control reverbControls[] = {
    {"ReverbPredelay", Kind::knob, 2000, 124, "PREDELAY"},
    {"ReverbSize", Kind::knob, 2155, 124, "SIZE"},
    {"ReverbDecay", Kind::knob, 2310, 124, "DECAY"},
    {"ReverbPreset", Kind::display, 2465, 124, "PRESET"},
    {"ReverbModFreq", Kind::knob, 2000, 274, "MOD RATE"},
    {"ReverbModDepth", Kind::knob, 2155, 274, "MOD DEPTH"},
    {"ReverbDamping", Kind::knob, 2310, 274, "DAMPING"},
    {"ReverbMix", Kind::knob, 2465, 274, "MIX"},
    {"ReverbState", Kind::light, 1942, 49},
    {"ReverbLock", Kind::lock, 2535, 53},
};

// The X-mod sub-panels' read-out windows, over their faders.
inline constexpr Rect xlfoDisplay{192, 46, 475, 60};
inline constexpr Rect xadsrDisplay{925, 45, 390, 60};

// The X-mod sub-panels' controls carry their setting's suffix as key: they edit the selected parameter's.
inline constexpr Control xlfoControls[] = {
    {"shape0", Kind::shapeSwitch, 96, 127},
    {"shape1", Kind::shapeSwitch, 156, 127},
    {"shape3", Kind::shapeSwitch, 96, 176},
    {"shape5", Kind::shapeSwitch, 156, 176},
    {"shape4", Kind::shapeSwitch, 96, 225},
    {"shape6", Kind::shapeSwitch, 156, 225},
    {"shape2", Kind::shapeSwitch, 96, 274},
    {"shape7", Kind::shapeSwitch, 156, 274},
    {"shape8", Kind::shapeSwitch, 96, 324},
    {"shape9", Kind::shapeSwitch, 156, 324},
    {"LfoDepth", Kind::xmodSlider, 219, 228, "DEPTH"},
    {"LfoRate", Kind::xmodSlider, 304, 228, "RATE"},
    {"LfoFadeIn", Kind::xmodSlider, 389, 228, "FADE IN"},
    {"LfoSnH", Kind::xmodSlider, 474, 228, "S&H"},
    {"LfoSmooth", Kind::xmodSlider, 559, 228, "SMOOTH"},
    {"LfoResync", Kind::xmodSlider, 644, 228, "RESYNC"},
};

inline constexpr Control xadsrControls[] = {
    {"EnvAmp", Kind::knob, 845, 124, "AMOUNT"},
    {"EnvVelo", Kind::knob, 845, 274, "VELO"},
    {"EnvAttack", Kind::xmodSlider, 951, 228, "ATT"},
    {"EnvDecay", Kind::xmodSlider, 1036, 228, "DEC"},
    {"EnvSusLvl", Kind::xmodSlider, 1121, 228, "SUS LVL"},
    {"EnvSusTime", Kind::xmodSlider, 1206, 228, "SUS TIME"},
    {"EnvRelease", Kind::xmodSlider, 1291, 228, "REL"},
};

template <unsigned long N>
constexpr Panel panel(const char* title, Section section, Rect frame, int header, const Control (&controls)[N])
{
    return {title, section, frame, header, controls, static_cast<int>(N)};
}

inline constexpr Panel subOsc = panel("SUB OSC", Section::main, {22, 433, 383, 1065}, 58, subOscControls);
inline constexpr Panel vco1 = panel("VCO 1", Section::main, {412, 433, 345, 1065}, 58, vco1Controls);
inline constexpr Panel vco2 = panel("VCO 2", Section::main, {764, 433, 340, 1065}, 58, vco2Controls);
inline constexpr Panel sampleHoldLfo = panel("LFO / S&H", Section::main, {1111, 433, 353, 1065}, 58, sampleHoldLfoControls);
inline constexpr Panel mixerFilter = panel("MIXER / VCF / VCA", Section::main, {1472, 433, 739, 1065}, 58, mixerFilterControls);
inline constexpr Panel envelopes = panel("ENVELOPES", Section::main, {2218, 433, 367, 1065}, 58, envelopeControls);
inline constexpr Panel global = panel("", Section::main, {24, 1606, 324, 443}, 0, globalControls);
inline constexpr Panel macros = panel("", Section::main, {2191, 1606, 392, 443}, 0, macroControls);
inline constexpr Panel distortion = panel("DIST", Section::effects, {1382, 29, 203, 349}, 46, distortionControls);
inline constexpr Panel delay = panel("DELAY", Section::effects, {1592, 29, 319, 349}, 46, delayControls);
inline constexpr Panel reverb = panel("REVERB", Section::effects, {1917, 29, 645, 349}, 46, reverbControls);
inline constexpr Panel xlfo = panel("X-MOD LFO", Section::effects, {62, 40, 650, 351}, 0, xlfoControls);
inline constexpr Panel xadsr = panel("X-MOD ENV", Section::effects, {796, 40, 550, 351}, 0, xadsrControls);
// clang-format on

inline constexpr const Panel* allPanels[] = {&subOsc,    &vco1,   &vco2,   &sampleHoldLfo, &mixerFilter,
                                             &envelopes, &global, &macros, &distortion,    &delay,
                                             &reverb,    &xlfo,   &xadsr};
} // namespace PanelLayout
