#!/usr/bin/env python3
"""Writes tests/processor/ParameterLayoutGolden.inc, the expected host parameter list.

The rows below are the instrument's host parameters, typed in by hand: group by group, the plain
parameters first, then the modulatable ones, each with its ID, name, range, default, mapping and value
texts. Each modulatable parameter is expanded here into itself and its fourteen XMod settings, so the file
holds one row per host parameter, in host order: 1090 rows.

The "mid" column is the value at normalised position 0.5, worked out here from the mapping's formula
(not from the plug-in's code), so the test catches a parameter wired to the wrong mapping. Run from the repository root:  python3 tools/gen_parameter_layout_golden.py
"""
import math
import os

LOG = math.log


def mid_linear(lo, hi, interval=0.0):
    v = lo + 0.5 * (hi - lo)
    if interval > 0:
        v = lo + interval * math.floor((v - lo) / interval + 0.5)
    return v


MID = {
    "linear": lambda lo, hi: mid_linear(lo, hi),
    "gain": lambda lo, hi: hi * (16 ** 0.5 - 1) / 15,
    "drive": lambda lo, hi: hi * (32 ** 0.5 - 1) / 31,
    "sweep1000": lambda lo, hi: min(lo * 1000 ** 0.5, hi),
    "sweep100": lambda lo, hi: min(lo * 100 ** 0.5, hi),
    "logtime": lambda lo, hi: math.exp((LOG(hi) - LOG(lo)) * 0.5 + LOG(lo)),
    "period": lambda lo, hi: 2 ** (14 * 0.5 - 6),
    "delay": lambda lo, hi: 0.03125 * 64 ** 0.5,
    "cubic": lambda lo, hi: 2 * 0.5 ** 3,
    "fade": lambda lo, hi: 256 * (4096 ** 0.5 - 1) / 4095,
    "envtime": lambda lo, hi: hi * (65536 ** 0.5 - 1) / 65535,
    "bipolar": lambda lo, hi: 0.0,
    # A centre skew puts its centre value at the middle of the range.
    "centre0.4": lambda lo, hi: 0.4,
    "centre0.2": lambda lo, hi: 0.2,
    "step0.01": lambda lo, hi: mid_linear(lo, hi, 0.01),
}

