/*
 * Turns one expression into the parser's token list, for a real build and a complex build, along
 * two roads. The text road lexes raw text with `tokenize`. The front-end road walks tokens already
 * made by a tokenized model, through `readFrontEnd` and `frontEndToken`. Both roads bracket their
 * work with `beginExpression` and `finishExpression` and add every token through `append`. In the
 * complex build, `append` first passes literals and operators to `_cmplx`, which tracks `conj`
 * calls and may absorb them. Names are looked up in a fixed order: per-build keyword tables, then
 * the symbol map, then the solver's generators and statistics, then short names. An equation `lhs
 * = rhs` becomes `lhs - (rhs)`. Errors reach the log only after `bindSolverData` has set
 * `_pContext`.
 */
#include "RPNParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <mu/Number.h>
#include <sc/MessageKeys.h>
#include <td/Assert.h>

#include "ETNodeKinds.h"
#include "FrontEndTokenMap.h"
#include "RndGenManager.h"
#include "StatisticsStore.h"

namespace sl
{
namespace
{
using C = TokenCodes;
using KeywordMap = cnt::Dictionary<td::StrKey, td::BYTE>;

// The integral sign, a second keyword of `int`.
constexpr const char* cIntegralSign = "\xE2\x88\xAB";

// Pairs one word operator with the token code it stands for.
struct OperatorWord
{
    const char* word;
    td::BYTE type;
};
// Four entries, matching the `reserve(4)` made for the operator map.
constexpr OperatorWord s_operatorWords[] = {
    {"and", C::LOGIC_AND}, {"or", C::LOGIC_OR}, {"xor", C::LOGIC_XOR}, {"not", C::LOGIC_NEGATION}};

// Two lookup tables built once per build: one for function names and one for word operators.
struct Keywords
{
    KeywordMap functions;
    KeywordMap operators;
};

// The function keywords of a build run from `abs` up to its push codes.
Keywords makeKeywords(td::BYTE firstPushCode)
{
    Keywords k;
    // One slot for each function id in [cFirstFunction, firstPushCode), plus one for the second
    // `int` keyword. For example, with cFirstFunction 10 and firstPushCode 40 that is 30 + 1 = 31.
    k.functions.reserve(firstPushCode - C::cFirstFunction + 1u);
    // Inserts happen in batch mode, and `finalize` is called after the last insert, before the map
    // is returned for lookups.
    k.functions.setBatchMode(true);
    // The bound is exclusive, so the first push code itself is never a keyword.
    for (td::BYTE id = C::cFirstFunction; id < firstPushCode; ++id)
        k.functions.insert(td::StrKey(C::functionKeyword(id)), id);
    k.functions.insert(td::StrKey(cIntegralSign), C::INTEGRAL);
    k.functions.finalize();
    k.operators.reserve(4);
    k.operators.setBatchMode(true);
    for (const OperatorWord& w : s_operatorWords)
        k.operators.insert(td::StrKey(w.word), w.type);
    k.operators.finalize();
    return k;
}

// Filled by the first parser of each build.
template <typename T> const Keywords& keywords()
{
    // A function-local static, so each T builds its tables once, on the first call. The parser
    // constructor makes that call, so the tables exist before any name is resolved.
    static const Keywords s_keywords = makeKeywords(ValueTraits<T>::cPushInt);
    return s_keywords;
}

// Text of a keyword key; keywords are shorter than 9 bytes, so their keys hold the bytes.
td::String keyText(td::StrKey key)
{
    // Reads bytes starting at the low byte and stops at the first zero byte or after 8 bytes. For
    // example, "or" yields 'o', 'r', then a zero byte, so n = 2. The buffer only has to hold n
    // bytes, because the length is passed explicitly.
    char text[9] = {};
    td::LUINT8 v = key.value();
    td::UINT4 n = 0;
    for (; n < 8 && (v >> (8 * n)) & 0xFF; ++n)
        text[n] = static_cast<char>((v >> (8 * n)) & 0xFF);
    return td::String(text, n);
}

// Returns the keyword texts in the map's index order; this serves the two public listing methods.
cnt::SafeFullVector<td::String> keysOf(const KeywordMap& map)
{
    cnt::SafeFullVector<td::String> names(map.count());
    for (td::UINT4 i = 0; i < map.count(); ++i)
        names[i] = keyText(map[i].key);
    return names;
}

// Types before which a `-` is a unary minus, written as 0 - operand.
template <typename T> bool opensOperand(td::BYTE prevType)
{
    // Covers a `-` at the very start, after a comma, or after an opening bracket, where there is
    // no left operand.
    return prevType == Token<T>::NO_PREVIOUS || prevType == C::COMMA || prevType == C::OPEN_PARENTHESIS;
}

// Types after which a `-` directly before a digit belongs to the number, as in model texts:
// where an operand starts, after any operator, and after `:` and `.`.
template <typename T> bool startsSignedNumber(td::BYTE prevType)
{
    return opensOperand<T>(prevType) || nodes::isOperatorType(prevType) || prevType == C::COLON || prevType == C::DOT;
}

// The three token types at which an expression stops; the ending token itself is never appended.
bool endsExpression(td::BYTE type)
{
    return type == C::END_OF_STATEMENT || type == C::END_OF_TEXT || type == C::END_OF_EXPRESSION;
}

// Brackets balance over the text, comments left out.
bool bracketsBalance(const char* text)
{
    // Only round brackets are counted. A `//` comment is skipped to the end of its line, so
    // brackets written inside it do not count.
    int depth = 0;
    for (const char* p = text; *p; ++p)
    {
        if (p[0] == '/' && p[1] == '/')
        {
            while (p[1] && p[1] != '\n' && p[1] != '\r')
                ++p;
            continue;
        }
        // Fails as soon as the depth drops below zero. For example, ")(" fails at its first
        // character even though its counts are equal.
        if (*p == '(')
            ++depth;
        else if (*p == ')' && --depth < 0)
            return false;
    }
    return depth == 0;
}
} // namespace

namespace priv
{
// Divides a by b by scaling with the ratio of b's smaller part to its larger part, so c² + d² is
// never formed. A NaN in b, or a zero or NaN scale denominator, gives (NaN, NaN). Example: a = 5,
// b = 2 + i gives r = 0.5 and den = 2.5, so the result is (5/2.5, -2.5/2.5) = 2 - i.
std::complex<double> smithQuotient(const std::complex<double>& a, const std::complex<double>& b)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double c = b.real(), d = b.imag();
    if (std::isnan(c) || std::isnan(d))
        return {nan, nan};
    if (std::fabs(c) >= std::fabs(d))
    {
        // Here |r| ≤ 1 because |c| ≥ |d|.
        const double r = d / c, den = c + d * r;
        if (std::isnan(den) || den == 0.0)
            return {nan, nan};
        return {(a.real() + a.imag() * r) / den, (a.imag() - a.real() * r) / den};
    }
    // The mirror branch for |d| > |c|, with the ratio c/d instead.
    const double r = c / d, den = c * r + d;
    if (std::isnan(den) || den == 0.0)
        return {nan, nan};
    return {(a.real() * r + a.imag()) / den, (a.imag() * r - a.real()) / den};
}

// Returns false only when a `conj` starts while another is still open. Depth counts brackets from
// the call's own `(`. For example, in conj(a*(b)) the depth goes 1, 2, 1, 0 and closes the call,
// after which a new `conj` is allowed.
bool CmplxRules::trackConj(const Token<std::complex<double>>& token)
{
    if (token.type == C::FUNCTION && token.functionID() == C::CONJ)
    {
        if (conjOpen)
            return false;
        conjOpen = 1;
        conjDepth = 0;
        return true;
    }
    if (!conjOpen)
        return true;
    if (token.type == C::OPEN_PARENTHESIS)
        ++conjDepth;
    else if (token.type == C::CLOSE_PARENTHESIS && (conjDepth == 0 || --conjDepth == 0))
        conjOpen = 0;
    return true;
}

// Clears both the pending complex stack and the `conj` tracking. It is called at the start of
// every expression in the complex build.
void CmplxRules::reset()
{
    stack.reset();
    conjOpen = 0;
    conjDepth = 0;
}
} // namespace priv

