#pragma once

#include <juce_core/juce_core.h>

// The user's home trash in the freedesktop.org layout that desktop file managers share: the file goes to
// Trash/files, and Trash/info gets a ".trashinfo" record of where it came from and when, so file managers
// can show and restore it. Files on another file system than the trash are not moved (per-volume trash
// folders are not used), and the caller is told so.
namespace platform
{
// $XDG_DATA_HOME/Trash, else ~/.local/share/Trash (from the folder environment).
juce::File getHomeTrashFolder();

// Creates the trash folders when they are missing. False, with the file untouched, when the file does not
// exist, the trash cannot be made, or the file cannot be renamed into it.
bool moveToFreedesktopTrash(const juce::File& file, const juce::File& trashFolder);

// Why the last move on this thread that answered false failed: the file or folder and the system's reason.
juce::String lastFreedesktopTrashFailure();
} // namespace platform