# (group ID, group name, rows). Row kinds:
#   ("Bool", id, name, default, texts or None)
#   ("Int", id, name, min, max, default, texts or None)
#   ("Float", id, name, min, max, default, mapping, label)
#   ("Mod", id, name, min, max, default, mapping, label)      modulatable, expanded below
#   ("Timebase", id, name)                                    delay time, expanded below
#   ("Macro", id, name)
GROUPS = [
    ("Global", "Global", [
        ("Int", "GlobalA440", "Global A440", 430, 450, 440, None),
        ("Int", "KeyboardMode", "Keyboard Mode", 0, 3, 0, ["Mono", "Legato", "Duo", "Poly"]),
        ("Int", "Polyphony", "Polyphony", 1, 16, 8, None),
        ("Bool", "DontTrackHostTempo", "MS/BEATS", False, ["BEATS", "MS"]),
        ("Bool", "Hold", "Hold", False, ["OFF", "ON"]),
        ("Float", "Vintage", "Vintage", 0, 1, 0, "step0.01", ""),
    ]),
    ("SubOscPanelGroup", "Sub Osc Panel", [
        ("Bool", "PortamentoState", "Portamento State", True, ["Off", "On"]),
        ("Bool", "NoiseType", "Noise Type", False, ["Pink", "White"]),
        ("Int", "OctaveShift", "Octave Shift", -2, 2, 0, None),
        ("Float", "PPCLfoRate", "PPC LFO Rate", 0.015625, 256, 0.015625, "period", ""),
        ("Int", "BendRange", "Bend Range", 1, 48, 2, None),
        ("Float", "PPCBendAmount", "PPC Bend Amount", -1, 1, 0, "step0.01", ""),
        ("Float", "PPCLfoDepth", "PPC Lfo Depth", 0, 1, 0, "step0.01", ""),
        ("Mod", "Portamento", "Glide", 0, 3, 0, "centre0.4", ""),
        ("Mod", "VCO2Portamento", "VCO2 Glide", 0, 1.5, 0, "linear", ""),
        ("Mod", "SubOscFreqCoarse", "Sub Osc Freq Coarse", -36, 36, 0, "linear", "ST"),
        ("Mod", "SubOscFreqFine", "Sub Osc Freq Fine", -1, 1, 0, "linear", ""),
    ]),
    ("VCO1", "VCO 1", [
        ("Bool", "VCO1FmLfoShape", "VCO1 FM LFO Shape", False, ["Square", "Sine"]),
        ("Bool", "VCO1FmEnvSource", "VCO1 FM Env Source", False, ["ADSR", "S/H"]),
        ("Bool", "VCO1PwmSource", "VCO1 PW Mod Source", False, ["ADSR", "LFO Sine"]),
        ("Mod", "VCO1FreqCoarse", "VCO1 Freq Coarse", -36, 36, 0, "linear", "ST"),
        ("Mod", "VCO1FreqFine", "VCO1 Freq Fine", -1, 1, 0, "linear", ""),
        ("Mod", "VCO1FmLfoDepth", "VCO1 FM LFO Depth", 0, 1, 0, "linear", ""),
        ("Mod", "VCO1FmEnvDepth", "VCO1 FM Env Depth", 0, 1, 0, "linear", ""),
        ("Mod", "VCO1PulseWidth", "VCO1 Pulse Width", 0, 0.45, 0, "linear", ""),
        ("Mod", "VCO1PwmDepth", "VCO1 PW Mod Depth", 0, 1, 0, "linear", ""),
    ]),
    ("VCO2", "VCO 2", [
        ("Bool", "VCO2FmLfoShape", "VCO2 FM LFO Shape", False, ["S/H Mixer", "LFO Sine"]),
        ("Bool", "VCO2FmEnvSource", "VCO2 FM Env Source", False, ["ADSR", "S/H"]),
        ("Bool", "VCO2PwmSource", "VCO2 PW Mod Source", False, ["ADSR", "LFO Sine"]),
        ("Bool", "VCOSync", "VCO Sync", False, ["Off", "On"]),
        ("Bool", "VCOLfoMode", "VCO LFO Mode", False, None),
        ("Mod", "VCO2FreqCoarse", "VCO2 Freq Coarse", -36, 36, 0, "linear", "ST"),
        ("Mod", "VCO2FreqFine", "VCO2 Freq Fine", -1, 1, 0, "linear", ""),
        ("Mod", "VCO2FmLfoDepth", "VCO2 FM LFO Depth", 0, 1, 0, "linear", ""),
        ("Mod", "VCO2FmEnvDepth", "VCO2 FM Env Depth", 0, 1, 0, "linear", ""),
        ("Mod", "VCO2PulseWidth", "VCO2 Pulse Width", 0, 0.45, 0, "linear", ""),
        ("Mod", "VCO2PwmDepth", "VCO2 PW Mod Depth", 0, 1, 0, "linear", ""),
    ]),
    ("SH/LFO", "SH/LFO", [
        ("Bool", "LFOSync", "LFO Sync", False, ["Off", "On"]),
        ("Bool", "LFORetrigger", "LFO Retrigger", False, ["Off", "On"]),
        ("Bool", "SHSource1", "Sample Hold Source 1", False, ["VCO1 Square", "VCO1 Saw"]),
        ("Bool", "SHSource2", "Sample Hold Source 2", False, ["VCO2 Square", "Noise Gen"]),
        ("Bool", "SHTriggerSource", "Sample Hold Trigger Source", False, ["Keyboard", "LFO"]),
        ("Mod", "LFOFreq", "LFO Freq", 0.2, 20, 0.2, "sweep100", ""),
        ("Mod", "SHLevel1", "Sample Hold Input 1", 0, 1, 0, "gain", ""),
        ("Mod", "SHLevel2", "Sample Hold Input 2", 0, 1, 0, "gain", ""),
        ("Mod", "SHOutputLag", "Output Lag", 0, 2, 0, "cubic", ""),
    ]),
    ("Mixer", "Mixer", [
        ("Int", "FilterType", "VCF Type", 0, 2, 0, ["7150", "7130", "7120"]),
        ("Bool", "NoiseRingMod", "Noise/Ring Mod", False, ["Ring Mod", "Noise"]),
        ("Bool", "VCO1Shape", "VCO 1 Shape", False, ["Square", "Saw"]),
        ("Bool", "VCO2Shape", "VCO 2 Shape", False, ["Square", "Saw"]),
        ("Bool", "SubOscShape", "Sub Osc Shape", False, ["Square", "Saw"]),
        ("Bool", "KeyboardTrackSwitch", "Keyboard Track Source", False, ["S/H Mixer", "Keyboard"]),
        ("Bool", "VCFLfoModSource", "VCF LFO Mod Source", False, ["LFO Sine", "S/H"]),
        ("Bool", "VCFEnvModSource", "VCF Env Mod Source", False, ["AR", "ADSR"]),
        ("Bool", "VCAModSource", "VCA Mod Source", False, ["AR", "ADSR"]),
        ("Mod", "NoiseAmp", "Noise Amp", 0, 1, 0, "gain", ""),
        ("Mod", "VCO1Amp", "VCO 1 Amp", 0, 1, 0, "gain", ""),
        ("Mod", "VCO2Amp", "VCO 2 Amp", 0, 1, 0, "gain", ""),
        ("Mod", "SubOscAmp", "Sub Osc Amp", 0, 1, 0, "gain", ""),
        ("Mod", "HPFCutoff", "HPF Cutoff", 16, 16000, 16, "sweep1000", ""),
        ("Mod", "VCAGain", "VCA Gain", 0, 1, 0, "gain", ""),
        ("Mod", "VCAModAmount", "VCA Env Depth", 0, 1, 1, "gain", ""),
        ("Mod", "KbrdTrack", "VCF Key Tracking", 0, 1, 0, "linear", ""),
        ("Mod", "VCFLfoModDepth", "VCF LFO Mod Depth", 0, 1, 0, "linear", ""),
        ("Mod", "VCFEnvModDepth", "VCF ENV Mod Depth", 0, 1, 0, "linear", ""),
        ("Mod", "VCFFreq", "VCF Cutoff", 16, 16000, 16000, "sweep1000", "Hz"),
        ("Mod", "VCFResonance", "VCF Resonance", 0, 1, 0, "linear", ""),
    ]),
    ("Envelopes", "Envelopes", [
        ("Bool", "AREnvTriggerSource", "AR Env Trigger Source", False, ["Keyboard Gate", "LFO Repeat"]),
        ("Bool", "ADSREnvTriggerSource", "ADSR Env Trigger Source", False, ["Keyboard Gate", "LFO Repeat"]),
        ("Bool", "ADSRAutoRepeat", "ADSR Auto Repeat", False, ["Off", "On"]),
        ("Int", "VelocityDestination", "Velocity Destination", 0, 6, 0,
         ["VCF", "VCF Envelope", "VCA", "Macro 1", "Macro 2", "Macro 3", "Macro 4"]),
        ("Int", "ATDestination", "Aftertouch Destination", 0, 11, 0,
         ["VCF Cutoff", "VCF Mod", "VCO2 Freq", "VCO1 FM1", "VCO2 FM1", "LFO Rate", "PPC Bend",
          "PPC LFO Depth", "Macro 1", "Macro 2", "Macro 3", "Macro 4"]),
        ("Mod", "ARAttack", "AR Env Attack", 0.005, 20, 0.005, "logtime", "S"),
        ("Mod", "ARRelease", "AR Env Release", 0.005, 20, 0.005, "logtime", "S"),
        ("Mod", "ADSRAttack", "ADSR Env Attack", 0.005, 20, 0.005, "logtime", "S"),
        ("Mod", "ADSRDecay", "ADSR Env Decay", 0.005, 20, 0.005, "logtime", "S"),
        ("Mod", "ADSRSustain", "ADSR Env Sustain", 0, 1, 1, "gain", ""),
        ("Mod", "ADSRRelease", "ADSR Env Release", 0.005, 20, 0.005, "logtime", "S"),
    ] + [("Mod", i, n, 0, 1, 0, "linear", "") for i, n in [
        ("VCFVelocity", "VCF Velocity"),
        ("VCAVelocity", "VCA Velocity"),
        ("VCFEnvModVelocity", "VCF Env Velocity"),
        ("Macro1Velocity", "Macro 1 Velocity"),
        ("Macro2Velocity", "Macro 2 Velocity"),
        ("Macro3Velocity", "Macro 3 Velocity"),
        ("Macro4Velocity", "Macro 4 Velocity"),
        ("VCFATAmount", "VCF Aftertouch"),
        ("VCFModDepthATAmount", "VCF Mod Aftertouch"),
        ("VCO2FreqATAmount", "VCO2 Freq Aftertouch"),
        ("VCO1FMAThAmount", "VCO1 FM Aftertouch"),
        ("VCO2FMATAmount", "VCO2 FM Aftertouch"),
        ("LFOATAmount", "LFO Aftertouch"),
        ("PPCBendATAmount", "PPC Bend Aftertouch"),
        ("PPCLfoDepthATAmount", "PPC Mod Aftertouch"),
        ("macro1ATAmount", "Macro1 Aftertouch"),
        ("macro2ATAmount", "Macro2 Aftertouch"),
        ("macro3ATAmount", "Macro3 Aftertouch"),
        ("macro4ATAmount", "Macro4 Aftertouch"),
    ]]),
    ("Output", "Output", [
        ("Bool", "PanMode", "Pan Mode", False, ["Centre", "Random"]),
        ("Float", "PanSpread", "Pan Spread", 0, 1, 0, "linear", ""),
        ("Bool", "DelayPPMode", "Delay Mode", False, ["Normal", "Crossover"]),
        ("Bool", "DelayState", "Delay State", True, ["Off", "On"]),
        ("Bool", "DelayTimeSync", "Delay Time Sync", False, ["Off", "On"]),
        ("Mod", "OutputAmp", "Amp", 0, 1, 1, "gain", ""),
        ("Mod", "DelayAmount", "Delay Amount", 0, 1, 1, "gain", ""),
        ("Mod", "DelayFeedback", "Delay Feedback", 0, 1, 0, "linear", ""),
        ("Timebase", "DelayTimeL", "Delay Time L"),
        ("Timebase", "DelayTimeR", "Delay Time R"),
    ]),
    ("Reverb", "Reverb", [
        ("Bool", "ReverbState", "Reverb State", True, None),
        ("Float", "ReverbSize", "Reverb Size", 0, 2, 1, "linear", ""),
        ("Float", "ReverbPredelay", "Reverb Pre Delay", 0, 1, 0.1, "linear", ""),
        ("Mod", "ReverbDamping", "Reverb Damping", -1, 1, 0, "linear", ""),
        ("Mod", "ReverbDecay", "Reverb Decay", 0, 1, 0.4, "linear", ""),
        ("Mod", "ReverbModFreq", "Reverb Mod Freq", 0.05, 5, 1, "linear", ""),
        ("Mod", "ReverbModDepth", "Reverb Mod Depth", 0, 1, 0.3, "linear", ""),
        ("Mod", "ReverbMix", "Reverb Mix", 0, 1, 0, "linear", ""),
    ]),
    ("Distortion", "Distortion", [
        ("Int", "DistortionType", "Distortion Type", 0, 2, 0, None),
        ("Bool", "DistState", "Distortion State", False, None),
        ("Float", "CompThresh", "Comp Threshold", 0, 1, 1, "gain", ""),
        ("Mod", "DistGain", "Distortion Gain", 0, 1, 0, "drive", ""),
        ("Mod", "DistTone", "Distortion Tone", 0, 1, 0, "centre0.2", ""),
    ]),
    ("Macros", "Macro", [
        ("Macro", "macro1", "Macro 1"),
        ("Macro", "macro2", "Macro 2"),
        ("Macro", "macro3", "Macro 3"),
        ("Macro", "macro4", "Macro 4"),
    ]),
]

