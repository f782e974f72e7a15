// The plan of one expression's emission: the exact stack need of each subtree, the order
// of the operands it chooses (the deeper first), the parts kept in temporary cells, and the
// plan compiled into stack-machine code; TreeEmit.inl makes the records from it.
#include <vector>

#include "ETNodeKinds.h"
#include "Evaluator.h"
#include "ExpressionTree.h"
#include "FnLimit.h"
#include "TreeWalk.h"

namespace sl
{
using namespace nodes;

namespace
{
// Operators whose operands may be emitted right first: the commuting ones, and '-', '/'
// and '^' through their reversed twins.
bool swappable(td::BYTE type)
{
    switch (type)
    {
    case C::ADD:
    case C::MUL:
    case C::LOGIC_AND:
    case C::LOGIC_OR:
    case C::LOGIC_XOR:
    case C::EQUAL:
    case C::NOT_EQUAL:
    case C::SUB:
    case C::DIV:
    case C::POW: return true;
    default: return false;
    }
}

template <typename T> const Token<T>& reversedToken(const Token<T>& token)
{
    static const Token<T> s_reversed[3] = {[] {
                                               Token<T> t;
                                               t.type = C::REV_SUB;
                                               return t;
                                           }(),
                                           [] {
                                               Token<T> t;
                                               t.type = C::REV_DIV;
                                               return t;
                                           }(),
                                           [] {
                                               Token<T> t;
                                               t.type = C::REV_POW;
                                               return t;
                                           }()};
    switch (token.type)
    {
    case C::SUB: return s_reversed[0];
    case C::DIV: return s_reversed[1];
    case C::POW: return s_reversed[2];
    default: return token;
    }
}

// The emission of one expression, a tree or a graph whose subtrees may be shared. One walk
// over the distinct nodes measures them (stack need, uses, random draws), checking each as
// it is first met; a second walk writes the postfix plan, the deeper operand first. A
// shared part without random draws is computed once, kept in a temporary cell and loaded
// where it is used again; a part that draws is emitted at every use, so each use draws as
// a copy of it would. While measured, a node's leftTag holds its entry + 1 (a tag that
// names no entry of that node is whatever an earlier step left); release() gives every
// measured node its tags back. One is reused for every expression of a thread.
template <typename T> class Emission
{
public:
    using Node = ETNode<T>;
    using Tree = ExpressionTree<T>;

    struct Counts
    {
        td::UINT4 instructions = 0;
        td::UINT4 constants = 0;
        td::UINT4 variables = 0;
        td::UINT4 parameters = 0;
        td::UINT4 temps = 0;
    };

    static Emission& scratch()
    {
        thread_local Emission s_emission;
        return s_emission;
    }

    // Walks the distinct nodes below pRoot; with a tree to check against, false at the
    // first node (in preorder) that cannot be emitted, after the tree's message.
    bool measure(const Node* pRoot, const Tree* pChecker) { return measure(&pRoot, 1, pChecker); }
    // The same below several roots, in turn.
    bool measure(const Node* const* pRoots, td::UINT4 nRoots, const Tree* pChecker);
    // The largest need of a root; the need of root k.
    td::UINT4 rootNeed() const;
    td::UINT4 rootNeed(td::UINT4 k) const { return infoOf(_roots[k]).need; }
    td::UINT4 rootCount() const { return static_cast<td::UINT4>(_roots.size()); }
    // Whether a node measured draws random numbers.
    bool draws() const;
    // Counts of the distinct nodes measured, by the rules of the tree's statistics.
    Counts nodeCounts(td::UINT4 nVars) const;
    // The postfix plan of the roots measured last, each followed by the put of its result
    // when asked; planCounts size its record.
    void plan(bool shareParts, td::UINT4 nVars, bool putResults = false)
    {
        plan(0, rootCount(), shareParts, nVars, putResults);
    }
    // The same for the n roots from the first (put k for root first + k). A part used more
    // than once below these roots takes a temporary cell.
    void plan(td::UINT4 first, td::UINT4 n, bool shareParts, td::UINT4 nVars, bool putResults);
    const Counts& planCounts() const { return _planCounts; }
    // The plan into e, sized by init with planCounts. A limit's value or derivative whose
    // code reads a variable makes e read the variables through it (with no limits of
    // pLimits to ask, every limit does).
    bool compile(Evaluator<T>& e, td::UINT4 nVars, const FnLimits<T>* pLimits) const;
    void release();

private:
    struct Info
    {
        const Node* p;
        td::UINT4 need;
        td::UINT4 allUses;
        td::INT4 temp;
        td::UINT4 leftTag;
        td::UINT4 rightTag;
        // The plan that last emitted the node; the plan that last counted its uses, and
        // their number below that plan's roots.
        td::UINT4 planned;
        td::UINT4 counted;
        td::UINT4 uses;
        bool draws;
        // The sin and the cos node met first whose argument this node is.
        const Node* pSine;
        const Node* pCosine;
    };
    enum class StepKind : td::BYTE
    {
        Token,
        // A sin or cos token computing its partner of the same argument into temp too.
        SinCos,
        Store,
        Load,
        Put
    };
    struct Step
    {
        const Token<T>* pToken;
        td::UINT4 temp;
        StepKind kind;
    };

    // Tags are scratch of the walk, even on nodes the caller hands over as const.
    static Node* writable(const Node* p) { return const_cast<Node*>(p); }
    Info& infoOf(const Node* p) { return _info[p->leftTag - 1]; }
    const Info& infoOf(const Node* p) const { return _info[p->leftTag - 1]; }
    static td::UINT4 max(td::UINT4 a, td::UINT4 b) { return a > b ? a : b; }
    bool isMeasured(const Node* p) const
    {
        return p->leftTag != 0 && p->leftTag <= _info.size() && _info[p->leftTag - 1].p == p;
    }
    bool enter(const Node* p, const Tree* pChecker);
    bool measureBelow(const Node* pRoot, const Tree* pChecker);
    td::UINT4 needOf(const Node* p) const;
    static void count(const Token<T>& t, td::UINT4 nVars, Counts& c);
    // Whether t reads a limit's value or derivative whose code reads a variable.
    static bool limitReadsVariables(const Token<T>& t, const FnLimits<T>* pLimits);
    void addStep(const Token<T>* pToken, td::UINT4 temp, StepKind kind, td::UINT4 nVars);
    void planRoot(const Node* pRoot, td::UINT4 nVars);
    // The temporary cell for the cos of a sin node's argument (the sin of a cos node's)
    // when this plan computes that partner later; -1 otherwise.
    td::INT4 partnerTemp(const Node* p);
    // The uses of each part below the n roots from the first, as the plan will reach them.
    void countUses(td::UINT4 first, td::UINT4 n);

    std::vector<const Node*> _roots;
    // Plans made since the last measure, numbering them.
    td::UINT4 _planNumber = 0;
    bool _shareParts = false;
    // The plan made covers every root measured.
    bool _allRoots = true;
    std::vector<Info> _info;
    std::vector<Step> _plan;
    Counts _planCounts;
};

template <typename T> bool Emission<T>::enter(const Node* p, const Tree* pChecker)
{
    if (isMeasured(p))
    {
        ++infoOf(p).allUses;
        return true;
    }
    if (pChecker && !pChecker->canEmit(*p->pToken))
        return false;
    _info.push_back({p, 0, 1, -1, p->leftTag, p->rightTag, 0, 0, 0, false, nullptr, nullptr});
    writable(p)->leftTag = static_cast<td::UINT4>(_info.size());
    return true;
}

template <typename T> bool Emission<T>::measure(const Node* const* pRoots, td::UINT4 nRoots, const Tree* pChecker)
{
    _info.clear();
    _plan.clear();
    _roots.clear();
    _planNumber = 0;
    for (td::UINT4 k = 0; k < nRoots; ++k)
    {
        if (!pRoots[k])
            continue;
        const bool first = !isMeasured(pRoots[k]);
        if (!enter(pRoots[k], pChecker))
            return false;
        // Only a root entered has a need to ask for.
        _roots.push_back(pRoots[k]);
        if (first && !measureBelow(pRoots[k], pChecker))
            return false;
    }
    return true;
}

template <typename T> td::UINT4 Emission<T>::rootNeed() const
{
    td::UINT4 need = 0;
    for (const Node* p : _roots)
        need = max(need, infoOf(p).need);
    return need;
}

template <typename T> bool Emission<T>::draws() const
{
    for (const Node* p : _roots)
    {
        if (infoOf(p).draws)
            return true;
    }
    return false;
}

template <typename T> bool Emission<T>::measureBelow(const Node* pRoot, const Tree* pChecker)
{
    struct Frame
    {
        const Node* p;
        // Children taken so far: 0 none, 1 the left, 2 both.
        td::BYTE stage;
    };
    WalkStack<Frame> todo;
    todo.push({pRoot, 0});
    while (!todo.isEmpty())
    {
        Frame& f = todo.top();
        const Node* pChild = nullptr;
        while (!pChild && f.stage < 2)
            pChild = f.stage++ == 0 ? f.p->pLeftNode : f.p->pRightNode;
        if (pChild)
        {
            const bool first = !isMeasured(pChild);
            if (!enter(pChild, pChecker))
                return false;
            if (first)
                todo.push({pChild, 0});
            continue;
        }
        const Node* p = f.p;
        todo.pop();
        Info& info = infoOf(p);
        info.need = needOf(p);
        const Token<T>& t = *p->pToken;
        info.draws = (t.type == C::FUNCTION && t.functionID() == C::RND) ||
                     (p->pLeftNode && infoOf(p->pLeftNode).draws) || (p->pRightNode && infoOf(p->pRightNode).draws);
        const bool sine = isFunction(p, C::SIN), cosine = isFunction(p, C::COS);
        if ((sine || cosine) && p->pLeftNode && !p->pRightNode)
        {
            const Node*& pOf = sine ? infoOf(p->pLeftNode).pSine : infoOf(p->pLeftNode).pCosine;
            if (!pOf)
                pOf = p;
        }
    }
    return true;
}

template <typename T> td::UINT4 Emission<T>::needOf(const Node* p) const
{
    if (!p->pLeftNode && !p->pRightNode)
        return 1;
    const Token<T>& t = *p->pToken;
    const td::UINT4 nLeft = p->pLeftNode ? infoOf(p->pLeftNode).need : 0;
    const td::UINT4 nRight = p->pRightNode ? infoOf(p->pRightNode).need : 0;
    if (t.type == C::FUNCTION)
    {
        td::BYTE id = t.functionID();
        td::BYTE arity = Tree::functionArity(id);
        if (arity == 1 || !p->pRightNode)
            return max(nLeft, 1);
        if (takesWholeSecondArgument(id))
            return max(nLeft, 1 + nRight);
        return max(nLeft, arity);
    }
    if (!p->pLeftNode || !p->pRightNode)
        return max(nLeft, nRight);
    if (swappable(t.type) && nRight > nLeft)
        return max(nRight, 1 + nLeft);
    return max(nLeft, 1 + nRight);
}

template <typename T> void Emission<T>::count(const Token<T>& t, td::UINT4 nVars, Counts& c)
{
    ++c.instructions;
    if (isSymbolType(t.type))
        isOwnVariable(t, nVars) ? ++c.variables : ++c.parameters;
    else if (t.type == C::LAPLACE)
        t.index < nVars ? ++c.variables : ++c.parameters;
    else if (t.isNumber())
        ++c.constants;
    else if (t.type == C::FUNCTION && C::takesTokenOperand(t.functionID()))
    {
        // The operand constant and its push.
        ++c.instructions;
        ++c.constants;
    }
}

template <typename T> typename Emission<T>::Counts Emission<T>::nodeCounts(td::UINT4 nVars) const
{
    Counts c;
    for (const Info& info : _info)
        count(*info.p->pToken, nVars, c);
    return c;
}

template <typename T> void Emission<T>::addStep(const Token<T>* pToken, td::UINT4 temp, StepKind kind, td::UINT4 nVars)
{
    _plan.push_back({pToken, temp, kind});
    if (kind == StepKind::Token || kind == StepKind::SinCos)
        count(*pToken, nVars, _planCounts);
    else
        ++_planCounts.instructions;
}

template <typename T>
void Emission<T>::plan(td::UINT4 first, td::UINT4 n, bool shareParts, td::UINT4 nVars, bool putResults)
{
    _plan.clear();
    _planCounts = Counts{};
    ++_planNumber;
    _shareParts = shareParts;
    // All roots: the uses measured; some: their own.
    _allRoots = n >= rootCount();
    if (!_allRoots)
        countUses(first, n);
    for (td::UINT4 k = 0; k < n; ++k)
    {
        planRoot(_roots[first + k], nVars);
        if (putResults)
            addStep(nullptr, k, StepKind::Put, nVars);
    }
}

template <typename T> void Emission<T>::countUses(td::UINT4 first, td::UINT4 n)
{
    WalkStack<const Node*> todo;
    for (td::UINT4 k = 0; k < n; ++k)
        todo.push(_roots[first + k]);
    while (!todo.isEmpty())
    {
        const Node* p = todo.top();
        todo.pop();
        Info& info = infoOf(p);
        if (info.counted == _planNumber)
        {
            ++info.uses;
            continue;
        }
        info.counted = _planNumber;
        info.uses = 1;
        if (p->pRightNode)
            todo.push(p->pRightNode);
        if (p->pLeftNode)
            todo.push(p->pLeftNode);
    }
}

template <typename T> void Emission<T>::planRoot(const Node* pRoot, td::UINT4 nVars)
{
    // A subtree still to walk, a token to emit (a sin or cos with the temporary cell of
    // its partner), or the store of a shared part.
    struct Task
    {
        const Node* p;
        const Token<T>* pToken;
        bool store;
        td::INT4 partner;
    };
    WalkStack<Task> todo;
    todo.push({pRoot, nullptr, false, -1});
    while (!todo.isEmpty())
    {
        // Field by field: a task is read right after its fields were written one by one,
        // and a wider read of them waits for the writes to land.
        const Task& top = todo.top();
        const Node* p = top.p;
        const Token<T>* pToken = top.pToken;
        const bool store = top.store;
        const td::INT4 partner = top.partner;
        todo.pop();
        if (!p)
        {
            if (partner >= 0)
                addStep(pToken, static_cast<td::UINT4>(partner), StepKind::SinCos, nVars);
            else
                addStep(pToken, 0, StepKind::Token, nVars);
            continue;
        }
        Info& info = infoOf(p);
        if (store || (info.planned == _planNumber && info.temp >= 0))
        {
            addStep(nullptr, static_cast<td::UINT4>(info.temp), store ? StepKind::Store : StepKind::Load, nVars);
            continue;
        }
        // A part used more than once (not a leaf, and drawing nothing) is computed once
        // into a cell of this plan.
        const bool leaf = !p->pLeftNode && !p->pRightNode;
        const td::UINT4 uses = info.counted == _planNumber ? info.uses : info.allUses;
        info.temp = _shareParts && uses > 1 && !leaf && !info.draws ? static_cast<td::INT4>(_planCounts.temps++) : -1;
        info.planned = _planNumber;
        // Pushed in reverse: the first to run is pushed last.
        if (info.temp >= 0)
            todo.push({p, nullptr, true, -1});
        const Token<T>& t = *p->pToken;
        if (t.type != C::FUNCTION && p->pLeftNode && p->pRightNode && swappable(t.type) &&
            infoOf(p->pRightNode).need > infoOf(p->pLeftNode).need)
        {
            todo.push({nullptr, &reversedToken(t), false, -1});
            todo.push({p->pLeftNode, nullptr, false, -1});
            todo.push({p->pRightNode, nullptr, false, -1});
            continue;
        }
        const td::INT4 partnerCell = partnerTemp(p);
        if (partnerCell >= 0)
        {
            todo.push({nullptr, &t, false, partnerCell});
            todo.push({p->pLeftNode, nullptr, false, -1});
            continue;
        }
        todo.push({nullptr, &t, false, -1});
        if (const Node* pSecond = p->pRightNode)
        {
            if (t.type != C::FUNCTION || takesWholeSecondArgument(t.functionID()))
                todo.push({pSecond, nullptr, false, -1});
            else
            {
                // Further arguments of the other calls are single tokens.
                if (Tree::functionArity(t.functionID()) == 3)
                {
                    TD_ASSERT(p->pRightNode->pRightNode);
                    todo.push({nullptr, pSecond->pRightNode->pToken, false, -1});
                }
                todo.push({nullptr, pSecond->pToken, false, -1});
            }
        }
        if (p->pLeftNode)
            todo.push({p->pLeftNode, nullptr, false, -1});
    }
}

template <typename T> td::INT4 Emission<T>::partnerTemp(const Node* p)
{
    if (!_shareParts || !p->pLeftNode || p->pRightNode)
        return -1;
    const bool sine = isFunction(p, C::SIN);
    if (!sine && !isFunction(p, C::COS))
        return -1;
    const Info& argument = infoOf(p->pLeftNode);
    const Node* pPartner = sine ? argument.pCosine : argument.pSine;
    if (!pPartner || argument.draws)
        return -1;
    Info& partner = infoOf(pPartner);
    // Not computed yet, and below the roots of this plan.
    if (partner.planned == _planNumber || (!_allRoots && partner.counted != _planNumber))
        return -1;
    partner.temp = static_cast<td::INT4>(_planCounts.temps++);
    partner.planned = _planNumber;
    // The pair reaches the argument once: the partner's use of it is not another.
    Info& arg = infoOf(p->pLeftNode);
    if (arg.counted != _planNumber)
    {
        arg.counted = _planNumber;
        arg.uses = arg.allUses;
    }
    if (arg.uses > 1)
        --arg.uses;
    return partner.temp;
}

template <typename T> bool Emission<T>::compile(Evaluator<T>& e, td::UINT4 nVars, const FnLimits<T>* pLimits) const
{
    for (const Step& step : _plan)
    {
        bool ok;
        switch (step.kind)
        {
        case StepKind::Store: ok = e.compileStore(step.temp); break;
        case StepKind::Load: ok = e.compileLoad(step.temp); break;
        case StepKind::Put: ok = e.compilePut(step.temp); break;
        case StepKind::SinCos: ok = e.compileSinCos(step.pToken->functionID() == C::COS, step.temp); break;
        default: ok = e.compileToken(*step.pToken, nVars); break;
        }
        if (!ok)
            return false;
        if (step.kind == StepKind::Token && limitReadsVariables(*step.pToken, pLimits))
            e.noteVariablesThroughLimit();
    }
    return true;
}

template <typename T> bool Emission<T>::limitReadsVariables(const Token<T>& t, const FnLimits<T>* pLimits)
{
    if (t.type != C::FUNCTION || t.functionID() != C::LIMIT)
        return false;
    const td::LUINT8 word = unpackLimitWord(realPart(t.value));
    const td::UINT4 id = static_cast<td::UINT4>(word & 0xFFFFFFFFu);
    const std::size_t derivativePos = static_cast<std::size_t>(word >> 32);
    if (!pLimits || id == 0 || id > pLimits->size())
        return true;
    // Between its bounds a limit is its argument, and its derivative the argument's: each
    // reads the variables its own code reads. At a bound both stand still; the walk of the
    // limits tells the solver when one moves to or from a bound.
    const FnLimit<T>& limit = (*pLimits)[id];
    const Evaluator<T>* pCode = nullptr;
    if (derivativePos == 0)
        pCode = limit._pFnEvaluator;
    else if (derivativePos <= limit._derivEvaluators.size())
        pCode = limit._derivEvaluators[derivativePos - 1].pEvaluator;
    return !pCode || pCode->readsVariables();
}

template <typename T> void Emission<T>::release()
{
    for (const Info& info : _info)
    {
        writable(info.p)->leftTag = info.leftTag;
        writable(info.p)->rightTag = info.rightTag;
    }
    _info.clear();
}
} // namespace
} // namespace sl
