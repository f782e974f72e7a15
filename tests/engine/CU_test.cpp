/*
 * Runs short postfix programs end to end and checks what they return. Each case turns its operands
 * and one operator or function into tokens, compiles them through test::make into an evaluator
 * owned by the test pools, and evaluates it with a sl::CU bound to a fake solver. The same
 * templates drive the real and the complex build, so paired tables show where the builds differ,
 * for example in which part a logical operation reads. Further tests read statistics, limits and
 * generators from the solver's stores, check which codes compilation refuses and that a refused
 * evaluator still evaluates to NaN, the 64-cell stack limit, the table of fused operations and the
 * sine cache.
 */
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "EngineSupport.h"
#include "EvaluatorRun.h"
#include "FunctionTraits.h"
#include "OpcodeTable.h"

namespace
{
using test::Cmplx;
using C = sl::TokenCodes;
// NaN appears both as an input and as an expected value, so results go through same(), which
// counts two NaNs as equal although NaN == NaN is false.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Bundles what one evaluation needs: pools that own the compiled evaluators and a fake solver with
// one variable and one parameter. FakeSolver takes the variable count first, as
// ModelWithoutVariablesEvaluates shows by setting par(0) and par(1) on FakeSolver(0, 2).
template <typename T> struct Machine
{
    using K = test::Tokens<T>;
    test::Pools<T> pools;
    test::FakeSolver<T> solver{1, 1};

    // Each call compiles a new evaluator into the shared pools, sized by the solver's variable
    // count, and evaluates it with a new sl::CU. Whatever the test put into the solver beforehand
    // (statistics, limits, generators, values) is what the run reads, and generator state carries
    // from one call to the next, so two runs return 20 and then 21.
    T run(const std::vector<sl::Token<T>>& postfix)
    {
        sl::Evaluator<T>* e = test::make(pools, postfix, solver.nVars);
        sl::CU<T> cu(&solver);
        return cu.evaluate(*e);
    }
};

// Requires an exact match, with NaN equal to NaN; because == also treats +0 and -0 as equal, the
// tests that care about the sign of zero check std::signbit as well.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }
bool same(const Cmplx& a, const Cmplx& b) { return same(a.real(), b.real()) && same(a.imag(), b.imag()); }
// Complex library functions may differ from constant-folded references in the last bits.
bool near(double a, double b) { return same(a, b) || std::fabs(a - b) <= 1e-14 * std::fmax(1.0, std::fabs(b)); }
// Each part is compared on its own, so a NaN in one part must be matched by a NaN in the same
// part.
bool near(const Cmplx& a, const Cmplx& b) { return near(a.real(), b.real()) && near(a.imag(), b.imag()); }

using KD = test::Tokens<double>;
using KC = test::Tokens<Cmplx>;

// One row of the real table: the operands are pushed in order, then op, and name labels a failure.
struct RealCase
{
    const char* name;
    std::vector<double> operands;
    sl::Token<double> op;
    double expected;
};

// bin pairs two operands with an operator token, un one operand with a function token, and fn2 two
// operands with a function token; a is always pushed before b.
RealCase bin(const char* n, double a, double b, td::BYTE code, double r) { return {n, {a, b}, KD::op(code), r}; }
RealCase un(const char* n, double a, td::BYTE fn, double r) { return {n, {a}, KD::fn(fn), r}; }
RealCase fn2(const char* n, double a, double b, td::BYTE fn, double r) { return {n, {a, b}, KD::fn(fn), r}; }

TEST(CU, RealOpcodesMatchReferenceValues)
{
    // A reversed sub of 5 then 2 gives 2 - 5 = -3, and a reversed div by zero of 0 then 2 gives 2
    // / 0 = Inf. Any nonzero value, NaN included, counts as true, and every comparison with NaN is
    // false except not-equal. Round takes a digit count and rounds half away from zero (1.25 to
    // one digit gives 1.3, -2.5 gives -3); negative counts round to tens. The disc rows agree with
    // origin + |step| * floor((x - origin) / |step|): 7.3 with origin 1 and step -2 gives 1 + 2 *
    // floor(3.15) = 7, and -2.6 gives 1 + 2 * floor(-1.8) = -3.
    const RealCase cases[] = {
        bin("add", 2, 3, C::ADD, 5),
        bin("sub", 5, 3, C::SUB, 2),
        bin("mul", 4, 2.5, C::MUL, 10),
        bin("div", 1, 4, C::DIV, 0.25),
        bin("div by zero", 1, 0, C::DIV, Inf),
        bin("negative div by zero", -1, 0, C::DIV, -Inf),
        bin("zero by zero", 0, 0, C::DIV, NaN),
        bin("pow", 2, 10, C::POW, 1024),
        bin("or zeros", 0, 0, C::LOGIC_OR, 0),
        bin("or NaN", 0, NaN, C::LOGIC_OR, 1),
        bin("and NaN", 1, NaN, C::LOGIC_AND, 1),
        bin("and zero", 1, 0, C::LOGIC_AND, 0),
        bin("xor one", 2, 0, C::LOGIC_XOR, 1),
        bin("xor NaN and one", NaN, 1, C::LOGIC_XOR, 0),
        bin("greater", 2, 1, C::GREATER, 1),
        bin("greater NaN", NaN, 1, C::GREATER, 0),
        bin("greater equal", 1, 1, C::GREATER_EQUAL, 1),
        bin("less", 1, 2, C::LESS, 1),
        bin("less equal NaN", 1, NaN, C::LESS_EQUAL, 0),
        bin("equal NaN", NaN, NaN, C::EQUAL, 0),
        bin("not equal NaN", NaN, NaN, C::NOT_EQUAL, 1),
        bin("not equal same", 3, 3, C::NOT_EQUAL, 0),
        {"not zero", {0}, KD::op(C::LOGIC_NEGATION), 1},
        {"not NaN", {NaN}, KD::op(C::LOGIC_NEGATION), 0},
        bin("assign", 1, 2, C::ASSIGN, 2),
        bin("add assign", 1, 2, C::ADD_ASSIGN, 3),
        bin("sub assign", 1, 2, C::SUB_ASSIGN, 1),
        bin("mul assign", 3, 2, C::MUL_ASSIGN, 6),
        bin("div assign", 4, 2, C::DIV_ASSIGN, 0.5),
        bin("reversed sub", 5, 2, C::REV_SUB, -3),
        bin("reversed div", 4, 2, C::REV_DIV, 0.5),
        bin("reversed div by zero", 0, 2, C::REV_DIV, Inf),
        bin("reversed pow", 2, 3, C::REV_POW, 9),
        un("abs", -2, C::ABS, 2),
        un("acos", 0.5, C::ACOS, 1.0471975511965979),
        un("asin", 0.5, C::ASIN, 0.5235987755982989),
        un("atg", 1, C::ATG, std::atan(1.0)),
        un("cos", 1, C::COS, std::cos(1.0)),
        un("exp", 1, C::EXP, std::exp(1.0)),
        un("sqrt", 2, C::SQRT, std::sqrt(2.0)),
        un("sqrt of negative", -1, C::SQRT, NaN),
        un("ln", 2, C::LN, std::log(2.0)),
        un("log", 1000, C::LOG, 3),
        un("sin", 1, C::SIN, std::sin(1.0)),
        un("tg", 1, C::TG, std::tan(1.0)),
        un("sqr", -3, C::SQR, 9),
        fn2("atg2 takes the ordinate first", 1, 2, C::ATG2, std::atan2(1.0, 2.0)),
        fn2("min", 3, 1, C::MIN, 1),
        fn2("min keeps NaN below", NaN, 1, C::MIN, NaN),
        fn2("max", 1, 3, C::MAX, 3),
        un("sign negative", -2, C::SIGN, -1),
        un("sign positive", 0.1, C::SIGN, 1),
        un("sign NaN", NaN, C::SIGN, 0),
        un("sinh", 1, C::SINH, std::sinh(1.0)),
        un("cosh", 1, C::COSH, std::cosh(1.0)),
        un("tgh", 1, C::TGH, std::tanh(1.0)),
        un("asnh", 1, C::ASNH, std::asinh(1.0)),
        un("acsh", 2, C::ACSH, std::acosh(2.0)),
        un("atgh", 0.5, C::ATGH, std::atanh(0.5)),
        fn2("round up a half", 1.25, 1, C::ROUND, 1.3),
        fn2("round a negative half", -2.5, 0, C::ROUND, -3),
        fn2("round to tens", 123.456, -1, C::ROUND, 120),
        fn2("round clamps its digits", 1.5, 400, C::ROUND, 1.5),
        fn2("round keeps a value too large to scale", 1e300, 10, C::ROUND, 1e300),
        fn2("round to more digits than a double holds", 2, 400, C::ROUND, 2),
        fn2("round of infinity", -Inf, 2, C::ROUND, -Inf),
        fn2("round with NaN digits", 1.5, NaN, C::ROUND, NaN),
        fn2("round with infinite digits", 1.5, Inf, C::ROUND, NaN),
        {"disc", {7.3, 1, 2}, KD::fn(C::DISC), 7},
        {"disc below the origin", {-0.9, 0, 1}, KD::fn(C::DISC), -1},
        {"disc with a negative step", {7.3, 1, -2}, KD::fn(C::DISC), 7},
        {"disc below the origin with a negative step", {-2.6, 1, -2}, KD::fn(C::DISC), -3},
        {"disc with zero step", {5, 0, 0}, KD::fn(C::DISC), NaN},
        {"disc of infinity", {Inf, 0, 1}, KD::fn(C::DISC), NaN},
        {"disc of NaN", {NaN, 0, 1}, KD::fn(C::DISC), NaN},
    };
    // A fresh Machine per row, so no evaluator or solver state passes from one case to the next.
    for (const RealCase& c : cases)
    {
        Machine<double> m;
        std::vector<sl::Token<double>> postfix;
        for (double v : c.operands)
            postfix.push_back(KD::num(v));
        postfix.push_back(c.op);
        double v = m.run(postfix);
        // near rather than same, because rows such as acos and asin carry literals that may differ
        // from the library result in the last bits.
        EXPECT_TRUE(near(v, c.expected)) << c.name << ": " << v << " != " << c.expected;
    }
}

// The complex counterpart of RealCase; most expected values are computed with std::complex on the
// same operands.
struct CmplxCase
{
    const char* name;
    std::vector<Cmplx> operands;
    sl::Token<Cmplx> op;
    Cmplx expected;
};

TEST(CU, ComplexOpcodesMatchReferenceValues)
{
    const Cmplx a(1, 2), b(3, -1);
    const double pi2 = 1.5707963267948966;
    // Or and and read only the real parts, while xor and not also see the imaginary part, so 0 +
    // 1i counts as true for them. Greater and less compare real parts, while equal and not-equal
    // compare both parts. Min and max return a whole operand, (2, 9) and (3, 1) here, and atg2
    // takes a single operand, the angle of 0 + 2i. Reversed div and div assign both give b / a,
    // and ptor of a negative radius gives 0.
    const CmplxCase cases[] = {
        {"add", {a, b}, KC::op(C::ADD), a + b},
        {"sub", {a, b}, KC::op(C::SUB), a - b},
        {"mul", {a, b}, KC::op(C::MUL), a * b},
        {"div", {a, b}, KC::op(C::DIV), a / b},
        {"reversed div", {a, b}, KC::op(C::REV_DIV), b / a},
        {"div assign", {a, b}, KC::op(C::DIV_ASSIGN), b / a},
        {"pow", {a, b}, KC::op(C::POW), std::pow(a, b)},
        {"reversed pow", {a, b}, KC::op(C::REV_POW), std::pow(b, a)},
        {"or looks at real parts", {Cmplx(0, 5), Cmplx(0, 0)}, KC::op(C::LOGIC_OR), 0},
        {"and looks at real parts", {Cmplx(1, 0), Cmplx(0, 1)}, KC::op(C::LOGIC_AND), 0},
        {"and of real parts", {Cmplx(1, 0), Cmplx(2, 1)}, KC::op(C::LOGIC_AND), 1},
        {"xor sees imaginary parts", {Cmplx(0, 1), Cmplx(0, 0)}, KC::op(C::LOGIC_XOR), 1},
        {"not sees imaginary parts", {Cmplx(0, 1)}, KC::op(C::LOGIC_NEGATION), 0},
        {"not of zero", {Cmplx(0, 0)}, KC::op(C::LOGIC_NEGATION), 1},
        {"greater compares real parts", {Cmplx(2, 0), Cmplx(1, 5)}, KC::op(C::GREATER), 1},
        {"less compares real parts", {Cmplx(2, 0), Cmplx(1, 5)}, KC::op(C::LESS), 0},
        {"equal compares both parts", {Cmplx(1, 2), Cmplx(1, 3)}, KC::op(C::EQUAL), 0},
        {"not equal compares both parts", {Cmplx(1, 2), Cmplx(1, 3)}, KC::op(C::NOT_EQUAL), 1},
        {"min takes the whole operand", {Cmplx(3, 1), Cmplx(2, 9)}, KC::fn(C::MIN), Cmplx(2, 9)},
        {"max takes the whole operand", {Cmplx(3, 1), Cmplx(2, 9)}, KC::fn(C::MAX), Cmplx(3, 1)},
        {"abs", {Cmplx(3, 4)}, KC::fn(C::ABS), 5},
        {"acos", {Cmplx(0.5, 0)}, KC::fn(C::ACOS), std::acos(Cmplx(0.5, 0))},
        {"sqrt of minus one", {Cmplx(-1, 0)}, KC::fn(C::SQRT), std::sqrt(Cmplx(-1, 0))},
        {"ln", {a}, KC::fn(C::LN), std::log(a)},
        {"log", {a}, KC::fn(C::LOG), std::log(a) * 0.4342944819032518},
        {"cosh", {a}, KC::fn(C::COSH), std::cosh(a)},
        {"atgh", {a}, KC::fn(C::ATGH), std::atanh(a)},
        {"atg2 is the angle of one operand", {Cmplx(0, 2)}, KC::fn(C::ATG2), Cmplx(pi2, 0)},
        {"sign of the real part", {Cmplx(-3, 2)}, KC::fn(C::SIGN), -1},
        {"round both parts", {Cmplx(1.25, -2.25), Cmplx(1, 0)}, KC::fn(C::ROUND), Cmplx(1.3, -2.3)},
        {"round with NaN digits", {Cmplx(1.25, 1), Cmplx(NaN, 0)}, KC::fn(C::ROUND), Cmplx(NaN, NaN)},
        {"round keeps parts too large to scale", {Cmplx(1e300, 2), Cmplx(400, 0)}, KC::fn(C::ROUND), Cmplx(1e300, 2)},
        {"conj", {a}, KC::fn(C::CONJ), Cmplx(1, -2)},
        {"cabs", {Cmplx(-1, -2)}, KC::fn(C::CABS), Cmplx(1, 2)},
        {"rtop", {Cmplx(0, 2)}, KC::fn(C::RTOP), Cmplx(2, pi2)},
        {"ptor", {Cmplx(2, 0.5)}, KC::fn(C::PTOR), Cmplx(2 * std::cos(0.5), 2 * std::sin(0.5))},
        {"ptor of a negative radius", {Cmplx(-1, 1)}, KC::fn(C::PTOR), 0},
        {"real", {a}, KC::fn(C::REAL), 1},
        {"imag", {a}, KC::fn(C::IMAG), 2},
    };
    for (const CmplxCase& c : cases)
    {
        Machine<Cmplx> m;
        std::vector<sl::Token<Cmplx>> postfix;
        for (const Cmplx& v : c.operands)
            postfix.push_back(KC::num(v));
        postfix.push_back(c.op);
        Cmplx v = m.run(postfix);
        EXPECT_TRUE(near(v, c.expected)) << c.name << ": " << v << " != " << c.expected;
    }
}

// Only requires some part of (1 + 1i) / 0 to be infinite or NaN; which part is left to the complex
// division.
TEST(CU, ComplexDivisionByZeroGivesTheFloatingPointResult)
{
    Machine<Cmplx> m;
    Cmplx v = m.run({KC::num(Cmplx(1, 1)), KC::num(Cmplx(0, 0)), KC::op(C::DIV)});
    EXPECT_FALSE(std::isfinite(v.real()) && std::isfinite(v.imag()));
}

// same() cannot tell +0 from -0, so the sign of the imaginary part of conj(1 + 0i) is checked
// directly.
TEST(CU, ConjugateOfARealValueKeepsAPositiveZero)
{
    Machine<Cmplx> m;
    Cmplx v = m.run({KC::num(Cmplx(1, 0)), KC::fn(C::CONJ)});
    EXPECT_FALSE(std::signbit(v.imag()));
}

// Compiled without running, a push followed by atg2 needs one cell, because in the complex build
// atg2 consumes one operand and pushes one result.
TEST(CU, ComplexAtg2LeavesTheStackDepthUnchanged)
{
    test::Pools<Cmplx> pools;
    sl::Evaluator<Cmplx> e;
    ASSERT_TRUE(test::compile(e, pools.data, {KC::num(Cmplx(0, 2)), KC::fn(C::ATG2)}, 0));
    EXPECT_EQ(e.getStackDepth(), 1);
    // Two arguments leave a cell over: refused at run time, orderly.
    Machine<Cmplx> m;
    // Only the real part of the result is checked for NaN.
    EXPECT_TRUE(std::isnan(m.run({KC::num(1), KC::num(2), KC::fn(C::ATG2)}).real()));
}

// Sets up three statistics records in the solver's store. Record 0 is left as created, record 1 is
// written by hand with one value and a squared-deviation sum of 4, and record 2 is fed 1, 2 and 3.
// Each case then runs a single function token whose value is the record index. The var rows agree
// with squared deviations over count: record 1 gives 4 / 1 = 4, and record 2, with mean 2 and
// squared deviations 1 + 0 + 1, gives 2 / 3. An empty record gives 0 for var and dev and DBL_MAX
// for its minimum.
template <typename T> void checkStatistics()
{
    using K = test::Tokens<T>;
    Machine<T> m;
    m.solver.stats.reserve(3);
    // The reference is taken only so that record 0 exists; the cast to void silences the
    // unused-variable warning.
    sl::StatisticsRecord& empty = m.solver.stats.record(0);
    (void)empty;
    sl::StatisticsRecord& one = m.solver.stats.record(1);
    one.count = 1;
    one.sumSqDev = 4;
    sl::StatisticsRecord& three = m.solver.stats.record(2);
    for (double x : {1.0, 2.0, 3.0})
        three.feed(x);

    struct Case
    {
        const char* name;
        td::BYTE fn;
        double stat;
        double expected;
    } cases[] = {
        {"var of no values", C::VAR, 0, 0},
        {"dev of no values", C::DEV, 0, 0},
        {"var of one value", C::VAR, 1, 4},
        {"dev of one value", C::DEV, 1, 2},
        {"var of three", C::VAR, 2, 2.0 / 3.0},
        {"dev of three", C::DEV, 2, 1},
        {"min", C::SMIN, 2, 1},
        {"max", C::SMAX, 2, 3},
        {"avg", C::AVG, 2, 2},
        {"min of no values", C::SMIN, 0, DBL_MAX},
    };
    for (const Case& c : cases)
    {
        // The record index travels as the token's value; in the complex build T(c.stat) puts it in
        // the real part.
        T v = m.run({K::fn(c.fn, T(c.stat))});
        EXPECT_TRUE(same(v, T(c.expected))) << c.name;
    }
}

TEST(CU, StatisticsOperationsReadTheRecordsInBothBuilds)
{
    checkStatistics<double>();
    checkStatistics<Cmplx>();
}

// For each case a fresh machine gets one limit with bounds 0 and 10, the case's current value and
// one derivative holding the value derivative. The token's value packs the limit id with derivPos,
// where 0 reads the function value and 1 reads the derivative. The table expects the derivative
// only when the current value lies strictly inside the bounds (5) or is NaN, and 0 at either
// bound.
template <typename T> void checkLimits()
{
    using K = test::Tokens<T>;
    // In the complex build T(2) * T(0) is zero, so the stored derivative is 1.5 + 0i; the real
    // build stores 7.
    const T derivative = sl::ValueTraits<T>::isComplex ? T(1.5) + T(2) * T(0) : T(7);
    struct Case
    {
        const char* name;
        double current;
        td::UINT4 derivPos;
        bool expectDerivative;
        double expectedValue;
    } cases[] = {
        {"function value", 5, 0, false, 5},
        {"derivative inside the bounds", 5, 1, true, 0},
        {"derivative at the upper bound", 10, 1, false, 0},
        {"derivative at the lower bound", 0, 1, false, 0},
        {"derivative of a NaN value", NaN, 1, true, 0},
        {"function value NaN", NaN, 0, false, NaN},
    };
    for (const Case& c : cases)
    {
        Machine<T> m;
        td::UINT4 id = m.solver.limits.add();
        sl::FnLimit<T>& limit = m.solver.limits[id];
        limit._currentValue = c.current;
        limit._lowerBound = 0;
        limit._upperBound = 10;
        m.solver.limits.addDerivative(id, nullptr, 0);
        limit._derivEvaluators[0].value = derivative;
        // What the solver's walk stored.
        m.solver.limits.beginWalk();
        // packLimitWord joins the id returned by add() and derivPos into the single value the
        // LIMIT token carries.
        T v = m.run({K::fn(C::LIMIT, T(sl::packLimitWord(id, c.derivPos)))});
        EXPECT_TRUE(same(v, c.expectDerivative ? derivative : T(c.expectedValue))) << c.name;
    }
}

TEST(CU, LimitReadsValueOrDerivative)
{
    checkLimits<double>();
    checkLimits<Cmplx>();
}

// The real build gets two generators. The token value 1 picks the second one, which starts at 20,
// and each run draws once, so successive runs give 20 and 21. In the complex build one run draws
// twice from generator 0, so the real part is 10 and the imaginary part is 11.
TEST(CU, RandomDrawsOnceInTheRealBuildAndTwiceInTheComplexBuild)
{
    Machine<double> real;
    td::String first("g"), name("h");
    real.solver.generators.add(first, new test::CountingGen(10));
    real.solver.generators.add(name, new test::CountingGen(20));
    EXPECT_EQ(real.run({KD::fn(C::RND, 1)}), 20);
    EXPECT_EQ(real.run({KD::fn(C::RND, 1)}), 21);

    Machine<Cmplx> cmplx;
    td::String g("g");
    cmplx.solver.generators.add(g, new test::CountingGen(10));
    EXPECT_EQ(cmplx.run({KC::fn(C::RND, 0)}), Cmplx(10, 11));
}

// For each token, two numbers compile and then the token must be refused, which marks the
// evaluator refused. Evaluating that evaluator yields a NaN real part. Executing it with a target
// set returns false and leaves the solver's variable 0 at 0, so a refused evaluator stores
// nothing.
template <typename T> void checkRefusedCodes(const std::vector<sl::Token<T>>& tokens)
{
    using K = test::Tokens<T>;
    for (const sl::Token<T>& tok : tokens)
    {
        test::Pools<T> pools;
        sl::Evaluator<T>* e = pools.data.newEvaluator();
        e->init(pools.data, 3, 2, 0, 0);
        ASSERT_TRUE(e->compileToken(K::num(T(1)), 0));
        ASSERT_TRUE(e->compileToken(K::num(T(2)), 0));
        EXPECT_FALSE(e->compileToken(tok, 0)) << int(tok.type) << "/" << int(tok.functionID());
        EXPECT_TRUE(e->isRefused());
        test::FakeSolver<T> solver(1, 0);
        sl::CU<T> cu(&solver);
        EXPECT_TRUE(std::isnan(sl::realPart(cu.evaluate(*e))));
        e->setTarget(0, 0, '=');
        EXPECT_FALSE(sl::EvaluatorRun<T>::execute(*e, cu));
        EXPECT_EQ(solver.var(0), T(0));
    }
}

// Each function of a build compiles with its operands on the stack when its row of the
// function table names an operation; the others are refused where compiled.
template <typename T> std::vector<sl::Token<T>> checkFunctionsAndKeepRefused()
{
    using K = test::Tokens<T>;
    std::vector<sl::Token<T>> refused;
    // Walks every function code from cFirstFunction up to, but not including, the build's
    // cPushInt, so the range differs between the real and the complex build.
    for (td::BYTE code = C::cFirstFunction; code < sl::ValueTraits<T>::cPushInt; ++code)
    {
        const bool runs = sl::functionTraits<T>(code).hasOperation;
        test::Pools<T> pools;
        sl::Evaluator<T>* e = pools.data.newEvaluator();
        // Statistics, limits and draws push their token's operand first.
        e->init(pools.data, 5, 4, 0, 0);
        // Three operands are pushed, enough for disc, which takes three according to the operand
        // counts checked in FusedFormsAreThoseOfTheFourPushes.
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(e->compileToken(K::num(T(i)), 0));
        // Compilation must succeed exactly when the table row has an operation; the code's printed
        // name labels a failure.
        EXPECT_EQ(e->compileToken(K::fn(code), 0), runs) << sl::Token<T>::printName(code);
        if (!runs)
            refused.push_back(K::fn(code));
    }
    return refused;
}

TEST(CU, CodesWithoutOperationAreRefusedWhereCompiled)
{
    // The real build's refused operator codes and function code 200, extended by every function
    // that the table leaves without an operation; the complex list is different and also refuses
    // the comma.
    std::vector<sl::Token<double>> real = {KD::op(C::MOD),
                                           KD::op(C::BACKSLASH),
                                           KD::op(C::POW_ASSIGN),
                                           KD::op(C::OPEN_PARENTHESIS),
                                           KD::op(C::RND_GEN),
                                           KD::op(C::LAPLACE),
                                           KD::fn(200)};
    for (const sl::Token<double>& tok : checkFunctionsAndKeepRefused<double>())
        real.push_back(tok);
    checkRefusedCodes<double>(real);
    std::vector<sl::Token<Cmplx>> cmplx = {KC::op(C::MOD), KC::op(C::POW_ASSIGN), KC::op(C::COMMA)};
    for (const sl::Token<Cmplx>& tok : checkFunctionsAndKeepRefused<Cmplx>())
        cmplx.push_back(tok);
    checkRefusedCodes<Cmplx>(cmplx);
}

// Both push codes, as operator or as function tokens, must fail to compile and leave an evaluator
// that evaluates to NaN.
template <typename T> void checkPushCodesAreNoTokens()
{
    using K = test::Tokens<T>;
    using Tok = sl::Token<T>;
    for (const Tok& tok : {K::op(Tok::PSHI), K::op(Tok::PSHF), K::fn(Tok::PSHI), K::fn(Tok::PSHF)})
    {
        // Sized without constants: a push accepted here would read a constant never written.
        test::Pools<T> pools;
        sl::Evaluator<T> e;
        e.init(pools.data, 2, 0, 0, 0);
        EXPECT_FALSE(e.compileToken(tok, 0)) << int(tok.type) << "/" << int(tok.functionID());
        test::FakeSolver<T> solver(1, 0);
        sl::CU<T> cu(&solver);
        EXPECT_TRUE(std::isnan(sl::realPart(cu.evaluate(e))));
    }
}

TEST(CU, PushCodesAreRefusedAsTokens)
{
    checkPushCodesAreNoTokens<double>();
    checkPushCodesAreNoTokens<Cmplx>();
}

// The fused forms follow from the operation table: a push of a variable, a parameter, a
// constant or a temporary cell fuses with each plain binary arithmetic operation after it,
// and no other pair fuses.
TEST(CU, FusedFormsAreThoseOfTheFourPushes)
{
    using O = sl::Op;
    // The order here matches the order of each forms array, so binaries[k] fuses into forms[k].
    const O binaries[] = {O::Add, O::Sub, O::Mul, O::Div, O::RevSub, O::RevDiv};
    const std::pair<O, std::array<O, 6>> fused[] = {
        {O::PushVar, {O::AddVar, O::SubVar, O::MulVar, O::DivVar, O::RevSubVar, O::RevDivVar}},
        {O::PushPar, {O::AddPar, O::SubPar, O::MulPar, O::DivPar, O::RevSubPar, O::RevDivPar}},
        {O::PushConst, {O::AddConst, O::SubConst, O::MulConst, O::DivConst, O::RevSubConst, O::RevDivConst}},
        {O::Load, {O::AddTemp, O::SubTemp, O::MulTemp, O::DivTemp, O::RevSubTemp, O::RevDivTemp}}};
    int nFused = 0;
    // Every ordered pair of operations is checked, so a fused form outside the four-by-six grid,
    // or a missing one inside it, fails.
    for (std::size_t p = 0; p < sl::cOperationCount; ++p)
    {
        for (std::size_t q = 0; q < sl::cOperationCount; ++q)
        {
            const O push = static_cast<O>(p), op = static_cast<O>(q);
            O expected = O::End;
            for (const auto& [fusingPush, forms] : fused)
            {
                for (std::size_t k = 0; k < 6; ++k)
                {
                    if (push == fusingPush && op == binaries[k])
                        expected = forms[k];
                }
            }
            nFused += expected != O::End ? 1 : 0;
            EXPECT_EQ(sl::fusedOperation(push, op), expected) << p << " " << q;
        }
    }
    // Four pushes times six binary operations.
    EXPECT_EQ(nFused, 24);
    // Codes take the cells of their operation; atg2 takes one in the complex build.
    EXPECT_EQ(sl::OpcodeTable<double>::opcode(C::SUB_ASSIGN).operands, 2);
    EXPECT_EQ(sl::OpcodeTable<double>::opcode(C::LOGIC_NEGATION).operands, 1);
    EXPECT_EQ(sl::OpcodeTable<double>::opcode(C::DISC).operands, 3);
    EXPECT_EQ(sl::OpcodeTable<double>::opcode(C::ATG2).operands, 2);
    EXPECT_EQ(sl::OpcodeTable<Cmplx>::opcode(C::ATG2).operands, 1);
    // A push of a float constant takes no cells from the stack.
    EXPECT_EQ(sl::OpcodeTable<double>::opcode(sl::ValueTraits<double>::cPushFloat).operands, 0);
}

// All pushes come before the first add, so n ones and n - 1 adds need n cells and sum to n. With
// 64 the code compiles and gives 64; with 65 it fails to compile, and the unfinished evaluator
// evaluates to NaN.
TEST(CU, StackDepthIsCheckedWhenCompiled)
{
    for (int cells : {64, 65})
    {
        test::Pools<double> pools;
        std::vector<sl::Token<double>> postfix;
        for (int i = 0; i < cells; ++i)
            postfix.push_back(KD::num(1));
        for (int i = 1; i < cells; ++i)
            postfix.push_back(KD::op(C::ADD));
        sl::Evaluator<double> e;
        bool compiled = test::compile(e, pools.data, postfix, 0);
        test::FakeSolver<double> solver(1, 0);
        sl::CU<double> cu(&solver);
        if (cells == 64)
        {
            EXPECT_TRUE(compiled);
            EXPECT_EQ(e.getStackDepth(), 64);
            EXPECT_EQ(cu.evaluate(e), 64);
        }
        else
        {
            EXPECT_FALSE(compiled);
            EXPECT_TRUE(std::isnan(cu.evaluate(e)));
        }
    }
}

TEST(CU, MalformedCodeIsRefusedOrderly)
{
    Machine<double> m;
    // An operator without operands, and operands left over.
    EXPECT_TRUE(std::isnan(m.run({KD::op(C::ADD)})));
    // Three numbers and one add leave two cells at the end, which also counts as malformed.
    EXPECT_TRUE(std::isnan(m.run({KD::num(1), KD::num(2), KD::num(3), KD::op(C::ADD)})));
}

// An evaluator initialised with zero sizes and no code gives 0, whatever value variable 0 holds.
TEST(CU, EmptyInstructionListEvaluatesToZero)
{
    test::Pools<double> pools;
    sl::Evaluator<double> e;
    e.init(pools.data, 0, 0, 0, 0);
    test::FakeSolver<double> solver(1, 0);
    solver.var(0) = 5;
    sl::CU<double> cu(&solver);
    EXPECT_EQ(cu.evaluate(e), 0.0);
}

// With no variables, sym(0) and sym(1) are the two parameters, so the product is 3 * 4 = 12; the
// variable count passed to test::make is 0 to match.
TEST(CU, ModelWithoutVariablesEvaluates)
{
    test::FakeSolver<double> solver(0, 2);
    solver.par(0) = 3;
    solver.par(1) = 4;
    test::Pools<double> pools;
    sl::Evaluator<double>* e = test::make(pools, {KD::sym(0), KD::sym(1), KD::op(C::MUL)}, 0);
    sl::CU<double> cu(&solver);
    EXPECT_EQ(cu.evaluate(*e), 12);
    // The constructor that takes two pointers into the solver's values along with the solver must
    // give the same 12.
    sl::CU<double> same(solver.values.data(), solver.values.data(), &solver);
    EXPECT_EQ(same.evaluate(*e), 12);
}

// One sl::CU evaluates two evaluators from the same pools in turn. With variable 2 and parameter
// 3, a gives 2 - 3 = -1 and b gives 4 ^ 2 = 16, and a evaluated again still gives -1, so b's run
// leaves nothing that changes a.
TEST(CU, OneMachineRunsManyEvaluators)
{
    Machine<double> m;
    m.solver.var(0) = 2;
    m.solver.par(0) = 3;
    sl::Evaluator<double>* a = test::make(m.pools, {KD::sym(0), KD::sym(1), KD::op(C::SUB)}, 1);
    sl::Evaluator<double>* b = test::make(m.pools, {KD::num(4), KD::sym(0), KD::op(C::POW)}, 1);
    sl::CU<double> cu(&m.solver);
    EXPECT_EQ(cu.evaluate(*a), -1);
    EXPECT_EQ(cu.evaluate(*b), 16);
    EXPECT_EQ(cu.evaluate(*a), -1);
}

// Only one record exists, so index 1 is past the end and -1 is negative. Each must trip the
// assertion whose text the regular expression matches, with its parentheses escaped.
TEST(CUDeathTest, StatisticIndexOutsideTheStoreAsserts)
{
    Machine<double> m;
    m.solver.stats.reserve(1);
    EXPECT_DEATH(m.run({KD::fn(C::AVG, 1)}), "< pStore->size\\(\\)");
    EXPECT_DEATH(m.run({KD::fn(C::AVG, -1)}), "iStat >= 0");
}
} // namespace

