// From tree to evaluator: the tree's entries of emission (its stack need and counts, a plain
// record, the entries of a row with their equal parts merged) and the conditional records,
// over the plan of one expression's emission in TreeEmitPlan.inl.
#include <cstdint>
#include <cstring>
#include <vector>

#include <sc/MessageKeys.h>

#include "CU.h"
#include "ETNodeKinds.h"
#include "ExpressionTree.h"
#include "OpcodeTable.h"
#include "TreeWalk.h"

// The plan of one expression's emission, in a file of its own.
#include "TreeEmitPlan.inl"

namespace sl
{
using namespace nodes;
namespace msg = sc::msg;

// One node for each part of several expressions that computes the same: a node whose
// operation and operands equal those of a node met before is replaced by it wherever it
// is an operand (and as a root). Parts that draw random numbers are never merged, so each
// still draws. Equal means the same token (a literal by the bits of its value) over the
// same operand nodes, so a merged part computes bit for bit what each of its copies did.
template <typename T> class EqualParts
{
public:
    using Node = ETNode<T>;

    static EqualParts& scratch()
    {
        thread_local EqualParts s_parts;
        return s_parts;
    }

    // While merging, a node met has its entry + 1 in its leftTag (as while emitted); the
    // tags are given back at the end.
    void merge(Node** pRoots, td::UINT4 nRoots)
    {
        _nodes.clear();
        _byPart.assign(64, PartSlot{});
        _nParts = 0;
        for (td::UINT4 k = 0; k < nRoots; ++k)
        {
            if (pRoots[k])
                pRoots[k] = representative(pRoots[k]);
        }
        for (const NodeSlot& slot : _nodes)
            slot.p->leftTag = slot.leftTag;
    }

private:
    struct NodeSlot
    {
        Node* p = nullptr;
        Node* pRep = nullptr;
        td::UINT4 leftTag = 0;
        bool draws = false;
    };
    struct PartSlot
    {
        std::size_t hash = 0;
        Node* p = nullptr;
    };

    static std::size_t mix(std::size_t h, std::size_t v) { return (h ^ v) * 0x9E3779B97F4A7C15ull; }
    static std::size_t ofPointer(const void* p)
    {
        return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(p));
    }
    static std::size_t ofValue(const T& v)
    {
        std::size_t h = 0;
        double parts[sizeof(T) / sizeof(double)];
        std::memcpy(parts, &v, sizeof(T));
        for (double d : parts)
        {
            std::uint64_t bits;
            std::memcpy(&bits, &d, sizeof(bits));
            h = mix(h, static_cast<std::size_t>(bits));
        }
        return h;
    }

    static bool sameToken(const Token<T>& a, const Token<T>& b)
    {
        if (a.type != b.type)
            return false;
        if (isSymbolType(a.type))
            return a.index == b.index && a.symbolOrigin == b.symbolOrigin;
        if (a.type == C::FUNCTION)
            return a.functionID() == b.functionID() && std::memcmp(&a.value, &b.value, sizeof(T)) == 0;
        if (a.isNumber())
            return std::memcmp(&a.value, &b.value, sizeof(T)) == 0;
        return true;
    }
    static std::size_t hashOf(const Node* p)
    {
        const Token<T>& t = *p->pToken;
        std::size_t h = mix(t.type, ofPointer(p->pLeftNode));
        h = mix(h, ofPointer(p->pRightNode));
        if (isSymbolType(t.type))
            return mix(h, (static_cast<std::size_t>(t.index) << 8) | static_cast<std::size_t>(t.symbolOrigin));
        if (t.type == C::FUNCTION)
            return mix(mix(h, t.functionID()), ofValue(t.value));
        return t.isNumber() ? mix(h, ofValue(t.value)) : h;
    }

