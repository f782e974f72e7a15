// The integration methods of a DAE model, one row each: the words of the model line's
// method that choose it, its stage variables, its order and the tableau it steps by.
#pragma once

#include <matrix/Butcher.h>
#include <td/Types.h>

// The columns of a row:
//   name     the method (sl::DAEMethod)
//   value    the byte a build keeps and ITime::setIntegrationMethod takes; the rows stand in
//            the order of their values, from 0
//   word     the word of the model line's method (an XML document's root: its attribute
//            method) that chooses it, and the word printed for it
//   match    Whole: the word alone; From: the word and any word that begins with it
//   alias    another word that chooses it, or nullptr
//   stages   the stage variables each state of the model gets
//   order    its order where the right sides of the ODEs read only states, t and fixed
//            parameters (docs/Solving.md, "Methods and orders")
//   tableau  how a differential equation is stepped: ImplicitEuler and Trapezoidal, whose
//            stages are the ends of the step, by their own rules over the history alone; a
//            Gauss-Legendre tableau of matrix::Butcher over the stage variables
// clang-format off
#define EQNKIT_DAE_METHODS(X)                                                                 \
    /* name          value  word      match  alias    stages  order  tableau */              \
    X(Euler,          0,    "Euler",  Whole, nullptr, 0,      1,     ImplicitEuler)          \
    X(Trapezoidal,    1,    "Trapez", From,  "RK2",   0,      2,     Trapezoidal)            \
    X(GaussLegendre2, 2,    "RK4",    Whole, nullptr, 2,      4,     GaussLegendre2)         \
    X(GaussLegendre3, 3,    "RK6",    Whole, nullptr, 3,      6,     GaussLegendre3)
// clang-format on

namespace sl
{
enum class DAEMethod : td::BYTE
{
#define EQNKIT_DAE_METHOD_ENUMERATOR(name, value, ...) name = value,
    EQNKIT_DAE_METHODS(EQNKIT_DAE_METHOD_ENUMERATOR)
#undef EQNKIT_DAE_METHOD_ENUMERATOR
};

// The method of a model whose model line names none.
inline constexpr DAEMethod cDefaultDAEMethod = DAEMethod::Trapezoidal;

enum class DAEWordMatch : td::BYTE
{
    Whole,
    From
};

// The tableau a method steps by; those of the stage variables are matrix::Butcher's types.
enum class DAETableau : td::BYTE
{
    ImplicitEuler,
    Trapezoidal,
    GaussLegendre2 = matrix::Butcher::GaussLegendre2,
    GaussLegendre3 = matrix::Butcher::GaussLegendre3
};

struct DAEMethodRow
{
    DAEMethod method;
    const char* word;
    DAEWordMatch match;
    const char* alias;
    td::UINT2 stages;
    td::UINT2 order;
    DAETableau tableau;
};

inline constexpr DAEMethodRow cDAEMethodRows[] = {
#define EQNKIT_DAE_METHOD_ROW(name, value, word, match, alias, stages, order, tableau)                                 \
    {DAEMethod::name, word, DAEWordMatch::match, alias, stages, order, DAETableau::tableau},
    EQNKIT_DAE_METHODS(EQNKIT_DAE_METHOD_ROW)
#undef EQNKIT_DAE_METHOD_ROW
};

inline constexpr unsigned cDAEMethodCount = sizeof(cDAEMethodRows) / sizeof(cDAEMethodRows[0]);

namespace detail
{
constexpr bool isButcherTableau(DAETableau t)
{
    return t == DAETableau::GaussLegendre2 || t == DAETableau::GaussLegendre3;
}

// Whether word is start, or begins with it where the whole word is not asked for.
constexpr bool beginsWith(const char* word, const char* start, bool whole)
{
    while (*start && *start == *word)
        ++start, ++word;
    return !*start && (!whole || !*word);
}

// Whether a row's word or its alias chooses a word.
constexpr bool chooses(const DAEMethodRow& row, const char* word)
{
    return beginsWith(word, row.word, row.match == DAEWordMatch::Whole) ||
           (row.alias && beginsWith(word, row.alias, true));
}

// The rows in the order of their values, from 0, each with a word and an order, stage
// variables exactly where a Butcher tableau steps, and no word chosen by two rows.
constexpr bool daeMethodRowsComplete()
{
    unsigned value = 0;
    for (const DAEMethodRow& row : cDAEMethodRows)
    {
        if (static_cast<unsigned>(row.method) != value++ || !row.word || !row.word[0] || row.order == 0 ||
            (row.stages > 0) != isButcherTableau(row.tableau))
            return false;
        for (const DAEMethodRow& other : cDAEMethodRows)
        {
            if (&other != &row && (chooses(other, row.word) || (row.alias && chooses(other, row.alias))))
                return false;
        }
    }
    return true;
}

constexpr td::UINT2 mostStages()
{
    td::UINT2 most = 0;
    for (const DAEMethodRow& row : cDAEMethodRows)
        most = row.stages > most ? row.stages : most;
    return most;
}
} // namespace detail

static_assert(detail::daeMethodRowsComplete(), "a DAE method out of order, without a word or an order, with "
                                               "stages but no Butcher tableau, or with a word of another");

// The most stage variables a method gives a state: a differential equation becomes at most
// one row more.
inline constexpr td::UINT2 cMaxDAEStages = detail::mostStages();

// The row of a method; null for a value no row has (a byte set from outside).
inline const DAEMethodRow* daeMethodRow(DAEMethod method)
{
    const unsigned value = static_cast<unsigned>(method);
    return value < cDAEMethodCount ? &cDAEMethodRows[value] : nullptr;
}

// The row a word of the model chooses; null for a word no method has.
inline const DAEMethodRow* findDAEMethod(const char* word)
{
    for (const DAEMethodRow& row : cDAEMethodRows)
    {
        if (detail::chooses(row, word))
            return &row;
    }
    return nullptr;
}

// The stage variables a method gives each state; none for a value no row has.
inline td::UINT2 stageCount(DAEMethod method)
{
    const DAEMethodRow* pRow = daeMethodRow(method);
    return pRow ? pRow->stages : 0;
}
} // namespace sl
