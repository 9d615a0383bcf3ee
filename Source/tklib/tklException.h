#pragma once

#include <juce_core/juce_core.h>

namespace tkl
{
// What the resource archive reader throws: every failure to open or read an archive.
class Exception
{
public:
    Exception(juce::String messageText, juce::String sourceFile, int sourceLine, int errorCode)
        : message(std::move(messageText))
        , file(std::move(sourceFile))
        , line(sourceLine)
        , code(errorCode)
    {
    }
    virtual ~Exception() = default;
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;

    juce::String message;
    juce::String file;
    int line = 0;
    int code = 0;
};

// The codes that go with the reader's messages.
enum ErrorCode
{
    invalidArchiveCode = -64444,
    cannotOpenCode = -69999,
};

namespace errors
{
inline const char* const cannotOpen = "Couldn't open file";
inline const char* const cannotSeek = "Couldn't seek to offset in CPT2 archive";
inline const char* const badMagic = "Not a valid CPT2 file";
inline const char* const badVersion = "Wrong Version of CPT File";
inline const char* const invalid = "Invalid CPT File";
inline const char* const unimplemented = "Unimplemented";
} // namespace errors
} // namespace tkl