// The keyword tables are built here, before the first parse, rather than at the first name lookup.
template <typename T> RPNParser<T>::RPNParser(SymbolMap& symbols, ValueArray& values)
    : _tokens(_pools.tokenNodes), _symbols(symbols), _values(values), _lexer(Traits::isComplex), _cmplx(_tokens)
{
    keywords<T>();
}

// ---- symbols ----

template <typename T> td::UINT4 RPNParser<T>::registerName(const td::String& name)
{
    // With `_nextFreePosition` set, the name is added after every existing name and `_nVars` stays
    // the same. Otherwise it becomes the next variable.
    td::UINT4 index;
    if (_nextFreePosition)
        index = _symbols.getNumberOfNames();
    else
    {
        // The name list holds exactly the variables, so the new name lands at its index.
        TD_ASSERT(_symbols.getNumberOfNames() == _nVars);
        index = _nVars++;
    }
    _symbols.addSymbolName(name, index);
    return index;
}

// Returns -1 for an empty name. Returns the existing index, or find's result when `add` is false.
// Otherwise it returns the new index. With conjugate partners, "#name" is registered right after
// the name, so "x" takes 0 and "#x" takes 1, then "y" takes 2 and "#y" takes 3.
template <typename T> td::INT4 RPNParser<T>::addVariable(const td::String& name, bool add)
{
    if (name.isEmpty())
        return -1;
    td::INT4 known = _symbols.find(name);
    if (known >= 0 || !add)
        return known;
    td::UINT4 index = registerName(name);
    if constexpr (Traits::isComplex)
    {
        if (_cmplx.conjugatePartners)
        {
            td::MutableString partner("#");
            partner.append(name.c_str(), name.length());
            registerName(partner.toString());
        }
    }
    return static_cast<td::INT4>(index);
}

