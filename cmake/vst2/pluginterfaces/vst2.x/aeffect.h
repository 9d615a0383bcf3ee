// VST2 interface declarations for JUCE's VST client and host, taken from FST (Free Studio
// Technologies, GPL-3.0-or-later, Debian package fst-dev).
//
// JUCE includes this header inside a namespace, so it must not pull in any system header.
//
// Two of FST's structs are shorter than the ones hosts actually pass, and JUCE relies on the longer
// layout, so both are declared here in the long form:
// - The speaker arrangement: FST has a flexible array of speakers. JUCE's hosting code sizes its
//   buffers with sizeof() of that struct, assuming the classic fixed array of eight speakers, and
//   would write past the end of the heap block when it queries a plug-in's buses. The plug-in side
//   only uses the offset of the array, which is the same in both layouts.
// - The pin properties: FST ends the struct at the short label, but JUCE's plug-in side writes one
//   byte past a full-length short label, which lands in the reserved tail that hosts allocate.
#ifndef ZORVAN_FST_VST2_H
#define ZORVAN_FST_VST2_H

#define FST2VST 1
// FST marks the constants whose origin it has not documented; they are the ones JUCE uses.
#define FST_DONT_DEPRECATE_UNKNOWN 1
#define VstSpeakerArrangement FstShortSpeakerArrangement
#define VstPinProperties FstShortPinProperties
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement
#undef VstPinProperties

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

struct VstPinProperties
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char reserved[48];
};

#endif
