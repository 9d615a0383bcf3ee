#pragma once

// Defined in the AddressSanitizer build only (tests/sanitizers/FrameworkAssertionsFail.cpp), where a
// framework assertion ends the process; elsewhere the assertions print nothing or only print.
extern "C" __attribute__((weak)) void zorvanExpectFrameworkAssertions(int scopes);

namespace test
{
// While it lives, the framework's assertions are the ones the test means to meet, not a fault: say which and
// why where it is made. The scope is process-wide; keep it to the few calls that raise them.
class ExpectedFrameworkAssertions
{
public:
    ExpectedFrameworkAssertions()
    {
        if (zorvanExpectFrameworkAssertions != nullptr)
            zorvanExpectFrameworkAssertions(1);
    }
    ~ExpectedFrameworkAssertions()
    {
        if (zorvanExpectFrameworkAssertions != nullptr)
            zorvanExpectFrameworkAssertions(-1);
    }
    ExpectedFrameworkAssertions(const ExpectedFrameworkAssertions&) = delete;
    ExpectedFrameworkAssertions& operator=(const ExpectedFrameworkAssertions&) = delete;
};
} // namespace test
