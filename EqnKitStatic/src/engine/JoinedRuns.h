// The joined runs of the stack machine: the runs of operations it takes with one dispatch in
// code made for it alone, their table and the rewriting of code that marks them.
#pragma once

#include <complex>
#include <cstddef>

#include "Code.h"

// With GNU C++ the stack machine jumps from each operation to the next through a table of
// labels (threaded code), where the joined runs have their handlers; otherwise one switch
// dispatches and code is not joined.
#if defined(__GNUC__)
#define EQNKIT_THREADED_CODE 1
#else
#define EQNKIT_THREADED_CODE 0
#endif

// The runs joined: those that follow each other most in the rows of a network's equations.
// P(name, first, second) joins two operations, R(name, first, rest) an operation and the run
// rest (listed before it). A name spells its operations: Vd PushVarSubVar, Cs CosSin, Sc
// SinCos, Ma MulConstAddTempMulConst, Ms MulConstSubTempMulConst, Va MulVarAdd, Pm
// PutLoadMulVar, Rs RevSubConst, Pl PutLoad, At AddTemp, Mv MulVar, Ad Add, Ts
// TempMulConstSubTempMulConst, Pc PushConst, Tm TempMulConst, Mc MulConst, Mp MulPar, Rp
// RevSubPar, Pt Put, En End.
// clang-format off
#define EQNKIT_JOINED_RUNS(P, R)                                                               \
    P(MaVa, MulConstAddTempMulConst, MulVarAdd)                                                \
    P(MsVa, MulConstSubTempMulConst, MulVarAdd)                                                \
    R(CsMaVa, CosSin, MaVa)                                                                    \
    R(ScMsVa, SinCos, MsVa)                                                                    \
    R(VdCsMaVa, PushVarSubVar, CsMaVa)                                                         \
    R(VdScMsVa, PushVarSubVar, ScMsVa)                                                         \
    P(CsMa, CosSin, MulConstAddTempMulConst)                                                   \
    P(ScMs, SinCos, MulConstSubTempMulConst)                                                   \
    R(VdCsMa, PushVarSubVar, CsMa)                                                             \
    R(VdScMs, PushVarSubVar, ScMs)                                                             \
    P(VdCs, PushVarSubVar, CosSin)                                                             \
    P(VdSc, PushVarSubVar, SinCos)                                                             \
    P(PmRs, PutLoadMulVar, RevSubConst)                                                        \
    R(RsPmRs, RevSubConst, PmRs)                                                               \
    R(PmRsPmRs, PutLoadMulVar, RsPmRs)                                                         \
    P(PmPm, PutLoadMulVar, PutLoadMulVar)                                                      \
    P(PlAt, PutLoad, AddTemp)                                                                  \
    R(MvPlAt, MulVar, PlAt)                                                                    \
    R(MvMvPlAt, MulVar, MvPlAt)                                                                \
    P(MvPl, MulVar, PutLoad)                                                                   \
    P(MvMv, MulVar, MulVar)                                                                    \
    P(MvAd, MulVar, Add)                                                                       \
    R(TsMvAd, TempMulConstSubTempMulConst, MvAd)                                               \
    R(PcMvAd, PushConst, MvAd)                                                                 \
    P(TmAd, TempMulConst, Add)                                                                 \
    R(McTmAd, MulConst, TmAd)                                                                  \
    R(TmTmAd, TempMulConst, TmAd)                                                              \
    P(MpAd, MulPar, Add)                                                                       \
    P(MvRp, MulVar, RevSubPar)                                                                 \
    P(RsPt, RevSubConst, Put)                                                                  \
    P(PtEn, Put, End)                                                                          \
    P(PlMp, PutLoad, MulPar)                                                                   \
    P(PlMs, PutLoad, MulConstSubTempMulConst)
// clang-format on

namespace sl
{
// The joined runs, and the operation codes of joined code: the operations, then the runs.
inline constexpr std::size_t cJoinedRunCount = 0
#define EQNKIT_RUN_ONE(...) +1
    EQNKIT_JOINED_RUNS(EQNKIT_RUN_ONE, EQNKIT_RUN_ONE)
#undef EQNKIT_RUN_ONE
    ;
inline constexpr std::size_t cJoinedCodes = cOperationCount + cJoinedRunCount;
static_assert(cJoinedCodes <= 256, "a joined run's code is one byte of its unit");

// Rewrites code in place for runs of the stack machine alone: each joined run of operations
// (the longest first) takes one dispatch, the units and constants of its operations kept
// where they are, so a run computes the same operations on the same operands in the same
// order. Code so rewritten is for CU::run only: neither the batches nor their reader take
// it. Without threaded code the code stays as it is.
template <typename T> void joinRuns(CodeUnit* pCode);

extern template void joinRuns<double>(CodeUnit* pCode);
extern template void joinRuns<std::complex<double>>(CodeUnit* pCode);
} // namespace sl
