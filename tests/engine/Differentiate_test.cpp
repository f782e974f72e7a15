/*
 * Checks differentiation of expression trees in real and complex builds. It covers the printed
 * form of each rule's result, the literal types those results use, and refusals that are logged at
 * the key of the statement being built. The compiled derivative is compared with central
 * differences, both for each rule and for random compositions. It also checks that dependence
 * preparation leaves results unchanged for sum chains and single-leaf roots, that work grows
 * linearly with equation size, and that lim records carry derivative entries. Each case builds a
 * tree in a fresh TreeContext, differentiates it into a second tree from that context, then prints
 * or compiles and evaluates it. Every prepareDependence call that succeeds is paired with
 * forgetDependence.
 */
#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sc/MessageKeys.h>

#include "Differentiator.h"
#include "FunctionTraits.h"
#include "TreeSupport.h"
#include "support/MessageRecord.h"

namespace
{
using namespace test::treeNames;

template <typename T> using TreeOf = sl::ExpressionTree<T>;
template <typename T> using RulesOf = sl::Differentiator<T>;
template <typename T> using NodeOf = sl::ETNode<T>;

// The derivative of a tree by v as text (mode 1); "empty" for a zero derivative.
std::string derivativeText(test::TreeContext<double>& ctx, TreeOf<double>& tree, td::UINT4 v)
{
    TreeOf<double> out = ctx.tree();
    // A refusal becomes the string "failed" and a rootless success becomes "empty", so one string
    // comparison tells refusal, zero derivative and a real result apart.
    if (!tree.differentiate(out, v))
        return "failed";
    return out.getRoot() ? ctx.text(out, 1) : "empty";
}

// The functions of a build whose derivative rule is one of the given, in table order.
template <typename T> std::vector<td::BYTE> functionsOfRule(std::initializer_list<sl::DiffRule> rules)
{
    std::vector<td::BYTE> ids;
    // Ids from cFirstFunction up to, but not including, the build's cPushInt are taken as
    // functions. The result keeps table order, so case order and messages stay stable between
    // runs.
    for (td::BYTE id = C::cFirstFunction; id < sl::ValueTraits<T>::cPushInt; ++id)
    {
        // This is only a membership test, so a rule listed twice in the argument changes nothing.
        if (std::find(rules.begin(), rules.end(), sl::functionTraits<T>(id).rule) != rules.end())
            ids.push_back(id);
    }
    return ids;
}

TEST(Differentiate, ShapesOfTheRules)
{
    // A named constant with value e. Its power's expected text has no log factor because ln(e) is
    // 1, unlike 2^x, whose factor prints as 0.693147 (ln 2).
    const K e = Mk::make(C::E, 0, std::exp(1.0));
    // The expected texts show two kinds of zero. A tree not depending on the variable gives no
    // root ("empty"), while x/x still gives a tree that prints "0".
    struct Case
    {
        std::vector<K> tokens;
        td::UINT4 var;
        const char* text;
    } cases[] = {
        {{p(0), o(C::MUL), v(0)}, 0, "u[0]"},
        {{v(0), o(C::MUL), v(0)}, 0, "2*x[0]"},
        {{v(0), o(C::DIV), v(0)}, 0, "0"},
        {{v(1)}, 0, "empty"},
        {{p(0), o(C::ADD), Mk::parent(0)}, 0, "empty"},
        {{f(C::SIN), lp, v(0), rp}, 0, "cos(x[0])"},
        {{f(C::SIN), lp, n(2), o(C::MUL), v(0), rp}, 0, "2*cos(2*x[0])"},
        {{v(0), o(C::POW), n(3)}, 0, "3*(x[0]^2)"},
        {{v(0), o(C::POW), n(2)}, 0, "2*x[0]"},
        {{v(0), o(C::POW), n(1)}, 0, "1"},
        {{n(2), o(C::POW), v(0)}, 0, "0.693147*(2^x[0])"},
        {{e, o(C::POW), lp, n(3), o(C::MUL), v(0), rp}, 0, "3*(e^(3*x[0]))"},
        {{v(0), o(C::SUB), v(1)}, 1, "-1"},
        {{p(0), o(C::DIV), v(0)}, 0, "0-(u[0]/(x[0]^2))"},
        {{f(C::LN), lp, v(0), rp}, 0, "1/x[0]"},
        {{f(C::EXP), lp, v(0), rp}, 0, "exp(x[0])"},
        {{f(C::COS), lp, v(0), rp}, 0, "0-sin(x[0])"},
        {{f(C::SIGN), lp, v(0), rp}, 0, "0"},
        // A parent symbol with the variable's index is a constant.
        {{Mk::parent(0), o(C::MUL), v(0)}, 0, "main_s[0]"},
        {{v(0), o(C::POW), p(0)}, 0, "u[0]*(x[0]^(u[0]-1))"},
    };
    // Each case gets a fresh context, so log messages and symbols from one case cannot reach the
    // next.
    for (const Case& c : cases)
    {
        test::TreeContext<double> ctx;
        TreeOf<double> tree = ctx.tree();
        ASSERT_TRUE(tree.build(ctx.list(c.tokens))) << c.text;
        EXPECT_EQ(derivativeText(ctx, tree, c.var), c.text);
        // A successful derivative must log nothing, not even a warning.
        EXPECT_TRUE(ctx.log.messages.empty()) << c.text;
    }
}

TEST(Differentiate, LiteralTypesOfTheRules)
{
    test::TreeContext<double> ctx;
    TreeOf<double> tree = ctx.tree();
    // For 2^x the derivative is ln2*(2^x), so the root's left node is the log factor.
    ctx.build(tree, {n(2), o(C::POW), v(0)});
    TreeOf<double> out = ctx.tree();
    ASSERT_TRUE(tree.differentiate(out, 0));
    EXPECT_EQ(out.getRoot()->pLeftNode->pToken->type, C::REAL_LITERAL);
    // The factor must be a real literal holding exactly std::log(2.0), not a rounded or integer
    // value.
    EXPECT_EQ(out.getRoot()->pLeftNode->pToken->value, std::log(2.0));
    TreeOf<double> square = ctx.tree();
    ctx.build(square, {v(0), o(C::POW), n(3)});
    TreeOf<double> dsquare = ctx.tree();
    ASSERT_TRUE(square.differentiate(dsquare, 0));
    // For x^3 the result 3*(x^2) keeps both the coefficient 3 and the lowered exponent 2 as
    // integer literals, because they come from an integer exponent.
    EXPECT_EQ(dsquare.getRoot()->pLeftNode->pToken->type, C::INT_LITERAL);
    EXPECT_EQ(dsquare.getRoot()->pRightNode->pRightNode->pToken->type, C::INT_LITERAL);
}

// ---- what has no derivative ----

struct Refusal
{
    // The name appears in failure output, make builds the subtree inside the tree it is given, and
    // entry is the name expected in the error log.
    const char* name;
    std::function<NodeOf<double>*(TreeOf<double>&)> make;
    const char* entry;
};

// The entries stand at the line of the statement being built (the context's key line 7),
// not at the solver's current line 12.
TEST(Differentiate, WithoutDerivativeTheLogAndTheKey)
{
    const std::string fn = "(7,NLEqs):Function @ cannot be differentiated and thus cannot be used as part of NLEqs!";
    // Only the first '@' is replaced; the template has exactly one.
    auto fnText = [&fn](const char* name) { return std::string(fn).replace(fn.find('@'), 1, name); };
    auto opText = [](const char* name) {
        return std::string("(7,NLEqs):Differentiation is not defined for operator '") + name + "'";
    };
    // Every function without a derivative, its argument depending in each place it can.
    std::vector<Refusal> cases;
    // A one-argument function gets one case; any other function gets two, with the variable first
    // or second and the literal 1 in the other slot.
    for (td::BYTE id : functionsOfRule<double>({sl::DiffRule::None}))
    {
        const char* name = sl::Token<double>::printName(id);
        if (sl::functionTraits<double>(id).arity == 1)
        {
            cases.push_back(
                {name, [id](TreeOf<double>& t) { return t.newOperator(id, t.newSymbol(0), nullptr); }, name});
            continue;
        }
        cases.push_back(
            {name,
             [id](TreeOf<double>& t) { return t.newOperator(id, t.newSymbol(0), t.newLiteral(C::INT_LITERAL, 1)); },
             name});
        cases.push_back(
            {name,
             [id](TreeOf<double>& t) { return t.newOperator(id, t.newLiteral(C::INT_LITERAL, 1), t.newSymbol(0)); },
             name});
    }
    // Without this, a build with no refused functions would pass the loop below vacuously.
    ASSERT_FALSE(cases.empty());
    for (const Refusal& c : cases)
    {
        test::TreeContext<double> ctx;
        TreeOf<double> tree = ctx.tree();
        // sin(f(x)): the refusal inside a chain
        tree.pushRoot(tree.newOperator(C::SIN, c.make(tree), nullptr));
        EXPECT_EQ(derivativeText(ctx, tree, 0), "failed") << c.name;
        // The error log must hold exactly one entry, worded for a function, not an operator.
        EXPECT_EQ(test::readErrorLog(ctx.errorLog.toString()), fnText(c.entry)) << c.name;
        // only() requires exactly one recorded message, so a refusal reported twice on its way up
        // through sin fails here.
        test::RecordingLog::Message m = ctx.only();
        EXPECT_EQ(m.text, msg::etCantDiff);
        EXPECT_EQ(m.slot, Slot::KeyAt);
        EXPECT_EQ(m.line, 7u);
    }
    // Comparisons, logic and mod are operators without a derivative rule; their entry uses the
    // operator wording and the operator's printed name.
    for (td::BYTE code : {C::GREATER, C::LESS_EQUAL, C::EQUAL, C::LOGIC_AND, C::MOD})
    {
        test::TreeContext<double> ctx;
        TreeOf<double> tree = ctx.tree();
        tree.pushRoot(tree.newOperator(code, tree.newSymbol(0), tree.newLiteral(C::INT_LITERAL, 1)));
        EXPECT_EQ(derivativeText(ctx, tree, 0), "failed");
        EXPECT_EQ(test::readErrorLog(ctx.errorLog.toString()), opText(sl::Token<double>::printName(code)));
        EXPECT_EQ(ctx.only().text, msg::etCantDiff);
    }
    test::TreeContext<double> ctx;
    TreeOf<double> negation = ctx.tree();
    // Negation is built from tokens; the expected wording hard-codes its printed name "not".
    ctx.build(negation, {o(C::LOGIC_NEGATION), v(0)});
    EXPECT_EQ(derivativeText(ctx, negation, 0), "failed");
    EXPECT_EQ(test::readErrorLog(ctx.errorLog.toString()), opText("not"));
}

// abs, atg2 and the complex-only functions but conj are not holomorphic: with every other
// function that has no derivative they are refused.
TEST(Differentiate, ComplexFunctionsThatAreNotHolomorphic)
{
    using KC = test::Tok<Cmplx>;
    // In the complex build these ids must all be in the None rule; the loop below then checks each
    // refused function the same way.
    const std::vector<td::BYTE> refused = functionsOfRule<Cmplx>({sl::DiffRule::None});
    for (td::BYTE id : {C::ABS, C::ATG2, C::REAL, C::IMAG, C::CABS, C::RTOP, C::PTOR})
        EXPECT_NE(std::find(refused.begin(), refused.end(), id), refused.end()) << int(id);
    for (td::BYTE id : refused)
    {
        test::TreeContext<Cmplx> ctx;
        TreeOf<Cmplx> tree = ctx.tree();
        // Calls of one argument as written; statistics, draws and calls of more arguments
        // as nodes.
        const td::BYTE arity = sl::functionTraits<Cmplx>(id).arity;
        // Functions of one argument that take no token operand are parsed from tokens. All others
        // are built as nodes, with a literal 1 as second argument when they take more than one.
        if (arity == 1 && !C::takesTokenOperand(id))
            ctx.build(tree, {KC::fn(id), KC::open(), KC::sym(0), KC::close()});
        else
            tree.pushRoot(
                tree.newOperator(id, tree.newSymbol(0), arity > 1 ? tree.newLiteral(C::INT_LITERAL, 1) : nullptr));
        ASSERT_NE(tree.getRoot(), nullptr) << int(id);
        TreeOf<Cmplx> out = ctx.tree();
        EXPECT_FALSE(tree.differentiate(out, 0)) << int(id);
        // A refused differentiation must leave the output tree without a root.
        EXPECT_EQ(out.getRoot(), nullptr);
        std::string expected = std::string("(7,NLEqs):Function ") + sl::Token<Cmplx>::printName(id) +
                               " cannot be differentiated and thus cannot be used as part of NLEqs!";
        EXPECT_EQ(test::readErrorLog(ctx.errorLog.toString()), expected);
        EXPECT_EQ(ctx.only().text, msg::etCantDiff);
    }
}

// ---- finite differences ----

// The solver's part of limit functions: current values and derivative values.
template <typename T> void refreshLimits(test::TreeContext<T>& ctx)
{
    sl::FnLimits<T>& limits = ctx.solver.limits;
    // Records are addressed from 1 to size() inclusive.
    for (td::UINT4 id = 1; id <= limits.size(); ++id)
    {
        sl::FnLimit<T>& l = limits[id];
        // An index of all ones (-1 cast to UINT4) marks a fixed bound; otherwise the bound is read
        // from that parameter's real part.
        double lower = l._lowerParamIndex == static_cast<td::UINT4>(-1)
                           ? l._lowerBound
                           : sl::realPart(ctx.solver.par(l._lowerParamIndex));
        double upper = l._upperParamIndex == static_cast<td::UINT4>(-1)
                           ? l._upperBound
                           : sl::realPart(ctx.solver.par(l._upperParamIndex));
        double value = sl::realPart(ctx.evaluate(*l._pFnEvaluator));
        l._lowerBound = lower;
        l._upperBound = upper;
        // The current value is the function value clamped to the bounds. For example, 5 with
        // bounds 0 and 1.9 becomes 1.9, and -0.3 becomes 0.
        l._currentValue = value < lower ? lower : (value > upper ? upper : value);
        // Each derivative entry's stored value is evaluated again at the new point.
        for (auto& d : l._derivEvaluators)
            d.value = ctx.evaluate(*d.pEvaluator);
    }
}

// Evaluates the compiled function at the solver's variables and forms central difference quotients
// by moving one variable. It holds evaluators compiled from the context it refers to.
template <typename T> struct Probe
{
    test::TreeContext<T>& ctx;
    sl::Evaluator<T>* function = nullptr;
    sl::Evaluator<T>* derivative = nullptr;

    T at()
    {
        refreshLimits(ctx);
        return ctx.evaluate(*function);
    }

    // f(x + h) - f(x - h) over 2h, moving variable v (and its partner with it).
    T central(td::UINT4 v, T h, int partner)
    {
        T x = ctx.solver.var(v);
        auto set = [&](T value) {
            ctx.solver.var(v) = value;
            if (partner >= 0)
                ctx.solver.var(static_cast<td::UINT4>(partner)) = test::valueOf<T>(sl::realPart(value), -imagOf(value));
        };
        set(x + h);
        T up = at();
        set(x - h);
        T down = at();
        set(x);
        // The point is restored before returning, so later evaluations see the original variables.
        return (up - down) / (T(2) * h);
    }

    // Real builds have no imaginary part; returning 0 lets set() compile unchanged for both
    // builds.
    static double imagOf(const T& v)
    {
        if constexpr (sl::ValueTraits<T>::isComplex)
            return v.imag();
        else
        {
            (void)v;
            return 0.0;
        }
    }
};

// The difference is scaled by |b| only when |b| exceeds 1. Thus 1000.001 against 1000 gives 1e-6,
// while 0.5001 against 0.5 gives the absolute 1e-4.
template <typename T> double relativeError(const T& a, const T& b)
{
    return std::abs(a - b) / std::max(1.0, std::abs(b));
}

// Compares the compiled derivative by v with central differences; false when the point is
// unfit (not finite, or the difference quotient unsettled).
template <typename T>
bool compareWithDifferences(test::TreeContext<T>& ctx, TreeOf<T>& tree, td::UINT4 v, int partner, double& error)
{
    Probe<T> probe{ctx};
    probe.function = ctx.compile(tree);
    TreeOf<T> out = ctx.tree();
    // If compiling or differentiating fails, the comparison reports the point unfit rather than
    // wrong. Callers that require a derivative assert on the return value.
    if (!probe.function || !tree.differentiate(out, v))
        return false;
    // A rootless derivative is identically zero and is compared as T(0).
    probe.derivative = out.getRoot() ? ctx.compile(out) : nullptr;
    // at() refreshes lim records before the derivative is evaluated, so both are read at the same
    // point.
    T f = probe.at();
    T d = probe.derivative ? ctx.evaluate(*probe.derivative) : T(0);
    if (!std::isfinite(std::abs(f)) || !std::isfinite(std::abs(d)))
        return false;
    // The step scales with the variable above magnitude 1: x = 0.7 gives h = 1e-6, and x = 3 gives
    // h = 3e-6.
    const double h = 1e-6 * std::max(1.0, std::abs(ctx.solver.var(v)));
    T fd = probe.central(v, T(h), partner);
    // The quotient at 2h is used only to judge whether the quotient at h has settled, never as the
    // reference.
    T fd2 = probe.central(v, T(2 * h), partner);
    if constexpr (sl::ValueTraits<T>::isComplex)
    {
        // The derivative by z with the partner z* held apart: (d/da - i d/db) / 2.
        const T ih(0.0, h);
        // With step ih the quotient approximates -i times the derivative along the imaginary axis.
        // Averaging it with the real-step quotient gives the Wirtinger derivative by z.
        fd = (fd + probe.central(v, ih, partner)) / 2.0;
        fd2 = (fd2 + probe.central(v, T(2.0) * ih, partner)) / 2.0;
    }
    // A quotient that differs between h and 2h by more than 1e-7 relative is too sensitive to
    // rounding at this point, so the point is skipped.
    if (!std::isfinite(std::abs(fd)) || relativeError(fd, fd2) > 1e-7)
        return false;
    error = relativeError(d, fd);
    return true;
}

// At x0 = 0.7, x1 = 1.3, p0 = 1.9 and parent value 2.5, every case must give a fit point and agree
// within 1e-6 by both variables.
TEST(Differentiate, EveryRuleAgainstDifferences)
{
    // Every function whose derivative has a formula of its own, and sign.
    const std::vector<td::BYTE> functions = functionsOfRule<double>({sl::DiffRule::Chain, sl::DiffRule::Zero});
    struct Case
    {
        std::string name;
        std::vector<K> tokens;
    };
    std::vector<Case> cases;
    // f(0.3 * x + 0.1 * y); acsh needs an argument above 1.
    for (td::BYTE id : functions)
    {
        // The argument is 0.3*x0 + offset*x1. At the values below it is 0.21+0.13 = 0.34, but for
        // acsh it is 0.21+1.95 = 2.16, above 1.
        K offset = Mk::real(id == C::ACSH ? 1.5 : 0.1);
        cases.push_back({sl::Token<double>::printName(id),
                         {f(id), lp, Mk::real(0.3), o(C::MUL), v(0), o(C::ADD), offset, o(C::MUL), v(1), rp}});
    }
    // Each operator is tried with the variable on either side, on both sides, against a parameter,
    // and between two functions of x.
    for (td::BYTE code : {C::ADD, C::SUB, C::MUL, C::DIV, C::POW})
    {
        const char* name = sl::Token<double>::printName(code);
        cases.push_back({std::string("x ") + name + " y", {v(0), o(code), v(1)}});
        cases.push_back({std::string("y ") + name + " x", {v(1), o(code), v(0)}});
        cases.push_back({std::string("x ") + name + " x", {v(0), o(code), v(0)}});
        cases.push_back({std::string("sin x ") + name + " p", {f(C::SIN), lp, v(0), rp, o(code), p(0)}});
        cases.push_back({std::string("p ") + name + " sin x", {p(0), o(code), f(C::SIN), lp, v(0), rp}});
        cases.push_back(
            {std::string("sin x ") + name + " exp x", {f(C::SIN), lp, v(0), rp, o(code), f(C::EXP), lp, v(0), rp}});
    }
    cases.push_back({"p ^ (2x)", {p(0), o(C::POW), lp, n(2), o(C::MUL), v(0), rp}});
    cases.push_back({"exp x ^ x", {f(C::EXP), lp, v(0), rp, o(C::POW), v(0)}});
    cases.push_back({"atg2(x, y)", {f(C::ATG2), lp, v(0), cm, v(1), rp}});
    cases.push_back({"atg2(y, x)", {f(C::ATG2), lp, v(1), cm, v(0), rp}});
    // There is no unary minus token here, so -x is written as 0 - x.
    cases.push_back({"atg2(-x, y - 2)", {f(C::ATG2), lp, n(0), o(C::SUB), v(0), cm, v(1), o(C::SUB), n(2), rp}});
    // The parent symbol m0 has the same index as x0 but must stay a constant in the derivative.
    cases.push_back(
        {"parent m0 * x + m0 / x", {Mk::parent(0), o(C::MUL), v(0), o(C::ADD), Mk::parent(0), o(C::DIV), v(0)}});
    cases.push_back({"x ^ m0", {v(0), o(C::POW), Mk::parent(0)}});
    for (const Case& c : cases)
    {
        test::TreeContext<double> ctx;
        ctx.solver.var(0) = 0.7;
        ctx.solver.var(1) = 1.3;
        ctx.solver.par(0) = 1.9;
        ctx.parent.var(0) = 2.5;
        TreeOf<double> tree = ctx.tree();
        ASSERT_TRUE(tree.build(ctx.list(c.tokens))) << c.name;
        for (td::UINT4 var : {0u, 1u})
        {
            double error = 0;
            ASSERT_TRUE(compareWithDifferences(ctx, tree, var, -1, error)) << c.name << " by " << var;
            EXPECT_LT(error, 1e-6) << c.name << " by " << var;
        }
        // All of these rules must succeed silently.
        EXPECT_TRUE(ctx.log.messages.empty()) << c.name;
    }
}

// Random differentiable compositions, built node by node.
template <typename T> class Compositions
{
public:
    using Node = NodeOf<T>;
    static constexpr bool isComplex = sl::ValueTraits<T>::isComplex;

    // The tree is held by reference and must outlive the generator; all nodes are allocated in it.
    Compositions(unsigned seed, TreeOf<T>& tree) : _rng(seed), _tree(tree) {}

    Node* make(int depth)
    {
        // Depth falls by one per level, so make(4) never nests more than four operators deep. A
        // quarter of inner slots end early in a leaf.
        if (depth == 0 || pick(4) == 0)
            return leaf();
        if (pick(2) == 0)
        {
            static const td::BYTE ops[] = {C::ADD, C::SUB, C::MUL, C::DIV, C::POW};
            td::BYTE code = ops[pick(5)];
            Node* l = make(depth - 1);
            // Powers mostly by small literals.
            Node* r =
                code == C::POW && pick(2) == 0 ? _tree.newLiteral(C::INT_LITERAL, T(pick(4) + 1)) : make(depth - 1);
            return _tree.newOperator(code, l, r);
        }
        // Every function of one argument that has a derivative, and the real atg2.
        static const std::vector<td::BYTE> ids =
            functionsOfRule<T>({sl::DiffRule::Chain, sl::DiffRule::Zero, sl::DiffRule::Conjugate});
        if constexpr (!isComplex)
        {
            // atg2 is real-only here; in the complex build it is a refused function.
            if (pick(6) == 0)
                return _tree.newOperator(C::ATG2, make(depth - 1), make(depth - 1));
        }
        return _tree.newOperator(ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))], make(depth - 1),
                                 nullptr);
    }