template <typename T> td::INT4 RPNParser<T>::addVariable(const char* name, bool add)
{
    return addVariable(td::String(name), add);
}

template <typename T> const td::String& RPNParser<T>::getVariableName(td::INT4 pos) const
{
    // Widening to 64 bits before comparing with `_nVars` keeps a negative position from passing as
    // a large unsigned one.
    const td::LINT8 index = pos;
    TD_ASSERT(index >= 0);
    TD_ASSERT(index < _nVars);
    return *_symbols.nameAt(static_cast<td::LUINT8>(index));
}

// Accepts names of 1 to 4 bytes; a null name counts as length 0 and is refused. A repeated name
// keeps its first type: it returns true only if the same type is asked for again.
template <typename T> bool RPNParser<T>::addShortName(const char* name, td::BYTE type)
{
    std::size_t n = name ? std::strlen(name) : 0;
    if (n == 0 || n > 4)
        return false;
    if (const auto* pEntry = _shortNames.find(td::StrKey(name)))
        return pEntry->value == type;
    _shortNames.insert(td::StrKey(name), type);
    return true;
}

// Until this is called, `textError` and `logKey` report nothing, and names are never checked
// against generators or statistics.
template <typename T> void RPNParser<T>::bindSolverData(CompileContext<T>& data)
{
    data.pParserPools = &_pools;
    data.pMemMgrETN = &_pools.nodeLinks;
    _pContext = &data;
}

template <typename T> cnt::SafeFullVector<td::String> RPNParser<T>::getFunctionNames()
{
    return keysOf(keywords<T>().functions);
}

template <typename T> cnt::SafeFullVector<td::String> RPNParser<T>::getOperatorWords()
{
    return keysOf(keywords<T>().operators);
}

template <typename T>
void RPNParser<T>::logKey(const char* key, td::UINT4 line, td::UINT4 column, sc::ILog::Type type) const
{
    if (!_pContext)
        return;
    if (sc::ILog* pLog = _pContext->getLog())
        pLog->showKeyAt(key, line, column, type);
}

// ---- appending, shared by both roads ----

template <typename T> void RPNParser<T>::beginExpression()
{
    // Resetting the previous type makes a `-` at the start of the new expression count as unary.
    _prevType = Tok::NO_PREVIOUS;
    if constexpr (Traits::isComplex)
        _cmplx.reset();
}

template <typename T> void RPNParser<T>::finishExpression()
{
    // Flushes whatever the complex stack still holds once the expression has ended.
    if constexpr (Traits::isComplex)
        _cmplx.stack.flush(true);
}

template <typename T> typename RPNParser<T>::AppendResult RPNParser<T>::append(const Tok& token)
{
    // In the complex build, literals are offered to the stack first and appended only if it does
    // not collect them. An operator the stack pushes is finished; a refused push that flags two
    // operators becomes an error. Everything else is appended directly. The literal check assumes
    // INT_LITERAL through IMAG_LITERAL are consecutive codes.
    if constexpr (Traits::isComplex)
    {
        if (!_cmplx.trackConj(token))
            return AppendResult::NestedConj;
        if (token.type >= C::INT_LITERAL && token.type <= C::IMAG_LITERAL)
        {
            if (!_cmplx.stack.collect(token))
                _tokens.append(token);
            return AppendResult::Done;
        }
        bool twoOperators = false;
        if (_cmplx.stack.push(token.type, twoOperators, token.column))
            return AppendResult::Done;
        if (twoOperators)
            return AppendResult::TwoOperators;
    }
    _tokens.append(token);
    return AppendResult::Done;
}

// ---- text road ----

template <typename T> template <typename... Args>
bool RPNParser<T>::textError(const char* text, const Args&... args) const
{
    // Always returns false, so callers can write `return textError(...)`. Without a context it
    // records nothing.
    if (_pContext)
        _pContext->addError(text, args...);
    return false;
}

template <typename T> bool RPNParser<T>::textAppend(const Tok& token)
{
    switch (append(token))
    {
    case AppendResult::TwoOperators: return textError(sc::msg::txtTwoConsecutiveNumbers);
    case AppendResult::NestedConj: return textError(sc::msg::txtNestedConj);
    default: return true;
    }
}

