// Loads a real-valued model text, builds it as the Newton-Raphson solver does, and prints
// each equation with its residual and Jacobian entries at the start values, as built.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <matrix/IMatrixReceiver.h>
#include <sc/Naming.h>
#include <sc/SCLib.h>
#include <sc/TokenizedModel.h>

#include "BuildState.h"
#include "EquationReader.h"
#include "SolverData.h"
#include "SolverStores.h"
#include "TextBuilder.h"

namespace
{
using Tree = sl::ExpressionTree<double>;

// Prints every message as one line on standard output.
class PrintLog final : public sc::ILog
{
public:
    void reserved0() override {}
    void reserved1() override {}
    void reserved2() override {}
    void showEntry(const LE& e, Type type) override
    {
        const char* kind = type == Error ? "error" : type == Warning ? "warning" : "info";
        std::printf("%s (line %u, column %u): %s\n", kind, e.line, e.col, e.msg.c_str());
    }
    void setTranslator(Translator) override {}
    void showText(const td::String& text, Type type) override { showEntry({text, 0, 0}, type); }
    void showFormatted(const char* key, td::UINT4 line, td::UINT4 col, Type type, int, ...) override
    {
        showEntry({td::String(key), line, col}, type);
    }
    void showKeyAt(const char* key, td::UINT4 line, td::UINT4 col, Type type) override
    {
        showEntry({td::String(key), line, col}, type);
    }
    void showKey(const char* key, Type type) override { showEntry({td::String(key), 0, 0}, type); }
    void reserved9() override {}
    td::UINT4 reserved10() override { return 0; }
};

// The solver's side of a build: the stores it fills and the values and names that
// compiled expressions read from them. Owns the stores.
class StoreServices final : public sl::ISolverServices<double>
{
public:
    td::UINT4 getNumberOfVariables() override { return stores.nVars; }
    td::UINT4 getNumberOfParameters() override { return stores.nParams; }
    double* getVariableValuesPtr() override { return stores.values.data(); }
    sl::ISolverServices<double>* getParentSolver() override { return nullptr; }
    sc::ILog* getLog() override { return pLog; }
    const char* getSymbolName(td::INT4 i) override { return stores.symbols.nameAt(static_cast<td::UINT4>(i))->c_str(); }
    td::INT4 getSymbolIndex(const char* name) override { return stores.symbols.find(name); }
    void updateSymbolValue(const double* v, td::INT4 i, char op, sl::ValuePart) override
    {
        sl::Evaluator<double>::applyAssignment(stores.values[static_cast<td::UINT4>(i)], *v, op);
    }
    bool hasConjugatePartners() override { return false; }
    sl::StatisticsStore<double>* getStatisticsStore() override { return &stores.statistics; }
    sl::FnLimits<double>* getFnLimits() override { return &stores.fnLimits; }
    sl::RndGenManager* getRndGenManager() override { return &stores.generators; }
    td::UINT4 getNumberOfValues() override { return stores.getNumberOfValues(); }

    sl::SolverStores<double> stores;
    sc::ILog* pLog = nullptr;
};

// The cells of a matrix walk by row and column; a later put on a cell replaces its value.
class Cells final : public sparse::IMatrixReceiver<double>
{
public:
    void put(td::INT4 row, td::INT4 col, const double* value) override { rows[row][col] = *value; }
    void begin() override {}
    void finishMeasurements(const dense::DiagMatrix<double>&, const dense::Matrix<double>&,
                            sparse::ISolver<double>&) override
    {
    }
    void finishConstraints(td::UINT4, const dense::Matrix<double>&, sparse::ISolver<double>&) override {}

    std::map<td::INT4, std::map<td::INT4, double>> rows;
};

std::string treeText(Tree& tree)
{
    td::MutableString s;
    tree.toString(s, 0);
    return s.c_str();
}

bool isConditional(const Tree& tree)
{
    return tree.getType() == Tree::Type::IfThenElse || tree.getType() == Tree::Type::SwitchCase;
}

// An equation's text: a conditional one as "if c then a else b" or "switch case c: a;
// default: b", a conditional branch in brackets.
std::string equationText(Tree& tree)
{
    auto part = [](Tree& p) {
        if (!isConditional(p))
            return treeText(p);
        std::string bracketed(1, '(');
        bracketed += equationText(p);
        return bracketed += ')';
    };
    if (tree.getType() == Tree::Type::IfThenElse)
    {
        std::string text = "if " + treeText(*tree.getCondition()) + " then " + part(*tree.getThen());
        return tree.getElse() ? text + " else " + part(*tree.getElse()) : text;
    }
    if (tree.getType() != Tree::Type::SwitchCase)
        return treeText(tree);
    std::string text = "switch";
    for (Tree* pCase = &tree; pCase; pCase = pCase->getElse())
    {
        text += pCase->getCondition() ? " case " + treeText(*pCase->getCondition()) : std::string(" default");
        text += ": " + part(*pCase->getThen());
        if (pCase->getElse())
            text += ';';
    }
    return text;
}

// The build of one model: the solver's stores and what the library's passes share.
struct Build
{
    explicit Build(PrintLog& log) { services.pLog = &log; }