private:
    // Uniform over 0 to n-1; n must be positive.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_rng); }

    Node* leaf()
    {
        switch (pick(6))
        {
        case 0:
        case 1:
            // x0, x1 (and in the complex build their partners 1 and 3)
            return _tree.newSymbol(static_cast<td::UINT4>(isComplex ? pick(4) : pick(2)));
        // These indices lie past the variables, which is where the leaf-root test puts its
        // parameter.
        case 2: return _tree.newSymbol(_tree.getNumberOfVariables() + static_cast<td::UINT4>(pick(2)));
        // Parent-model symbols reuse indices 0 and 1 but must differentiate as constants.
        case 3: return _tree.newSymbol(static_cast<td::UINT4>(pick(2)), sc::SymbolOrigin::ParentModel);
        case 4: return _tree.newLiteral(C::INT_LITERAL, T(pick(4) + 1));
        default:
            if constexpr (isComplex)
                return _tree.newLiteral(C::IMAG_LITERAL, T(0.0, (pick(8) + 1) / 4.0));
            return _tree.newLiteral(C::REAL_LITERAL, T((pick(8) + 1) / 4.0));
        }
    }

    std::mt19937 _rng;
    TreeOf<T>& _tree;
};

template <typename T> void checkCompositions(unsigned firstSeed, int count)
{
    constexpr bool isComplex = sl::ValueTraits<T>::isComplex;
    int compared = 0;
    for (unsigned seed = firstSeed; seed < firstSeed + static_cast<unsigned>(count); ++seed)
    {
        // Complex: x0, its partner, x1, its partner.
        test::TreeContext<T> ctx(isComplex ? 4 : 2, 2);
        ctx.solver.conjugatePartners = isComplex;
        // The values and the tree use separate generators seeded alike, so a seed fixes both.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0.2, 1.4);
        for (td::UINT4 i = 0; i < ctx.solver.nVars; i += isComplex ? 2 : 1)
        {
            // Real parts fall in 0.2 to 1.4 and imaginary parts in -0.6 to 0.6. Each odd index is
            // set to the conjugate of the even one before it.
            ctx.solver.var(i) = test::valueOf<T>(u(rng), u(rng) - 0.8);
            if constexpr (isComplex)
                ctx.solver.var(i + 1) = std::conj(ctx.solver.var(i));
        }
        for (td::UINT4 i = 0; i < 2; ++i)
            ctx.solver.par(i) = T(u(rng));
        for (T& x : ctx.parent.values)
            x = T(u(rng));

        TreeOf<T> tree = ctx.tree();
        Compositions<T> gen(seed, tree);
        tree.pushRoot(gen.make(4));
        double error = 0;
        // Complex trees are differentiated by x0 with partner 1, matching the pairing set above.
        if (!compareWithDifferences(ctx, tree, 0, isComplex ? 1 : -1, error))
            continue;
        ++compared;
        td::MutableString text;
        tree.toString(text, 1);
        EXPECT_LT(error, 1e-6) << "seed " << seed << ": " << text.c_str();
    }
    // Unfit points may be skipped, but more than a third of seeds (over 200 of 600) must be
    // compared, so skipping cannot hide every case.
    EXPECT_GT(compared, count / 3);
}

