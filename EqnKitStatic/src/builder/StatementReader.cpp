/*
 * Compiles one statement of a text model, with everything nested in it, into evaluator records
 * taken from the solver data's pool. buildStatements wraps buildStatement, which picks a switch
 * block, an if block or an assignment from the line's reserved word and token count. The block
 * builders allocate a contiguous run of child records through buildChildren, which recurses into
 * buildStatement for each child line and advances the shared iterator. Every expression goes
 * through compileRecord: parser tokens, then a pooled tree, then the evaluator. Signals from the
 * Limits group are attached to the first record of a branch or to a case record.
 */
#include "StatementReader.h"

#include <sc/MessageKeys.h>

#include "AssignmentText.h"
#include "LimitGroups.h"
#include "SolverData.h"
#include "StatisticsReader.h"

namespace sl
{
namespace msg = sc::msg;
using F = sc::Token;

namespace
{
// The operator character of an assignment token; 0 for a token that assigns nothing.
char assignmentOperator(F kind)
{
    switch (kind)
    {
    case F::MultAssign: return '*';
    case F::DivAssign: return '/';
    case F::PlusAssign: return '+';
    case F::MinusAssign: return '-';
    case F::PowerAssign: return '^';
    // '<' marks a statistics assignment outside plots and 'r' marks a plot assignment;
    // buildAssignment enforces which group accepts each.
    case F::ShiftLeft: return '<';
    case F::ArrowRight: return 'r';
    case F::Assign: return '=';
    default: return 0;
    }
}

// Relies on the enumerator order of sc::Token: every kind from Plus through NotEqual counts. The
// first such token stops the operator scan even when it assigns nothing, and assignmentOperator
// then returns 0.
bool isOperatorOrPunctuation(F kind) { return kind >= F::Plus && kind <= F::NotEqual; }

} // namespace

template <typename T> StatementResult StatementReader<T>::buildStatements(Iterator& it, const sc::TokenizedModel& model,
                                                                          Evaluator<T>* out, sc::Group group)
{
    TD_ASSERT(_s.isBound() && out);
    // Pooled trees are released only when the depth returns to zero, so a re-entrant call does not
    // free trees that an enclosing build still holds.
    ++_depth;
    const StatementResult result = buildStatement(it, model, out, group);
    if (--_depth == 0)
        _s.releaseTrees();
    return result;
}

template <typename T> StatementResult StatementReader<T>::buildStatement(Iterator& it, const sc::TokenizedModel& model,
                                                                         Evaluator<T>* out, sc::Group group)
{
    const sc::_tl& l = it.line();
    const int word = reservedWord(it);
    // A line with fewer than three tokens cannot hold `target op expr`. Only a lone switch, or a
    // line in the Repeats group (where a bare repeat is valid), gets past this check.
    if (l.nExpr < 3)
    {
        if (word == sc::idx(sc::ReservedID::Switch))
            return buildSwitchBlock(it, model, out, group);
        if (group != sc::Group::Repeats)
            return failAt(msg::scWrongAssignmentEq, it);
    }
    if (word == sc::idx(sc::ReservedID::If))
        return buildIfBlock(it, model, out, group);
    return buildAssignment(it, out, group);
}

template <typename T> bool StatementReader<T>::compileRecord(const Iterator& it, td::UINT4 first, td::UINT4 end,
                                                             Evaluator<T>* pRecord, const char* keyOnFailure,
                                                             td::BYTE* pKind)
{
    SolverData<T>& d = _s.data();
    _s.parser.clearTokens();
    td::BYTE kind = 0;
    if (!_s.parser.compileTokens(it, first, kind, end))
        return false;
    if (pKind)
        *pKind = kind;
    Tree* pTree = _s.newTree();
    const sc::TextPlace at = placeOf(it);
    // While the tree and the evaluator are built, errors point at this statement's place; the
    // place is cleared afterwards so that later messages are not attributed to it.
    d.keyLine = at.line;
    d.keyColumn = at.column;
    const bool ok = pTree->build(_s.parser.getFirstToken()) && pTree->createEvaluator(pRecord);
    d.keyLine = d.keyColumn = 0;
    // On failure this reports keyOnFailure at the line and returns lineError's result.
    return ok || _s.lineError(keyOnFailure, it);
}

template <typename T> bool StatementReader<T>::readSignal(const Iterator& it, sc::Group group, const char* keyOnUnknown,
                                                          td::BYTE& signal) const
{
    signal = cNoSignal;
    // A signal exists only for a Limits statement that carries the Signal attribute; everything
    // else gets cNoSignal and succeeds.
    if (group != sc::Group::Limits || !it.attrib(sc::AttribID::Signal))
        return true;
    const td::PoolString* pWord = it.findAttrib(sc::AttribID::Signal);
    signal = pWord ? sl::getSignalCode(pWord->c_str()) : cNoSignal;
    // At the signal's value.
    return signal != cNoSignal || _s.lineError(keyOnUnknown, attribPlace(it, sc::AttribID::Signal));
}

namespace
{
template <typename T> void makeRepeatMarker(Evaluator<T>& record)
{
    // A marker has target -1, kind None and op '#'. isRepeatMarker tests only the kind.
    record.setTarget(-1, static_cast<td::BYTE>(ValueTraits<T>::TargetKind::None), '#');
}

template <typename T> bool isRepeatMarker(const Evaluator<T>& record)
{
    return record.getTargetKind() == static_cast<td::BYTE>(ValueTraits<T>::TargetKind::None);
}

// The signal of a branch rides on its first statement, unless that is a repeat marker.
template <typename T> void setBranchSignal(Evaluator<T>* pRun, td::UINT4 n, td::BYTE signal)
{
    // A branch's signal is never put on a repeat marker, and an empty run gets no signal.
    if (signal != cNoSignal && n > 0 && !isRepeatMarker(pRun[0]))
        pRun[0].setSignal(signal);
}
} // namespace

template <typename T> bool StatementReader<T>::buildChildren(Iterator& it, const sc::TokenizedModel& model,
                                                             Evaluator<T>*& pRun, td::UINT4 n, sc::Group group)
{
    const sc::TextPlace blockLine = placeOf(it);
    const NestingLevel level(_blockDepth);
    // Nesting deeper than cMaxTextNesting is reported at the line of the block that opens it.
    if (_blockDepth > cMaxTextNesting)
        return _s.lineError(msg::scNestedTooDeep, blockLine);
    // The whole run is allocated before any child is read, so &pRun[i] stays valid while nested
    // blocks allocate further records.
    pRun = _s.data().newEvaluators(n);
    for (td::UINT4 i = 0; i < n; ++i)
    {
        // The iterator moves before each child, so it finishes on the last line of the last child.
        // Running off the end is reported at the block's line.
        ++it;
        if (it.atEnd())
            return _s.lineError(msg::scIncompleteIf, blockLine);
        const StatementResult r = buildStatement(it, model, &pRun[i], group);
        if (r == Failed)
            return false;
        // A lone repeat leaves its record to be filled here as a marker instead of being treated
        // as a failure.
        if (r == LoneRepeat)
            makeRepeatMarker(pRun[i]);
    }
    return true;
}

template <typename T> StatementResult StatementReader<T>::buildIfBlock(Iterator& it, const sc::TokenizedModel& model,
                                                                       Evaluator<T>* out, sc::Group group)
{
    const td::UINT2 naming = _s.data().namingIndex;
    const sc::TextPlace ifLine = placeOf(it);
    Evaluator<T>* pCondition = _s.data().newEvaluator();
    if (!compileRecord(it, 0, RPNParser<T>::cLineEnd, pCondition, msg::scWrongIfCondition, nullptr))
        return Failed;
    out->setIfThenElse(pCondition, nullptr, nullptr);
    td::BYTE signal = cNoSignal;
    if (!readSignal(it, group, msg::scWrongSignalInIf, signal))
        return Failed;
    // Counts the statements of the then branch up to its else or end; an if with none fails at its
    // own line.
    const td::UINT4 nThen = model.countChildren(it, naming, group, sc::ExpressionType::If);
    if (nThen == 0)
        return failAt(msg::scEmptyIf, ifLine);
    Evaluator<T>* pThen = nullptr;
    if (!buildChildren(it, model, pThen, nThen, group))
        return Failed;
    setBranchSignal(pThen, nThen, signal);

    // After the then branch the next line must be end or else. A missing line is reported at the
    // if.
    ++it;
    if (it.atEnd())
        return failAt(msg::scIncompleteIf, ifLine);
    const sc::ExpressionType type = model.getExpressionType(it, naming);
    if (type == sc::ExpressionType::End)
    {
        out->setIfThenElse(pCondition, pThen, nullptr);
        out->setBranchCounts(nThen, 0);
        // An if without else gives IfCompiled and one with else gives Compiled; callers treat both
        // alike.
        return IfCompiled;
    }
    if (type != sc::ExpressionType::Else)
        return failAt(msg::scElseExpected, it);

    const td::UINT4 nElse = model.countChildren(it, naming, group, sc::ExpressionType::Else);
    if (nElse == 0)
        return failAt(msg::scNoExprInElse, it);
    // The else line's own signal replaces the then branch's signal for the else run.
    if (!readSignal(it, group, msg::scWrongSignalInElse, signal))
        return Failed;
    Evaluator<T>* pElse = nullptr;
    if (!buildChildren(it, model, pElse, nElse, group))
        return Failed;
    setBranchSignal(pElse, nElse, signal);
    out->setIfThenElse(pCondition, pThen, pElse);
    out->setBranchCounts(nThen, nElse);
    ++it;
    // After the else branch the next line must be end. Otherwise the error stands at the if line.
    if (it.atEnd() || model.getExpressionType(it, naming) != sc::ExpressionType::End)
        return failAt(msg::scElseMissingEnd, ifLine);
    return Compiled;
}

template <typename T> StatementResult StatementReader<T>::buildSwitchBlock(Iterator& it,
                                                                           const sc::TokenizedModel& model,
                                                                           Evaluator<T>* out, sc::Group group)
{
    const td::UINT2 naming = _s.data().namingIndex;
    const sc::TextPlace switchLine = placeOf(it);
    bool hasDefault = false;
    // Returns how many case and default lines belong to the switch, and whether there is a
    // default.
    const td::UINT4 nCases = model.countSwitchCases(it, naming, group, hasDefault);
    if (nCases == 0)
        return failAt(msg::scSwitchWoCases, switchLine);
    // The first case is written into out itself. Each later case is a pooled record linked from
    // its predecessor through setNextCase, which forms a chain.
    Evaluator<T>* pCase = out;
    Evaluator<T>* pPrevious = nullptr;
    for (td::UINT4 i = 0; i < nCases; ++i)
    {
        ++it;
        const int word = reservedWord(it);
        if (word != sc::idx(sc::ReservedID::Case) && word != sc::idx(sc::ReservedID::Default))
            return failAt(msg::scStatementOutsideCase, it.atEnd() ? switchLine : placeOf(it));
        if (pPrevious)
        {
            pCase = _s.data().newEvaluator();
            pPrevious->setNextCase(pCase);
        }
        td::BYTE signal = cNoSignal;
        if (!readSignal(it, group, msg::scWrongCaseSignal, signal))
            return Failed;
        Evaluator<T>* pCondition = nullptr;
        // Every case gets a condition except the last one when a default exists, so the default is
        // taken to be last. With three cases and a default, cases 0 and 1 get conditions and case
        // 2 gets none.
        if (i + 1 < nCases || !hasDefault)
        {
            pCondition = _s.data().newEvaluator();
            const typename RPNParser<T>::NoAssignment comparison(_s.parser);
            // The comparison is compiled from token 1, past the case word, while assignment is
            // disabled in the parser.
            if (!compileRecord(it, 1, RPNParser<T>::cLineEnd, pCondition, msg::scCaseCondExpr, nullptr))
                return Failed;
        }
        const td::UINT4 n = model.countChildren(it, 0, group, sc::ExpressionType::Plain);
        Evaluator<T>* pBody = nullptr;
        // A case without body statements is allowed; its body stays null with count 0.
        if (n > 0 && !buildChildren(it, model, pBody, n, group))
            return Failed;
        pCase->setSwitchCase(pCondition, pBody, n, nullptr);
        if (signal != cNoSignal)
            pCase->setSignal(signal);
        pPrevious = pCase;
    }
    // Steps onto the line after the last case's body, which becomes the statement's last line.
    // That line is not checked here.
    ++it;
    return SwitchCompiled;
}

template <typename T>
bool StatementReader<T>::checkComplexAssignmentPart(const Iterator& it,
                                                    td::BYTE& part) requires ValueTraits<T>::isComplex
{
    if (it.exprToken(1).kind != F::Dot)
        return _s.lineError(msg::scMissingDotInAssignment, tokenPlace(it, 1));
    const sc::_TokV& word = it.exprToken(2);
    const td::UINT4 id = word.kind == F::Function ? word.code + static_cast<td::UINT4>(TokenCodes::cFirstFunction) : 0;
    if (id != TokenCodes::REAL && id != TokenCodes::IMAG)
        return _s.lineError(msg::scNoImagRealPartInAssignment, tokenPlace(it, 2));
    part = id == TokenCodes::REAL ? 1 : 2;
    return true;
}

template <typename T>
StatementResult StatementReader<T>::buildAssignment(Iterator& it, Evaluator<T>* out, sc::Group group)
{
    const sc::_tl& l = it.line();
    char op = 0;
    td::UINT4 opIndex = 0;
    // A line that is only the repeat word becomes the '#' pseudo-operator.
    if (l.nExpr == 1 && reservedWord(it) == sc::idx(sc::ReservedID::Repeat))
        op = '#';
    else
    {
        while (opIndex < l.nExpr && !isOperatorOrPunctuation(it.exprToken(opIndex).kind))
            ++opIndex;
        op = opIndex < l.nExpr ? assignmentOperator(it.exprToken(opIndex).kind) : 0;
    }
    const bool plots = group == sc::Group::Plots;
    // The operator, where there is one, is where a wrong or incomplete assignment stands.
    const sc::TextPlace opPlace = op == 0 || op == '#' ? placeOf(it) : tokenPlace(it, opIndex);
    // Plots accept only '<' and 'r', other groups refuse 'r', and a line with no operator fails.
    // For example, `y -> e` passes in plots but fails in a limits section.
    if (op == 0 || (plots && op != '<' && op != 'r') || (!plots && op == 'r'))
        return failAt(msg::scWrongAssignmentType, opPlace);
    if (op == '#')
        return plots ? failAt(msg::scWrongAssignmentType, opPlace) : LoneRepeat;
    const td::UINT4 exprStart = opIndex + 1;
    // An operator with nothing after it is an incomplete assignment, reported at the operator.
    if (exprStart >= l.nExpr)
        return failAt(msg::scIncAssignmentEq, opPlace);
    if (op == '<' && !plots)
        return StatisticsReader<T>(_s, _used).buildStatsAssignment(it, out) >= 0 ? Compiled : Failed;
    if (plots)
        return compileRecord(it, exprStart, RPNParser<T>::cLineEnd, out, msg::scCannotMakeExpression, nullptr)
                   ? Compiled
                   : Failed;

    td::BYTE isParent = 0, part = 0;
    const td::INT4 index = readTarget(it, opIndex, isParent, part);
    if (index < 0)
        return Failed;
    // Starts a fresh collection of used variables, which then gathers those of this right side.
    _used.begin();
    const typename RPNParser<T>::NoAssignment rightSide(_s.parser);
    if (!compileRecord(it, exprStart, RPNParser<T>::cLineEnd, out, msg::scCannotMakeExpression, nullptr))
        return Failed;
    // The target is set only after the right side compiles, so a failed expression leaves out
    // without a target.
    AssignmentText<T>(_s).setRecordTarget(out, index, isParent, part, op);
    return Compiled;
}

template <typename T>
td::INT4 StatementReader<T>::readTarget(const Iterator& it, td::UINT4 opIndex, td::BYTE& isParent, td::BYTE& part)
{
    // The line's first token, of this model or of the parent.
    SolverData<T>& d = _s.data();
    const sc::_TokV& target = it.exprToken(0);
    // An extra value of 1 marks a symbol of the parent solver. Without a parent this fails with -1
    // after the report.
    const bool parent = target.extra == 1;
    isParent = parent ? 1 : 0;
    ISolverServices<T>* pParent = d.pSolver ? d.pSolver->getParentSolver() : nullptr;
    if (parent && !pParent)
        return failAt(msg::scNoParentSolver, tokenPlace(it, 0)), -1;
    // Variables come first in the index space and parameters follow them. With 5 variables,
    // parameter code 2 gives index 7, valid only if 7 < nSymbols.
    const td::UINT4 nOwnVars = parent ? pParent->getNumberOfVariables() : _s.getNumVariables();
    const td::UINT4 nSymbols = parent ? nOwnVars + pParent->getNumberOfParameters() : _s.symbolCount();
    td::INT4 index = -1;
    if (target.kind == F::Var && target.code < nOwnVars)
        index = target.code;
    else if (target.kind == F::Param && nOwnVars + target.code < nSymbols)
        index = static_cast<td::INT4>(nOwnVars + target.code);
    if constexpr (ValueTraits<T>::isComplex)
    {
        // An operator at index 3 or later means tokens stand between the target and the operator,
        // which must be `.real` or `.imag`.
        if (index >= 0 && opIndex >= 3 && !checkComplexAssignmentPart(it, part))
            index = -1;
    }
    if (index < 0)
    {
        // The section is reset to 0 before the unknown symbol is reported at the target.
        d.currentSection = 0;
        failAt(msg::scUnknownSymbol, tokenPlace(it, 0));
    }
    return index;
}

// Explicit instantiations for real and complex values, matching the extern declarations in the
// header.
template class StatementReader<double>;
template class StatementReader<std::complex<double>>;
} // namespace sl
