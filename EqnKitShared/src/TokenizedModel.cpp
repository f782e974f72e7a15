/*
 * Loads a model text from a file, a string or an editor through a ModelLoader, and keeps the
 * result as expression and attribute tokens, line tables and group tables for the main and sub
 * level. Index 0 of each two-level array is the main level and index 1 the sub level. A load
 * resets every store and checks the naming index. A first pass reads the header (file and string
 * only), the structure, the copied parent parameters and the name positions. A second pass from
 * the body position reads the content, counts each group's top-level expressions and reads the
 * model lines. The query methods then walk these tables through iterators whose range is one
 * group's lines.
 */
#include <sc/TokenizedModel.h>

#include <fstream>

#include <mu/InputFile.h>
#include <sc/MessageKeys.h>
#include <sc/ModelPlaces.h>
#include <sc/SCLib.h>
#include <sc/priv/ModelLoader.h>

namespace sc
{
namespace
{
// Group::NA serves as the number of groups; isGroup and countExpressions use it as the upper
// bound.
constexpr td::UINT4 cGroupCount = idx(Group::NA);
// Sentinel for a line that does not start with a reserved word; it is compared against
// reserved-word codes and must not be cast to ReservedID.
constexpr td::UINT2 cNoReserved = 0xFFFF;
constexpr int cErrorLimit = 32;

// Any exception from mu::openInputFile becomes false, so every caller takes the same
// unreadable-file path.
bool openFile(std::ifstream& stream, const td::String& path)
{
    try
    {
        return mu::openInputFile(stream, path.c_str());
    }
    catch (...)
    {
        return false;
    }
}

// The reserved word that starts the line, or none.
td::UINT2 leadingReserved(const TokenLines& lines, const ExprTokens& tokens, td::UINT4 i, bool& empty)
{
    const _tl& l = lines[i];
    // A line with no expression tokens is flagged as empty; the counting methods treat it as an
    // error.
    empty = l.nExpr == 0;
    if (empty)
        return cNoReserved;
    const _TokV& t = tokens[l.firstExpr];
    return t.kind == Token::Reserved ? t.code : cNoReserved;
}

// The sentinel is excluded before the cast, so opensBlock only ever sees real reserved codes.
bool isBlockOpener(td::UINT2 id) { return id != cNoReserved && opensBlock(static_cast<ReservedID>(id)); }

// Relies on the enum order: Main and Sub are the only accepted levels, and each is also the index
// into the two-level arrays.
bool isLevel(ModelLevel level) { return level <= ModelLevel::Sub; }

bool isGroup(Group g) { return idx(g) < cGroupCount; }
} // namespace

// The header values and the naming are held by reference and shared with the caller; the stores
// start empty.
TokenizedModel::TokenizedModel(ILog* pLog, cnt::SafeFullVector<td::Variant>& headerValues, Translator translate,
                               Naming& naming, td::UINT2 namingIndex)
    : _headerValues(headerValues), _translate(translate), _naming(naming), _pLog(pLog), _namingIndex(namingIndex)
{
    resetStores();
}

// Stores are copied from the source, model attributes are moved, and then the source is reset to
// the empty state it had after construction.
TokenizedModel::TokenizedModel(TokenizedModel&& other)
    : _headerValues(other._headerValues), _translate(other._translate), _naming(other._naming),
      _exprTokens(other._exprTokens), _attribTokens(other._attribTokens), _mainLines(other._mainLines),
      _subLines(other._subLines), _subGroups(other._subGroups), _mainGroups(other._mainGroups),
      _locationOfVars(other._locationOfVars), _locationOfParams(other._locationOfParams),
      _locationOfDistribs(other._locationOfDistribs), _locationOfStats(other._locationOfStats),
      _locationOfModels(other._locationOfModels), _dTParamIndex(other._dTParamIndex),
      _timeParamIndex(other._timeParamIndex), _nLimits(other._nLimits), _modelInfo(other._modelInfo),
      _pLog(other._pLog), _nVars(other._nVars), _nParams(other._nParams), _nOutVars(other._nOutVars),
      _nOutParams(other._nOutParams), _copyParsRequested(other._copyParsRequested),
      _copyParsCopied(other._copyParsCopied), _nInitialSubProblemParams(other._nInitialSubProblemParams),
      _nHeaderLines(other._nHeaderLines), _namingIndex(other._namingIndex), _isComplex(other._isComplex),
      _metGroups(other._metGroups), _lastGroupLines(other._lastGroupLines), _headerPlace(other._headerPlace),
      _headerValuePlaces(other._headerValuePlaces)
{
    for (unsigned l = 0; l < 2; ++l)
        _modelAttribs[l] = std::move(other._modelAttribs[l]);
    other.resetStores();
}

TokenizedModel::~TokenizedModel() = default;

// Runs at the start of every load, so a failed load never leaves data from an earlier one; -1
// marks a time parameter that was not found.
void TokenizedModel::resetStores()
{
    _exprTokens.clear();
    _attribTokens.clear();
    _mainLines.clear();
    _subLines.clear();
    _subGroups = GroupTable();
    _mainGroups = GroupTable();
    for (unsigned l = 0; l < 2; ++l)
    {
        _modelAttribs[l].clear();
        _locationOfVars[l] = _locationOfParams[l] = _locationOfDistribs[l] = _locationOfStats[l] =
            _locationOfModels[l] = LineLocation();
        _dTParamIndex[l] = _timeParamIndex[l] = -1;
        _nLimits[l] = 0;
        _modelInfo[l] = _MI();
        _metGroups[l] = 0;
        _lastGroupLines[l] = cnt::Array<td::UINT4, 20>();
    }
    _headerPlace = TextPlace();
    _headerValuePlaces = HeaderPlaces();
    _nVars = _nParams = _nOutVars = _nOutParams = 0;
    _copyParsRequested = 0;
    _copyParsCopied = _nInitialSubProblemParams = _nHeaderLines = 0;
    _isComplex = false;
}

// Hands the loader the addresses of this object's two-level arrays, so the loader's results land
// here directly; they refer to this instance only.
LoaderTargets TokenizedModel::targets()
{
    LoaderTargets t;
    t.pModelAttribs = &_modelAttribs;
    t.pVars = &_locationOfVars;
    t.pParams = &_locationOfParams;
    t.pDistribs = &_locationOfDistribs;
    t.pStats = &_locationOfStats;
    t.pModels = &_locationOfModels;
    t.pDTParamIndex = &_dTParamIndex;
    t.pTimeParamIndex = &_timeParamIndex;
    t.pNLimits = &_nLimits;
    return t;
}

void TokenizedModel::initModelLoader(ModelLoader* pLoader)
{
    pLoader->setErrorLimit(cErrorLimit);
    pLoader->setLog(_pLog);
    pLoader->bindVocabulary(_namingIndex);
}

void TokenizedModel::addLogEntry(const ILog::LE& entry, ILog::Type type)
{
    if (_pLog)
        _pLog->showEntry(entry, type);
}

// Header pass, then the structure pass from the header's end; gives the body position,
// or 0 when the header is missing or broken: that ends the load, so that its messages are
// the header's alone, never those of a body read from the text's first line.
td::UINT4 TokenizedModel::readHeadAndStructure(ModelLoader& loader, mu::LineLoader& first, td::MutableString& line)
{
    ModelLoader::HeaderEnd end = loader.readHeader(_headerValues, _headerValuePlaces, line, first);
    // A header with no lines or no body position ends the load here, before any structure or body
    // message can be logged.
    if (end.headerLines == 0 || end.bodyPosition == 0)
    {
        loader.report(msg::mlHeaderIncorrectOrMissing, end.start);
        return 0;
    }
    _headerPlace = end.start;
    // The structure pass continues from where the header pass stopped in the same line loader.
    loader.readStructure(first, line);
    _nHeaderLines = end.headerLines;
    return end.bodyPosition;
}

// A load succeeds only when no error was logged and the text held a model.
bool TokenizedModel::finishLoad(ModelLoader& loader, bool ok)
{
    // Bit idx(g) of _metGroups marks group g as met, as getGroup reads it; without bit 0 at the
    // main level the body is reported as empty.
    if (ok && (_metGroups[0] & 1u) == 0)
    {
        loader.report(msg::mlEmptyModel, loader.bodyStart());
        ok = false;
    }
    // Errors the loader logged during any earlier step also fail the load, even when every step
    // returned true.
    return ok && loader.getErrorCount() == 0;
}

bool TokenizedModel::loadFromFile(const td::String& path)
{
    resetStores();
    // An unreserved naming index fails before any loader is built, and so before any message is
    // logged.
    if (!isNamingReserved(_namingIndex))
        return false;
    ModelLoader loader(_naming, s_tokenizer, targets(), _translate, s_strComplexAttribValue, true);
    initModelLoader(&loader);
    std::ifstream stream;
    if (!openFile(stream, path))
    {
        loader.reportUnreadableFile();
        return false;
    }
    // The first pass starts at offset 0 and covers the header and the structure.
    mu::LineLoader first(0, mu::LineLoader::Source::FileStream);
    first.setOffset(0);
    first.setSource(&stream);
    td::MutableString line;
    td::UINT4 body = readHeadAndStructure(loader, first, line);
    if (body == 0)
        return false;
    // The counter is ignored by loadVarsAndParams.
    int unused = 0;
    if (!loadVarsAndParams(&loader, line, unused))
        return finishLoad(loader, false);
    // The file is closed and opened again, and the second pass starts at the body position the
    // header pass returned.
    stream.close();
    std::ifstream again;
    if (!openFile(again, path))
    {
        loader.reportUnreadableFile();
        return false;
    }
    mu::LineLoader second(body, mu::LineLoader::Source::FileStream);
    second.setOffset(body);
    second.setSource(&again);
    return finishLoad(loader, loadContent(&loader, second, line, 0));
}

bool TokenizedModel::loadFromString(const td::String& text)
{
    resetStores();
    if (!isNamingReserved(_namingIndex))
        return false;
    ModelLoader loader(_naming, s_tokenizer, targets(), _translate, s_strComplexAttribValue, true);
    initModelLoader(&loader);
    if (_pLog)
        _pLog->reserved0();
    mu::LineLoader first(0, mu::LineLoader::Source::String);
    first.setOffset(0);
    first.setSource(&text);
    td::MutableString line;
    td::UINT4 body = readHeadAndStructure(loader, first, line);
    if (body == 0)
        return false;
    int unused = 0;
    if (!loadVarsAndParams(&loader, line, unused))
        return finishLoad(loader, false);
    // The second pass reads the same text again, starting at the body position.
    mu::LineLoader second(body, mu::LineLoader::Source::String);
    second.setOffset(body);
    second.setSource(&text);
    return finishLoad(loader, loadContent(&loader, second, line, 0));
}

// Editor text has no header pass, so both passes start at offset 0; with reloadNames false the
// names are kept and only the copy counts are recomputed.
bool TokenizedModel::loadFromEditor(mu::ILineLoader* pEditor, bool reloadNames, Domain)
{
    resetStores();
    if (!pEditor || !isNamingReserved(_namingIndex))
        return false;
    ModelLoader loader(_naming, s_tokenizer, targets(), _translate, s_strComplexAttribValue, reloadNames);
    initModelLoader(&loader);
    td::MutableString line;
    mu::LineLoader first(0, mu::LineLoader::Source::Editor);
    first.setOffset(0);
    first.setSource(pEditor);
    if (reloadNames)
    {
        // A failed structure pass returns false directly, without the empty-model check in
        // finishLoad.
        if (!loader.readStructure(first, line))
            return false;
        int unused = 0;
        if (!loadVarsAndParams(&loader, line, unused))
            return finishLoad(loader, false);
    }
    else
    {
        // The names stay; the model lines and time parameters are read again.
        loader.readStructure(first, line, false);
        setCopyCounts(loader);
    }
    mu::LineLoader second(0, mu::LineLoader::Source::Editor);
    second.setOffset(0);
    second.setSource(pEditor);
    return finishLoad(loader, loadContent(&loader, second, line, 0));
}

bool TokenizedModel::loadVarsAndParams(ModelLoader* pLoader, td::MutableString&, int&)
{
    _copyParsRequested = pLoader->getCopyParsCount();
    // Copies come before the positions so that every copied name is listed by index.
    bool ok = pLoader->copyParentParams(_copyParsRequested, _copyParsCopied, _nInitialSubProblemParams);
    // Positions are built only after the copies, so the copied names are included.
    _naming.buildNamePositions();
    pLoader->findSubModelTimeParams();
    return ok;
}

// Recomputes the copy counts from the names already present rather than copying parameters again.
void TokenizedModel::setCopyCounts(ModelLoader& loader)
{
    _copyParsRequested = loader.getCopyParsCount();
    td::UINT4 nMain = _naming.getNumberOfParams(ModelLevel::Main);
    td::UINT4 nSub = _naming.getNumberOfParams(ModelLevel::Sub);
    td::INT4 n = _copyParsRequested;
    // The requested count is clamped to the main parameter count: with 3 main parameters, 2 gives
    // 2 and 5 gives 3; a negative request gives 3 and 0 gives 0.
    _copyParsCopied = n == 0 ? 0 : (n > 0 && static_cast<td::UINT4>(n) < nMain ? static_cast<td::UINT4>(n) : nMain);
    // The sub level's own parameters are those left after the copies, for example 10 sub
    // parameters minus 3 copied gives 7; it is never below 0.
    _nInitialSubProblemParams = nSub >= _copyParsCopied ? nSub - _copyParsCopied : 0;
    loader.findSubModelTimeParams();
}

bool TokenizedModel::loadContent(ModelLoader* pLoader, mu::LineLoader& loader, td::MutableString& line, int)
{
    // readContent receives this flag; it is read from the loader again after counting, so the
    // stored value is the loader's value at that point.
    _isComplex = pLoader->isComplex();
    _copyParsRequested = pLoader->getCopyParsCount();
    ModelLoader::ContentStores stores{_attribTokens, _exprTokens, _subLines,  _mainLines,
                                      _subGroups,    _mainGroups, _metGroups, _lastGroupLines};
    if (!pLoader->readContent(loader, line, stores, _isComplex))
        return false;
    // Counting runs before the model lines are read, and an error at either level stops the load.
    if (!countExpressions(_mainGroups, _mainLines, ModelLevel::Main) ||
        !countExpressions(_subGroups, _subLines, ModelLevel::Sub))
        return false;
    _isComplex = pLoader->isComplex();
    // The sub model line is read only when the sub level's Vars group has lines; the main model
    // line is always read.
    if (_subGroups[idx(Group::Vars)].nLines != 0 &&
        !pLoader->readModelLine(_subLines, _exprTokens, _attribTokens, _modelInfo[1], _namingIndex))
        return false;
    return pLoader->readModelLine(_mainLines, _exprTokens, _attribTokens, _modelInfo[0], _namingIndex);
}

// Queries ----------------------------------------------------------------------------

TokenizedModel::iterator TokenizedModel::getGroup(Group g, ModelLevel level) const
{
    // Invalid arguments yield a default iterator.
    if (!isGroup(g) || !isLevel(level))
        return iterator();
    unsigned l = idx(level);
    const _CP& cp = (l == 0 ? _mainGroups : _subGroups)[idx(g)];
    iterator it;
    it.pLines = l == 0 ? &_mainLines : &_subLines;
    it.pExprTokens = &_exprTokens;
    it.pAttribTokens = &_attribTokens;
    // The range starts at the group's own line; an unmet group keeps end equal to current, which
    // gives an empty range.
    it.current = it.end = cp.firstLine;
    if (_metGroups[l] & (1u << idx(g)))
        it.end = _lastGroupLines[l][idx(g)] + 1;
    return it;
}

td::UINT4 TokenizedModel::getNumberOfExpressions(Group g, ModelLevel level) const
{
    if (!isGroup(g) || !isLevel(level))
        return 0;
    return (level == ModelLevel::Main ? _mainGroups : _subGroups)[idx(g)].nExpressions;
}

td::UINT4 TokenizedModel::getNumberOfExpressionsInLevel(ModelLevel level) const
{
    td::UINT4 n = 0;
    if (!isLevel(level))
        return n;
    for (const _CP& cp : level == ModelLevel::Main ? _mainGroups : _subGroups)
        n += cp.nExpressions;
    return n;
}

const _MI& TokenizedModel::getModelInfo(ModelLevel level) const
{
    // A shared empty value is returned for an invalid level, so callers always get a valid
    // reference.
    static const _MI none;
    return isLevel(level) ? _modelInfo[idx(level)] : none;
}

td::UINT4 TokenizedModel::getNumberOfLimits(ModelLevel level) const
{
    return isLevel(level) ? _nLimits[idx(level)] : 0;
}

td::INT4 TokenizedModel::getIndexOfTimeParam(ModelLevel level) const
{
    return isLevel(level) ? _timeParamIndex[idx(level)] : -1;
}

td::INT4 TokenizedModel::getIndexOfDeltaTimeParam(ModelLevel level) const
{
    return isLevel(level) ? _dTParamIndex[idx(level)] : -1;
}

// The header's value of p; null for a setting outside the enum, or before a load has
// sized the values.
const td::Variant* TokenizedModel::headerValue(HeaderParam p) const
{
    // The size check covers a value list that no load has sized yet.
    return p < HeaderParam::NA && idx(p) < _headerValues.size() ? &_headerValues[idx(p)] : nullptr;
}

bool TokenizedModel::getHeaderVariantValue(HeaderParam p, td::Variant& out) const
{
    const td::Variant* pValue = headerValue(p);
    if (!pValue)
        return false;
    out = *pValue;
    return true;
}

// Returns 1 and sets out when the value is a 4-byte integer, -1 for another type, and 0 when there
// is no value; out is untouched unless the result is 1.
int TokenizedModel::getHeaderParamValue(HeaderParam p, int& out) const
{
    const td::Variant* pValue = headerValue(p);
    if (!pValue)
        return 0;
    if (pValue->getType() != td::int4)
        return -1;
    out = pValue->i4Val();
    return 1;
}

int TokenizedModel::getHeaderParamValue(HeaderParam p, double& out) const
{
    const td::Variant* pValue = headerValue(p);
    if (!pValue)
        return 0;
    if (pValue->getType() != td::real8)
        return -1;
    out = pValue->r8Val();
    return 1;
}

TextPlace TokenizedModel::getHeaderValuePlace(HeaderParam p) const
{
    return p < HeaderParam::NA ? _headerValuePlaces[idx(p)] : TextPlace();
}

TextPlace TokenizedModel::getGroupPlace(Group g, ModelLevel level) const
{
    const iterator it = getGroup(g, level);
    // The place of the group's own line, or an empty place when the group was not met.
    return it.atEnd() ? TextPlace{} : placeOf(it);
}

td::String TokenizedModel::getHeaderParamString(HeaderParam p)
{
    const td::Variant* pValue = headerValue(p);
    return pValue && pValue->getType() == td::string8 ? pValue->strVal() : td::String();
}

Report TokenizedModel::getReportingType()
{
    const td::Variant* pValue = headerValue(HeaderParam::Report);
    // A missing value or one that is not an integer falls back to the default table; only the low
    // byte of the value is used.
    if (!pValue || pValue->getType() != td::int4)
        pValue = &HeaderDefaultValues[idx(HeaderParam::Report)];
    return static_cast<Report>(pValue->i4Val() & 0xFF);
}

// Calls f(iterator) for every declaration line of group g that carries out, or once with
// a null line when the group line itself does.
template <typename F> void TokenizedModel::forEachOutLine(Group g, F&& f) const
{
    iterator it = getGroup(g, ModelLevel::Main);
    bool out = false;
    // An out attribute on the group line covers every symbol of the group, so its declarations are
    // not visited.
    if (it.getAttrib(AttribID::Out, out) && out)
    {
        f(static_cast<const iterator*>(nullptr));
        return;
    }
    // The pre-increment skips the group line itself.
    for (++it; !it.atEnd(); ++it)
        if (it.getAttrib(AttribID::Out, out) && out)
            f(&it);
}

td::UINT4 TokenizedModel::countOutputs(Group g, td::UINT4 total) const
{
    td::UINT4 n = 0;
    // With out on the group line the count is total, for example 5 variables give 5; otherwise
    // each out declaration adds 1.
    forEachOutLine(g, [&](const iterator* pLine) { n += pLine ? 1 : total; });
    return n;
}

// Caches the main-level totals and output counts that populateOutSymbols compares.
td::UINT4 TokenizedModel::countOutSymbols()
{
    _nVars = _naming.getNumberOfVars(ModelLevel::Main);
    _nParams = _naming.getNumberOfParams(ModelLevel::Main);
    _nOutVars = countOutputs(Group::Vars, _nVars);
    _nOutParams = countOutputs(Group::Params, _nParams);
    return _nOutVars + _nOutParams;
}

void TokenizedModel::populateOutSymbols(cnt::SafeFullVector<_SI>& symbols, unsigned int)
{
    // Acts only when every main variable, and at least one, is an output; the first _nOutVars
    // symbols, bounded by the vector size, get kind 2.
    if (_nVars != _nOutVars || _nVars == 0)
        return;
    for (td::UINT4 i = 0; i < _nOutVars && i < symbols.size(); ++i)
        symbols[i].kind = 2;
}

namespace
{
// A null line writes every index from 0 to total-1 plus offset, for example total 2 with offset 3
// writes 3 and 4. A line writes its first token's code only when that token is of the given kind.
// pOut advances past what was written, so the buffer must have room for countOutputs entries.
template <typename It> void writeOutIndices(const It* pLine, td::UINT4 total, Token kind, int offset, int*& pOut)
{
    if (!pLine)
    {
        for (td::UINT4 i = 0; i < total; ++i)
            *pOut++ = static_cast<int>(i) + offset;
        return;
    }
    const _tl& l = pLine->line();
    if (l.nExpr == 0)
        return;
    const _TokV& t = (*pLine->pExprTokens)[l.firstExpr];
    if (t.kind == kind)
        *pOut++ = t.code + offset;
}
} // namespace

void TokenizedModel::populateOutVars(int* pOut)
{
    td::UINT4 total = _naming.getNumberOfVars(ModelLevel::Main);
    forEachOutLine(Group::Vars, [&](const iterator* pLine) { writeOutIndices(pLine, total, Token::Var, 0, pOut); });
}

void TokenizedModel::populateOutParams(int* pOut, int offset)
{
    td::UINT4 total = _naming.getNumberOfParams(ModelLevel::Main);
    // The offset is added to every parameter index that is written.
    forEachOutLine(Group::Params,
                   [&](const iterator* pLine) { writeOutIndices(pLine, total, Token::Param, offset, pOut); });
}

// Expression counting and block structure ---------------------------------------------

void TokenizedModel::logCounting(const char* key, const _tl& line) const
{
    ILog::LE entry;
    entry.msg = _translate ? _translate(key) : td::String(key);
    entry.line = line.line;
    entry.col = 1;
    // The column is that of the first expression token, else that of the first attribute token,
    // else 1.
    if (line.nExpr > 0)
        entry.col = _exprTokens[line.firstExpr].column;
    else if (line.nAttrib > 0)
        entry.col = _attribTokens[line.firstAttrib].column;
    if (_pLog)
        _pLog->showEntry(entry, ILog::Error);
}

// Groups up to Stats count one expression per line. Every other group counts only statements at
// depth 0, where a block opener counts once and raises the depth and End lowers it. For example,
// the lines x, If, y, End, z give 3.
bool TokenizedModel::countExpressions(GroupTable& groups, const TokenLines& lines, ModelLevel level)
{
    for (td::UINT4 g = 0; g < cGroupCount; ++g)
    {
        _CP& cp = groups[g];
        if (g <= idx(Group::Stats) || cp.nLines == 0)
        {
            cp.nExpressions = cp.nLines;
            continue;
        }
        int depth = 0;
        td::UINT4 count = 0;
        // The range runs from the line after the group line through the group's last line, and it
        // never goes past the line table.
        for (td::UINT4 i = cp.firstLine + 1; i <= cp.firstLine + cp.nLines && i < lines.size(); ++i)
        {
            bool empty = false;
            td::UINT2 id = leadingReserved(lines, _exprTokens, i, empty);
            const char* error = nullptr;
            if (empty)
                error = msg::ceNoTokensCountExpr;
            else if (id == cNoReserved)
                count += depth == 0;
            else if (isBlockOpener(id))
                count += depth++ == 0;
            else if (id == idx(ReservedID::End))
            {
                // An End without an open block fails the whole count.
                if (--depth < 0)
                    error = msg::ceOutOfModel;
            }
            else if (id == idx(ReservedID::Repeat))
            {
                if (g == idx(Group::Repeats))
                    count += depth == 0;
                else
                    error = msg::ceRepeatOnlyInRepeatsGroup;
            }
            else if (id == idx(ReservedID::Main))
            {
                if (level == ModelLevel::Sub)
                    count += depth == 0;
                else
                    error = msg::ceMainRefInMainModel;
            }
            // Other reserved words, such as Else or Case, are neither counted nor refused here.
            if (error)
            {
                // At the offending statement, as the block queries report.
                logCounting(error, lines[i]);
                return false;
            }
        }
        cp.nExpressions = count;
    }
    return true;
}

ExpressionType TokenizedModel::getExpressionType(const iterator& it, td::UINT2) const
{
    if (it.atEnd())
        return ExpressionType::None;
    bool empty = false;
    td::UINT2 id = leadingReserved(*it.pLines, *it.pExprTokens, it.current, empty);
    if (empty)
        return ExpressionType::None;
    // Reserved words not listed below, including other block openers, map to None.
    switch (id)
    {
    case cNoReserved: return ExpressionType::Plain;
    case idx(ReservedID::Repeat): return ExpressionType::Repeat;
    case idx(ReservedID::Group): return ExpressionType::Group;
    case idx(ReservedID::If): return ExpressionType::If;
    case idx(ReservedID::Else): return ExpressionType::Else;
    case idx(ReservedID::End): return ExpressionType::End;
    default: return ExpressionType::None;
    }
}

// Counts the direct children of the block that starts at it.current and returns at the matching
// End. It also returns at an Else at depth 0 when type is If, and at Case or Default at depth 0.
// For example, If, x, y, Else gives 2. It returns 0 after logging an error, or when the range ends
// without a terminator.
td::UINT4 TokenizedModel::countChildren(const iterator& it, td::UINT2, Group group, ExpressionType type) const
{
    int depth = 0;
    td::UINT4 count = 0;
    for (td::UINT4 i = it.current + 1; i < it.end; ++i)
    {
        bool empty = false;
        td::UINT2 id = leadingReserved(*it.pLines, *it.pExprTokens, i, empty);
        const char* error = nullptr;
        if (empty)
            error = msg::ceNoTokensInExpr;
        else if (id == cNoReserved)
            count += depth == 0;
        else if (isBlockOpener(id))
            count += depth++ == 0;
        else if (id == idx(ReservedID::Else))
        {
            // An Else inside a nested block is passed over; at depth 0 it is only allowed for an
            // If.
            if (depth == 0)
            {
                if (type == ExpressionType::If)
                    return count;
                error = msg::ceElseWoEnd;
            }
        }
        else if (id == idx(ReservedID::End))
        {
            if (depth == 0)
                return count;
            --depth;
        }
        else if (id == idx(ReservedID::Case) || id == idx(ReservedID::Default))
        {
            if (depth == 0)
                return count;
        }
        else if (id == idx(ReservedID::Repeat))
        {
            if (group == Group::Repeats)
                count += depth == 0;
            else
                error = msg::ceRepeatWrongPos;
        }
        else
            error = msg::ceEqStartWReservedKW;
        if (error)
        {
            logCounting(error, (*it.pLines)[i]);
            return 0;
        }
    }
    return 0;
}

// There is no depth tracking here: the first End ends the switch, and plain lines are skipped
// without being counted. Any reserved word other than Case, Default, End or Repeat is an error,
// and nothing may follow a Default except plain lines, Repeat or the End. The result is the number
// of Case and Default lines, or 0 after an error or when no End is found.
td::UINT4 TokenizedModel::countSwitchCases(const iterator& it, td::UINT2, Group group, bool& hasDefault) const
{
    hasDefault = false;
    td::UINT4 count = 0;
    for (td::UINT4 i = it.current + 1; i < it.end; ++i)
    {
        bool empty = false;
        td::UINT2 id = leadingReserved(*it.pLines, *it.pExprTokens, i, empty);
        const char* error = nullptr;
        if (empty)
            error = msg::ceNoTokensInExpr;
        else if (id == cNoReserved)
            continue;
        else if (id == idx(ReservedID::Case) || id == idx(ReservedID::Default))
        {
            bool isDefault = id == idx(ReservedID::Default);
            if (hasDefault)
                error = isDefault ? msg::ceDblDefaultInCase : msg::ceCaseAfterDefault;
            else
            {
                hasDefault = isDefault;
                ++count;
            }
        }
        else if (id == idx(ReservedID::End))
            return count;
        else if (id == idx(ReservedID::Repeat))
        {
            // A Repeat is allowed only in the Repeats group and is never counted as a case.
            if (group != Group::Repeats)
                error = msg::ceRepeatWrongPos;
        }
        else
            error = msg::ceEqStartWReservedKW;
        if (error)
        {
            logCounting(error, (*it.pLines)[i]);
            return 0;
        }
    }
    return 0;
}
} // namespace sc