NOT_PATCHABLE = {"GlobalA440", "PPCBendAmount"}

LFO_SHAPES = ["Sine", "Triangle", "Square", "Ramp Up", "Cos Up", "Ramp Down", "Cos Down", "Random",
              "Red Noise", "Brown Noise"]

# The fourteen XMod settings behind every modulatable parameter, in host order.
SETTINGS = [
    ("LfoRate", "LFO Rate", "SettingFloat", 0.015625, 256, 1, "period", None),
    ("LfoDepth", "LFO Depth", "SettingFloat", 0, 1, 0, "linear", None),
    ("LfoShape", "LFO Shape", "SettingInt", 0, 9, 0, None, LFO_SHAPES),
    ("LfoSnH", "LFO Sample Hold", "SettingFloat", 0, 1, 0, "linear", None),
    ("LfoSmooth", "LFO Smoothing", "SettingFloat", 0, 1, 0, "linear", None),
    ("LfoResync", "LFO Resync", "SettingFloat", 0, 1, 0, "linear", None),
    ("LfoFadeIn", "LFO Fade In", "SettingFloat", 0, 256, 0, "fade", None),
    ("EnvAttack", "Env Attack", "SettingFloat", 0, 256, 0, "envtime", None),
    ("EnvDecay", "Env Decay", "SettingFloat", 0, 256, 0, "envtime", None),
    ("EnvSusTime", "Env Slope Time", "SettingFloat", 0, 256, 0, "envtime", None),
    ("EnvSusLvl", "Env Slope Start", "SettingFloat", -1, 1, 0, "bipolar", None),
    ("EnvRelease", "Env Release", "SettingFloat", 0, 256, 0, "envtime", None),
    ("EnvAmp", "Env Amp", "SettingFloat", -1, 1, 0, "linear", None),
    ("EnvVelo", "Env Velo", "SettingFloat", -1, 1, 0, "linear", None),
]