// Returns the token type that ended the text, or 0 for a null text, unbalanced brackets, or any
// tokenizing error. Brackets are checked before any token is read.
template <typename T> td::BYTE RPNParser<T>::parse(const char* text)
{
    // Trees of earlier texts may still point at their tokens.
    _tokens.forget();
    if (!text)
        return 0;
    if (!bracketsBalance(text))
    {
        textError(sc::msg::txtBracketsMismatch);
        return 0;
    }
    td::BYTE lastType = 0;
    return tokenize(text, lastType) ? lastType : 0;
}

template <typename T> void RPNParser<T>::readNumber(Tok& token) const
{
    // An integer literal is parsed as a 32-bit value. If that fails, for example on "3000000000",
    // which is above 2147483647, the token is retyped as real and read as a double.
    const char* lexeme = _lexer.buffer();
    if (token.type == C::INT_LITERAL)
    {
        td::INT4 n = 0;
        if (std::from_chars(lexeme, lexeme + _lexer.length(), n).ec == std::errc())
        {
            token.value = T(n);
            return;
        }
        // Outside the 32-bit range: a real number.
        token.type = C::REAL_LITERAL;
    }
    double v = mu::toDouble(lexeme);
    // An imaginary literal becomes (0, v); other literals become v with no imaginary part.
    if constexpr (Traits::isComplex)
        token.value = token.type == C::IMAG_LITERAL ? T(0.0, v) : T(v);
    else
        token.value = v;
}

template <typename T> bool RPNParser<T>::resolveName(Tok& token, bool& expectOpen)
{
    struct Constant
    {
        const char* name;
        td::BYTE type;
        double value;
    };
    // These names are matched before anything else, so a symbol named `e` or `pi` can never be
    // reached through the text road.
    static constexpr Constant s_constants[] = {{"e", C::E, 2.718281828459045},
                                               {"pi", C::PI, 3.141592653589793},
                                               {"true", C::TRUE_LITERAL, 1.0},
                                               {"false", C::FALSE_LITERAL, 0.0}};
    for (const Constant& c : s_constants)
    {
        if (_lexer.equals(c.name))
        {
            token.type = c.type;
            token.value = T(c.value);
            return true;
        }
    }

    const char* name = _lexer.buffer();
    const td::UINT4 length = _lexer.length();
    // A key of 9 bytes keeps 7 bits of each: a name of other scripts that long is no word.
    const bool keyed = length < static_cast<td::UINT4>(td::StrKey::Length) ||
                       (length == static_cast<td::UINT4>(td::StrKey::Length) &&
                        std::none_of(name, name + length, [](char c) { return (c & 0x80) != 0; }));
    const td::StrKey key = keyed ? td::StrKey(name, static_cast<int>(length)) : td::StrKey();
    if (keyed)
    {
        if (const auto* pFn = keywords<T>().functions.find(key))
        {
            token.type = C::FUNCTION;
            token.index = pFn->value;
            expectOpen = true;
            return true;
        }
        // Every word operator has 2 or 3 letters, so other lengths skip this lookup.
        if (length == 2 || length == 3)
        {
            if (const auto* pOp = keywords<T>().operators.find(key))
            {
                token.type = pOp->value;
                return true;
            }
        }
    }

    // A variable's use is marked only when its index is below `_nVars` and used variables are
    // being collected.
    td::INT4 index = _symbols.find(name, length);
    if (index >= 0)
    {
        token.type = C::SYMBOL;
        token.index = static_cast<td::UINT4>(index);
        if (token.index < _nVars && collectsUsedVars())
            _pUsedVars->markVariableUsed(token.index);
        return true;
    }
    // Generators and statistics are reached only through the context's solver. Without one, such
    // names fall through to the remaining checks.
    ISolverServices<T>* pSolver = _pContext ? _pContext->pSolver : nullptr;
    const RndGenManager* pGenerators = pSolver ? pSolver->getRndGenManager() : nullptr;
    if (pGenerators && (index = pGenerators->find(name, length)) >= 0)
    {
        token.type = C::RND_GEN;
        token.index = static_cast<td::UINT4>(index);
        return true;
    }
    const StatisticsStore<T>* pStatistics = pSolver ? pSolver->getStatisticsStore() : nullptr;
    if (pStatistics && (index = pStatistics->find(name, length)) >= 0)
    {
        token.type = C::STATISTIC;
        token.index = static_cast<td::UINT4>(index);
        return true;
    }
    if (length <= 4)
    {
        if (const auto* pShort = _shortNames.find(key))
        {
            token.type = pShort->value;
            // A short name carries its type only; the index is set to all bits.
            token.index = static_cast<td::UINT4>(-1);
            return true;
        }
    }
    // With unknown names accepted, an unmatched name becomes a symbol marked unresolved instead of
    // an error.
    if (_acceptUnknownNames)
    {
        token.type = C::SYMBOL;
        token.index = Tok::cUnresolved;
        return true;
    }
    return textError(sc::msg::txtUnknownSymbol, _lexer.lexeme());
}

