/*
 * Runs compiled expression code on a stack machine: the top cell lives in the local acc, and the
 * cells below it sit in _evalStack. evaluate sends an evaluator that is not code to EvaluatorRun,
 * and code to runCode, which guards unrunnable or empty programs before calling run. run reads
 * variables through _pVariableValues, parameters through _paramValues and a parent solver's
 * variables through _pParentValues. It writes temporary and result cells through the pointers it
 * is given. Statistics, random draws and limits reach the solver through helpers that take the top
 * cell by value and return the new one.
 */
#include "CU.h"

#include <cmath>

#include <td/Assert.h>

#include "EvaluatorRun.h"
#include "FnLimit.h"
#include "JoinedRuns.h"
#include "OperationValues.h"
#include "RndGenManager.h"
#include "SineCache.h"
#include "StatisticsStore.h"

namespace sl
{
using namespace opValues;

// Takes the value arrays as given rather than from the solver; a solver, when given, also supplies
// the parent whose variables PushParent reads.
template <typename T> CU<T>::CU(T* pVariableValues, T* paramValues, ISolverServices<T>* pSolver)
    : _pVariableValues(pVariableValues), _paramValues(paramValues), _pSolver(pSolver)
{
    // The variable array is required in every case; the assertion below holds the two arrays apart
    // only when there are variables.
    TD_ASSERT(_pVariableValues);
    // Without variables the parameters start where the variables would.
    if (!_pSolver || _pSolver->getNumberOfVariables() > 0)
        TD_ASSERT(_pVariableValues != _paramValues);
    if (_pSolver)
        setParentSolver(_pSolver->getParentSolver());
}

// Takes both arrays from the solver. The parameters are read from the cells right after its
// variables, so with 3 variables parameter 0 is cell 3 of the same array.
template <typename T> CU<T>::CU(ISolverServices<T>* pSolver) : _pSolver(pSolver)
{
    TD_ASSERT(_pSolver);
    _pVariableValues = _pSolver->getVariableValuesPtr();
    _paramValues = _pVariableValues + _pSolver->getNumberOfVariables();
    TD_ASSERT(_pVariableValues);
    setParentSolver(_pSolver->getParentSolver());
}

// Caches the parent's variable array so that PushParent reads it without a call; a null parent
// leaves the cache null.
template <typename T> void CU<T>::setParentSolver(ISolverServices<T>* pParent)
{
    _pParentSolver = pParent;
    _pParentValues = pParent ? pParent->getVariableValuesPtr() : nullptr;
}

// Uses the sine cache when one is set, otherwise computes both values directly.
template <typename T> void CU<T>::sinesOf(T x, T& s, T& c)
{
    if (_pSines)
        _pSines->sineAndCosine(x, s, c);
    else
        sineAndCosine(x, s, c);
}

// Only code evaluators run on this machine; every other type is handed to EvaluatorRun together
// with this unit.
template <typename T> T CU<T>::evaluate(const Evaluator<T>& e)
{
    if (e._type != Evaluator<T>::Type::Code)
        return EvaluatorRun<T>::evaluate(e, *this);
    return runCode(e);
}

// An unrunnable evaluator yields a quiet NaN and one without instructions yields zero, so neither
// reaches run.
template <typename T> T CU<T>::runCode(const Evaluator<T>& e)
{
    if (!e.isRunnable())
        return quietNaN<T>();
    if (e._nInstructions == 0)
        return T(0);
    // No result array is passed: the value is the top cell that End returns.
    return run(e._pCode, e.temps(), nullptr);
}

// The compiler has checked the depth and the operands of every operation, so the loop
// checks nothing. acc is the top cell; sp points past the cells below it (the first push
// stores the empty register into cell 0, which no operation reads). With GNU C++ each
// operation jumps to the next one itself (threaded code) through a label table made from
// the operation table, so an operation without its handler here fails the build;
// otherwise one switch dispatches. Between two operations the result of the first goes to
// its temporary cell when its store flag is set.
// Between two operations: the first one's store, then the next unit.
#define STORE_AND_READ                                                                                                 \
    if (u.store)                                                                                                       \
        pTemps[u.temp] = acc;                                                                                          \
    u = *pc++
#if EQNKIT_THREADED_CODE
// Threaded build: each operation is a label that the table s_next reaches by the operation's code.
#define OPERATION(name) op##name:
#define NEXT                                                                                                           \
    do                                                                                                                 \
    {                                                                                                                  \
        STORE_AND_READ;                                                                                                \
        goto* s_next[u.op];                                                                                            \
    } while (0)
// A joined run: after the first operation's own part, its store and the next unit, straight
// into the handler of the rest (no dispatch between them).
#define THEN(label)                                                                                                    \
    do                                                                                                                 \
    {                                                                                                                  \
        STORE_AND_READ;                                                                                                \
        goto label;                                                                                                    \
    } while (0)
#else
// Switch build: each operation is a case, and NEXT goes back to the loop head, which does the
// store and reads the next unit.
#define OPERATION(name) case Op::name:
#define NEXT continue
#endif

// The operations that begin joined runs, each in one place for its own handler and for the
// runs it begins. Sine and cosine through locals: an address of acc would keep the top cell
// out of a register.
#define BODY_PushVarSubVar                                                                                             \
    *sp++ = acc;                                                                                                       \
    acc = x[u.arg] - x[pc->arg];                                                                                       \
    ++pc
// The result goes into acc and the other value into temporary cell arg, so one call serves both a
// sine and a cosine of the same argument.
#define BODY_CosSin                                                                                                    \
    T sine, cosine;                                                                                                    \
    sinesOf(acc, sine, cosine);                                                                                        \
    acc = cosine;                                                                                                      \
    pTemps[u.arg] = sine
#define BODY_SinCos                                                                                                    \
    T sine, cosine;                                                                                                    \
    sinesOf(acc, sine, cosine);                                                                                        \
    acc = sine;                                                                                                        \
    pTemps[u.arg] = cosine
// Two inline constants follow the unit. With acc 2, first constant 3, temporary cell 4 and second
// constant 5, the result is 2*3 + 4*5 = 26, and pc skips both constants.
#define BODY_MulConstAddTempMulConst                                                                                   \
    acc = acc * V::read(pc) + pTemps[u.arg] * V::read(pc + V::cUnits);                                                 \
    pc += 2 * V::cUnits
#define BODY_MulConstSubTempMulConst                                                                                   \
    acc = acc * V::read(pc) - pTemps[u.arg] * V::read(pc + V::cUnits);                                                 \
    pc += 2 * V::cUnits
#define BODY_MulVar acc = acc * x[u.arg]
#define BODY_MulPar acc = acc * p[u.arg]
#define BODY_MulVarAdd acc = *--sp + acc * x[u.arg]
// Pushes acc, then starts a new top cell from a temporary cell times the inline constant.
#define BODY_TempMulConst                                                                                              \
    *sp++ = acc;                                                                                                       \
    acc = pTemps[u.arg] * V::read(pc);                                                                                 \
    pc += V::cUnits
#define BODY_RevSubConst                                                                                               \
    acc = V::read(pc) - acc;                                                                                           \
    pc += V::cUnits
// Writes acc as result arg and reloads the top cell from temporary cell temp, leaving the stack
// depth unchanged.
#define BODY_PutLoad                                                                                                   \
    pResults[u.arg] = acc;                                                                                             \
    acc = pTemps[u.temp]
#define BODY_PutLoadMulVar                                                                                             \
    pResults[u.arg] = acc;                                                                                             \
    acc = pTemps[u.temp] * x[pc->arg];                                                                                 \
    ++pc
#define BODY_MulConst                                                                                                  \
    acc = acc * V::read(pc);                                                                                           \
    pc += V::cUnits
// The second temporary cell's index is the arg of the unit after the first constant, and the
// second constant follows that unit; hence the extra unit in the advance of pc.
#define BODY_TempMulConstSubTempMulConst                                                                               \
    *sp++ = acc;                                                                                                       \
    acc = pTemps[u.arg] * V::read(pc) - pTemps[pc[V::cUnits].arg] * V::read(pc + V::cUnits + 1);                       \
    pc += 2 * V::cUnits + 1
#define BODY_PushConst                                                                                                 \
    *sp++ = acc;                                                                                                       \
    acc = V::read(pc);                                                                                                 \
    pc += V::cUnits
// Writes acc as result arg and pops the cell below into acc.
#define BODY_Put                                                                                                       \
    pResults[u.arg] = acc;                                                                                             \
    acc = *--sp

// Runs from pc until End, or with headOnly until the first PutHead or PutHeadLoad, and returns the
// top cell at that point. pTemps and pResults are indexed by the units' operands.
template <typename T> T CU<T>::run(const CodeUnit* pc, T* pTemps, T* pResults, bool headOnly)
{
    using V = CodeValue<T>;
    const T* const x = _pVariableValues;
    const T* const p = _paramValues;
    T* sp = _evalStack;
    T acc = T(0);
    CodeUnit u;
#if EQNKIT_THREADED_CODE
    // Labels of the plain operations first, then those of the joined runs, in the order of their
    // codes, since u.op indexes this table.
    static void* const s_next[] = {
#define EQNKIT_OPERATION_LABEL(name, ...) &&op##name,
        EQNKIT_OPERATIONS(EQNKIT_OPERATION_LABEL)
#undef EQNKIT_OPERATION_LABEL
#define EQNKIT_RUN_LABEL(name, ...) &&run##name,
            EQNKIT_JOINED_RUNS(EQNKIT_RUN_LABEL, EQNKIT_RUN_LABEL)
#undef EQNKIT_RUN_LABEL
    };
    // Every code, plain or joined, needs exactly one label, or s_next[u.op] would jump to another
    // code's handler.
    static_assert(std::size(s_next) == cJoinedCodes);
    // The first unit is read without the store step, since no operation has run before it.
    u = *pc++;
    goto* s_next[u.op];
#else
    for (;;)
    {
        STORE_AND_READ;
        switch (u.operation())
        {
#endif
    // End returns the top cell; its own store flag is never looked at.
    OPERATION(End) return acc;
    // pushes
    OPERATION(PushVar)
    {
        *sp++ = acc;
        // The old top cell goes below, and the variable becomes the top.
        acc = x[u.arg];
        NEXT;
    }
    OPERATION(PushPar)
    {
        *sp++ = acc;
        acc = p[u.arg];
        NEXT;
    }
    OPERATION(PushParent)
    {
        // Needs a parent set by setParentSolver or a constructor.
        TD_ASSERT(_pParentValues);
        *sp++ = acc;
        acc = _pParentValues[u.arg];
        NEXT;
    }
    OPERATION(PushConst)
    {
        BODY_PushConst;
        NEXT;
    }
    // a push fused with the operation after it
    OPERATION(AddVar)
    {
        // Fused operations use their operand directly and leave the stack depth unchanged.
        acc = acc + x[u.arg];
        NEXT;
    }
    OPERATION(SubVar)
    {
        acc = acc - x[u.arg];
        NEXT;
    }
    OPERATION(MulVar)
    {
        BODY_MulVar;
        NEXT;
    }
    OPERATION(DivVar)
    {
        acc = acc / x[u.arg];
        NEXT;
    }
    OPERATION(RevSubVar)
    {
        // Reversed forms put the operand first: with acc 2 and x[arg] 5, RevSubVar gives 3 and
        // RevDivVar 2.5.
        acc = x[u.arg] - acc;
        NEXT;
    }
    OPERATION(RevDivVar)
    {
        acc = x[u.arg] / acc;
        NEXT;
    }
    OPERATION(AddPar)
    {
        acc = acc + p[u.arg];
        NEXT;
    }
    OPERATION(SubPar)
    {
        acc = acc - p[u.arg];
        NEXT;
    }
    OPERATION(MulPar)
    {
        BODY_MulPar;
        NEXT;
    }
    OPERATION(DivPar)
    {
        acc = acc / p[u.arg];
        NEXT;
    }
    OPERATION(RevSubPar)
    {
        acc = p[u.arg] - acc;
        NEXT;
    }
    OPERATION(RevDivPar)
    {
        acc = p[u.arg] / acc;
        NEXT;
    }
    OPERATION(AddTemp)
    {
        acc = acc + pTemps[u.arg];
        NEXT;
    }
    OPERATION(SubTemp)
    {
        acc = acc - pTemps[u.arg];
        NEXT;
    }
    OPERATION(MulTemp)
    {
        acc = acc * pTemps[u.arg];
        NEXT;
    }
    OPERATION(DivTemp)
    {
        acc = acc / pTemps[u.arg];
        NEXT;
    }
    OPERATION(RevSubTemp)
    {
        acc = pTemps[u.arg] - acc;
        NEXT;
    }
    OPERATION(RevDivTemp)
    {
        acc = pTemps[u.arg] / acc;
        NEXT;
    }
    OPERATION(AddConst)
    {
        // Inline constants take V::cUnits units right after the operation's unit, so pc must skip
        // them before the next unit is read.
        acc = acc + V::read(pc);
        pc += V::cUnits;
        NEXT;
    }
    OPERATION(SubConst)
    {
        acc = acc - V::read(pc);
        pc += V::cUnits;
        NEXT;
    }
    OPERATION(MulConst)
    {
        BODY_MulConst;
        NEXT;
    }
    OPERATION(DivConst)
    {
        acc = acc / V::read(pc);
        pc += V::cUnits;
        NEXT;
    }
    OPERATION(RevSubConst)
    {
        BODY_RevSubConst;
        NEXT;
    }
    OPERATION(RevDivConst)
    {
        acc = V::read(pc) / acc;
        pc += V::cUnits;
        NEXT;
    }
    // two operands: t = *--sp, s = acc; a zero divisor gives the floating-point result
    OPERATION(Add)
    {
        // The cell below is the left operand: pushing a then b and running Sub gives a - b, while
        // RevSub gives b - a.
        acc = *--sp + acc;
        NEXT;
    }
    OPERATION(Sub)
    {
        acc = *--sp - acc;
        NEXT;
    }
    OPERATION(Mul)
    {
        acc = *--sp * acc;
        NEXT;
    }
    OPERATION(Div)
    {
        acc = *--sp / acc;
        NEXT;
    }
    OPERATION(Pow)
    {
        // The cell below is raised to the top: with 2 below and 3 on top the result is 8, and
        // RevPow gives 9.
        acc = std::pow(*--sp, acc);
        NEXT;
    }
    OPERATION(RevSub)
    {
        acc = acc - *--sp;
        NEXT;
    }
    OPERATION(RevDiv)
    {
        acc = acc / *--sp;
        NEXT;
    }
    OPERATION(RevPow)
    {
        acc = std::pow(acc, *--sp);
        NEXT;
    }
    // Drops the cell below and keeps acc as the value.
    OPERATION(Assign)-- sp;
    NEXT;
    OPERATION(Or)
    {
        acc = orOf(*--sp, acc);
        NEXT;
    }
    OPERATION(And)
    {
        acc = andOf(*--sp, acc);
        NEXT;
    }
    OPERATION(Xor)
    {
        const T& t = *--sp;
        // True when exactly one of the two operands is true by isTrue.
        acc = truth<T>(isTrue(t) != isTrue(acc));
        NEXT;
    }
    OPERATION(Greater)
    {
        // Orderings compare real parts only, while Equal and NotEqual compare whole values,
        // imaginary parts included.
        acc = truth<T>(realPart(*--sp) > realPart(acc));
        NEXT;
    }
    OPERATION(GreaterEqual)
    {
        acc = truth<T>(realPart(*--sp) >= realPart(acc));
        NEXT;
    }
    OPERATION(Less)
    {
        acc = truth<T>(realPart(*--sp) < realPart(acc));
        NEXT;
    }
    OPERATION(LessEqual)
    {
        acc = truth<T>(realPart(*--sp) <= realPart(acc));
        NEXT;
    }
    OPERATION(Equal)
    {
        acc = truth<T>(*--sp == acc);
        NEXT;
    }
    OPERATION(NotEqual)
    {
        acc = truth<T>(!(*--sp == acc));
        NEXT;
    }
    OPERATION(Min)
    {
        const T& t = *--sp;
        // Keeps the lower operand unless the cell below is strictly greater, so a tie, or a NaN on
        // either side, yields the cell below.
        if (!(realPart(t) > realPart(acc)))
            acc = t;
        NEXT;
    }
    OPERATION(Max)
    {
        const T& t = *--sp;
        // Here too, a tie or a NaN yields the cell below.
        if (!(realPart(acc) > realPart(t)))
            acc = t;
        NEXT;
    }
    // Real build: atg2(a, b) = atan2(a, b), the first argument (below) being the
    // ordinate, as its derivative treats it. Complex build: one operand, its angle.
    OPERATION(Atg2)
    {
        // In the complex build no cell is popped; the result is the angle of acc with a zero
        // imaginary part.
        if constexpr (Traits::isComplex)
            acc = T(std::atan2(acc.imag(), acc.real()), 0.0);
        else
            acc = std::atan2(*--sp, acc);
        NEXT;
    }
    OPERATION(Round)
    {
        acc = roundOf(*--sp, acc);
        NEXT;
    }
    // Three operands: x (deepest), the origin o and the step q; the result replaces x.
    OPERATION(Disc)
    {
        if constexpr (!Traits::isComplex)
        {
            sp -= 2;
            // After the drop of two, sp[0] is x and sp[1] the origin, while acc is the step; the
            // result becomes the top, so the depth falls by two.
            acc = discretize(sp[0], sp[1], acc);
        }
        NEXT;
    }
    // one operand
    OPERATION(Not)
    {
        acc = truth<T>(!isTrue(acc));
        NEXT;
    }
    OPERATION(Abs)
    {
        acc = absOf(acc);
        NEXT;
    }
    OPERATION(Acos)
    {
        acc = std::acos(acc);
        NEXT;
    }
    OPERATION(Asin)
    {
        acc = std::asin(acc);
        NEXT;
    }
    OPERATION(Atg)
    {
        acc = std::atan(acc);
        NEXT;
    }
    OPERATION(Cos)
    {
        acc = std::cos(acc);
        NEXT;
    }
    OPERATION(Exp)
    {
        acc = std::exp(acc);
        NEXT;
    }
    OPERATION(Sqrt)
    {
        acc = std::sqrt(acc);
        NEXT;
    }
    OPERATION(Ln)
    {
        acc = std::log(acc);
        NEXT;
    }
    OPERATION(Log)
    {
        acc = log10Of(acc);
        NEXT;
    }
    OPERATION(Sin)
    {
        acc = std::sin(acc);
        NEXT;
    }
    OPERATION(Tg)
    {
        acc = std::tan(acc);
        NEXT;
    }
    OPERATION(Sqr)
    {
        acc = acc * acc;
        NEXT;
    }
    OPERATION(Sign)
    {
        // Takes the sign of the real part only, as a value of T.
        acc = T(signOf(realPart(acc)));
        NEXT;
    }
    OPERATION(Sinh)
    {
        acc = std::sinh(acc);
        NEXT;
    }
    OPERATION(Cosh)
    {
        acc = std::cosh(acc);
        NEXT;
    }
    OPERATION(Tgh)
    {
        acc = std::tanh(acc);
        NEXT;
    }
    OPERATION(Asnh)
    {
        acc = std::asinh(acc);
        NEXT;
    }
    OPERATION(Acsh)
    {
        acc = std::acosh(acc);
        NEXT;
    }
    OPERATION(Atgh)
    {
        acc = std::atanh(acc);
        NEXT;
    }
    OPERATION(StatMin)
    {
        // acc holds the statistic's index; the lambda picks which value of its record replaces the
        // real part.
        acc = statistic(acc, [](const StatisticsRecord& r) { return r.min; });
        NEXT;
    }
    OPERATION(StatMax)
    {
        acc = statistic(acc, [](const StatisticsRecord& r) { return r.max; });
        NEXT;
    }
    OPERATION(StatAvg)
    {
        acc = statistic(acc, [](const StatisticsRecord& r) { return r.mean; });
        NEXT;
    }
    OPERATION(StatVar)
    {
        acc = statistic(acc, [](const StatisticsRecord& r) { return r.variance(); });
        NEXT;
    }
    OPERATION(StatDev)
    {
        acc = statistic(acc, [](const StatisticsRecord& r) { return r.deviation(); });
        NEXT;
    }
    OPERATION(Lim)
    {
        // Limit handling is defined in CULimits.inl, included after this code.
        acc = limit(acc);
        NEXT;
    }
    OPERATION(Rnd)
    {
        // acc holds the generator's index; see draw.
        acc = draw(acc);
        NEXT;
    }
    OPERATION(Conj)
    {
        if constexpr (Traits::isComplex)
        {
            // Only a nonzero imaginary part is negated, so a zero one keeps its sign rather than
            // turning into -0.0.
            if (acc.imag() != 0.0)
                acc.imag(-acc.imag());
        }
        NEXT;
    }
    OPERATION(Cabs)
    {
        if constexpr (Traits::isComplex)
            acc = T(std::fabs(acc.real()), std::fabs(acc.imag()));
        NEXT;
    }
    OPERATION(Rtop)
    {
        // Rectangular to polar: (3, 4) becomes (5, atan2(4, 3)), with the modulus in the real part
        // and the angle in the imaginary part.
        if constexpr (Traits::isComplex)
            acc = T(std::hypot(acc.real(), acc.imag()), std::atan2(acc.imag(), acc.real()));
        NEXT;
    }
    OPERATION(Ptor)
    {
        if constexpr (Traits::isComplex)
        {
            double r = acc.real(), angle = acc.imag();
            // Polar to rectangular, with the radius in the real part and the angle in the
            // imaginary part: (2, 0) gives (2, 0), and a radius of zero or less gives 0.
            acc = r > 0.0 ? T(r * std::cos(angle), r * std::sin(angle)) : T(0);
        }
        NEXT;
    }
    OPERATION(Real)
    {
        if constexpr (Traits::isComplex)
            acc.imag(0.0);
        NEXT;
    }
    OPERATION(Imag)
    {
        // The imaginary part moves into the real part, and the new imaginary part is zero.
        if constexpr (Traits::isComplex)
            acc = T(acc.imag(), 0.0);
        NEXT;
    }
    // a temporary cell pushed and multiplied by a constant
    OPERATION(TempMulConst)
    {
        BODY_TempMulConst;
        NEXT;
    }
    OPERATION(AddTempMulConst)
    {
        // Adds temporary cell arg times the inline constant without touching the stack.
        acc = acc + pTemps[u.arg] * V::read(pc);
        pc += V::cUnits;
        NEXT;
    }
    OPERATION(SubTempMulConst)
    {
        acc = acc - pTemps[u.arg] * V::read(pc);
        pc += V::cUnits;
        NEXT;
    }
    OPERATION(MulConstAddTempMulConst)
    {
        BODY_MulConstAddTempMulConst;
        NEXT;
    }
    OPERATION(MulConstSubTempMulConst)
    {
        BODY_MulConstSubTempMulConst;
        NEXT;
    }
    OPERATION(PushVarSubVar)
    {
        BODY_PushVarSubVar;
        NEXT;
    }
    OPERATION(TempMulConstAddTempMulConst)
    {
        *sp++ = acc;
        // The layout is this unit with the first cell, then the first constant, then a unit whose
        // arg is the second cell, then the second constant. After the push, acc is cell1*c1 +
        // cell2*c2.
        acc = pTemps[u.arg] * V::read(pc) + pTemps[pc[V::cUnits].arg] * V::read(pc + V::cUnits + 1);
        pc += 2 * V::cUnits + 1;
        NEXT;
    }
    OPERATION(TempMulConstSubTempMulConst)
    {
        BODY_TempMulConstSubTempMulConst;
        NEXT;
    }
    OPERATION(MulVarRevSubConst)
    {
        // Constant minus acc times x[arg]: with constant 10, acc 2 and x[arg] 3, the result is 4.
        acc = V::read(pc) - acc * x[u.arg];
        pc += V::cUnits;
        NEXT;
    }
    OPERATION(MulVarAdd)
    {
        // Pops the cell below and adds acc times x[arg] to it: below 1, acc 2 and x[arg] 3 give 7.
        BODY_MulVarAdd;
        NEXT;
    }
    OPERATION(MulVarSub)
    {
        acc = *--sp - acc * x[u.arg];
        NEXT;
    }
    OPERATION(PutLoadMulVar)
    {
        BODY_PutLoadMulVar;
        NEXT;
    }
    // sin and cos of one operand in one call, the other one into temporary cell arg
    // (real build only: the sine and cosine of the call are those of sin and cos)
    OPERATION(SinCos)
    {
        BODY_SinCos;
        NEXT;
    }
    OPERATION(CosSin)
    {
        BODY_CosSin;
        NEXT;
    }
    // temporary cells and results of a program
    OPERATION(Store)
    {
        // Copies acc into temporary cell arg and keeps it as the top.
        pTemps[u.arg] = acc;
        NEXT;
    }
    OPERATION(Load)
    {
        *sp++ = acc;
        // Pushes acc and makes temporary cell arg the new top.
        acc = pTemps[u.arg];
        NEXT;
    }
    OPERATION(Put)
    {
        BODY_Put;
        NEXT;
    }
    OPERATION(PutLoad)
    {
        BODY_PutLoad;
        NEXT;
    }
    OPERATION(PutHead)
    {
        pResults[u.arg] = acc;
        // With headOnly the run ends at the first head result, after writing it, and the rest of
        // the program is skipped.
        if (headOnly)
            return acc;
        acc = *--sp;
        NEXT;
    }
    OPERATION(PutHeadLoad)
    {
        pResults[u.arg] = acc;
        if (headOnly)
            return acc;
        // As in PutLoad, the top is reloaded from temporary cell temp rather than popped.
        acc = pTemps[u.temp];
        NEXT;
    }
#if EQNKIT_THREADED_CODE
    // the joined runs of code made for this machine alone (joinRuns)
#define EQNKIT_PAIR_HANDLER(name, first, second)                                                                       \
    run##name:                                                                                                         \
    {                                                                                                                  \
        BODY_##first;                                                                                                  \
        THEN(op##second);                                                                                              \
    }
#define EQNKIT_RUN_HANDLER(name, first, rest)                                                                          \
    run##name:                                                                                                         \
    {                                                                                                                  \
        BODY_##first;                                                                                                  \
        THEN(run##rest);                                                                                               \
    }
    // A pair handler runs its first operation's body, then jumps into the second operation's own
    // handler. A longer run jumps into the handler of the run that holds its rest.
    EQNKIT_JOINED_RUNS(EQNKIT_PAIR_HANDLER, EQNKIT_RUN_HANDLER)
#undef EQNKIT_PAIR_HANDLER
#undef EQNKIT_RUN_HANDLER
#else
        }
    }
#endif
}

#undef OPERATION
#undef NEXT
#undef THEN
#undef STORE_AND_READ
#undef BODY_PushVarSubVar
#undef BODY_CosSin
#undef BODY_SinCos
#undef BODY_MulConstAddTempMulConst
#undef BODY_MulConstSubTempMulConst
#undef BODY_MulVar
#undef BODY_MulPar
#undef BODY_MulVarAdd
#undef BODY_TempMulConst
#undef BODY_RevSubConst
#undef BODY_PutLoad
#undef BODY_PutLoadMulVar
#undef BODY_MulConst
#undef BODY_TempMulConstSubTempMulConst
#undef BODY_PushConst
#undef BODY_Put

// The operations that reach the solver take the top cell by value and give the new one
// back, so that the top cell never leaves its register.
template <typename T> template <typename F> T CU<T>::statistic(T s, F&& read)
{
    // Statistics need a solver with a store, and the index in the real part of s must fall inside
    // that store.
    TD_ASSERT(_pSolver);
    StatisticsStore<T>* pStore = _pSolver->getStatisticsStore();
    TD_ASSERT(pStore);
    td::INT4 iStat = toIndex(realPart(s));
    TD_ASSERT(iStat >= 0);
    TD_ASSERT(static_cast<td::UINT4>(iStat) < pStore->size());
    double v = read(pStore->record(static_cast<td::UINT4>(iStat)));
    // In the complex build only the real part is replaced; the imaginary part of s passes through.
    if constexpr (Traits::isComplex)
        s.real(v);
    else
        s = v;
    return s;
}

// One value of generator s; a complex value takes its real and imaginary part from two
// draws in turn.
template <typename T> T CU<T>::draw(T s)
{
    // The real part of s selects the generator; a negative index fails the assertion.
    td::INT4 iGen = toIndex(realPart(s));
    TD_ASSERT(iGen >= 0);
    TD_ASSERT(_pSolver);
    RndGenManager* pManager = _pSolver->getRndGenManager();
    TD_ASSERT(pManager);
    double re = 0;
    pManager->draw(iGen, re);
    if constexpr (Traits::isComplex)
    {
        double im = 0;
        pManager->draw(iGen, im);
        return T(re, im);
    }
    else
        return re;
}

} // namespace sl

#include "CULimits.inl"

namespace sl
{
// Instantiated for the real and the complex build that Traits::isComplex tells apart.
template class CU<double>;
template class CU<std::complex<double>>;
} // namespace sl
