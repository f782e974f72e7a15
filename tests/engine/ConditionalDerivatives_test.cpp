// The derivative records of conditional equations: each branch of an if-then-else and each
// case of a switch gets the records of its own derivatives, or the keys that say why it has none.
#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <sc/MessageKeys.h>

#include "ConditionalDerivatives.h"
#include "TreeSupport.h"

namespace
{
using C = sl::TokenCodes;
namespace msg = sc::msg;
using namespace test::realTokens;

template <typename T> using TreeOf = sl::ExpressionTree<T>;
template <typename T> using RecordsOf = sl::ConditionalDerivatives<T>;

// Fixture with three used variables, numbered 0, 1 and 2 and valued 2, 3 and 5, so the derivatives
// below can be checked as numbers. The trees live in a std::list, so the pointers that part and
// conditional return stay valid as more trees are added.
struct Conditional
{
    test::TreeContext<double> ctx;
    cnt::FixNumSet used{3};
    std::list<TreeOf<double>> parts;

    Conditional()
    {
        used.insert(0);
        used.insert(1);
        used.insert(2);
        // The set is handed to the context by address, so it must stay in place while the fixture
        // is in use.
        ctx.data().pUsedVars = &used;
        ctx.solver.var(0) = 2;
        ctx.solver.var(1) = 3;
        ctx.solver.var(2) = 5;
    }

    // Builds a tree from the given tokens, stores it in parts and returns its stable address.
    TreeOf<double>* part(std::initializer_list<K> tokens)
    {
        TreeOf<double>& t = parts.emplace_back(&ctx.data(), nullptr, ctx.nVars(), true);
        ctx.build(t, tokens);
        return &t;
    }

    // Joins three trees built earlier into an if-then-else tree, which is also kept in parts.
    TreeOf<double>* conditional(TreeOf<double>* cond, TreeOf<double>* thenTree, TreeOf<double>* elseTree)
    {
        TreeOf<double>& t = parts.emplace_back(&ctx.data(), nullptr, ctx.nVars(), true);
        t.setType(TreeOf<double>::Type::IfThenElse);
        t.setConditional(cond, thenTree, elseTree);
        return &t;
    }

    // A fresh evaluator whose condition is the compiled cond and whose branches are still empty;
    // differentiateIfThenElse fills in the branches.
    sl::Evaluator<double>* record(TreeOf<double>* cond)
    {
        sl::Evaluator<double>* e = ctx.data().newEvaluator();
        e->setIfThenElse(ctx.compile(*cond), nullptr, nullptr);
        return e;
    }

