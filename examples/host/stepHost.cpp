// A C++ host of the installed toolkit: steps a dynamic (DAE) model text and prints its
// output symbols over time. Usage: stepHost <model file> [steps] [steps between rows]
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <sc/AtSubstitution.h>
#include <sc/ModelFactories.h>
#include <sc/SolverTypes.h>

namespace
{
// The host's own logger: each message a line on standard error. Every model keeps a pointer
// to it, so it must outlive them all (here it is made before the model and ends after it).
class StderrLog final : public sc::ILog
{
public:
    void reserved0() override {}
    void reserved1() override {}
    void reserved2() override {}
    void showEntry(const LE& entry, Type type) override
    {
        static const char* const kinds[] = {"info", "warning", "error"};
        std::fprintf(stderr, "%s", type <= Error ? kinds[type] : "message");
        if (entry.line != 0)
            std::fprintf(stderr, " at %u:%u", entry.line, entry.col);
        std::fprintf(stderr, ": %s\n", entry.msg.c_str());
    }
    void setTranslator(Translator) override {}
    void showText(const td::String& text, Type type) override { showEntry(LE{text, 0, 0}, type); }
    void showFormatted(const char* key, td::UINT4 line, td::UINT4 col, Type type, int nStrings, ...) override
    {
        va_list args;
        va_start(args, nStrings);
        showEntry(LE{sc::substituteAtV(key, nStrings, args), line, col}, type);
        va_end(args);
    }
    void showKeyAt(const char* key, td::UINT4 line, td::UINT4 col, Type type) override
    {
        showEntry(LE{td::String(key), line, col}, type);
    }
    void showKey(const char* key, Type type) override { showEntry(LE{td::String(key), 0, 0}, type); }
    void reserved9() override {}
    td::UINT4 reserved10() override { return 0; }
};

// 0 when every step passed, 1 when the model could not be loaded, 2 when it could not
// start or a step failed.
int step(sc::IModel<double, sc::IDynamic>& model, const char* fileName, int nSteps, int every)
{
    if (!model.initFromFile(td::String(fileName)))
    {
        std::printf("%s could not be loaded.\n", fileName);
        return 1;
    }
    sc::IDynamic* pSolver = model.getSolverInterface();
    if (!pSolver->reset(0.0))
    {
        std::printf("%s could not start.\n", fileName);
        return 2;
    }
    const cnt::SafeFullVector<td::UINT4> outputs = model.getOutputSymbolIndices();
    const cnt::SafeFullVector<td::String> names = model.getOutputSymbolNames(outputs);
    const int t = model.getParameterIndex(td::String("t"));
    std::printf("%8s", "t");
    for (const td::String& name : names)
        std::printf("%12s", name.c_str());
    std::printf("\n");
    cnt::SafeFullVector<double> params, values;
    for (int done = 0; done < nSteps; done += every)
    {
        const sc::Solution status = pSolver->step(every);
        if (status != sc::Solution::OK)
        {
            const char* pName = sc::printedName(status);
            std::printf("%s: %s\n", fileName, pName ? pName : "failed");
            return 2;
        }
        model.getAllParameterValues(params);
        model.getOutputSymbolValues(outputs, values);
        std::printf("%8.3f", t >= 0 ? params[static_cast<std::size_t>(t)] : 0.0);
        for (double value : values)
            std::printf("%12.6f", value);
        std::printf("\n");
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4)
    {
        std::printf("Usage: stepHost <model file> [steps] [steps between rows]\n");
        return 1;
    }
    const int nSteps = argc > 2 ? std::atoi(argv[2]) : 100;
    const int every = argc > 3 ? std::atoi(argv[3]) : 10;
    if (nSteps < 0 || every <= 0)
    {
        std::printf("The steps must be a count, the steps between rows above 0.\n");
        return 1;
    }
    StderrLog log;
    sc::IModel<double, sc::IDynamic>* pModel = sc::createRealDynamicModel(sc::IDynamic::DAE, &log, 100);
    if (!pModel)
        return 1;
    const int result = step(*pModel, argv[1], nSteps, every);
    pModel->release();
    return result;
}