    bool known(const Node* p) const
    {
        return p->leftTag != 0 && p->leftTag <= _nodes.size() && _nodes[p->leftTag - 1].p == p;
    }
    const NodeSlot& nodeSlot(const Node* p) const { return _nodes[p->leftTag - 1]; }
    // The node met first among those equal to p (p itself when none was).
    Node* partOf(Node* p)
    {
        const std::size_t h = hashOf(p);
        for (std::size_t i = h >> 20;; ++i)
        {
            PartSlot& slot = _byPart[i & (_byPart.size() - 1)];
            if (!slot.p)
            {
                slot = PartSlot{h, p};
                ++_nParts;
                return p;
            }
            const Node* q = slot.p;
            if (slot.hash == h && q->pLeftNode == p->pLeftNode && q->pRightNode == p->pRightNode &&
                sameToken(*q->pToken, *p->pToken))
                return slot.p;
        }
    }
    template <typename Slot, typename Rehash> static void grow(std::vector<Slot>& slots, Rehash&& rehash)
    {
        std::vector<Slot> old(2 * slots.size());
        old.swap(slots);
        for (const Slot& slot : old)
        {
            if (slot.p)
                rehash(slot);
        }
    }

    Node* representative(Node* pRoot);

    std::vector<NodeSlot> _nodes;
    std::vector<PartSlot> _byPart;
    std::size_t _nParts = 0;
};

template <typename T> ETNode<T>* EqualParts<T>::representative(Node* pRoot)
{
    struct Frame
    {
        Node* p;
        td::BYTE stage;
    };
    if (known(pRoot))
        return nodeSlot(pRoot).pRep;
    WalkStack<Frame> todo;
    todo.push({pRoot, 0});
    while (!todo.isEmpty())
    {
        Frame& f = todo.top();
        Node* pChild = nullptr;
        while (!pChild && f.stage < 2)
        {
            pChild = f.stage++ == 0 ? f.p->pLeftNode : f.p->pRightNode;
            if (pChild && known(pChild))
                pChild = nullptr;
        }
        if (pChild)
        {
            todo.push({pChild, 0});
            continue;
        }
        Node* p = f.p;
        todo.pop();
        bool draws = isFunction(p, C::RND);
        for (Node** ppChild : {&p->pLeftNode, &p->pRightNode})
        {
            if (!*ppChild)
                continue;
            const NodeSlot& child = nodeSlot(*ppChild);
            *ppChild = child.pRep;
            draws = draws || child.draws;
        }
        if (4 * (_nParts + 1) > 3 * _byPart.size())
            grow(_byPart, [this](const PartSlot& slot) {
                for (std::size_t i = slot.hash >> 20;; ++i)
                {
                    PartSlot& to = _byPart[i & (_byPart.size() - 1)];
                    if (!to.p)
                    {
                        to = slot;
                        return;
                    }
                }
            });
        Node* pRep = draws ? p : partOf(p);
        _nodes.push_back(NodeSlot{p, pRep, p->leftTag, draws});
        p->leftTag = static_cast<td::UINT4>(_nodes.size());
    }
    return nodeSlot(pRoot).pRep;
}

template <typename T> td::UINT4 ExpressionTree<T>::stackNeed(const Node* pNode)
{
    Emission<T>& emission = Emission<T>::scratch();
    emission.measure(pNode, nullptr);
    const td::UINT4 need = emission.rootNeed();
    emission.release();
    return need;
}

template <typename T> void ExpressionTree<T>::countNode(const Node* pRoot) const
{
    Emission<T>& emission = Emission<T>::scratch();
    emission.measure(pRoot, nullptr);
    const typename Emission<T>::Counts c = emission.nodeCounts(_nVars);
    emission.release();
    _nTokens += c.instructions;
    _nConsts += c.constants;
    _nVarRefs += c.variables;
    _nParamRefs += c.parameters;
}

template <typename T> bool ExpressionTree<T>::emitPostfix(Node* pNode)
{
    TD_ASSERT(_pEvaluator);
    Emission<T>& emission = Emission<T>::scratch();
    emission.measure(pNode, nullptr);
    emission.plan(true, _nVars);
    const bool emitted = emission.compile(*_pEvaluator, _nVars, _pLimits);
    emission.release();
    return emitted;
}

