#include "patches/LibraryPaths.h"

#include "patches/FileAccess.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace LibraryPaths
{
bool hasScannedExtension(const juce::File& file)
{
    // The framework's wildcard matching steps through a name character by character and loses its
    // place in a name that is not valid UTF-8 (a "Café.xml" written in Latin-1), so the extension is
    // compared on the bytes of the path, which the framework keeps as it found them.
    const auto* path = file.getFullPathName().toRawUTF8();
    const auto length = std::strlen(path);
    for (const char* extension : {".xml", ".aupreset", ".pbk", ".mmm"})
    {
        const auto extensionLength = std::strlen(extension);
        if (length > extensionLength && path[length - extensionLength - 1] != '/' &&
            juce::String(path + length - extensionLength).equalsIgnoreCase(extension))
            return true;
    }
    return false;
}

bool isInsideAnyFolder(const juce::File& file, const juce::Array<juce::File>& folders)
{
    return std::any_of(folders.begin(), folders.end(),
                       [&file](const juce::File& folder)
                       { return folder != juce::File() && file.isAChildOf(folder); });
}

bool isUsablePatchPath(const juce::String& storedPath, const juce::Array<juce::File>* libraryFolders)
{
    if (storedPath.isEmpty() || !juce::File::isAbsolutePath(storedPath))
        return false;

    // A path the scan stored is already canonical; one with "..", "~" or doubled separators was not.
    const juce::File file{storedPath};
    if (file.getFullPathName() != storedPath)
        return false;

    if (!file.hasFileExtension(scannedExtensions) || file.isHidden() || !FileAccess::isRegularFile(file))
        return false;

    return libraryFolders == nullptr || isInsideAnyFolder(file, *libraryFolders);
}

void keepPathBytes(juce::ValueTree& entry)
{
    const auto path = entry["path"].toString();
    const auto* bytes = path.toRawUTF8();
    const auto numBytes = std::strlen(bytes);
    if (!juce::CharPointer_UTF8::isValidString(bytes, static_cast<int>(numBytes)))
        entry.setProperty(pathBytes, juce::MemoryBlock(bytes, numBytes), nullptr);
}

void restorePathFromBytes(juce::ValueTree& entry)
{
    const auto* block = entry[pathBytes].getBinaryData();
    const std::string bytes =
        block != nullptr ? std::string(static_cast<const char*>(block->getData()), block->getSize()) : "";
    entry.removeProperty(pathBytes, nullptr);
    if (bytes.empty())
        return;

    // No terminator inside, and a length the framework counts the same way, or the bytes are not
    // copied as they are (and the path stays as stored, to be checked like any other).
    if (bytes.find('\0') != std::string::npos ||
        juce::CharPointer_UTF8::getBytesRequiredFor(juce::CharPointer_UTF8(bytes.c_str())) != bytes.size())
        return;

    // Removed first: the framework compares text by its decoded characters, which the stored (re-encoded)
    // path shares with the real one, and would keep the stored one.
    entry.removeProperty("path", nullptr);
    entry.setProperty("path", juce::String(juce::CharPointer_UTF8(bytes.c_str())), nullptr);
}

bool isUsableLibraryFolder(const juce::String& storedPath)
{
    if (storedPath.isEmpty() || !juce::File::isAbsolutePath(storedPath))
        return false;

    const juce::File folder{storedPath};
    if (folder.getFullPathName() != storedPath || folder.existsAsFile())
        return false;

    if (folder.isRoot())
        return false;

    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    return home == juce::File() || (folder != home && !home.isAChildOf(folder));
}
} // namespace LibraryPaths