TEST(Differentiate, RandomCompositionsAgainstDifferences)
{
    checkCompositions<double>(1, 600);
    checkCompositions<Cmplx>(5001, 600);
}

// A root that is a chain of sums and differences: with the dependence prepared, each
// derivative is made from the terms that depend on the variable alone, and it is the
// tree the whole walk makes.
template <typename T> void checkChains(unsigned firstSeed, int count)
{
    constexpr bool isComplex = sl::ValueTraits<T>::isComplex;
    int prepared = 0;
    for (unsigned seed = firstSeed; seed < firstSeed + static_cast<unsigned>(count); ++seed)
    {
        test::TreeContext<T> ctx(isComplex ? 4 : 2, 2);
        ctx.solver.conjugatePartners = isComplex;
        TreeOf<T> tree = ctx.tree();
        Compositions<T> gen(seed, tree);
        NodeOf<T>* pRoot = gen.make(3);
        // A chain has 2 + seed%7 extra terms, each joined by SUB when (seed>>k)%3 is 0. Seed 5,
        // for example, gives seven joins, and only the fourth (5>>3 = 0) is a SUB.
        for (unsigned k = 0; k < 2 + seed % 7; ++k)
            pRoot = tree.newOperator((seed >> k) % 3 == 0 ? C::SUB : C::ADD, pRoot, gen.make(3));
        tree.pushRoot(pRoot);
        auto derivatives = [&]() {
            std::string all;
            // Every variable is covered, complex partners included, with one line per variable, so
            // any difference in order or content shows.
            for (td::UINT4 v = 0; v < ctx.solver.nVars; ++v)
            {
                TreeOf<T> out = ctx.tree();
                const bool ok = tree.differentiate(out, v);
                all += ok ? (out.getRoot() ? ctx.text(out, 1) : "empty") : "failed";
                all += "\n";
            }
            return all;
        };
        // The reference is taken before preparation, so it comes from the full walk.
        const std::string whole = derivatives();
        // An unprepared tree is skipped, but more than half of seeds must prepare.
        if (!RulesOf<T>::prepareDependence(tree))
            continue;
        ++prepared;
        EXPECT_EQ(derivatives(), whole) << "seed " << seed << ": " << ctx.text(tree, 1);
        // Prepared dependence is static state of the rules and must be cleared before the next
        // tree.
        RulesOf<T>::forgetDependence();
    }
    EXPECT_GT(prepared, count / 2);
}

