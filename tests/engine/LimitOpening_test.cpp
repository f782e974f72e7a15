// The limit-opening pass: a plain equation's entries and a conditional equation's branches
// opened, each against the same equation written without its limits, in both value types.
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cnt/FixNumSet.h>

#include "Differentiator.h"
#include "LimitOpening.h"
#include "SymbolRigSupport.h"

namespace
{
using test::Cmplx;
template <typename T> using NodeOf = sl::ETNode<T>;
template <typename T> using TreeOf = sl::ExpressionTree<T>;
template <typename T> using OpeningOf = sl::LimitOpening<T>;

// Variables x, y, z and parameters a, b, read as an equation of NLEs is read: every variable
// used, so that each limit has its derivatives. The argument of lim(x * x + y, 0, a) stands
// above a.
template <typename T> struct LimitRig : test::SymbolRig<T>
{
    LimitRig() : test::SymbolRig<T>({"x", "y", "z"}, {"a", "b"}), used(3), lastUsed(3)
    {
        for (td::UINT4 v = 0; v < 3; ++v)
            used.insert(v);
        sl::CompileContext<T>& d = this->ctx.data();
        d.pUsedVars = &used;
        d.pLastUsedVarsForLimits = &lastUsed;
        d.currentSection = static_cast<td::BYTE>(sl::ErrorSection::NLEqs);
        this->at("x") = test::valueOf<T>(1.25, 0.25);
        this->at("y") = test::valueOf<T>(-0.125, 0.5);
        this->at("z") = test::valueOf<T>(2.5, -1);
        this->at("a") = T(0.5);
        this->at("b") = T(4);
    }

    using Type = typename TreeOf<T>::Type;

    // A tree of the rig built from text; an empty one, of type, for text null.
    TreeOf<T>& tree(const char* text, Type type = Type::Plain)
    {
        TreeOf<T>& t = trees.emplace_back(&this->ctx.data(), nullptr, this->nVars(), true);
        t.setType(type);
        EXPECT_TRUE(!text || this->build(t, text)) << (text ? text : "");
        return t;
    }

    // The row of a plain equation as the builder collects it: the equation, then its
    // derivative by each variable that has one, the variables in variables.
    std::vector<NodeOf<T>*> row(TreeOf<T>& t, std::vector<td::UINT4>& variables)
    {
        std::vector<NodeOf<T>*> roots{t.getRoot()};
        variables.clear();
        sl::Differentiator<T>::prepareDependence(t);
        for (td::UINT4 v = 0; v < 3; ++v)
        {
            TreeOf<T> derivative = this->ctx.tree();
            EXPECT_TRUE(t.differentiate(derivative, v)) << v;
            if (!derivative.getRoot())
                continue;
            roots.push_back(derivative.getRoot());
            variables.push_back(v);
        }
        sl::Differentiator<T>::forgetDependence();
        return roots;
    }

    std::string text(const NodeOf<T>* p) { return test::SymbolRig<T>::text(trees.front(), p); }

    // The same expression, and the same value bit for bit.
    void expectSame(const NodeOf<T>* p, const NodeOf<T>* expected)
    {
        EXPECT_TRUE(TreeOf<T>::equal(p, expected)) << text(p) << " against " << text(expected);
        EXPECT_TRUE(test::sameValue(this->value(p), this->value(expected))) << text(p);
    }

    cnt::FixNumSet used;
    cnt::FixNumSet lastUsed;
    std::deque<TreeOf<T>> trees;
};

template <typename T> class LimitOpening : public ::testing::Test
{
};
using Builds = ::testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(LimitOpening, Builds);

// ---- a plain equation's entries ----

TYPED_TEST(LimitOpening, EntriesAreThoseOfTheEquationWrittenWithoutItsLimits)
{
    using T = TypeParam;
    const struct
    {
        const char* limited;
        const char* plain;
        std::size_t nLimits;
        // Entries that differ through the limits, which keep that derivative at a bound.
        std::size_t nAtBound;
    } cases[] = {
        {"lim(x * x + y, 0, a) * z - y", "(x * x + y) * z - y", 1, 3},
        // Nested: both limits are opened, and listed once each. The entry by z reads none.
        {"lim(lim(x, 0, 1) * y, a, b) + z * x", "x * y + z * x", 2, 2},
        // Side by side, one within a function.
        {"exp(lim(x / y, -1, 1)) - lim(z, a, b) * y", "exp(x / y) - z * y", 2, 3},
        // The entries by y and z read no limit.
        {"lim(x, 0, 1) + y * z", "x + y * z", 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.limited);
        LimitRig<T> rig;
        TreeOf<T>& limited = rig.tree(c.limited);
        TreeOf<T>& plain = rig.tree(c.plain);
        std::vector<td::UINT4> variables, plainVariables;
        std::vector<NodeOf<T>*> roots = rig.row(limited, variables);
        const std::vector<NodeOf<T>*> plainRoots = rig.row(plain, plainVariables);
        ASSERT_EQ(variables, plainVariables);
        const std::vector<NodeOf<T>*> through = roots;

        std::vector<NodeOf<T>*> atBound;
        std::vector<td::UINT4> limitIDs{99};
        OpeningOf<T> opening(limited);
        opening.openEntries(roots, variables, atBound, limitIDs);
        EXPECT_EQ(limitIDs.size(), c.nLimits);
        for (td::UINT4 id : limitIDs)
            EXPECT_TRUE(id >= 1 && id <= c.nLimits) << id;
        ASSERT_EQ(atBound.size(), roots.size());
        EXPECT_EQ(roots[0], through[0]);
        EXPECT_EQ(atBound[0], nullptr);
        std::size_t nAtBound = 0;
        for (std::size_t k = 1; k < roots.size(); ++k)
        {
            SCOPED_TRACE(k);
            rig.expectSame(roots[k], plainRoots[k]);
            const bool alike = TreeOf<T>::equal(through[k], plainRoots[k]);
            EXPECT_EQ(atBound[k], alike ? nullptr : through[k]);
            EXPECT_EQ(roots[k] == through[k], alike);
            nAtBound += alike ? 0 : 1;
        }
        EXPECT_EQ(nAtBound, c.nAtBound);

        // The entries at a bound compile to what their derivative through the limits is.
        std::vector<sl::Evaluator<T>*> records{nullptr};
        ASSERT_TRUE(opening.compileAtBounds(atBound, records));
        ASSERT_EQ(records.size(), atBound.size());
        for (std::size_t k = 0; k < records.size(); ++k)
        {
            ASSERT_EQ(records[k] != nullptr, atBound[k] != nullptr) << k;
            if (records[k])
            {
                EXPECT_TRUE(test::sameValue(rig.ctx.evaluate(*records[k]), rig.value(through[k]))) << k;
            }
        }
        EXPECT_TRUE(rig.ctx.log.messages.empty());
    }
}

TYPED_TEST(LimitOpening, AnEntryAtABoundKeepsItsValueThroughTheLimit)
{
    using T = TypeParam;
    // x * x + y stands above a: the entry through the limit differs from the opened one,
    // and its record is the one at the bound.
    LimitRig<T> rig;
    TreeOf<T>& limited = rig.tree("lim(x * x + y, 0, a) * z - y");
    std::vector<td::UINT4> variables;
    std::vector<NodeOf<T>*> roots = rig.row(limited, variables);
    const std::vector<NodeOf<T>*> through = roots;
    std::vector<NodeOf<T>*> atBound;
    std::vector<td::UINT4> limitIDs;
    OpeningOf<T> opening(limited);
    opening.openEntries(roots, variables, atBound, limitIDs);
    std::vector<sl::Evaluator<T>*> records;
    ASSERT_TRUE(opening.compileAtBounds(atBound, records));
    ASSERT_EQ(variables, (std::vector<td::UINT4>{0, 1, 2}));
    // By x: the opened entry is 2 x z, the one at the bound 0.
    ASSERT_NE(records[1], nullptr);
    EXPECT_EQ(rig.ctx.evaluate(*records[1]), T(0));
    EXPECT_EQ(rig.value(roots[1]), T(2) * rig.at("x") * rig.at("z"));
}

TYPED_TEST(LimitOpening, AnEquationThatCannotBeOpenedKeepsItsEntries)
{
    using T = TypeParam;
    // Without a limit; with a limit whose argument is no longer held (the trees of a
    // statement given back); with a limit that the build has not.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        LimitRig<T> rig;
        TreeOf<T>& t = rig.tree(kind == 0 ? "x * y - z" : "lim(x, 0, 1) * y - z");
        std::vector<td::UINT4> variables;
        std::vector<NodeOf<T>*> roots = rig.row(t, variables);
        if (kind == 1)
            rig.ctx.solver.limits[1]._pArgument = nullptr;
        if (kind == 2)
            rig.ctx.solver.limits.clear();
        const std::vector<NodeOf<T>*> before = roots;
        std::vector<NodeOf<T>*> atBound;
        std::vector<td::UINT4> limitIDs{7};
        OpeningOf<T>(t).openEntries(roots, variables, atBound, limitIDs);
        EXPECT_EQ(roots, before);
        EXPECT_EQ(atBound, std::vector<NodeOf<T>*>(roots.size(), nullptr));
        EXPECT_TRUE(limitIDs.empty());
    }
}

