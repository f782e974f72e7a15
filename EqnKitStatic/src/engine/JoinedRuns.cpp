#include "JoinedRuns.h"

#include <array>

#include <td/Types.h>

#include "CodeWalk.h"

namespace sl
{
namespace
{
// The joined runs, the longest first: the code of each and its operations.
struct JoinedRun
{
    td::BYTE code = 0;
    td::BYTE n = 0;
    std::array<Op, 8> ops{};
};

enum class RunName : td::BYTE
{
#define EQNKIT_RUN_NAME(name, ...) name,
    EQNKIT_JOINED_RUNS(EQNKIT_RUN_NAME, EQNKIT_RUN_NAME)
#undef EQNKIT_RUN_NAME
};

constexpr std::array<JoinedRun, cJoinedRunCount> makeRuns()
{
    std::array<JoinedRun, cJoinedRunCount> runs{};
    std::size_t k = 0;
    // A run's rest is listed before it.
#define EQNKIT_RUN_PAIR(name, first, second)                                                                           \
    runs[k] = JoinedRun{static_cast<td::BYTE>(cOperationCount + k), 2, {Op::first, Op::second}};                       \
    ++k;
#define EQNKIT_RUN_LONGER(name, first, rest)                                                                           \
    {                                                                                                                  \
        const JoinedRun& r = runs[static_cast<std::size_t>(RunName::rest)];                                            \
        runs[k] = JoinedRun{static_cast<td::BYTE>(cOperationCount + k), static_cast<td::BYTE>(r.n + 1), {Op::first}};  \
        for (std::size_t m = 0; m < r.n; ++m)                                                                          \
            runs[k].ops[m + 1] = r.ops[m];                                                                             \
        ++k;                                                                                                           \
    }
    EQNKIT_JOINED_RUNS(EQNKIT_RUN_PAIR, EQNKIT_RUN_LONGER)
#undef EQNKIT_RUN_PAIR
#undef EQNKIT_RUN_LONGER
    // the longest first, in their order otherwise
    for (std::size_t i = 1; i < runs.size(); ++i)
        for (std::size_t j = i; j > 0 && runs[j - 1].n < runs[j].n; --j)
        {
            const JoinedRun t = runs[j - 1];
            runs[j - 1] = runs[j];
            runs[j] = t;
        }
    return runs;
}
constexpr auto cRuns = makeRuns();

// The units of the run r at unit i, or 0 when the code there is not r (it ends before).
template <typename T> std::size_t runAt(const CodeUnit* pCode, std::size_t i, const JoinedRun& r)
{
    std::size_t j = i;
    for (std::size_t m = 0; m < r.n; ++m)
    {
        const Op op = pCode[j].operation();
        // A run may end the code, never reach past it.
        if (op != r.ops[m] || (op == Op::End && m + 1 != r.n))
            return 0;
        j += CodeWalk<T>::extentOf(op);
    }
    return j - i;
}
} // namespace

template <typename T> void joinRuns(CodeUnit* pCode)
{
#if EQNKIT_THREADED_CODE
    // From the first unit on, the longest run that begins at each; a run that takes the end
    // takes the rest of the code.
    std::size_t i = 0;
    while (pCode[i].operation() != Op::End)
    {
        std::size_t n = 0;
        for (const JoinedRun& r : cRuns)
        {
            n = runAt<T>(pCode, i, r);
            if (n == 0)
                continue;
            pCode[i].op = r.code;
            if (r.ops[r.n - 1u] == Op::End)
                return;
            break;
        }
        i += n != 0 ? n : CodeWalk<T>::extentOf(pCode[i].operation());
    }
#else
    (void)pCode;
#endif
}

template void joinRuns<double>(CodeUnit* pCode);
template void joinRuns<std::complex<double>>(CodeUnit* pCode);
} // namespace sl