    StoreServices services;
    sl::SolverData<double> data{services.stores, services};
    sl::BuildState<double> state{services.stores.symbols, services.stores.values};
    sl::TextBuilder<double> builder{state};
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <model file>\n", argv[0]);
        return 2;
    }
    sc::reserveNamings(1);
    sc::setDefaultDataForAllNamings();
    sc::setDefaultDataForNaming(0);

    PrintLog log;
    cnt::SafeFullVector<td::Variant> header;
    sc::Naming naming;
    sc::TokenizedModel model(
        &log, header, [](const char* key) { return td::String(key); }, naming, 0);
    if (!model.loadFromFile(td::String(argv[1])))
    {
        std::printf("the model did not load\n");
        return 1;
    }
    const sc::_MI& info = model.getModelInfo(sc::ModelLevel::Main);
    if (info.complex)
    {
        std::printf("this example reads real-valued models only\n");
        return 1;
    }

    // The library's build: declarations and start values, equations and their Jacobian
    // entries, statements.
    Build b(log);
    const sc::ModelLevel main = sc::ModelLevel::Main;
    b.state.bindSolverData(b.data, &model, main);
    if (!b.builder.initNR(naming, model, b.data, main))
        return 1;
    sl::SolverStores<double>& stores = b.services.stores;
    std::printf("model type %u, tolerance %g, %u variables, %u parameters, %u equations\n", info.type, info.eps,
                stores.nVars, stores.nParams, model.getNumberOfExpressions(sc::Group::NLEs, main));
    for (td::UINT4 i = 0; i < stores.nVars + stores.nParams; ++i)
        std::printf("  %s = %g\n", stores.symbols.nameAt(i)->c_str(), stores.values[i]);

    // The residuals and the Jacobian's cells (of a conditional equation, those of the branch
    // its conditions choose) at the start values, from what was built.
    std::vector<double> residuals(stores.equations.size());
    if (!residuals.empty())
        stores.equations.evaluate(residuals.data(), 1.0);
    Cells cells;
    stores.jacobian.evaluate(cells);

    // Each equation's tree again, for its text and the texts of its derivatives.
    sl::EquationReader<double> reader(b.state, b.builder.usedVariables());
    sc::TokenizedModel::iterator it = model.getGroup(sc::Group::NLEs, main);
    td::INT4 row = 0;
    for (++it; !it.atEnd() && static_cast<std::size_t>(row) < residuals.size(); ++it, ++row)
    {
        b.state.parser.clearTokens();
        b.builder.usedVariables().begin();
        Tree equation(&b.data, nullptr, stores.nVars, true);
        if (!reader.buildEquationTree(it, equation))
            return 1;
        std::printf("equation %d: %s = 0, residual %g\n", row + 1, equationText(equation).c_str(),
                    residuals[static_cast<std::size_t>(row)]);
        const std::map<td::INT4, double>& entries = cells.rows[row];
        if (isConditional(equation))
        {
            std::printf("  the entries of the branch these values choose:\n");
            for (const auto& [col, value] : entries)
                std::printf("  d/d%s = %g\n", stores.symbols.nameAt(static_cast<td::UINT4>(col))->c_str(), value);
            b.state.releaseTrees();
            continue;
        }
        for (td::UINT4 v : b.builder.usedVariables().variables())
        {
            Tree derivative(&b.data, nullptr, stores.nVars, true);
            if (!equation.differentiate(derivative, v))
                return 1;
            const auto entry = entries.find(static_cast<td::INT4>(v));
            if (!derivative.getRoot() || entry == entries.end())
                continue;
            std::printf("  d/d%s = %s = %g\n", stores.symbols.nameAt(v)->c_str(), treeText(derivative).c_str(),
                        entry->second);
        }
        b.state.releaseTrees();
    }
    return 0;
}