TYPED_TEST(LimitOpening, AnEntryTheOpenedEquationHasNotStaysWithoutAMessage)
{
    using T = TypeParam;
    // round has no derivative: the limit has none by x, and the opened equation none by
    // x either. The limit's build tells it; opening the entries tells nothing and gives
    // the build's report cursor back as it was.
    LimitRig<T> rig;
    TreeOf<T>& t = rig.tree("lim(round(x, 2), 0, 10) + x * y");
    rig.ctx.log.messages.clear();
    rig.ctx.errorLog.clear();
    sl::CompileContext<T>& d = rig.ctx.data();
    d.clearHeldKey();
    std::vector<td::UINT4> variables;
    std::vector<NodeOf<T>*> roots = rig.row(t, variables);
    const std::vector<NodeOf<T>*> before = roots;
    std::vector<NodeOf<T>*> atBound;
    std::vector<td::UINT4> limitIDs;
    OpeningOf<T>(t).openEntries(roots, variables, atBound, limitIDs);
    EXPECT_EQ(roots, before);
    EXPECT_EQ(atBound, std::vector<NodeOf<T>*>(roots.size(), nullptr));
    EXPECT_TRUE(rig.ctx.log.messages.empty());
    EXPECT_EQ(rig.ctx.errorLog.length(), 0u);
    EXPECT_EQ(d.heldKey.key, nullptr);
    EXPECT_EQ(d.keysSilenced, 0);
    EXPECT_EQ(d.pErrorLog, &rig.ctx.errorLog);
}

