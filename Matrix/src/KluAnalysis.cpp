/*
 * Makes KLU's symbolic analysis of a square compressed-column pattern, either by KLU's own
 * ordering or by a saddle-point order handed to KLU, and keeps copies of the pattern and the
 * settings beside it. fits compares a later pattern and settings against those copies, so an
 * analysis is reused only where it was made.
 */
#include "KluAnalysis.h"

#include <algorithm>
#include <vector>

#include "KluTraits.h"
#include "SaddleOrdering.h"

namespace sparse
{
namespace
{
// The settings of KLU that shape a symbolic analysis (the pre-ordering to blocks, its work
// limit and the fill-reducing ordering), and the row scaling of the factorisations that
// follow it: a reused analysis serves only under the same.
bool sameSettings(const klu_common& a, const klu_common& b)
{
    return a.ordering == b.ordering && a.btf == b.btf && a.maxwork == b.maxwork && a.user_order == b.user_order &&
           a.user_data == b.user_data && a.scale == b.scale;
}

// KLU's calls take the index arrays as non-const int pointers.
int* klu(const td::INT4* p) { return const_cast<int*>(p); }
} // namespace

template <typename T> typename KluAnalysis<T>::Owner KluAnalysis<T>::analyse(td::INT4 n, const td::INT4* colStart,
                                                                             const td::INT4* rowIndex,
                                                                             klu_common& common)
{
    klu_symbolic* pSymbolic = nullptr;
    // An empty order from saddleOrder leaves pSymbolic null, so analyse returns null just as when
    // KLU refuses; the one order serves as both the row and the column permutation.
    if (common.ordering != cSaddleOrdering)
        pSymbolic = klu_analyze(n, klu(colStart), klu(rowIndex), &common);
    else if (std::vector<td::INT4> order = saddleOrder(n, colStart, rowIndex); !order.empty())
        pSymbolic = klu_analyze_given(n, klu(colStart), klu(rowIndex), order.data(), order.data(), &common);
    if (!pSymbolic)
        return nullptr;
    return Owner(new KluAnalysis(pSymbolic, n, colStart, rowIndex, common));
}

// Copies n + 1 column starts and colStart[n] row indices, so the kept pattern stands apart from
// the caller's arrays.
template <typename T> KluAnalysis<T>::KluAnalysis(klu_symbolic* pSymbolic, td::INT4 n, const td::INT4* colStart,
                                                  const td::INT4* rowIndex, const klu_common& common)
    : _pSymbolic(pSymbolic), _common(common), _colStart(colStart, colStart + n + 1),
      _rowIndex(rowIndex, rowIndex + colStart[n])
{
}

template <typename T> KluAnalysis<T>::~KluAnalysis() { KluTraits<T>::freeSymbolic(&_pSymbolic, &_common); }

template <typename T> bool KluAnalysis<T>::fits(td::INT4 n, const td::INT4* colStart, const td::INT4* rowIndex,
                                                const klu_common& common) const
{
    // The size test must come first: once the column starts match, colStart[n] equals the kept
    // count, so the row comparison reads exactly as many entries as are kept.
    if (static_cast<std::size_t>(n) + 1 != _colStart.size() || !sameSettings(common, _common))
        return false;
    return std::equal(_colStart.begin(), _colStart.end(), colStart) &&
           std::equal(_rowIndex.begin(), _rowIndex.end(), rowIndex);
}

template class KluAnalysis<double>;
template class KluAnalysis<std::complex<double>>;
} // namespace sparse
