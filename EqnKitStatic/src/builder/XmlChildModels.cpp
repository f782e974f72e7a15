/*
 * Builds the child models listed as Model elements under the root's Init section. The parent's
 * solver is told how many there are first, then asked to build each one from its element, in
 * document order. Each child must carry name, type and domain attributes. The first child that
 * lacks one, or that is not built, ends the load with an entry and false.
 */
#include "XmlChildModels.h"

#include <sc/MessageKeys.h>

#include "XmlAttributes.h"
#include "XmlNodes.h"

namespace sl
{
using namespace xmlnodes;
using namespace xmlattributes;

template <typename T> bool XmlChildModels<T>::loadInitModels(const xml::Node& root)
{
    SolverData<T>& d = _s.data();
    xml::Node model = child(child(root, "Init"), "Model");
    const td::UINT4 n = count(model);
    // No Init section, or no Model in it, means there is nothing to build, and the solver is not
    // touched.
    if (n == 0)
        return true;
    TD_ASSERT(d.pSolver);
    d.pSolver->beginXmlChildren(n);
    // Each child is passed the next line after the current one: with currentLine 40 the children
    // get 41, 42 and so on.
    td::UINT4 line = d.currentLine;
    using Result = typename ISolverServices<T>::SubModelBuild;
    for (td::UINT4 m = 0; m < n; ++m, model.nextSameName())
    {
        const char* name = attrib(model, Place::ChildModels, "Model", "name");
        const char* type = attrib(model, Place::ChildModels, "Model", "type");
        const char* domain = attrib(model, Place::ChildModels, "Model", "domain");
        if (!name)
            return _s.xmlError(sc::msg::txtChildWithoutName);
        if (!type)
            return _s.xmlError(sc::msg::txtChildWithoutType, name);
        if (!domain)
        {
            d.addError(sc::msg::txtChildWithoutDomain, type, name);
            return false;
        }
        ++line;
        switch (d.pSolver->buildXmlChild(td::String(type), td::String(domain), line, model))
        {
        case Result::Built: continue;
        case Result::NoSolver: d.addError(sc::msg::txtChildNoSolver, type, name); break;
        default: d.addError(sc::msg::txtChildNotInitialized, type, name); break;
        }
        return false;
    }
    return true;
}

template class XmlChildModels<double>;
template class XmlChildModels<std::complex<double>>;
} // namespace sl