template <typename T> td::UINT2 RPNParser<T>::lexemeColumn() const
{
    // Columns are 1-based: position 0 gives column 1. Positions at or beyond `cNoColumn` give 0.
    const td::UINT4 position = _lexer.position();
    return position < cNoColumn ? static_cast<td::UINT2>(position + 1) : 0;
}

template <typename T> bool RPNParser<T>::tokenize(const char* text, td::BYTE& lastType)
{
    lastType = 0;
    if (!text)
        return false;
    _lexer.start(text);
    beginExpression();
    bool expectOpen = false;
    for (;;)
    {
        Tok token;
        // The lexer may join a `-` to the digits that follow it only after the types listed in
        // `startsSignedNumber`.
        token.type = _lexer.next(startsSignedNumber<T>(_prevType));
        if (token.type == C::UNUSABLE && _lexer.refusedCharacter() != sc::priv::cNoRefusal)
            return textError(sc::msg::txtCharacterNotAllowed,
                             sc::priv::describeCharacter(_lexer.refusedCharacter()).c_str());
        if (token.type == C::UNUSABLE)
            return textError(sc::msg::txtUnexpectedToken, _lexer.lexeme());
        token.column = lexemeColumn();
        // A unary minus becomes `0 -`, for example "-x" gives 0, -, x. Both tokens take the
        // minus's column. `_prevType` is left unchanged for this case.
        if (token.type == C::SUB && opensOperand<T>(_prevType))
        {
            Tok zero;
            zero.type = C::INT_LITERAL;
            zero.column = token.column;
            if (!textAppend(zero) || !textAppend(token))
                return false;
            continue;
        }
        // After a function keyword, the very next token must be `(`.
        if (expectOpen)
        {
            if (token.type != C::OPEN_PARENTHESIS)
                return textError(sc::msg::txtMissingOpenBracket);
            expectOpen = false;
        }
        // The ending token is not appended. Its type is what `parse` returns.
        if (endsExpression(token.type))
        {
            finishExpression();
            _lexer.rewind();
            lastType = token.type;
            return true;
        }
        if (token.isNumber())
            readNumber(token);
        if (token.type == C::IDENTIFIER && !resolveName(token, expectOpen))
            return false;
        if (!textAppend(token))
            return false;
        // Recorded only after a successful append, for the next unary-minus and signed-number
        // decisions.
        _prevType = token.type;
    }
}

// Uses its own lexer, so the parser's lexer, tokens and previous type are untouched. There is no
// sign if the text ends, a token is unusable, or `=` comes first. `lhsEnd` is the lexer cursor
// after the last token before the sign. Word operators are mapped to their codes, so
// `afterOperator` also holds after `and` or `or`.
template <typename T> typename RPNParser<T>::EquationSign RPNParser<T>::findEquationSign(const char* text)
{
    EquationSign sign;
    if (!text)
        return sign;
    TextLexer lexer(Traits::isComplex);
    lexer.start(text);
    td::BYTE previous = Tok::NO_PREVIOUS;
    for (;;)
    {
        td::BYTE type = lexer.next(startsSignedNumber<T>(previous));
        if (type == C::UNUSABLE || endsExpression(type))
            return sign;
        if (type == C::ASSIGN)
        {
            if (previous == Tok::NO_PREVIOUS)
                return sign;
            sign.found = true;
            sign.offset = lexer.position();
            sign.afterOperator = nodes::isOperatorType(previous);
            return sign;
        }
        if (type == C::IDENTIFIER && (lexer.length() == 2 || lexer.length() == 3))
        {
            if (const auto* pOp = keywords<T>().operators.find(td::StrKey(lexer.buffer(), int(lexer.length()))))
                type = pOp->value;
        }
        previous = type;
        sign.lhsEnd = lexer.cursor();
    }
}

// ---- front-end road ----

