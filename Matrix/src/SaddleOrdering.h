// The fill-reducing order of a symmetric saddle-point pattern (a KKT system): each zero
// diagonal is eliminated right after a neighbour of its own, so that its pivot is not zero.
#pragma once

#include <vector>

#include <td/Types.h>

namespace sparse
{
// The order of the n unknowns of a structurally symmetric pattern in compressed columns
// (colStart, rowIndex): each unknown without a diagonal cell is paired with a neighbour that
// has one and no partner yet (the neighbour of fewest cells; the lower index among equals),
// AMD orders the pattern with each pair merged into one node, and each pair follows in that
// order, the neighbour first. Eliminating the neighbour first gives the zero diagonal a
// pivot (-|c|^2 / h where c joins the two and h is the neighbour's diagonal), so that a
// threshold pivoting takes the diagonals as ordered, and the factor fills as the order
// foresees. Empty when AMD refuses the pattern. The order depends on the pattern alone.
std::vector<td::INT4> saddleOrder(td::INT4 n, const td::INT4* colStart, const td::INT4* rowIndex);
} // namespace sparse