TEST(Differentiate, ChainsOfSumsFromTheirDependingTermsAlone)
{
    checkChains<double>(1, 400);
    checkChains<Cmplx>(7001, 400);
}

// A tree that is one leaf (a bare variable, parameter or literal as the whole equation):
// prepared for its entries it has the derivatives it has unprepared.
template <typename T> void checkLeafRoots()
{
    // Two variables and one parameter, so symbol 2 is the parameter.
    test::TreeContext<T> ctx(2, 1);
    for (int kind = 0; kind < 3; ++kind)
    {
        TreeOf<T> tree = ctx.tree();
        NodeOf<T>* pLeaf = kind == 0   ? tree.newSymbol(0)
                           : kind == 1 ? tree.newSymbol(2)
                                       : tree.newLiteral(C::INT_LITERAL, T(3));
        tree.pushRoot(pLeaf);
        // The same tree is differentiated unprepared and then prepared, and the expected text must
        // be the same both times.
        for (bool prepared : {false, true})
        {
            if (prepared)
            {
                ASSERT_TRUE(RulesOf<T>::prepareDependence(tree));
            }
            for (td::UINT4 v = 0; v < 2; ++v)
            {
                TreeOf<T> out = ctx.tree();
                ASSERT_TRUE(tree.differentiate(out, v));
                const std::string text = out.getRoot() ? ctx.text(out, 1) : "empty";
                // Only the variable by itself gives "1"; the parameter, the literal, and the
                // variable by the other index give no tree.
                EXPECT_EQ(text, kind == 0 && v == 0 ? "1" : "empty") << kind << " " << prepared << " " << v;
            }
        }
        // Cleared once per kind, after the prepared pass.
        RulesOf<T>::forgetDependence();
    }
}

