#include "platform/NewFile.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform
{
bool createNewFile(const juce::File& file)
{
    if (file == juce::File())
        return false;
    // O_EXCL makes the test for the name and the creation one step, which a test with exists() before a
    // separate open never is.
    const auto fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
} // namespace platform
