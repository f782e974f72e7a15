// What the benchmark programs share: the clock, the milliseconds since a moment, the best of
// several runs, the identity translation of message keys, and the folder of real data.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>

#include <td/String.h>

namespace bench
{
using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The best of the runs timed, in milliseconds: the figure least disturbed by other work.
struct Best
{
    double ms = std::numeric_limits<double>::max();
    template <typename F> void time(F&& f)
    {
        const auto t0 = Clock::now();
        f();
        ms = std::min(ms, msSince(t0));
    }
};

inline td::String keepKey(const char* key) { return td::String(key); }

// A folder of real data: the environment variable's value where it is set, else the folder
// named at build time.
inline std::string dataDirectory(const char* variable, const char* builtIn)
{
    const char* pDir = std::getenv(variable);
    return pDir != nullptr && *pDir != '\0' ? pDir : builtIn;
}
} // namespace bench