TEST(Differentiate, ALeafAsTheWholeTreePreparedOrNot)
{
    checkLeafRoots<double>();
    checkLeafRoots<Cmplx>();
}

// One equation of n variables, x1*x2 + x2*x3 + ... + xn*x1, differentiated by each: the
// time grows with its n entries, not with n times its length (best of three runs, a
// quarter of the variables against all of them: 4 when linear, 16 when quadratic).
// The processor time of this thread: other processes on a loaded machine do not count.
double threadSeconds()
{
    // Uses the POSIX per-thread CPU clock, so waiting and other threads do not count.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

TEST(Differentiate, AnEquationOfManyVariablesInTimeOfItsEntries)
{
    // Returns the least of five timings. Each timing spans preparation, every derivative, and
    // forgetDependence.
    auto run = [](td::UINT4 n) {
        double best = 1e9;
        for (int r = 0; r < 5; ++r)
        {
            test::TreeContext<double> ctx(n, 0);
            TreeOf<double> tree = ctx.tree();
            NodeOf<double>* pRoot = nullptr;
            for (td::UINT4 i = 0; i < n; ++i)
            {
                // Term i is x_i * x_(i+1 mod n), so each variable appears in exactly two terms.
                NodeOf<double>* pTerm = tree.newOperator(C::MUL, tree.newSymbol(i), tree.newSymbol((i + 1) % n));
                pRoot = pRoot ? tree.newOperator(C::ADD, pRoot, pTerm) : pTerm;
            }
            tree.pushRoot(pRoot);
            for (td::UINT4 i = 0; i < n; ++i)
                ctx.solver.var(i) = 1.0 + i;
            const double start = threadSeconds();
            EXPECT_TRUE(RulesOf<double>::prepareDependence(tree));
            td::UINT4 entries = 0;
            for (td::UINT4 v = 0; v < n; ++v)
            {
                TreeOf<double> out = ctx.tree();
                EXPECT_TRUE(tree.differentiate(out, v));
                entries += out.getRoot() != nullptr;
                // d/dx_v = x_(v-1) + x_(v+1)
                if (v == n / 2)
                {
                    // With x_i = 1+i, the neighbours of v are v and v+2. For n = 1000 and v = 500
                    // that is 500 + 502 = 1002.
                    EXPECT_EQ(ctx.evaluate(*ctx.compile(out)), (v + 0.0) + (v + 2.0));
                }
            }
            RulesOf<double>::forgetDependence();
            best = std::min(best, threadSeconds() - start);
            // No derivative may be empty, because every variable appears in the sum.
            EXPECT_EQ(entries, n);
        }
        return best;
    };
    // Eight times the variables: linear work takes about 8 times as long, a walk of the
    // whole equation per variable 64 times; the margin between absorbs a loaded machine.
    const double eighth = run(1000);
    const double all = run(8000);
    // A bound of 24 times lies between the linear ratio of 8 and the quadratic 64.
    EXPECT_LT(all, 24 * eighth) << eighth << " s for 1000 variables, " << all << " s for 8000";
}

// With conjugate partners on, x1 is the partner of x0. Derivatives by x0 then reach through conj
// to the partner: conj(x0) is constant and conj(x1) gives 1.
TEST(Differentiate, ConjugateThroughThePartner)
{
    using KC = test::Tok<Cmplx>;
    struct Case
    {
        std::vector<sl::Token<Cmplx>> tokens;
        const char* text;
    } cases[] = {
        {{KC::fn(C::CONJ), KC::open(), KC::sym(0), KC::close()}, "empty"},
        {{KC::fn(C::CONJ), KC::open(), KC::sym(1), KC::close()}, "1"},
        {{KC::sym(1), KC::op(C::MUL), KC::sym(0)}, "x[1]"},
        {{KC::fn(C::CONJ), KC::open(), KC::make(C::IMAG_LITERAL, 0, Cmplx(0, 2)), KC::op(C::MUL), KC::sym(1),
          KC::close()},
         "-2i"},
        {{KC::fn(C::CONJ), KC::open(), KC::sym(1), KC::op(C::MUL), KC::sym(1), KC::close()}, "conj(2*x[1])"},
        {{KC::fn(C::CONJ), KC::open(), KC::integer(0), KC::op(C::SUB), KC::fn(C::SIN), KC::open(), KC::sym(1),
          KC::close(), KC::close()},
         "0-conj(cos(x[1]))"},
    };
    for (const Case& c : cases)
    {
        test::TreeContext<Cmplx> ctx(4, 2);
        ctx.solver.conjugatePartners = true;
        TreeOf<Cmplx> tree = ctx.tree();
        ASSERT_TRUE(tree.build(ctx.list(c.tokens))) << c.text;
        TreeOf<Cmplx> out = ctx.tree();
        ASSERT_TRUE(tree.differentiate(out, 0)) << c.text;
        EXPECT_EQ(out.getRoot() ? ctx.text(out, 1) : std::string("empty"), c.text);
    }
}

// ---- lim ----

struct LimitModel
{
    test::TreeContext<double> ctx;
    cnt::FixNumSet used{3};
    cnt::FixNumSet lastUsed;
    // ctx must be declared before tree, because the constructor initialises tree from ctx.
    TreeOf<double> tree;

    explicit LimitModel(std::initializer_list<K> tokens, td::BYTE section = 9, td::BYTE dynamics = 0) : tree(ctx.tree())
    {
        used.insert(0);
        used.insert(1);
        ctx.data().pUsedVars = &used;
        ctx.data().pLastUsedVarsForLimits = &lastUsed;
        ctx.data().currentSection = section;
        ctx.data().dynamics = dynamics;
        ctx.solver.var(0) = 1.1;
        ctx.solver.var(1) = 0.4;
        ctx.solver.par(0) = 100;
        ctx.solver.par(1) = 1.7;
        // An empty list builds nothing, so callers can build their own tree in the context.
        if (tokens.size() > 0)
            ctx.build(tree, tokens);
    }
};

TEST(Differentiate, LimitDerivativeEntriesAndLeaves)
{
    // lim(x * x + y, 0, p0)
    LimitModel m({f(C::LIMIT), lp, v(0), o(C::MUL), v(0), o(C::ADD), v(1), cm, n(0), cm, p(0), rp});
    // Record 1 is the first lim record; entries are kept in variable order.
    const sl::FnLimit<double>& record = m.ctx.solver.limits[1];
    ASSERT_EQ(record._derivEvaluators.size(), 2u);
    EXPECT_EQ(record._derivEvaluators[0].varIndex, 0u);
    EXPECT_EQ(record._derivEvaluators[1].varIndex, 1u);
    // At x = 1.1 the entry by x is 2*1.1 = 2.2; the entry by y is 1.
    EXPECT_EQ(m.ctx.evaluate(*record._derivEvaluators[0].pEvaluator), 2.2);
    EXPECT_EQ(m.ctx.evaluate(*record._derivEvaluators[1].pEvaluator), 1.0);
    // The two texts differ only in the second number, following the entry order. Variable 2 is not
    // used, so it gets no lim leaf.
    EXPECT_EQ(derivativeText(m.ctx, m.tree, 0), "lim(1,1)");
    EXPECT_EQ(derivativeText(m.ctx, m.tree, 1), "lim(1,2)");
    EXPECT_EQ(derivativeText(m.ctx, m.tree, 2), "empty");
}

TEST(Differentiate, LimitDerivativesInEveryDifferentiatedSection)
{
    struct Case
    {
        td::BYTE section;
        td::BYTE dynamics;
        std::size_t entries;
    } cases[] = {{9, 0, 2}, {10, 0, 2}, {11, 0, 2}, {7, 2, 2}, {8, 2, 2}, {7, 1, 0}, {7, 0, 0}, {13, 2, 0}, {0, 0, 0}};
    for (const Case& c : cases)
    {
        LimitModel m({f(C::LIMIT), lp, v(0), o(C::ADD), v(1), cm, n(0), cm, n(1), rp}, c.section, c.dynamics);
        EXPECT_EQ(m.ctx.solver.limits[1]._derivEvaluators.size(), c.entries)
            << int(c.section) << "/" << int(c.dynamics);
    }
}

TEST(Differentiate, LimitLeavesThroughTheGeneralRules)
{
    // g = x * x + y inside its bounds
    auto g = [](std::vector<K> tokens) {
        std::vector<K> call = {f(C::LIMIT), lp, v(0), o(C::MUL), v(0), o(C::ADD), v(1), cm, n(0), cm, p(0), rp};
        for (std::size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i].type == C::IDENTIFIER)
            {
                tokens.erase(tokens.begin() + static_cast<long>(i));
                tokens.insert(tokens.begin() + static_cast<long>(i), call.begin(), call.end());
                break;
            }
        return tokens;
    };
    const K lim = Mk::make(C::IDENTIFIER);
    struct Case
    {
        const char* name;
        std::vector<K> tokens;
    } cases[] = {
        {"x * lim", g({v(0), o(C::MUL), lim})},    {"lim * x", g({lim, o(C::MUL), v(0)})},
        {"lim * p", g({lim, o(C::MUL), p(1)})},    {"lim ^ 2", g({lim, o(C::POW), n(2)})},
        {"lim ^ 3", g({lim, o(C::POW), n(3)})},    {"lim ^ p", g({lim, o(C::POW), p(1)})},
        {"lim / p", g({lim, o(C::DIV), p(1)})},    {"p / lim", g({p(1), o(C::DIV), lim})},
        {"lim / x", g({lim, o(C::DIV), v(0)})},    {"2 ^ lim", g({n(2), o(C::POW), lim})},
        {"p ^ lim", g({p(1), o(C::POW), lim})},    {"lim - x", g({lim, o(C::SUB), v(0)})},
        {"sin(lim)", g({f(C::SIN), lp, lim, rp})},
    };
    // At x = 1.1 and y = 0.4 the inner value is 1.61, inside [0, 100], so the clamp stays inactive
    // while the differences move x. The lim leaf is then differentiated through each operator's
    // general rule.
    for (const Case& c : cases)
    {
        // An empty model only sets up the context; each case builds its own tree in it.
        LimitModel m({});
        TreeOf<double> tree = m.ctx.tree();
        ASSERT_TRUE(tree.build(m.ctx.list(c.tokens))) << c.name;
        for (td::UINT4 var : {0u, 1u})
        {
            double error = 0;
            ASSERT_TRUE(compareWithDifferences(m.ctx, tree, var, -1, error)) << c.name;
            EXPECT_LT(error, 1e-6) << c.name << " by " << var;
        }
    }
}
} // namespace
