// An equation as it stands while its limits are between their bounds, a pass over its tree:
// each lim call read as its argument, and the Jacobian entries that the equation so opened has.
#pragma once

#include <complex>
#include <deque>
#include <vector>

#include <td/Types.h>

#include "ETNode.h"
#include "Evaluator.h"
#include "ExpressionTree.h"

namespace sl
{
// Made on the stack over the tree of one equation, plain or conditional, whose pools make
// every new node and whose build context's pools the records; the copies of a conditional's
// parts it makes are its own and live as long as it does. The limits met are listed in a
// vector of the caller's (their fnLimitIDs, each once).
template <typename T> class LimitOpening
{
public:
    using Tree = ExpressionTree<T>;
    using Node = ETNode<T>;

    explicit LimitOpening(Tree& tree) : _tree(tree) {}

    // A plain equation's row: roots[0] the equation, roots[k] its derivative by variable
    // variables[k - 1]. Each entry becomes the derivative of the equation opened, made as
    // the model written without its limits makes it (the same operations on the same
    // values); the derivative through the limits moves to atBound[k], which holds null for
    // an entry that has none. Entries alike in both, and a derivative the opened equation
    // has not or one deeper than the stack machine runs, stay as they are without a message.
    // limitIDs lists the limits opened; none where the equation reads no limit or one
    // cannot be opened.
    void openEntries(std::vector<Node*>& roots, const std::vector<td::UINT4>& variables, std::vector<Node*>& atBound,
                     std::vector<td::UINT4>& limitIDs);
    // The derivatives at a bound compiled, each into a record of the build context's pool
    // (null where atBound holds none); false after a message.
    bool compileAtBounds(const std::vector<Node*>& atBound, std::vector<Evaluator<T>*>& records);
    // A copy of the conditional tree (an if or a switch) with each branch opened, the
    // conditions shared (no derivative reads them); the tree itself where no branch reads a
    // limit, null where a limit cannot be opened. limitIDs lists the limits opened, branch
    // by branch in the order the matrix walks meet their runs (EvaluatorRun::countRuns), and
    // runEnds the end of each branch's limits in it.
    Tree* openBranches(std::vector<td::UINT4>& limitIDs, std::vector<td::UINT4>& runEnds);

private:
    // Whether the expression under node calls lim.
    static bool holdsLimit(const Node* pNode);
    // Whether the build has any limit.
    bool hasLimits() const;
    // A copy of a conditional tree, and of one of its branches, opened as openBranches says.
    Tree* openConditional(Tree& tree, std::vector<td::UINT4>& limitIDs, std::vector<td::UINT4>& runEnds);
    Tree* openBranch(Tree& branch, std::vector<td::UINT4>& limitIDs, std::vector<td::UINT4>& runEnds);
    // An empty tree over the pools and settings of the equation's, kept by the pass.
    Tree& newCopy();

    Tree& _tree;
    // The copies of conditional parts; a deque keeps each where it was made.
    std::deque<Tree> _copies;
};

// ExpressionTreeDbl.cpp and ExpressionTreeCmplx.cpp instantiate them over LimitOpening.inl.
extern template class LimitOpening<double>;
extern template class LimitOpening<std::complex<double>>;
} // namespace sl