    // The targets and values of a run of derivative records.
    std::vector<std::pair<td::INT4, double>> run(const sl::Evaluator<double>* p, td::UINT4 n)
    {
        // Each record must have target kind 1; its target index is the variable the derivative is
        // taken by, and its value is the derivative at the fixture's values.
        std::vector<std::pair<td::INT4, double>> out;
        for (td::UINT4 i = 0; i < n; ++i)
        {
            EXPECT_EQ(p[i].getTargetKind(), 1);
            out.push_back({p[i].getTargetIndex(), ctx.evaluate(p[i])});
        }
        return out;
    }
};

using Records = std::vector<std::pair<td::INT4, double>>;

// In the then branch, the product of variables 0 and 1 plus a parameter gives records {0, 3} and
// {1, 2}, since each derivative is the other factor. In the else branch the derivative by variable
// 0 is 2 * 2 = 4, and by variable 2 the terms cancel into a record of type Constant with value 0.
// No message is logged.
TEST(Differentiate, IfThenElseBranchRecords)
{
    Conditional c;
    TreeOf<double>* cond = c.part({v(0), o(C::GREATER), n(1)});
    // then: x * y + p, else: x ^ 2 - z + z (whose derivative by z folds to 0)
    TreeOf<double>* tree = c.conditional(cond, c.part({v(0), o(C::MUL), v(1), o(C::ADD), p(0)}),
                                         c.part({v(0), o(C::POW), n(2), o(C::SUB), v(2), o(C::ADD), v(2)}));
    sl::Evaluator<double>* e = c.record(cond);
    ASSERT_TRUE(RecordsOf<double>(*tree).differentiateIfThenElse(e));
    EXPECT_EQ(e->getThenCount(), 2u);
    EXPECT_EQ(e->getElseCount(), 2u);
    EXPECT_EQ(c.run(e->getThen(), 2), (Records{{0, 3.0}, {1, 2.0}}));
    EXPECT_EQ(c.run(e->getElse(), 2), (Records{{0, 4.0}, {2, 0.0}}));
    EXPECT_EQ(e->getElse()[1].getType(), sl::Evaluator<double>::Type::Constant);
    EXPECT_TRUE(c.ctx.log.messages.empty());
}

// The then branch is itself a conditional, so the outer then gets a single record of type
// IfThenElse with its own condition and branch records. Variable 2 times 4 gives {2, 4}, the inner
// else of variable 1 alone gives {1, 1}, and the outer else of variable 0 times 3 gives {0, 3}.
TEST(Differentiate, NestedIfThenElseGetsItsOwnRecord)
{
    Conditional c;
    TreeOf<double>* cond = c.part({v(0)});
    TreeOf<double>* inner = c.conditional(c.part({v(1)}), c.part({v(2), o(C::MUL), n(4)}), c.part({v(1)}));
    TreeOf<double>* tree = c.conditional(cond, inner, c.part({v(0), o(C::MUL), n(3)}));
    sl::Evaluator<double>* e = c.record(cond);
    ASSERT_TRUE(RecordsOf<double>(*tree).differentiateIfThenElse(e));
    ASSERT_EQ(e->getThenCount(), 1u);
    const sl::Evaluator<double>* nested = e->getThen();
    EXPECT_EQ(nested->getType(), sl::Evaluator<double>::Type::IfThenElse);
    ASSERT_NE(nested->getCondition(), nullptr);
    EXPECT_EQ(c.run(nested->getThen(), nested->getThenCount()), (Records{{2, 4.0}}));
    EXPECT_EQ(c.run(nested->getElse(), nested->getElseCount()), (Records{{1, 1.0}}));
    EXPECT_EQ(c.run(e->getElse(), e->getElseCount()), (Records{{0, 3.0}}));
}

// Each case breaks one branch: differentiation must fail and log exactly the listed keys, in
// order. A branch with no variables logs one key; a branch that cannot be differentiated (min or a
// comparison here) logs two.
TEST(Differentiate, IfThenElseKeys)
{
    struct Case
    {
        const char* name;
        std::function<TreeOf<double>*(Conditional&)> thenPart;
        std::function<TreeOf<double>*(Conditional&)> elsePart;
        std::vector<std::string> keys;
    } cases[] = {
        {"then without variables",
         [](Conditional& c) { return c.part({p(0)}); },
         [](Conditional& c) { return c.part({v(0)}); },
         {msg::etZeroThenExps}},
        {"else without variables",
         [](Conditional& c) { return c.part({v(0)}); },
         [](Conditional& c) { return c.part({n(3)}); },
         {msg::etZeroElseExps}},
        {"then not differentiable",
         [](Conditional& c) {
             return c.part({f(C::MIN), lp, v(0), cm, n(1), rp});
         },
         [](Conditional& c) { return c.part({v(0)}); },
         {msg::etCantDiff, msg::etThenCantDiff}},
        {"else not differentiable",
         [](Conditional& c) { return c.part({v(0)}); },
         [](Conditional& c) {
             return c.part({v(1), o(C::GREATER), n(1)});
         },
         {msg::etCantDiff, msg::etElseCantDiff}},
    };
    // A fresh fixture per case, so the log holds only this case's keys.
    for (const Case& k : cases)
    {
        Conditional c;
        TreeOf<double>* cond = c.part({v(0)});
        TreeOf<double>* tree = c.conditional(cond, k.thenPart(c), k.elsePart(c));
        EXPECT_FALSE(RecordsOf<double>(*tree).differentiateIfThenElse(c.record(cond))) << k.name;
        std::vector<std::string> keys;
        for (const auto& m : c.ctx.log.messages)
            keys.push_back(m.text);
        EXPECT_EQ(keys, k.keys) << k.name;
    }
}

// Three case trees are chained through their else slots, and the last one has no condition. The
// derivative evaluator reuses each condition of the compiled source, as the pointer comparisons
// require. The first case, variable 0 times variable 1, gives {0, 3} and {1, 2}, and variable 2
// times 7 gives {2, 7}. In the last case the squared variable 1 plus and minus variable 0 gives 0
// for variable 0 and 2 * 3 = 6 for variable 1.
TEST(Differentiate, SwitchCaseRecords)
{
    Conditional c;
    using Tree = TreeOf<double>;
    // An array, so &cases[1] and &cases[2] stay valid as the links between cases.
    Tree cases[3] = {c.ctx.tree(), c.ctx.tree(), c.ctx.tree()};
    for (Tree& t : cases)
        t.setType(Tree::Type::SwitchCase);
    cases[0].setConditional(c.part({v(0), o(C::LESS), n(0)}), c.part({v(0), o(C::MUL), v(1)}), &cases[1]);
    cases[1].setConditional(c.part({v(0), o(C::EQUAL), n(0)}), c.part({v(2), o(C::MUL), n(7)}), &cases[2]);
    cases[2].setConditional(nullptr, c.part({v(1), o(C::POW), n(2), o(C::ADD), v(0), o(C::SUB), v(0)}), nullptr);
    sl::Evaluator<double>* source = c.ctx.compile(cases[0]);
    ASSERT_NE(source, nullptr);
    sl::Evaluator<double>* e = c.ctx.data().newEvaluator();
    ASSERT_TRUE(RecordsOf<double>(cases[0]).differentiateSwitch(e, source));
    EXPECT_EQ(e->getType(), sl::Evaluator<double>::Type::Switch);
    EXPECT_EQ(e->getSwitchColumns(), 2u);
    EXPECT_EQ(e->getCondition(), source->getCondition());
    EXPECT_EQ(c.run(e->getThen(), e->getStatementCount()), (Records{{0, 3.0}, {1, 2.0}}));
    const sl::Evaluator<double>* second = e->getNextCase();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getCondition(), source->getNextCase()->getCondition());
    EXPECT_EQ(c.run(second->getThen(), second->getStatementCount()), (Records{{2, 7.0}}));
    const sl::Evaluator<double>* third = second->getNextCase();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getCondition(), nullptr);
    EXPECT_EQ(c.run(third->getThen(), third->getStatementCount()), (Records{{0, 0.0}, {1, 6.0}}));
    EXPECT_EQ(third->getNextCase(), nullptr);
}

// The first case is fine; the last case is either round, which cannot be differentiated, or a
// parameter alone, which has no variables, so only the last logged key is compared.
TEST(Differentiate, SwitchKeys)
{
    for (int broken : {0, 1})
    {
        Conditional c;
        using Tree = TreeOf<double>;
        Tree first = c.ctx.tree(), second = c.ctx.tree();
        first.setType(Tree::Type::SwitchCase);
        second.setType(Tree::Type::SwitchCase);
        first.setConditional(c.part({v(0)}), c.part({v(0), o(C::MUL), n(2)}), &second);
        second.setConditional(nullptr, broken ? c.part({f(C::ROUND), lp, v(1), cm, n(1), rp}) : c.part({p(1)}),
                              nullptr);
        sl::Evaluator<double>* source = c.ctx.compile(first);
        EXPECT_FALSE(RecordsOf<double>(first).differentiateSwitch(c.ctx.data().newEvaluator(), source));
        ASSERT_FALSE(c.ctx.log.messages.empty());
        EXPECT_EQ(c.ctx.log.messages.back().text, broken ? msg::etCaseDiffError : msg::etCaseNoDiffVars);
    }
}
} // namespace
