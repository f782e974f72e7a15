/*
 * Binds and resets the solver's stores between builds. bind points every evaluating list and
 * Jacobian at the owning solver. beginBuild empties the lists, symbols and values and rewinds or
 * remakes the record pools. setSize then records the symbol counts and reserves room for the
 * values; its asserts need the zero counts that beginBuild leaves.
 */
#include "SolverStores.h"

namespace sl
{
template <typename T> void SolverStores<T>::bind(ISolverServices<T>* pSolver)
{
    equations.bind(pSolver);
    constraints.bind(pSolver);
    for (EvaluatorVect<T>& list : sections)
        list.bind(pSolver);
    jacobian.setSolver(pSolver);
    constraintJacobian.setSolver(pSolver);
}

template <typename T> void SolverStores<T>::beginBuild(td::UINT4 nRecords)
{
    // The lists first: they address records of the pools rewound below.
    equations.reserve(0);
    constraints.reserve(0);
    for (EvaluatorVect<T>& list : sections)
        list.reserve(0);
    jacobian.reserve(0);
    rows.clear();
    constraintJacobian.reserve(0);
    constraintRows.clear();
    constraintPlaces.clear();
    limitGroups.clean();
    daeVarRecords.clean();
    tfStarts.clear();
    daeColumns.clear();
    fnLimits.clear();
    generators.reserve(0);
    statistics.reserve(0);

    symbols.clean();
    values.reserve(0);
    symbolInfo.clean();
    // Zeroed here so that setSize's asserts hold on the next build.
    nVars = nParams = 0;

    // From a count of 0, beginBuild(500) makes blocks of 500 and records it. A later call with 500
    // or 0 only rewinds, keeping the 500-record blocks.
    if (nRecords != 0 && nRecords != evaluatorCount)
    {
        evaluators.reset(nRecords);
        evaluatorCount = nRecords;
    }
    else
        evaluators.rewind();
    instructions.rewind();
    jacobianEvaluators.rewind();
    jacobianInstructions.rewind();
    rowEvaluators.rewind();
    rowInstructions.rewind();
}

template <typename T> void SolverStores<T>::setSize(td::UINT4 nVariables, td::UINT4 nParameters)
{
    TD_ASSERT(nVars == 0);
    TD_ASSERT(nParams == 0);
    nVars = nVariables;
    nParams = nParameters;
    // Room for every value: variables, then parameters, then the status symbols.
    values.reserve(getNumberOfValues());
}

template struct SolverStores<double>;
template struct SolverStores<std::complex<double>>;
} // namespace sl
