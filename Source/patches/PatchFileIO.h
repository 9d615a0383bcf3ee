#pragma once

#include "patches/PatchFileStamp.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// Patch files on disk: the XML text of a patch tree in the one text format all builds share (UTF-8, the
// default XML header followed by an empty line, two-space indentation, attribute lists wrapped once a
// line's attributes pass 60 characters, "\r\n" line ends). Every reader of patch files goes through
// readXmlFile, which refuses files that are not plain files, are implausibly large or could make the
// XML parser run away, and never lets a file's content name another file to read.
namespace PatchFileIO
{
// A patch is a few kilobytes; anything far larger is not a patch.
constexpr size_t maxPatchFileBytes = 16u * 1024u * 1024u;
// A patch nests four levels deep; the limit keeps the parser's recursion small.
constexpr int maxElementNesting = 32;

juce::XmlElement::TextFormat textFormat();

// The exact bytes of the patch file for a tree; empty for an invalid tree.
juce::MemoryBlock toFileContent(const juce::ValueTree& patch);

// Writes the patch's file, replacing an existing one only once the new one is complete. False when the
// tree is invalid or the file could not be written. written, when given, receives the stamp of what was
// written; failure, when given, why nothing was (the file and the system's reason).
bool writePatchFile(const juce::ValueTree& patch, const juce::File& file, PatchFileStamp* written = nullptr,
                    juce::String* failure = nullptr);

// The whole document, or nullptr when the text is not safe, well-formed XML (see XmlStructureCheck).
// Text content is removed: a patch tree has none, and ValueTree::fromXml cannot hold it.
std::unique_ptr<juce::XmlElement> parseXmlText(const juce::String& text);

// The whole document of a file, or nullptr when it is not a readable plain file of at most
// maxPatchFileBytes or its text is refused by parseXmlText.
std::unique_ptr<juce::XmlElement> readXmlFile(const juce::File& file);

// What a library file holds, as the scan and the trash see it.
enum class LibraryFileKind
{
    patch,        // a readable "patch" document (which may still fail the library's checks)
    damagedPatch, // its root element is "patch", but the document is not safe, well-formed XML
    foreign       // anything else: another root, a document type declaration, an unreadable or oversized file
};

struct LibraryFile
{
    LibraryFileKind kind = LibraryFileKind::foreign;
    std::unique_ptr<juce::XmlElement> xml; // the document of a patch
    PatchFileStamp stamp;                  // of the bytes read
};

// Reads a file of a library folder and tells our patches, damaged ones included, from other files:
// only a file whose first element (after the XML declaration, comments and processing instructions)
// is "patch" counts as ours.
LibraryFile readLibraryFile(const juce::File& file);

// readXmlFile's document as a tree (ValueTree::fromXml: every attribute becomes a text property), or an
// invalid tree. stamp, when given, receives the stamp of the bytes read (unknown when none were).
juce::ValueTree readPatchTree(const juce::File& file, PatchFileStamp* stamp = nullptr);

// The file a patch of that name is saved to in a folder: the name with characters that cannot appear
// in a file name (on any of the systems the files are shared with) replaced by '_', leading dots and
// trailing dots and spaces removed, and ".xml" appended. An invalid File when nothing usable is left,
// so a name can never lead outside the folder or to a hidden or device file. Names that look the same
// share one file (see PatchNames): the one there, however its name is spelled, else the composed spelling.
juce::File patchFileFor(const juce::File& folder, const juce::String& patchName);
} // namespace PatchFileIO