// ---- checks before emission ----

template <typename T> bool ExpressionTree<T>::canEmit(const Tok& t) const
{
    if (t.type == C::SYMBOL)
        return symbolInRange(t);
    if (t.type == C::FUNCTION || isOperatorType(t.type))
    {
        const bool function = t.type == C::FUNCTION;
        const td::BYTE code = function ? t.functionID() : t.type;
        bool runnable = OpcodeTable<T>::opcode(code).supported;
        if (function)
            runnable = runnable && code >= C::cFirstFunction && code < ValueTraits<T>::cPushInt;
        if (runnable)
            return true;
        reportFormattedAt(t, msg::etFnNotSupported, Tok::printName(code));
        return false;
    }
    if (t.isNumber())
        return true;
    reportUnexpectedToken(t);
    return false;
}

// ---- records ----

template <typename T> bool ExpressionTree<T>::createEvaluator(Evaluator<T>* out)
{
    TD_ASSERT(out);
    _pEvaluator = out;
    switch (_type)
    {
    case Type::IfThenElse: return createIfThenElse(out);
    case Type::SwitchCase: return createSwitch(out);
    default: return createPlain(out);
    }
}

template <typename T> bool ExpressionTree<T>::createPlain(Evaluator<T>* out)
{
    Node* pRoot = getRoot();
    if (!pRoot)
        return false;
    readValueCounts();
    Emission<T>& emission = Emission<T>::scratch();
    const bool measured = emission.measure(pRoot, this);
    const bool fits = measured && emission.rootNeed() <= static_cast<td::UINT4>(CU<T>::CU_STACK_SIZE);
    if (!measured || !fits)
    {
        emission.release();
        if (measured)
            reportAt(msg::etExprTooDeep);
        return false;
    }
    emission.plan(true, _nVars);
    const typename Emission<T>::Counts& c = emission.planCounts();
    out->init(*_pContext, static_cast<td::INT4>(c.instructions), static_cast<td::INT4>(c.constants),
              static_cast<td::INT4>(c.variables), static_cast<td::INT4>(c.parameters), c.temps);
    const bool emitted = emission.compile(*out, _nVars, _pLimits);
    emission.release();
    TD_ASSERT(emitted && out->isFilled());
    out->trimCode(*_pContext);
    setEvaluatorTarget(out);
    return emitted;
}

template <typename T> bool ExpressionTree<T>::beginRow(Node** pRoots, td::UINT4 nRoots)
{
    EqualParts<T>::scratch().merge(pRoots, nRoots);
    readValueCounts();
    Emission<T>& emission = Emission<T>::scratch();
    if (emission.measure(pRoots, nRoots, this))
        return true;
    emission.release();
    return false;
}

template <typename T> bool ExpressionTree<T>::compileRowEntry(td::UINT4 k, Evaluator<T>* out)
{
    TD_ASSERT(out);
    Emission<T>& emission = Emission<T>::scratch();
    TD_ASSERT(k < emission.rootCount());
    if (emission.rootNeed(k) > static_cast<td::UINT4>(CU<T>::CU_STACK_SIZE))
    {
        reportAt(msg::etExprTooDeep);
        return false;
    }
    emission.plan(k, 1, true, _nVars, false);
    const typename Emission<T>::Counts& c = emission.planCounts();
    out->init(*_pContext, static_cast<td::INT4>(c.instructions), static_cast<td::INT4>(c.constants),
              static_cast<td::INT4>(c.variables), static_cast<td::INT4>(c.parameters), c.temps);
    const bool emitted = emission.compile(*out, _nVars, _pLimits);
    TD_ASSERT(emitted && out->isFilled());
    out->trimCode(*_pContext);
    return emitted;
}

