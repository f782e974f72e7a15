/*
 * Carries out what every pass of a build shares: binding a build context, handing out and
 * rewinding pooled trees, setting variable types, weighing measurements, and reporting. Text-road
 * keys go through the parser's logger at a line and column, and tree builds borrow the statement's
 * place through the context's keyLine and keyColumn. XML-road entries go to the context's error
 * log at the element's line and may end with the key held for a refused expression. Reporting
 * methods return false, or true for a refused comparison, so callers can return them directly.
 */
#include "BuildState.h"

#include <cmath>
#include <string>

#include <sc/MessageKeys.h>

namespace sl
{
// The parser's pools are bound first, then the stores to the solver, whose logger the context
// takes; the pivot mode is reset on every bind. With a model, the pool is sized by the level's
// expressions minus its declared variables and parameters: 12 expressions with 3 variables and 2
// parameters give 7.
template <typename T>
void BuildState<T>::bindSolverData(SolverData<T>& data, const sc::TokenizedModel* pModel, sc::ModelLevel level)
{
    SolverStores<T>& stores = data.stores;
    bindSolverData(data);
    stores.bind(data.pSolver);
    data.pLog = data.pSolver->getLog();
    data.pivotMode = 0;
    stores.settings.pivot = 0;
    TD_ASSERT(level == sc::ModelLevel::Main || level == sc::ModelLevel::Sub);

    // Without a tokenized model the tree option is on, and a complex build's stores follow what
    // the parser already holds for conjugate partners.
    if (!pModel)
    {
        stores.beginBuild(0);
        data.treeOption = 1;
        if constexpr (ValueTraits<T>::isComplex)
            stores.settings.conjugatePartners = hasConjugatePartners() ? 1 : 0;
        return;
    }
    // The declarations' start values and parameter values make no records of the pool: a
    // block sized for them would hold a record's worth of zeros for each.
    const td::UINT4 nDeclared = pModel->getNumberOfExpressions(sc::Group::Vars, level) +
                                pModel->getNumberOfExpressions(sc::Group::Params, level);
    stores.beginBuild(pModel->getNumberOfExpressionsInLevel(level) - nDeclared);
    data.namingIndex = pModel->getNamingIndex();
    sc::TokenizedModel::iterator line = modelLine(*pModel, level);
    // simplify starts true, so the tree option is 1 unless the attribute reads false. Any pivot
    // word other than "Diagonal" sets pivot mode 1.
    bool simplify = true;
    line.getAttrib(sc::AttribID::Simplify, simplify);
    data.treeOption = simplify ? 1 : 0;
    if (const td::PoolString* pPivot = line.findAttrib(sc::AttribID::Pivot); pPivot && !(*pPivot == "Diagonal"))
        data.pivotMode = 1;
    // The tokenized road names no conjugate partners.
    if constexpr (ValueTraits<T>::isComplex)
        setConjugatePartners(false);
}

template <typename T> typename BuildState<T>::Tree* BuildState<T>::newTree()
{
    TD_ASSERT(_pData);
    Tree* pTree = _treePool.alloc();
    pTree->reset(_pData->treeOption != 0);
    pTree->init(_pData, nullptr, getNumVariables());
    return pTree;
}

// Token links go first, then the parser's node pools and the tree pool are rewound. Each function
// limit's argument, numbered from 1, is then cleared so none points into rewound nodes.
template <typename T> void BuildState<T>::releaseTrees()
{
    parser.detachTokens();
    parser.rewindPools();
    _treePool.rewind();
    // The limits' arguments were nodes of those pools.
    if (_pData)
    {
        FnLimits<T>& limits = _pData->stores.fnLimits;
        for (td::UINT4 id = 1; id <= limits.size(); ++id)
            limits[id]._pArgument = nullptr;
    }
}

template <typename T> void BuildState<T>::setStateVarType(td::INT4 varID, td::BYTE varType)
{
    // Both setters assert the type's class, state or not, and that varID is a variable and not a
    // parameter.
    TD_ASSERT(SymbolInfo::isStateVariable(varType));
    TD_ASSERT(_pData);
    TD_ASSERT(varID >= 0);
    const td::UINT4 nVars = getNumVariables();
    TD_ASSERT(static_cast<td::UINT4>(varID) < nVars);
    _pData->stores.symbolInfo[static_cast<std::size_t>(varID)].varType = varType;
}

template <typename T> void BuildState<T>::setVarType(td::INT4 varID, td::BYTE varType)
{
    TD_ASSERT(!SymbolInfo::isStateVariable(varType));
    TD_ASSERT(_pData);
    TD_ASSERT(varID >= 0);
    const td::UINT4 nVars = getNumVariables();
    TD_ASSERT(static_cast<td::UINT4>(varID) < nVars);
    _pData->stores.symbolInfo[static_cast<std::size_t>(varID)].varType = varType;
}

template <typename T>
double BuildState<T>::measurementWeight(const double* pNumber, td::INT4 symbol, const char*& warning) const
{
    warning = nullptr;
    // A written number is returned even when negative, with the warning set. A symbol in range of
    // variables and parameters gives the magnitude of its value; for a complex value that is its
    // modulus. Anything else, such as symbol -1, gives 1.0 with scWeightNotASymbol.
    if (pNumber)
    {
        if (*pNumber < 0)
            warning = sc::msg::scNegativeWeight;
        return *pNumber;
    }
    if (symbol >= 0 && static_cast<td::UINT4>(symbol) < symbolCount())
        return std::abs(values()[static_cast<td::UINT4>(symbol)]);
    warning = sc::msg::scWeightNotASymbol;
    return 1.0;
}

template <typename T> td::UINT2 BuildState<T>::getNumberOfStages() const
{
    return stageCount(_pData ? _pData->results.IntegrationMethod : cDefaultDAEMethod);
}

template <typename T> bool BuildState<T>::lineError(const char* key, const sc::TextPlace& at) const
{
    parser.logKey(key, at.line, at.column, sc::ILog::Error);
    return false;
}

template <typename T> void BuildState<T>::lineWarning(const char* key, const sc::TextPlace& at) const
{
    parser.logKey(key, at.line, at.column, sc::ILog::Warning);
}

template <typename T> void BuildState<T>::lineWarning(const char* key, const sc::TextPlace& at, const char* arg) const
{
    // Nothing is shown when the context has no logger.
    if (sc::ILog* pLog = data().getLog())
        showKeyWith(*pLog, key, at.line, at.column, sc::ILog::Warning, arg);
}

template <typename T> bool BuildState<T>::countError(const char* key, const sc::TextPlace& at, td::UINT4 nVariables,
                                                     td::UINT4 nEquations, const char* equationWord) const
{
    // Example: counts 1 and 3 give "1 variable" and "3 equations"; the equation word takes an "s"
    // unless its count is 1.
    const std::string variables = std::to_string(nVariables) + (nVariables == 1 ? " variable" : " variables");
    const std::string equations = std::to_string(nEquations) + " " + equationWord + (nEquations == 1 ? "" : "s");
    data().reportKey(key, at.line, at.column, variables.c_str(), equations.c_str());
    return false;
}

template <typename T> bool BuildState<T>::buildTree(Tree& tree, const Iterator& it)
{
    SolverData<T>& d = data();
    const sc::TextPlace at = placeOf(it);
    // While the tree builds, the keys it raises carry the statement's place. The place is cleared
    // afterwards, built or not.
    d.keyLine = at.line;
    d.keyColumn = at.column;
    tree.setLine(at.line);
    const bool built = tree.build(parser.getFirstToken());
    d.keyLine = d.keyColumn = 0;
    return built;
}

template <typename T> bool BuildState<T>::refusesComparison(const Tree& tree) const
{
    const Tree* pFound = tree.findComparisonEquation();
    if (!pFound)
        return false;
    const Token<T>& comparison = *pFound->getRoot()->pToken;
    // The key stands at the found tree's line and the comparison token's column, so a comparison
    // inside a branch is placed at its own statement.
    lineError(sc::msg::scComparisonAsEquation, sc::TextPlace{pFound->getLine(), comparison.column});
    return true;
}

template <typename T> bool BuildState<T>::compileInto(Tree& tree, const Iterator& it, td::UINT4 first, td::BYTE& kind,
                                                      const char* keyOnTree, td::UINT4 end)
{
    // The trees built before (a switch's earlier cases) keep their tokens.
    parser.detachTokens();
    // A parser refusal returns false without a key here; a tree refusal gives keyOnTree when one
    // is given.
    if (!parser.compileTokens(it, first, kind, end))
        return false;
    if (buildTree(tree, it))
        return true;
    return keyOnTree ? lineError(keyOnTree, it) : false;
}

template <typename T> bool BuildState<T>::xmlError(const char* text) const
{
    data().addError(text);
    return false;
}

namespace
{
// Starts an entry at the element's line (else the entry line) in the current section;
// null without a log.
ErrorLog* beginElementEntry(const ReportCursor& d, td::UINT4 elementLine)
{
    if (!d.pErrorLog)
        return nullptr;
    // An elementLine of 0 falls back to the entry line.
    d.beginEntry(elementLine != 0 ? elementLine : d.entryLine(), d.currentSection);
    return d.pErrorLog;
}
} // namespace

template <typename T>
void BuildState<T>::xmlWarning(const char* key, const char* text, const char* shown, const char* shown2) const
{
    const SolverData<T>& d = data();
    const td::UINT4 line = d.entryLine();
    // The logger is given the texts only where there are two.
    if (d.pLog)
        showKeyWith(*d.pLog, key, line, 0, sc::ILog::Warning, shown2 ? shown : nullptr, shown2);
    ErrorLog* pLog = beginElementEntry(d, line);
    if (!pLog)
        return;
    // A second text beyond the last "@" is dropped.
    appendSubstituted(*pLog, text, shown, shown2 ? shown2 : "");
    pLog->append(" (");
    pLog->append(key);
    pLog->append(')');
}

template <typename T> bool BuildState<T>::parseXml(const char* text, const XmlPositions& at)
{
    // Clearing first keeps a key held from an earlier expression out of this one's entries.
    // Positions are applied only to the tokens of a successful parse.
    data().clearHeldKey();
    if (!parser.parse(text))
        return false;
    at.apply(parser.getFirstToken());
    return true;
}

template <typename T>
bool BuildState<T>::xmlExpressionError(const char* text, const char* shown, bool withPosition) const
{
    const SolverData<T>& d = data();
    ErrorLog* pLog = beginElementEntry(d, d.xmlLine);
    if (!pLog)
        return false;
    appendSubstituted(*pLog, text, shown);
    const ReportCursor::HeldKey& held = d.heldKey;
    // Without a held key the entry ends after the substituted text, with no parentheses.
    if (!held.key)
        return false;
    pLog->append(" (");
    pLog->append(held.key);
    if (!held.args.isEmpty())
    {
        pLog->append(": ");
        pLog->append(held.args);
    }
    // A column of 0 means no known position and is left out.
    if (withPosition && held.column != 0)
    {
        pLog->append(" at position ");
        pLog->append(held.column);
    }
    pLog->append(')');
    return false;
}

template <typename T> bool BuildState<T>::xmlRefusesComparison(const Tree& tree, const char* shown) const
{
    const Tree* pFound = tree.findComparisonEquation();
    if (!pFound)
        return false;
    const Token<T>& comparison = *pFound->getRoot()->pToken;
    // True is returned even without an error log, so the equation is refused either way.
    if (ErrorLog* pLog = beginElementEntry(data(), data().xmlLine))
        appendSubstituted(*pLog, sc::msg::txtComparisonAsEquation, Token<T>::printName(comparison.type),
                          static_cast<td::UINT4>(comparison.column), shown);
    return true;
}

template class BuildState<double>;
template class BuildState<std::complex<double>>;
} // namespace sl
