/*
 * Orders a structurally symmetric saddle-point pattern for factorisation. pairs gives each unknown
 * that lacks a diagonal cell a partner: an unpartnered neighbour that has one. saddleOrder then
 * merges each pair into one node, builds the merged pattern in compressed columns, has AMD order
 * it, and expands every node back into its one or two unknowns. The result depends on the pattern
 * alone and is empty when amd_order reports an error.
 */
#include "SaddleOrdering.h"

#include <algorithm>

#include <amd.h>

namespace sparse
{
namespace
{
// Each unknown's partner (itself where it has none).
std::vector<td::INT4> pairs(td::INT4 n, const td::INT4* colStart, const td::INT4* rowIndex)
{
    // Column j is flagged when row j appears in it; a duplicated diagonal cell only sets the flag
    // again.
    std::vector<char> diagonal(static_cast<std::size_t>(n), 0);
    for (td::INT4 j = 0; j < n; ++j)
    {
        for (td::INT4 s = colStart[j]; s < colStart[j + 1]; ++s)
            diagonal[static_cast<std::size_t>(j)] |= rowIndex[s] == j ? 1 : 0;
    }
    std::vector<td::INT4> partner(static_cast<std::size_t>(n));
    for (td::INT4 j = 0; j < n; ++j)
        partner[static_cast<std::size_t>(j)] = j;
    auto cells = [&](td::INT4 j) { return colStart[j + 1] - colStart[j]; };
    // Unknowns are visited in ascending index, so a lower one takes a shared neighbour first, and
    // later ones skip it (partner != i). Only diagonal unknowns are chosen, so j never pairs with
    // itself.
    for (td::INT4 j = 0; j < n; ++j)
    {
        if (diagonal[static_cast<std::size_t>(j)])
            continue;
        td::INT4 best = -1;
        for (td::INT4 s = colStart[j]; s < colStart[j + 1]; ++s)
        {
            const td::INT4 i = rowIndex[s];
            if (!diagonal[static_cast<std::size_t>(i)] || partner[static_cast<std::size_t>(i)] != i)
                continue;
            // Example: with neighbours 4 (3 cells) and 1 (3 cells) and 7 (5 cells), 4 is taken
            // first, then replaced by 1 on the tie, and 7 never wins.
            if (best < 0 || cells(i) < cells(best) || (cells(i) == cells(best) && i < best))
                best = i;
        }
        // With no free neighbour that has a diagonal, j keeps itself as partner and is ordered
        // alone.
        if (best < 0)
            continue;
        partner[static_cast<std::size_t>(j)] = best;
        partner[static_cast<std::size_t>(best)] = j;
    }
    return partner;
}
} // namespace

std::vector<td::INT4> saddleOrder(td::INT4 n, const td::INT4* colStart, const td::INT4* rowIndex)
{
    const std::vector<td::INT4> partner = pairs(n, colStart, rowIndex);
    // The merged nodes: a pair takes the number of its lower member.
    std::vector<td::INT4> node(static_cast<std::size_t>(n), -1);
    std::vector<td::INT4> first;
    for (td::INT4 j = 0; j < n; ++j)
    {
        const td::INT4 p = partner[static_cast<std::size_t>(j)];
        // The lower member is reached first, so node[p] is already set. Example: n = 3 with 2
        // paired to 0 gives node = {0, 1, 0} and first = {0, 1}.
        if (p < j)
        {
            node[static_cast<std::size_t>(j)] = node[static_cast<std::size_t>(p)];
            continue;
        }
        node[static_cast<std::size_t>(j)] = static_cast<td::INT4>(first.size());
        first.push_back(j);
    }
    const auto nNodes = static_cast<td::INT4>(first.size());

    // The merged pattern, its rows ascending and each once in a column.
    std::vector<td::INT4> mergedStart(first.size() + 1, 0), mergedRows, column;
    // Each row is mapped to its node, so the cells joining the two members become the merged
    // node's own diagonal.
    auto addColumn = [&](td::INT4 member) {
        for (td::INT4 s = colStart[member]; s < colStart[member + 1]; ++s)
            column.push_back(node[static_cast<std::size_t>(rowIndex[s])]);
    };
    for (td::INT4 k = 0; k < nNodes; ++k)
    {
        column.clear();
        const td::INT4 j = first[static_cast<std::size_t>(k)];
        addColumn(j);
        if (partner[static_cast<std::size_t>(j)] != j)
            addColumn(partner[static_cast<std::size_t>(j)]);
        std::sort(column.begin(), column.end());
        column.erase(std::unique(column.begin(), column.end()), column.end());
        mergedRows.insert(mergedRows.end(), column.begin(), column.end());
        mergedStart[static_cast<std::size_t>(k) + 1] = static_cast<td::INT4>(mergedRows.size());
    }

    std::vector<td::INT4> nodeOrder(first.size());
    double control[AMD_CONTROL], info[AMD_INFO];
    amd_defaults(control);
    // A status below AMD_OK is an error; the caller then gets an empty order, not a partial one.
    if (amd_order(nNodes, mergedStart.data(), mergedRows.data(), nodeOrder.data(), control, info) < AMD_OK)
        return {};

    // Each pair in the merged order, the member with the diagonal first.
    std::vector<td::INT4> order;
    order.reserve(static_cast<std::size_t>(n));
    for (td::INT4 k : nodeOrder)
    {
        const td::INT4 j = first[static_cast<std::size_t>(k)];
        const td::INT4 p = partner[static_cast<std::size_t>(j)];
        if (p == j)
        {
            order.push_back(j);
            continue;
        }
        // Of a pair, the member with no diagonal is the one whose partner was chosen for it.
        const bool jFirst =
            std::any_of(rowIndex + colStart[j], rowIndex + colStart[j + 1], [j](td::INT4 i) { return i == j; });
        order.push_back(jFirst ? j : p);
        order.push_back(jFirst ? p : j);
    }
    return order;
}
} // namespace sparse