template <typename T> bool ExpressionTree<T>::compileRowProgram(Evaluator<T>* out, bool& draws)
{
    TD_ASSERT(out);
    Emission<T>& emission = Emission<T>::scratch();
    draws = emission.draws();
    if (emission.rootNeed() > static_cast<td::UINT4>(CU<T>::CU_STACK_SIZE))
        return false;
    emission.plan(true, _nVars, true);
    const typename Emission<T>::Counts& c = emission.planCounts();
    out->init(*_pContext, static_cast<td::INT4>(c.instructions), static_cast<td::INT4>(c.constants),
              static_cast<td::INT4>(c.variables), static_cast<td::INT4>(c.parameters), c.temps, true);
    const bool emitted = emission.compile(*out, _nVars, _pLimits);
    TD_ASSERT(emitted && out->isFilled());
    out->trimCode(*_pContext);
    return emitted;
}

template <typename T> void ExpressionTree<T>::endRow() { Emission<T>::scratch().release(); }

template <typename T> void ExpressionTree<T>::setEvaluatorTarget(Evaluator<T>* out) const
{
    if (_targetIndex < 0)
        return;
    const td::UINT4 t = static_cast<td::UINT4>(_targetIndex);
    const bool isVariable = t < _nVars;
    // A parent-model target keeps its index in the parent's values.
    const td::INT4 index = _targetIsParent || isVariable ? _targetIndex : static_cast<td::INT4>(t - _nVars);
    using K = typename ValueTraits<T>::TargetKind;
    const int symbol = _targetIsParent ? 2 : (isVariable ? 0 : 1);
    K kind;
    if constexpr (ValueTraits<T>::isComplex)
    {
        // By symbol and by part: the whole value, the real part, the imaginary part.
        static constexpr K kinds[3][3] = {{K::Variable, K::VariableReal, K::VariableImag},
                                          {K::Parameter, K::ParameterReal, K::ParameterImag},
                                          {K::Parent, K::ParentReal, K::ParentImag}};
        kind = kinds[symbol][_targetPart < 3 ? _targetPart : 0];
    }
    else
    {
        static constexpr K kinds[3] = {K::Variable, K::Parameter, K::Parent};
        kind = kinds[symbol];
    }
    out->setTarget(index, static_cast<td::BYTE>(kind), _assignOp);
}

template <typename T> bool ExpressionTree<T>::compileInto(ExpressionTree* pTree, Evaluator<T>*& pRecord)
{
    pRecord = _pContext->newEvaluator();
    return pTree->createEvaluator(pRecord);
}

template <typename T> bool ExpressionTree<T>::createIfThenElse(Evaluator<T>* out)
{
    TD_ASSERT(_pCondET);
    Evaluator<T>* pCondition = nullptr;
    if (!compileInto(_pCondET, pCondition))
        return false;
    TD_ASSERT(_pThenET);
    Evaluator<T>* pThen = nullptr;
    if (!compileInto(_pThenET, pThen))
        return false;
    Evaluator<T>* pElse = nullptr;
    if (_pElseET && !compileInto(_pElseET, pElse))
        return false;
    out->setIfThenElse(pCondition, pThen, pElse);
    out->setBranchCounts(1, pElse ? 1 : 0);
    return true;
}

template <typename T> bool ExpressionTree<T>::createSwitch(Evaluator<T>* out)
{
    Evaluator<T>* pPrevious = nullptr;
    for (ExpressionTree* pCase = this; pCase; pCase = pCase->_pElseET)
    {
        Evaluator<T>* pRecord = pPrevious ? _pContext->newEvaluator() : out;
        if (pPrevious)
            pPrevious->setNextCase(pRecord);
        Evaluator<T>* pCondition = nullptr;
        if (pCase->_pCondET && !compileInto(pCase->_pCondET, pCondition))
            return false;
        TD_ASSERT(pCase->_pThenET);
        Evaluator<T>* pBody = nullptr;
        if (!compileInto(pCase->_pThenET, pBody))
            return false;
        pRecord->setSwitchCase(pCondition, pBody, 1, nullptr);
        pPrevious = pRecord;
    }
    return true;
}
} // namespace sl
