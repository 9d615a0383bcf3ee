// Linked into every program of the AddressSanitizer build (the suite, plugin-host, the fuzz targets, the
// tools): a framework assertion there ends the process with its stack, as a memory error does. The framework
// only prints "JUCE Assertion failure in FILE:LINE" to std::cerr and goes on, which no check would notice.
// The plug-ins loaded by plugin-host print through the same std::cerr, so the host's filter covers them too
// (a plug-in holds no filter of its own: it would leave a dangling one behind when the host unloads it).

#include <sanitizer/common_interface_defs.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

// A namespace of its own: the file may share a unity batch with the program's sources.
namespace framework_assertions_fail
{
constexpr const char* assertionMark = "JUCE Assertion failure";
// Scopes in which a test expects the framework's complaints (see tests/ExpectedFrameworkAssertions.h).
std::atomic<int> expectedAssertions{0};
// One complaint a thread of a program meets by design, named as the framework reports its place
// ("FILE:LINE"); the thread that asserts writes the line.
thread_local const char* toleratedHere = nullptr;

// Passes everything on to the stream's own buffer, a line at a time, and ends the process after a line that
// reports a framework assertion.
class AssertionLineFilter : public std::streambuf
{
public:
    explicit AssertionLineFilter(std::streambuf* passOnTo)
        : target(passOnTo)
    {
    }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        xsputn(&ch, 1);
        return c;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (std::streamsize i = 0; i < count; ++i)
        {
            line.push_back(text[i]);
            if (text[i] == '\n')
                passOnLine();
        }
        return count;
    }

    int sync() override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!line.empty())
            passOnLine();
        return target->pubsync();
    }

private:
    void passOnLine()
    {
        target->sputn(line.data(), static_cast<std::streamsize>(line.size()));
        const bool assertion = line.find(assertionMark) != std::string::npos &&
                               expectedAssertions.load(std::memory_order_acquire) == 0 &&
                               (toleratedHere == nullptr || line.find(toleratedHere) == std::string::npos);
        line.clear();
        if (!assertion)
            return;
        target->pubsync();
        std::fputs("\nA framework assertion failed: this build ends the process there. Stack:\n", stderr);
        __sanitizer_print_stack_trace();
        std::abort();
    }

    std::streambuf* target;
    std::mutex mutex;
    std::string line;
};

struct InstallFilter
{
    InstallFilter() { std::cerr.rdbuf(&filter); }
    // Left in place to the very end: objects destroyed after this one still print.
    AssertionLineFilter filter{std::cerr.rdbuf()};
};

// Never destroyed: the streams outlive every static object.
[[maybe_unused]] InstallFilter* const installed = new InstallFilter;
} // namespace framework_assertions_fail

extern "C" void zorvanExpectFrameworkAssertions(int scopes)
{
    framework_assertions_fail::expectedAssertions.fetch_add(scopes, std::memory_order_acq_rel);
}

extern "C" void zorvanTolerateFrameworkAssertionOnThisThread(const char* where)
{
    framework_assertions_fail::toleratedHere = where;
}