namespace
{
using F = sc::Token;

// Covers integer, special-constant, real, imaginary and boolean tokens.
bool isLiteralCode(F k)
{
    return k == F::Integer || k == F::SpecialConst || k == F::Real || k == F::Imaginary || k == F::True ||
           k == F::False;
}

// Value of a literal or boolean token: integer as double, `true` 1, `false` 0; an
// imaginary literal is the imaginary part in the complex build.
template <typename T> T literalValue(const sc::_TokV& entry)
{
    switch (entry.kind)
    {
    case F::Integer: return T(entry.getInt());
    case F::SpecialConst:
    case F::Real: return T(entry.getReal());
    case F::Imaginary:
        if constexpr (ValueTraits<T>::isComplex)
            return T(0.0, entry.getReal());
        else
            return T(entry.getReal());
    case F::True: return T(1.0);
    default: return T(0.0);
    }
}

// An imaginary zero and `false` also count as zero.
bool isZeroLiteral(const sc::_TokV& entry)
{
    switch (entry.kind)
    {
    case F::Integer: return entry.getInt() == 0;
    case F::SpecialConst:
    case F::Real:
    case F::Imaginary: return entry.getReal() == 0.0;
    case F::False: return true;
    default: return false;
    }
}

// The expression kind a leading reserved word gives; 0 for a word that cannot lead.
td::BYTE leadingKind(td::UINT2 reservedID)
{
    switch (static_cast<sc::ReservedID>(reservedID))
    {
    case sc::ReservedID::If: return 2;
    case sc::ReservedID::Else: return 3;
    case sc::ReservedID::Switch: return 4;
    case sc::ReservedID::End: return 6;
    default: return 0;
    }
}

// Depends on the operator codes running contiguously from Plus to NotEqual.
bool isOperatorCode(F k) { return k >= F::Plus && k <= F::NotEqual; }

// *=, /=, +=, -= and ^=.
bool isCompoundAssignCode(F k) { return k >= F::MultAssign && k <= F::PowerAssign; }

// Folds literal, operator, literal into one complex constant; false when it does not fold.
bool foldConstant(const sc::_TokV& a, const sc::_TokV& op, const sc::_TokV& b, std::complex<double>& out)
{
    using V = std::complex<double>;
    if (!isLiteralCode(a.kind) || !isLiteralCode(b.kind))
        return false;
    const V va = literalValue<V>(a), vb = literalValue<V>(b);
    switch (op.kind)
    {
    case F::Plus: out = va + vb; return true;
    case F::Minus: out = va - vb; return true;
    case F::Mult: out = va * vb; return true;
    case F::Power: out = std::pow(va, vb); return true;
    case F::Div:
        if (vb == V(0.0, 0.0))
            return false;
        out = priv::smithQuotient(va, vb);
        return true;
    default: return false;
    }
}
} // namespace

// Working state of one `readFrontEnd` call. `first` and `end` are offsets within the line's
// expression tokens, and `at` adds `line.firstExpr` to them.
template <typename T> struct RPNParser<T>::FrontEndState
{
    const sc::ExprTokens& tokens;
    const sc::_tl& line;
    td::UINT4 first;
    td::UINT4 end;
    F prevCode = F::EndOfLine;
    // Column of the last function name, used when its `(` never comes before the end.
    td::UINT2 fnColumn = 0;
    // Column of the last token appended: the ')' closing the right side stands there.
    td::UINT2 lastColumn = 0;
    bool expectOpen = false;
    bool equalsSeen = false;
    // The tokens are a condition (after `if`): they hold no equation sign.
    bool condition = false;
    // Set when `=` opened a bracket that `frontEndEnd` must close.
    bool closeAtEnd = false;
    // Set by `frontEndEnd`, so the loop stops and the end is never processed twice.
    bool done = false;

    const sc::_TokV& at(td::UINT4 pos) const { return tokens[line.firstExpr + pos]; }
};

template <typename T> bool RPNParser<T>::keyError(const char* key, td::UINT4 line, td::UINT4 column) const
{
    logKey(key, line, column, sc::ILog::Error);
    return false;
}

template <typename T> bool RPNParser<T>::compileTokens(const sc::TokenizedModel& model, const sc::_tl& line,
                                                       td::UINT4 firstOffset, td::BYTE& exprKind, td::UINT4 endOffset)
{
    return readFrontEnd(model.getExpressionTokens(), line, firstOffset, exprKind, endOffset);
}

template <typename T> bool RPNParser<T>::compileTokens(const sc::TokenizedModel::iterator& it, td::UINT4 firstOffset,
                                                       td::BYTE& exprKind, td::UINT4 endOffset)
{
    TD_ASSERT(it.pExprTokens && !it.atEnd());
    return readFrontEnd(*it.pExprTokens, it.line(), firstOffset, exprKind, endOffset);
}