// ---- a conditional equation's branches ----

TYPED_TEST(LimitOpening, TheBranchesOfAnIfAreOpenedTheirConditionsShared)
{
    using T = TypeParam;
    using Type = typename TreeOf<T>::Type;
    // if x > a: lim(x * y, 0, b) - z; else: if y > 0: lim(z, a, b) + x; else: y - z.
    LimitRig<T> rig;
    TreeOf<T>& top = rig.tree(nullptr, Type::IfThenElse);
    TreeOf<T>& inner = rig.tree(nullptr, Type::IfThenElse);
    top.setConditional(&rig.tree("x > a"), &rig.tree("lim(x * y, 0, b) - z"), &inner);
    inner.setConditional(&rig.tree("y > 0"), &rig.tree("lim(z, a, b) + x"), &rig.tree("y - z"));
    top.setLine(12);
    top.getThen()->setLine(13);
    inner.setLine(15);
    TreeOf<T>& plainThen = rig.tree("x * y - z");
    TreeOf<T>& plainInner = rig.tree("z + x");

    std::vector<td::UINT4> limitIDs, runEnds;
    OpeningOf<T> opening(top);
    TreeOf<T>* pOpened = opening.openBranches(limitIDs, runEnds);
    ASSERT_NE(pOpened, nullptr);
    ASSERT_NE(pOpened, &top);
    // The limits branch by branch: the then branch's, the inner then's, none of the inner else.
    EXPECT_EQ(limitIDs, (std::vector<td::UINT4>{1, 2}));
    EXPECT_EQ(runEnds, (std::vector<td::UINT4>{1, 2, 2}));
    EXPECT_EQ(pOpened->getType(), Type::IfThenElse);
    EXPECT_EQ(pOpened->getLine(), 12u);
    EXPECT_EQ(pOpened->getCondition(), top.getCondition());
    ASSERT_NE(pOpened->getThen(), top.getThen());
    EXPECT_EQ(pOpened->getThen()->getType(), Type::Plain);
    EXPECT_EQ(pOpened->getThen()->getLine(), 13u);
    rig.expectSame(pOpened->getThen()->getRoot(), plainThen.getRoot());

    TreeOf<T>* pInner = pOpened->getElse();
    ASSERT_NE(pInner, nullptr);
    ASSERT_NE(pInner, &inner);
    EXPECT_EQ(pInner->getType(), Type::IfThenElse);
    EXPECT_EQ(pInner->getLine(), 15u);
    EXPECT_EQ(pInner->getCondition(), inner.getCondition());
    rig.expectSame(pInner->getThen()->getRoot(), plainInner.getRoot());
    // A branch without a limit is the branch itself.
    EXPECT_EQ(pInner->getElse(), inner.getElse());
    EXPECT_TRUE(rig.ctx.log.messages.empty());
}

