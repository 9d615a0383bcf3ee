// VST2 interface declarations for JUCE's VST client and host, taken from FST (Free Studio
// Technologies, GPL-3.0-or-later, Debian package fst-dev).
//
// JUCE includes this header inside a namespace, so it must not pull in any system header.
//
// FST declares the speaker arrangement with a flexible array of speakers. JUCE's hosting code sizes
// its buffers with sizeof() of that struct, assuming the classic fixed array of eight speakers, and
// would write past the end of the heap block when it queries a plug-in's buses. The plug-in side
// only uses the offset of the array, which is the same in both layouts, so declaring the eight-entry
// layout here is safe for both.
#ifndef ZORVAN_FST_VST2_H
#define ZORVAN_FST_VST2_H

#define FST2VST 1
// FST marks the constants whose origin it has not documented; they are the ones JUCE uses.
#define FST_DONT_DEPRECATE_UNKNOWN 1
#define VstSpeakerArrangement FstFlexibleSpeakerArrangement
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

#endif