def row(gid, kind, pid, name, lo, hi, default, label, mid, texts):
    return dict(group=gid, kind=kind, id=pid, name=name, lo=lo, hi=hi, default=default, label=label,
                mid=mid, texts=texts or [], patchable=pid not in NOT_PATCHABLE)


def expand():
    rows = []
    for gid, _gname, entries in GROUPS:
        plain = [e for e in entries if e[0] in ("Bool", "Int", "Float", "Macro")]
        modulatable = [e for e in entries if e[0] in ("Mod", "Timebase")]
        for e in plain:
            if e[0] == "Bool":
                _, pid, name, default, texts = e
                rows.append(row(gid, "Bool", pid, name, 0, 1, 1 if default else 0, "", None,
                                texts or ["Off", "On"]))
            elif e[0] == "Int":
                _, pid, name, lo, hi, default, texts = e
                rows.append(row(gid, "Int", pid, name, lo, hi, default, "", None, texts))
            elif e[0] == "Float":
                _, pid, name, lo, hi, default, mapping, label = e
                rows.append(row(gid, "Float", pid, name, lo, hi, default, label, MID[mapping](lo, hi), None))
            else:
                _, pid, name = e
                rows.append(row(gid, "Macro", pid, name, 0, 1, 0, "", 0.5, None))
        for e in modulatable:
            if e[0] == "Mod":
                _, pid, name, lo, hi, default, mapping, label = e
                rows.append(row(gid, "Modulatable", pid, name, lo, hi, default, label, MID[mapping](lo, hi), None))
            else:
                _, pid, name = e
                rows.append(row(gid, "Timebase", pid, name, 0.03125, 2, 0.03125, "", MID["delay"](0, 2), None))
            for suffix, sname, kind, lo, hi, default, mapping, texts in SETTINGS:
                mid = MID[mapping](lo, hi) if mapping else None
                rows.append(row(gid, kind, pid + suffix, name + " " + sname, lo, hi, default, "", mid, texts))
    return rows


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def cfloat(x):
    return repr(float(x)) + "f" if float(x) != int(x) else "%d.0f" % int(x)