TYPED_TEST(LimitOpening, TheCasesOfASwitchAreOpenedInTheirChain)
{
    using T = TypeParam;
    using Type = typename TreeOf<T>::Type;
    // case x > 0: lim(y, 0, 1) * x; case y > 0: x + z; default: lim(z, a, b).
    LimitRig<T> rig;
    TreeOf<T>& first = rig.tree(nullptr, Type::SwitchCase);
    TreeOf<T>& second = rig.tree(nullptr, Type::SwitchCase);
    TreeOf<T>& last = rig.tree(nullptr, Type::SwitchCase);
    first.setConditional(&rig.tree("x > 0"), &rig.tree("lim(y, 0, 1) * x"), &second);
    second.setConditional(&rig.tree("y > 0"), &rig.tree("x + z"), &last);
    last.setConditional(nullptr, &rig.tree("lim(z, a, b)"), nullptr);
    TreeOf<T>& plainFirst = rig.tree("y * x");
    TreeOf<T>& plainLast = rig.tree("z");

    std::vector<td::UINT4> limitIDs, runEnds;
    OpeningOf<T> opening(first);
    TreeOf<T>* pOpened = opening.openBranches(limitIDs, runEnds);
    ASSERT_NE(pOpened, nullptr);
    EXPECT_EQ(limitIDs, (std::vector<td::UINT4>{1, 2}));
    EXPECT_EQ(runEnds, (std::vector<td::UINT4>{1, 1, 2}));
    const TreeOf<T>* originals[] = {&first, &second, &last};
    const TreeOf<T>* pCase = pOpened;
    for (const TreeOf<T>* pOriginal : originals)
    {
        ASSERT_NE(pCase, nullptr);
        EXPECT_NE(pCase, pOriginal);
        EXPECT_EQ(pCase->getType(), Type::SwitchCase);
        EXPECT_EQ(pCase->getCondition(), pOriginal->getCondition());
        pCase = pCase->getElse();
    }
    EXPECT_EQ(pCase, nullptr);
    rig.expectSame(pOpened->getThen()->getRoot(), plainFirst.getRoot());
    EXPECT_EQ(pOpened->getElse()->getThen(), second.getThen());
    rig.expectSame(pOpened->getElse()->getElse()->getThen()->getRoot(), plainLast.getRoot());
    // The switch itself is as it was.
    EXPECT_EQ(first.getElse(), &second);
    EXPECT_EQ(second.getElse(), &last);
}

TYPED_TEST(LimitOpening, AConditionalWithoutAnOpenableLimitIsItself)
{
    using T = TypeParam;
    using Type = typename TreeOf<T>::Type;
    // No branch reads a limit: the tree itself. A limit whose argument is no longer held:
    // none. A build without limits: the tree itself, though a branch reads one.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        LimitRig<T> rig;
        TreeOf<T>& top = rig.tree(nullptr, Type::IfThenElse);
        top.setConditional(&rig.tree("x > a"), &rig.tree(kind == 0 ? "x * y" : "lim(x, 0, 1) * y"), &rig.tree("y - z"));
        if (kind == 1)
            rig.ctx.solver.limits[1]._pArgument = nullptr;
        if (kind == 2)
            rig.ctx.solver.limits.clear();
        std::vector<td::UINT4> limitIDs{7}, runEnds{7};
        OpeningOf<T> opening(top);
        EXPECT_EQ(opening.openBranches(limitIDs, runEnds), kind == 1 ? nullptr : &top);
        EXPECT_TRUE(limitIDs.empty());
    }
}
} // namespace
