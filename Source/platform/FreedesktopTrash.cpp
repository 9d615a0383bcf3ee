/*
 * Moves a file to the trash by claiming a name first and renaming second. Creating the record in
 * info exclusively reserves the same name in files; a taken name leads to the next numbered one,
 * and a failed rename takes the record back. Each false from moveToFreedesktopTrash goes through
 * fail, which keeps the reason for the calling thread.
 */
#include "platform/FreedesktopTrash.h"

#include "platform/PlatformFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
// One text per thread, so moves on two threads do not mix their reasons. A successful move does
// not clear it.
thread_local juce::String lastFailure;

bool fail(const juce::String& what, const juce::File& file, int error)
{
    // For a missing /a/b this reads: Could not find "/a/b": No such file or directory.
    lastFailure = what + " " + file.getFullPathName().quoted() + ": " + juce::String(std::strerror(error));
    return false;
}
// The record's Path: the absolute path, percent-encoded byte by byte except for the unreserved characters
// and the slashes.
juce::String encodeTrashPath(const juce::File& file)
{
    juce::String encoded;
    const auto utf8 = file.getFullPathName().toStdString();
    for (const auto byte : utf8)
    {
        // Made unsigned first: where char is signed, a byte such as C3 would be negative and its
        // hex text would grow to eight digits. The two UTF-8 bytes of "ü" give %C3%BC, a space
        // gives %20.
        const auto c = static_cast<unsigned char>(byte);
        if (juce::CharacterFunctions::isLetterOrDigit(static_cast<char>(c)) && c < 0x80)
            encoded << static_cast<char>(c);
        else if (c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            encoded << static_cast<char>(c);
        else
            encoded << "%" << juce::String::toHexString(static_cast<int>(c)).paddedLeft('0', 2).toUpperCase();
    }
    return encoded;
}

juce::String trashInfoText(const juce::File& file)
{
    const auto now = juce::Time::getCurrentTime();
    return "[Trash Info]\nPath=" + encodeTrashPath(file) +
           "\nDeletionDate=" + now.formatted("%Y-%m-%dT%H:%M:%S") + "\n";
}

// The n-th name tried for a file in the trash: its own, then "name.2.ext", "name.3.ext", ...
juce::String candidateName(const juce::File& file, int attempt)
{
    if (attempt == 1)
        return file.getFileName();
    // Only the last extension counts: the second try for "a.tar.gz" is "a.tar.2.gz".
    return file.getFileNameWithoutExtension() + "." + juce::String(attempt) + file.getFileExtension();
}

bool makePrivateFolder(const juce::File& folder)
{
    if (!folder.isDirectory() && !folder.createDirectory())
        return false;
    return folder.isDirectory();
}

// Creates the record exclusively, so that two programs trashing files of one name never share a slot.
bool writeInfoExclusively(const juce::File& infoFile, const juce::String& text, bool& nameTaken)
{
    nameTaken = false;
    // Mode 0600, since the record tells where the user's file used to be.
    const int fd = ::open(infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
    {
        nameTaken = errno == EEXIST;
        return false;
    }
    const auto utf8 = text.toStdString();
    const auto written = ::write(fd, utf8.data(), utf8.size());
    // A short write counts as a failure, and the partial record is removed so that its name is
    // free again.
    const bool ok = written == static_cast<ssize_t>(utf8.size());
    ::close(fd);
    if (!ok)
        infoFile.deleteFile();
    return ok;
}
} // namespace

juce::File getHomeTrashFolder()
{
    const auto dataHome = getDataHomeFolder();
    // An unknown data home stays empty, which moveToFreedesktopTrash refuses.
    return dataHome == juce::File() ? juce::File() : dataHome.getChildFile("Trash");
}

juce::String lastFreedesktopTrashFailure()
{
    return lastFailure;
}

bool moveToFreedesktopTrash(const juce::File& file, const juce::File& trashFolder)
{
    if (!file.exists())
        return fail("Could not find", file, ENOENT);
    if (trashFolder == juce::File())
        return fail("There is no trash folder for", file, ENOENT);
    const auto files = trashFolder.getChildFile("files");
    const auto info = trashFolder.getChildFile("info");
    // Noted before anything is made, so that the mode of a trash folder already there is left as
    // it is.
    const bool trashExisted = trashFolder.isDirectory();
    if (!makePrivateFolder(trashFolder) || !makePrivateFolder(files) || !makePrivateFolder(info))
        return fail("Could not make the trash folder", trashFolder, errno != 0 ? errno : EACCES);
    // Closing the top folder to others also closes files and info beneath it.
    if (!trashExisted)
        ::chmod(trashFolder.getFullPathName().toRawUTF8(), 0700);

    const auto text = trashInfoText(file);
    for (int attempt = 1; attempt < 10000; ++attempt)
    {
        const auto name = candidateName(file, attempt);
        const auto target = files.getChildFile(name);
        const auto infoFile = info.getChildFile(name + ".trashinfo");
        bool nameTaken = false;
        if (!writeInfoExclusively(infoFile, text, nameTaken))
        {
            // Only a taken name is worth another try; other errors end the move here.
            if (nameTaken)
                continue;
            return fail("Could not write into the trash folder", info, errno != 0 ? errno : EIO);
        }
        // rename() would silently replace an existing file, so the name must be free in files as
        // well as in info.
        if (target.exists())
        {
            // A stray file without a record holds the name; keep it and try the next one.
            infoFile.deleteFile();
            continue;
        }
        // rename() never copies: across file systems it fails with EXDEV, and the file stays where it was.
        if (::rename(file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        {
            // Saved before the record is deleted, as that may change errno.
            const auto error = errno;
            infoFile.deleteFile();
            return fail("Could not move " + file.getFileName().quoted() + " out of the folder",
                        file.getParentDirectory(), error);
        }
        return true;
    }
    return fail("Could not find a free name in the trash for", file, EEXIST);
}
} // namespace platform