# The host index of the first parameter of some runs, and the size of each group, counted apart from the rows
# above, to catch a slip in their typing.
FIRST_INDEX = {"GlobalA440": 0, "PortamentoState": 6, "Portamento": 13, "VCO2Portamento": 28,
               "SubOscFreqCoarse": 43, "SubOscFreqFine": 58, "VCO1FmLfoShape": 73, "VCO1FreqCoarse": 76,
               "VCO1PwmDepth": 151, "VCO2FmLfoShape": 166, "VCO2FreqCoarse": 171, "VCO2PwmDepth": 246,
               "LFOSync": 261, "LFOFreq": 266, "SHOutputLag": 311, "FilterType": 326, "NoiseAmp": 335,
               "HPFCutoff": 395, "VCFFreq": 485, "VCFResonance": 500, "AREnvTriggerSource": 515,
               "ARAttack": 520, "ADSRRelease": 595, "VCFVelocity": 610, "macro4ATAmount": 880, "PanMode": 895,
               "OutputAmp": 900, "DelayTimeL": 945, "DelayTimeR": 960, "ReverbState": 975,
               "ReverbDamping": 978, "ReverbMix": 1038, "DistortionType": 1053, "CompThresh": 1055,
               "DistGain": 1056, "DistTone": 1071, "macro1": 1086, "macro4": 1089}
