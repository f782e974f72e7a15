// What a factorisation or a solve of a sparse solver came to: done, or why it was refused,
// with the failing column of a singular or non-finite matrix where the factorisation finds it.
#pragma once

#include <td/Types.h>

namespace sparse
{
// Why a factorisation or a solve was refused; Done when it was not.
enum class Outcome : td::BYTE
{
    // Factorised, or solved with every solution value finite.
    Done = 0,
    // A pivot is zero: the matrix filled is singular, in its pattern or in its values.
    Singular = 1,
    // A value filled, or a value of the solution, is infinite or NaN.
    NonFinite = 2,
    // Anything else: no unknowns, no factorisation to solve with, the library refusing
    // the system (out of memory, too large).
    Failed = 3
};

// A plain value, returned by the factorisation and the solves. It tests true when done.
struct Result
{
    static constexpr td::INT4 cNoColumn = -1;

    static constexpr Result done() { return Result{Outcome::Done, cNoColumn}; }
    static constexpr Result singular(td::INT4 column) { return Result{Outcome::Singular, column}; }
    static constexpr Result nonFinite(td::INT4 column = cNoColumn) { return Result{Outcome::NonFinite, column}; }
    static constexpr Result failed() { return Result{Outcome::Failed, cNoColumn}; }

    constexpr bool isDone() const { return outcome == Outcome::Done; }
    constexpr explicit operator bool() const { return isDone(); }
    constexpr bool operator==(const Result&) const = default;

    Outcome outcome = Outcome::Done;
    // Of a singular matrix: the column (0 to n-1, of the matrix as filled) whose pivot is
    // zero; of a matrix filled with a value that is infinite or NaN, the first column that
    // holds one; cNoColumn for every other outcome and where the factorisation does not tell.
    td::INT4 column = cNoColumn;
};
} // namespace sparse
