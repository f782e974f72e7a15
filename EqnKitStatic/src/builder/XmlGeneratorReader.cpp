/*
 * Reads the RndGen elements under RndGens and adds one random generator per element to the
 * generator manager. loadRndGens checks that each element has a valid name that is not yet taken,
 * and a type. A RndGenReader then reads the numeric attributes that type needs, checks their
 * ranges and allocates the matching rnd generator. Any failure writes an error entry, records the
 * item location, resets currentSection to 0 and stops loading; later elements are not read.
 */
#include "XmlGeneratorReader.h"

#include <climits>
#include <cmath>
#include <string>

#include <sc/MessageKeys.h>

#include "RndGen.h"
#include "XmlAttributes.h"
#include "XmlNames.h"
#include "XmlNodes.h"
#include "XmlTexts.h"

namespace sl
{
using namespace xmlnodes;
using namespace xmlattributes;

namespace
{
// Reads the parameters of one RndGen element; each read writes the entry of its failure.
template <typename T> class RndGenReader
{
public:
    // Only references are kept, so the reader must not outlive gen or d.
    RndGenReader(const SolverData<T>& d, const xml::Node& gen, const char* name) : _d(d), _gen(gen), _name(name) {}

    // The generator the element declares; null after an entry.
    rnd::Gen* make(const char* type);

private:
    // A parameter that must be there; missing names the entry written without it.
    bool need(const char* attribName, const char* missing, double& v)
    {
        // A missing attribute writes the caller's missing entry, named after the generator. A text
        // that does not parse, or parses to an infinite or NaN value, writes the invalid-value
        // entry instead.
        const char* text = attrib(_gen, Place::RndGens, "RndGen", attribName);
        if (!text)
        {
            _d.addError(missing, _name);
            return false;
        }
        if (!xmlnodes::parseWholeNumber(v, text) || !std::isfinite(v))
            return invalid(attribName);
        return true;
    }
    bool positive(const char* attribName, const char* missing, double& v)
    {
        // Zero and negative values are refused with the invalid entry; for example dev="0" fails
        // here.
        return need(attribName, missing, v) && (v > 0 || invalid(attribName));
    }
    bool optional(const char* attribName, double& v)
    {
        // An absent attribute is not an error and leaves v at 0.
        v = 0;
        const char* text = attrib(_gen, Place::RndGens, "RndGen", attribName);
        if (!text)
            return true;
        return (xmlnodes::parseWholeNumber(v, text) && std::isfinite(v)) || invalid(attribName);
    }
    bool invalid(const char* attribName)
    {
        // The entry names the attribute, the type and the generator. _type is still "" unless make
        // has set it.
        _d.addError(sc::msg::txtGeneratorValueInvalid, attribName, _type, _name);
        return false;
    }
    rnd::Gen* uniform();
    rnd::Gen* normal(bool logNormal);

    const SolverData<T>& _d;
    const xml::Node& _gen;
    const char* _name;
    const char* _type = "";
};

template <typename T> rnd::Gen* RndGenReader<T>::uniform()
{
    // The real form unless a real attribute says otherwise.
    const char* real = attrib(_gen, Place::RndGens, "RndGen", "real");
    // With real absent or true, a real Uniform is built and min equal to max is allowed. Otherwise
    // an integer generator is built from both bounds truncated toward zero.
    double min = 0, max = 0;
    if (!real || isTrueText(real))
    {
        if (!need("min", sc::msg::txtUniformRealNoMin, min) || !need("max", sc::msg::txtUniformRealNoMax, max))
            return nullptr;
        // || binds before ?:, so an inverted range writes the max entry and yields null.
        return min <= max || invalid("max") ? new rnd::Uniform(min, max) : nullptr;
    }
    if (!need("min", sc::msg::txtUniformIntNoMin, min) || !need("max", sc::msg::txtUniformIntNoMax, max))
        return nullptr;
    // The comma operator writes the entry and then returns null. Both bounds must fit td::INT4
    // before the casts below.
    if (min < static_cast<double>(INT_MIN) || min > static_cast<double>(INT_MAX))
        return invalid("min"), nullptr;
    if (max < min || max > static_cast<double>(INT_MAX))
        return invalid("max"), nullptr;
    return new rnd::UniformInt(static_cast<td::INT4>(std::trunc(min)), static_cast<td::INT4>(std::trunc(max)));
}

template <typename T> rnd::Gen* RndGenReader<T>::normal(bool logNormal)
{
    // mean is required and dev must be positive. width is optional and stays 0 when absent.
    double mean = 0, dev = 0, width = 0;
    if (!need("mean", logNormal ? sc::msg::txtLogGaussNoMean : sc::msg::txtGaussNoMean, mean) ||
        !positive("dev", logNormal ? sc::msg::txtLogGaussNoDev : sc::msg::txtGaussNoDev, dev) ||
        !optional("width", width))
        return nullptr;
    if (!logNormal)
        return new rnd::Gauss(mean, dev, width);
    // Every exponentiated draw is positive: an upper bound at or below zero admits none.
    if (rnd::Bounds::around(mean, width).upper <= 0)
        return invalid("width"), nullptr;
    return new rnd::LogGauss(mean, dev, width);
}

// Dispatches on the exact, case-sensitive type text. _type is set first so that every invalid
// entry names the type.
template <typename T> rnd::Gen* RndGenReader<T>::make(const char* type)
{
    _type = type;
    const std::string t(type);
    double a = 0, b = 0;
    if (t == "Uniform")
        return uniform();
    if (t == "Gauss" || t == "LogGauss")
        return normal(t == "LogGauss");
    if (t == "Bernoulli")
    {
        if (!need("probTrue", sc::msg::txtBernoulliNoProbability, a))
            return nullptr;
        // probTrue must lie in [0, 1] inclusive.
        return a >= 0 && a <= 1 ? new rnd::Bernoulli(a) : (invalid("probTrue"), nullptr);
    }
    if (t == "Poisson")
    {
        if (!positive("lambda", sc::msg::txtPoissonNoLambda, a))
            return nullptr;
        // lambda must be positive and no greater than rnd::Poisson::cMaxMean.
        return a <= rnd::Poisson::cMaxMean ? new rnd::Poisson(a) : (invalid("lambda"), nullptr);
    }
    if (t == "Expo")
        return positive("lambda", sc::msg::txtExponentialNoLambda, a) ? new rnd::PoissonExponential(a) : nullptr;
    if (t == "Gamma")
        return positive("alpha", sc::msg::txtGammaNoAlpha, a) && positive("beta", sc::msg::txtGammaNoBeta, b)
                   ? new rnd::PoissonGamma(a, b)
                   : nullptr;
    if (t == "ChiSqr")
        return positive("k", sc::msg::txtChiSquaredNoK, a) ? new rnd::ChiSquared(a) : nullptr;
    if (t == "Student")
        return positive("n", sc::msg::txtStudentNoN, a) ? new rnd::Student(a) : nullptr;
    // Any other type text writes the unknown-type entry and yields null.
    _d.addError(sc::msg::txtGeneratorUnknownType, type, _name);
    return nullptr;
}
} // namespace

// With no RndGen elements, returns true before touching the manager or currentSection.
template <typename T> bool XmlGeneratorReader<T>::loadRndGens(const xml::Node& root)
{
    SolverData<T>& d = _s.data();
    xml::Node gen = child(child(root, "RndGens"), "RndGen");
    const td::UINT4 n = count(gen);
    if (n == 0)
        return true;
    RndGenManager& manager = d.stores.generators;
    manager.reserve(n);
    d.currentSection = static_cast<td::BYTE>(ErrorSection::RndGens);
    for (td::UINT4 p = 0; p < n; ++p, gen.nextSameName())
    {
        const ElementLine line(d.xmlLine, gen);
        const char* name = attrib(gen, Place::RndGens, "RndGen", "name");
        const char* type = attrib(gen, Place::RndGens, "RndGen", "type");
        rnd::Gen* pGen = nullptr;
        // A name that fails checkXmlName returns at once, without recording an item location.
        if (name && !XmlNames<T>(_s).checkXmlName(name, p, true))
        {
            d.currentSection = 0;
            return false;
        }
        if (!name)
            d.addError(sc::msg::txtGeneratorWithoutName);
        else if (const td::INT4 first = manager.find(name, static_cast<td::UINT4>(std::strlen(name))); first >= 0)
            d.addError(sc::msg::txtGeneratorTwice, name, first);
        else if (!type)
            d.addError(sc::msg::txtGeneratorWithoutType);
        else
            pGen = RndGenReader<T>(d, gen, name).make(type);
        if (!pGen)
        {
            d.itemLocationText(p, cCurrent);
            d.currentSection = 0;
            return false;
        }
        // pGen is non-null only in the last branch above, so name is never null here.
        manager.add(td::String(name), pGen);
    }
    d.currentSection = 0;
    return true;
}

template class XmlGeneratorReader<double>;
template class XmlGeneratorReader<std::complex<double>>;
} // namespace sl
