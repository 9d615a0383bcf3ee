#pragma once

#include <juce_core/juce_core.h>

// A non-recursive pass over XML text that decides whether it is safe to hand to juce::XmlDocument.
// The framework's parser recurses once per nesting level and expands entities from a document type
// declaration, so a deeply nested or entity-laden file could exhaust the stack or never finish. This
// check accepts only plain, well-formed XML whose structure the framework's parser reads the same way:
// an optional prolog of white space, comments and processing instructions, no document type
// declaration, then one element whose nesting stays within the limit and which holds no processing
// instructions (the framework's parser loops for ever on one followed by text). Text and attribute values may
// use only the five predefined entities and numeric character references. What follows the root
// element is ignored, as the framework ignores it. The pass takes time in proportion to the text, and
// it bounds the attributes of an element and the different names of a document, far above what a patch
// holds, so nothing built from an accepted document grows with the square of a count.
namespace XmlStructureCheck
{
// A patch's metadata element has about a dozen attributes.
constexpr size_t maxAttributesPerElement = 512;
// A patch uses about twenty different element and attribute names.
constexpr size_t maxDistinctNames = 4096;

bool isSafeToParse(const juce::String& text, int maxDepth);

// The name of the first element, after white space, comments and processing instructions; empty when
// something else (a document type declaration, text, nothing) comes first. Reads no further.
juce::String rootElementName(const juce::String& text);
} // namespace XmlStructureCheck
