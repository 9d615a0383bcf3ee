#pragma once

#include "ImageManifest.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Every picture one skin asks for on one labelled sheet, on that skin's panel colour: film strips show a
// few of their frames, the backgrounds are scaled down.
juce::Image makeContactSheet(const ImageManifest& manifest, int skin,
                             const std::function<juce::Image(const ManifestEntry&)>& imageFor);