template <typename T> bool RPNParser<T>::readFrontEnd(const sc::ExprTokens& tokens, const sc::_tl& line,
                                                      td::UINT4 firstOffset, td::BYTE& exprKind, td::UINT4 endOffset)
{
    exprKind = 0;
    // The end is clamped to the line's token count. For example, nExpr 5 with endOffset 9 gives
    // end 5.
    FrontEndState st{tokens, line, firstOffset, endOffset < line.nExpr ? endOffset : line.nExpr};
    if (st.end <= firstOffset)
    {
        // The missing expression belongs behind the last token before it.
        const td::UINT4 before = (firstOffset < line.nExpr ? firstOffset : line.nExpr);
        // Reports at the column of the token before `first`, or at column 1 when there is none.
        return keyError(sc::msg::scBadExpression, line.line, before > 0 ? st.at(before - 1).column : 1);
    }
    beginExpression();
    for (td::UINT4 pos = firstOffset; pos < st.end && !st.done; ++pos)
    {
        const sc::_TokV& entry = st.at(pos);
        if (pos == firstOffset)
        {
            // A leading statement word sets the kind; the Laplace operator s is an operand.
            if (entry.kind == F::Reserved && static_cast<sc::ReservedID>(entry.code) != sc::ReservedID::S)
            {
                // A statement word is consumed and not appended. A word with no kind is an error.
                exprKind = leadingKind(entry.code);
                if (exprKind == 0)
                    return keyError(sc::msg::scWrongExprType, line.line, entry.column);
                st.condition = exprKind == 2;
                continue;
            }
            exprKind = 1;
        }
        if (!frontEndToken(st, entry, pos))
            return false;
    }
    // If no token ended the expression, the end is processed here.
    return st.done || frontEndEnd(st);
}

template <typename T> bool RPNParser<T>::frontEndEnd(FrontEndState& st)
{
    // A function name at the very end still lacks its `(`.
    if (st.expectOpen)
        return keyError(sc::msg::scMissingParenAfterFnName, st.line.line, st.fnColumn);
    if (st.closeAtEnd)
    {
        Tok close;
        close.type = C::CLOSE_PARENTHESIS;
        st.closeAtEnd = false;
        // The pending `)` stands at the last appended column.
        if (!frontEndAppend(st, close, st.lastColumn))
            return false;
    }
    finishExpression();
    st.done = true;
    return true;
}

template <typename T> bool RPNParser<T>::frontEndAppend(FrontEndState& st, const Tok& token, td::UINT2 column)
{
    // Every token keeps the column of the text token it comes from, for the tree's messages.
    Tok placed = token;
    placed.column = column;
    st.lastColumn = column;
    switch (append(placed))
    {
    case AppendResult::TwoOperators: return keyError(sc::msg::scTwoConsOperands, st.line.line, column);
    case AppendResult::NestedConj: return keyError(sc::msg::scNestedConjNotAllowed, st.line.line, column);
    default: return true;
    }
}

// Maps token codes onto the value array: variables first, then parameters, then embedded
// parameters. With 3 variables and 2 parameters, Param 1 maps to 4 and EmbeddedParam 0 maps to 5.
// Parent-model values offset only parameters, by `_nParentVars`. Only variables are marked used.
// It returns false only when that marking fails.
template <typename T> bool RPNParser<T>::frontEndSymbol(Tok& tokenEntry, const sc::_TokV& entry)
{
    tokenEntry.type = C::SYMBOL;
    tokenEntry.index = entry.code;
    if (entry.extra == 1)
    {
        // A value of the parent (main) model, indexed in its value array.
        tokenEntry.symbolOrigin = sc::SymbolOrigin::ParentModel;
        if (entry.kind == F::Param)
            tokenEntry.index += _nParentVars;
        return true;
    }
    if (entry.kind == F::EmbeddedParam)
        tokenEntry.index += _nVars + _nParams;
    else if (entry.kind == F::Param)
        tokenEntry.index += _nVars;
    if (entry.kind != F::Var)
        return true;
    if constexpr (Traits::isComplex)
    {
        if (_cmplx.conjugatePartners)
        {
            // Variables and their `#` partners alternate in the symbol list.
            TD_ASSERT(tokenEntry.index < _nVars);
            // Variable k sits at 2k when each variable is followed by its `#` partner.
            tokenEntry.index *= 2;
        }
    }
    return !collectsUsedVars() || _pUsedVars->markVariableUsed(tokenEntry.index);
}

