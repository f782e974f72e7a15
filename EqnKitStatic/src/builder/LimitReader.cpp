/*
 * Reads the Limits section of one model level into the solver's limit groups. buildLimits walks
 * the lines after the section's group line. Each Group line takes a block of evaluator records
 * from the pool, sized by its counted children. Each following statement compiles into the next
 * record of that block through one StatementReader. Every group must close with an End line, and
 * each error returns the result of lineError.
 */
#include "LimitReader.h"

#include <sc/MessageKeys.h>

#include "LimitGroups.h"
#include "StatementReader.h"

namespace sl
{
namespace msg = sc::msg;

template <typename T> bool LimitReader<T>::buildLimits(const sc::TokenizedModel& model, sc::ModelLevel level)
{
    SolverData<T>& d = _s.data();
    const td::UINT4 nGroups = model.getNumberOfExpressions(sc::Group::Limits, level);
    // This returns before clean(), so limitGroups keeps whatever it held.
    if (nGroups == 0)
        return true;
    TD_ASSERT(d.pEvaluatorPool);
    LimitGroups<T>& groups = d.stores.limitGroups;
    groups.clean();
    groups.reserve(nGroups);
    StatementReader<T> statements(_s, _used);
    Iterator it = model.getGroup(sc::Group::Limits, level);
    // Steps past the section's own group line to its first statement.
    ++it;
    for (td::UINT4 g = 0; !it.atEnd(); ++it, ++g)
    {
        if (it.line().nExpr == 0)
            return false;
        // g counts every top-level line, including skipped reserved words, so more lines than
        // counted expressions is an error.
        if (g >= nGroups)
            return _s.lineError(msg::scErrorInLimits0, it);
        const int word = reservedWord(it);
        if (word < 0)
            return _s.lineError(msg::scLinitsMustBeGrouped, it);
        // Any other reserved word is passed over; it still takes a group index.
        if (word != sc::idx(sc::ReservedID::Group))
            continue;
        const sc::TextPlace groupLine = placeOf(it);
        const td::UINT4 n = model.countChildren(it, d.namingIndex, sc::Group::Limits, sc::ExpressionType::Group);
        bool enabled = true;
        it.getAttrib(sc::AttribID::Enabled, enabled);
        Evaluator<T>* pFirst = sl::allocLimitGroup(groups, *d.pEvaluatorPool, g, static_cast<td::INT4>(n), enabled);
        if (const td::PoolString* pName = it.findAttrib(sc::AttribID::Name))
            groups[g].name = td::String(pName->c_str(), pName->length());
        for (td::UINT4 i = 0; i < n; ++i)
        {
            ++it;
            if (it.atEnd())
                return _s.lineError(msg::scLimitGroupEndMismatch, groupLine);
            if (statements.buildStatements(it, model, &pFirst[i], sc::Group::Limits) == StatementResult::Failed)
                return _s.lineError(msg::scErrorInLimits1, it);
        }
        // After the n children the iterator must stand on the group's End line; the loop's ++it
        // then moves past it.
        ++it;
        if (reservedWord(it) != sc::idx(sc::ReservedID::End))
            return _s.lineError(msg::scLimitGroupEndMismatch, it.atEnd() ? groupLine : placeOf(it));
    }
    return true;
}

template class LimitReader<double>;
template class LimitReader<std::complex<double>>;
} // namespace sl