GROUP_SIZES = [6, 67, 93, 95, 65, 189, 380, 80, 78, 33, 4]
MAIN_KINDS = {"Bool": 34, "Int": 9, "Float": 8, "Macro": 4, "Mod": 67, "Timebase": 2}


def check(rows):
    assert len(rows) == 1090, len(rows)
    index = {r["id"]: i for i, r in enumerate(rows)}
    assert len(index) == 1090, "IDs are not unique"
    for pid, i in FIRST_INDEX.items():
        assert index[pid] == i, (pid, index[pid], i)
    sizes = [sum(1 for r in rows if r["group"] == g[0]) for g in GROUPS]
    assert sizes == GROUP_SIZES, sizes
    kinds = {}
    for _g, _n, entries in GROUPS:
        for e in entries:
            kinds[e[0]] = kinds.get(e[0], 0) + 1
    assert kinds == MAIN_KINDS, kinds


def main():
    rows = expand()
    check(rows)
    out = ["// Generated by tools/gen_parameter_layout_golden.py; edit the script, not this file.",
           "// index, group ID, kind, ID, name, start, end, default, label, value at 0.5 (NaN: not checked),",
           "// patchable, value texts ('|' between them; empty: not checked)"]
    for i, r in enumerate(rows):
        mid = "kUnchecked" if r["mid"] is None else cfloat(r["mid"])
        out.append("{ %d, %s, Kind::%s, %s, %s, %s, %s, %s, %s, %s, %s, %s }," % (
            i, cstr(r["group"]), r["kind"], cstr(r["id"]), cstr(r["name"]), cfloat(r["lo"]), cfloat(r["hi"]),
            cfloat(r["default"]), cstr(r["label"]), mid, "true" if r["patchable"] else "false",
            cstr("|".join(r["texts"]))))
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(root, "tests", "processor", "ParameterLayoutGolden.inc")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    print("wrote", len(rows), "rows to", path)


if __name__ == "__main__":
    main()