// The cache of sines gives what the library gives for the same bits, whether the slot
// holds the argument already, another one (collisions in a run of many angles), or its
// initial zero; +0 and -0 and NaN are arguments of their own.
TEST(SineCache, GivesTheLibrarysValuesForEveryArgument)
{
    // The angles are both zeros, NaN, Inf, a huge value and a negative one, then 500 values k / 64
    // with k between -500 and 499. The second pass repeats them all, so every argument is asked
    // for again.
    sl::SineCache<double> cache;
    std::vector<double> angles{0.0, -0.0, NaN, Inf, 1e300, -3.5};
    for (int i = 0; i < 500; ++i)
        angles.push_back(std::ldexp(static_cast<double>(i * 7919 % 1000) - 500.0, -6));
    for (int pass = 0; pass < 2; ++pass)
    {
        for (double x : angles)
        {
            // Both outputs start at 1, so an output the cache failed to write shows up as a
            // mismatch.
            double s = 1, c = 1;
            cache.sineAndCosine(x, s, c);
            // Checked apart from same(), because same() treats -0 and +0 as equal.
            EXPECT_EQ(std::signbit(s), std::signbit(std::sin(x))) << x;
            EXPECT_TRUE(same(s, std::sin(x))) << x;
            EXPECT_TRUE(same(c, std::cos(x))) << x;
        }
    }
    // The complex cache is asked for the same argument twice and must match the library both
    // times.
    sl::SineCache<Cmplx> complexCache;
    const Cmplx z(0.5, -1.25);
    for (int pass = 0; pass < 2; ++pass)
    {
        Cmplx s, c;
        complexCache.sineAndCosine(z, s, c);
        EXPECT_TRUE(same(s, std::sin(z)));
        EXPECT_TRUE(same(c, std::cos(z)));
    }
}
