/*
 * ModelLoader loads a model's text into a Naming: it keeps pointers to the Naming's string pool
 * and its main and sub-model label maps, binds a lexer to the function, reserved, group and
 * attribute tables chosen by a naming index, and sends translated messages to an optional log.
 * Reports are counted as errors, and a repeat of one at the same place with the same key is shown
 * once. The parameter helpers fill the sub-model's parameter map from the main model's and record
 * where dT and t stand at each level. bindVocabulary must run before bindLexer, which passes on
 * the pointers it sets.
 */
#include <sc/priv/ModelLoader.h>

#include <cstring>
#include <string>

#include <sc/MessageKeys.h>

namespace sc
{
ModelLoader::ModelLoader(Naming& naming, TokenizerBase<1>& tokenizer, const Targets& targets, Translator translate,
                         const td::String& complexWord, bool cleanFirst)
    : _pNaming(&naming), _pStrings(naming.getStringMemManager()), _pDuplicates(naming.getDuplicatedVarsAndParams()),
      _pTokenizer(&tokenizer), _targets(targets), _translate(translate), _strComplexAttribValue(complexWord)
{
    if (cleanFirst)
        naming.clean();
    // Each level has four label maps, one per UserLabel kind; row 0 of _pMaps is the main model's,
    // row 1 the sub-model's.
    for (unsigned k = 0; k < 4; ++k)
    {
        _pMaps[0][k] = naming.getUserLabels() + k;
        _pMaps[1][k] = naming.getUserSubModelLabels() + k;
    }
}

void ModelLoader::bindVocabulary(td::UINT2 namingIndex)
{
    // These point into static tables shared by every loader with the same naming index.
    _pRealFunctions = &s_commonFunctions[namingIndex][idx(FunctionSet::Real)];
    _pComplexFunctions = &s_commonFunctions[namingIndex][idx(FunctionSet::Complex)];
    _pReserved = &s_commonReservedMaps[namingIndex];
    _pGroups = &s_commonGroupMaps[namingIndex];
    _pAttribs = &s_commonAttribMaps[namingIndex];
}

void ModelLoader::bindLexer(TokenizerBase<1>& lex, bool complex) const
{
    lex.bind(_pRealFunctions, _pComplexFunctions, _pReserved, _pGroups, _pAttribs, &s_specialConstantMap);
    lex._complex = complex;
}

td::PoolString ModelLoader::pooled(const char* text, td::UINT4 len) const
{
    td::PoolString s;
    td::PoolString::allocateIn(*_pStrings, s, len, text);
    return s;
}

// Without a translator the key itself is the shown text.
td::String ModelLoader::translate(const char* key) const { return _translate ? _translate(key) : td::String(key); }

void ModelLoader::report(const char* key, td::UINT4 line, td::UINT4 column, ILog::Type type, const char* name,
                         bool limited, const char* tokenText)
{
    // Every error is counted, even one that is never shown because there is no log, it repeats, or
    // the limit is reached.
    if (type == ILog::Error)
        ++_nErrors;
    if (!_pLog)
        return;
    // The structure pass and the statement pass may find the same fault: it is told once.
    for (const Shown& s : _shown)
    {
        if (s.line == line && s.column == column && std::strcmp(s.key, key) == 0)
            return;
    }
    _shown.push({key, line, column});
    // A limited report is still recorded as shown, so a later copy of it stays silent even once
    // the limit is reached.
    if (limited && _pLog->reserved10() >= static_cast<td::UINT4>(_errorLimit))
        return;
    ILog::LE entry;
    td::String text = translate(key);
    // A name takes precedence over token text: "text (name)" or else "text:token".
    if (name)
        entry.msg.format("%s (%s)", text.c_str(), name);
    else if (tokenText)
        entry.msg.format("%s:%s", text.c_str(), tokenText);
    else
        entry.msg = text;
    entry.line = line;
    entry.col = column;
    _pLog->showEntry(entry, type);
}

void ModelLoader::reportUnreadableFile()
{
    ++_nErrors;
    if (_pLog)
        _pLog->showKey(msg::mlCannotOpenFile, ILog::Error);
}

bool ModelLoader::reportRefusedCharacter(const TokenizerBase<1>& lex, td::UINT4 line, bool limited)
{
    // False tells the caller that no refused character explains the fault, so it reports one of
    // its own.
    if (lex._refusedCharacter == TokenizerBase<1>::cNoCharacter)
        return false;
    const std::string what = priv::describeCharacter(lex._refusedCharacter);
    report(msg::mlCharacterNotAllowed, line, lex.tokenPlace(), ILog::Error, what.c_str(), limited);
    return true;
}

bool ModelLoader::reportLeadingPoint(const TokenizerBase<1>& lex, td::UINT4 line, bool limited)
{
    const std::string number = lex.leadingPointNumber();
    if (number.empty())
        return false;
    report(msg::mlNumberStartsWithPoint, line, lex.tokenPlace(), ILog::Error, number.c_str(), limited);
    return true;
}

namespace
{
int findName(const Naming::SymbolMap* pMap, std::string_view name)
{
    if (!pMap)
        return -1;
    auto it = pMap->find(name);
    return it == pMap->end() ? -1 : static_cast<int>(it->second);
}
} // namespace

bool ModelLoader::copyParentParams(td::INT4 requested, td::UINT4& copied, td::UINT4& initial)
{
    Naming::SymbolMap& subParams = *map(ModelLevel::Sub, UserLabel::Param);
    const td::UINT4 nMain = _pNaming->getNumberOfParams(ModelLevel::Main);
    initial = static_cast<td::UINT4>(subParams.size());
    copied = 0;
    // A negative count, or one beyond the main model's parameters, copies them all.
    td::UINT4 n = nMain;
    // With five main parameters: 0 copies none, 3 copies three, 7 and -1 copy all five, and 7 also
    // warns.
    if (requested == 0)
        n = 0;
    else if (requested > 0 && static_cast<td::UINT4>(requested) < nMain)
        n = static_cast<td::UINT4>(requested);
    // No count (-1, 2.5, a word): what it copies, with a word at the value; more than the main
    // model has: all of them, with a word at the value.
    const auto warn = [&](const char* key, td::UINT4 count) {
        // The value shown is the count actually copied, e.g. "1 parameter" or "5 parameters".
        const std::string shown = std::to_string(count) + (count == 1 ? " parameter" : " parameters");
        report(key, _copyParsPlace.line, _copyParsPlace.column, ILog::Warning, shown.c_str(), false);
    };
    if (_copyParsNotCount)
        warn(msg::mlCopyParsNotCount, n);
    else if (requested > 0 && static_cast<td::UINT4>(requested) > nMain)
        warn(msg::mlCopyParsBeyondParams, nMain);
    if (n == 0)
        return true;
    // The positions are not built yet: order the main parameters by their index.
    cnt::SafeFullVector<const td::PoolString*> byIndex(nMain);
    // Slots that no name fills stay null and are refused below as empty names.
    for (const auto& [name, pos] : *map(ModelLevel::Main, UserLabel::Param))
        byIndex[pos] = &name;
    bool ok = true;
    for (td::UINT4 i = 0; i < n; ++i)
    {
        const td::PoolString* pName = byIndex[i];
        if (!pName || pName->isEmpty())
        {
            // At the sub-model's line, whose copyPars asks for the copies.
            report(msg::scEmpryParamName, TextPlace{(*_targets.pModels)[1].location, 1});
            // Returning here leaves copied at 0, although earlier names may already be in the
            // sub-model's map.
            return false;
        }
        std::string_view name = NameHash::view(*pName);
        int clashAt = -1;
        unsigned k = 0;
        // The loop's ++k runs once more after a hit, so the clashing kind is k - 1.
        for (; k < 4 && clashAt < 0; ++k)
            clashAt = findName(map(ModelLevel::Sub, static_cast<UserLabel>(k)), name);
        if (clashAt >= 0)
        {
            // The sub-model's own entry stays; the message points at its declaration.
            const cnt::PushBackVector<Place>& places = _subPlaces[k - 1];
            const Place at =
                static_cast<std::size_t>(clashAt) < places.size() ? places[static_cast<std::size_t>(clashAt)] : Place{};
            report(msg::mlCopiedParDDInSubModel, at.line, at.column, ILog::Error, pName->c_str(), false);
            // A clashing name is skipped and the rest are still copied; copied still reports n.
            ok = false;
            continue;
        }
        // Each copy takes the next index after the sub-model's existing parameters, whose count
        // before copying is kept in initial.
        subParams.emplace(*pName, static_cast<unsigned>(subParams.size()));
    }
    copied = n;
    return ok;
}

void ModelLoader::findSubModelTimeParams()
{
    // Slot 1 of each index target is the sub-model's; a missing name gives -1.
    const Naming::SymbolMap* pParams = map(ModelLevel::Sub, UserLabel::Param);
    (*_targets.pDTParamIndex)[1] = findName(pParams, "dT");
    (*_targets.pTimeParamIndex)[1] = findName(pParams, "t");
}

// A dynamic main model has the parameters dT and t; missing ones follow the declared
// parameters (when add is set).
void ModelLoader::findOrAddTimeParams(bool add)
{
    Naming::SymbolMap* pParams = map(ModelLevel::Main, UserLabel::Param);
    // With three declared parameters and add set, a missing dT gets index 3 and then a missing t
    // gets 4; without add, each missing one stays -1.
    auto entry = [&](const char* name) {
        int pos = findName(pParams, name);
        if (pos >= 0 || !add)
            return pos;
        pos = static_cast<int>(pParams->size());
        pParams->emplace(pooled(name, static_cast<td::UINT4>(std::strlen(name))), static_cast<unsigned>(pos));
        return pos;
    };
    (*_targets.pDTParamIndex)[0] = entry("dT");
    (*_targets.pTimeParamIndex)[0] = entry("t");
}
} // namespace sc