template <typename T> bool RPNParser<T>::frontEndEquals(FrontEndState& st, td::UINT4 pos)
{
    const td::UINT4 lineNo = st.line.line;
    const td::UINT2 column = st.at(pos).column;
    // Assignment being disallowed, or appearing in a condition, is reported with the same key as a
    // second `=`.
    if (_noAssignment || st.condition)
        return keyError(sc::msg::scDoubleEq, lineNo, column);
    if (isOperatorCode(st.prevCode))
        return keyError(sc::msg::scOperatorAfterEq, lineNo, column);
    if (st.equalsSeen)
        return keyError(sc::msg::scDoubleEq, lineNo, column);
    // Counts the tokens left after `=` within the range.
    const td::UINT4 following = st.end - pos - 1;
    if (following == 0)
        return keyError(sc::msg::scEqEndsWithEq, lineNo, column);
    st.equalsSeen = true;
    // `x = 0` is just `x`.
    if (following == 1 && isZeroLiteral(st.at(pos + 1)))
        return frontEndEnd(st);
    // The minus is flagged as the equation sign, so `a = b` becomes a - b.
    Tok minus;
    minus.type = C::SUB;
    minus.index = Tok::cEquationSign;
    if constexpr (Traits::isComplex)
    {
        Tok folded;
        // Exactly three literal tokens after `=` fold into one constant. For example, x = 1 + 2i
        // becomes x - (1, 2), and the expression ends at once.
        if (following == 3 && foldConstant(st.at(pos + 1), st.at(pos + 2), st.at(pos + 3), folded.value))
        {
            folded.type = C::CMPLX_LITERAL;
            if (!frontEndAppend(st, minus, column) || !frontEndAppend(st, folded, column))
                return false;
            return frontEndEnd(st);
        }
    }
    if (!frontEndAppend(st, minus, column))
        return false;
    _prevType = C::SUB;
    st.prevCode = F::Minus;
    // A single token after `=` needs no brackets.
    if (following == 1)
        return true;
    Tok open;
    open.type = C::OPEN_PARENTHESIS;
    if (!frontEndAppend(st, open, column))
        return false;
    _prevType = C::OPEN_PARENTHESIS;
    st.prevCode = F::LParen;
    // For example, a = b + c becomes a - (b + c). The `)` is appended by `frontEndEnd`.
    st.closeAtEnd = true;
    return true;
}

template <typename T> bool RPNParser<T>::frontEndToken(FrontEndState& st, const sc::_TokV& entry, td::UINT4 pos)
{
    const td::UINT4 lineNo = st.line.line;
    const F k = entry.kind;
    Tok tokenEntry;
    // A colon after the first token must be the last token, and it ends the expression.
    if (k == F::Colon && pos > st.first)
    {
        if (pos + 1 == st.end)
            return frontEndEnd(st);
        return keyError(sc::msg::scMissingColor, lineNo, entry.column);
    }
    if (k == F::Reserved && static_cast<sc::ReservedID>(entry.code) == sc::ReservedID::S)
        tokenEntry.type = C::LAPLACE;
    else
    {
        tokenEntry.type = expressionTypeOf(k);
        // Imaginary literals exist only in the complex build.
        if (tokenEntry.type == C::IMAG_LITERAL && !Traits::isComplex)
            tokenEntry.type = C::UNUSABLE;
    }
    if (tokenEntry.type == C::UNUSABLE)
        return keyError(sc::msg::scUnexpectedToken, lineNo, entry.column);
    if (st.expectOpen)
    {
        if (tokenEntry.type != C::OPEN_PARENTHESIS)
            return keyError(sc::msg::scMissingParenAfterFnName, lineNo, entry.column);
        st.expectOpen = false;
    }
    // A unary minus becomes `0 -`, as on the text road. `prevCode` is updated but `_prevType` is
    // not.
    if (tokenEntry.type == C::SUB && opensOperand<T>(_prevType))
    {
        Tok zero;
        zero.type = C::INT_LITERAL;
        st.prevCode = k;
        return frontEndAppend(st, zero, entry.column) && frontEndAppend(st, tokenEntry, entry.column);
    }
    if (endsExpression(tokenEntry.type))
        return frontEndEnd(st);
    // An assignment operator after the one that began the statement or the equation.
    if (isCompoundAssignCode(k) && (_noAssignment || st.equalsSeen || st.condition))
        return keyError(sc::msg::scDoubleEq, lineNo, entry.column);
    if (k == F::Assign)
        return frontEndEquals(st, pos);

    switch (tokenEntry.type)
    {
    case C::SYMBOL:
    case C::PARAM_OR_PARENT:
        if (!frontEndSymbol(tokenEntry, entry))
            return keyError(sc::msg::scVarOutOfIndex, lineNo, entry.column);
        break;
    case C::FUNCTION:
        // Function codes are offset to keyword ids. Any id at or beyond the push codes is refused.
        tokenEntry.index = entry.code + static_cast<td::UINT4>(C::cFirstFunction);
        if (tokenEntry.index >= Tok::PSHI)
            return keyError(sc::msg::scUnexpectedToken, lineNo, entry.column);
        st.expectOpen = true;
        st.fnColumn = entry.column;
        break;
    case C::IDENTIFIER: return keyError(sc::msg::scUnkownSymbol, lineNo, entry.column);
    case C::RND_GEN:
    case C::STATISTIC: tokenEntry.index = entry.code; break;
    default:
        if (isLiteralCode(k))
            tokenEntry.value = literalValue<T>(entry);
        break;
    }
    if (!frontEndAppend(st, tokenEntry, entry.column))
        return false;
    _prevType = tokenEntry.type;
    st.prevCode = k;
    return true;
}

// These are the only two builds instantiated in this file.
template class RPNParser<double>;
template class RPNParser<std::complex<double>>;
} // namespace sl
