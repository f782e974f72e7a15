#include "XmlAttributes.h"

#include <cstring>

#include <td/Assert.h>

namespace sl::xmlattributes
{
namespace
{
// The kinds of document (one bit a kind) by which a row's attributes are read.
constexpr td::BYTE kindBit(ModelKind kind) { return static_cast<td::BYTE>(1u << static_cast<td::BYTE>(kind)); }
constexpr td::BYTE cAllKinds = 0x0F;

// An element at a place (null: any name, the root's), the attributes it takes (names
// separated by blanks) in the kinds of document given, and the place of its children.
// Several rows of one element add up.
struct Row
{
    Place place;
    const char* element;
    td::BYTE kinds;
    const char* attributes;
    Place children;
};

constexpr td::BYTE cDynamic = kindBit(ModelKind::ODE) | kindBit(ModelKind::DAE);

// True when name is one of the blank-separated words of list.
bool listed(const char* list, const char* name)
{
    const std::size_t n = std::strlen(name);
    for (const char* p = list; *p;)
    {
        const char* end = std::strchr(p, ' ');
        if (!end)
            end = p + std::strlen(p);
        if (static_cast<std::size_t>(end - p) == n && std::memcmp(p, name, n) == 0)
            return true;
        p = *end ? end + 1 : end;
    }
    return false;
}

// Whether the row is of the element at that place.
bool matches(const Row& row, Place place, const char* element)
{
    return row.place == place && (!row.element || (element && std::strcmp(row.element, element) == 0));
}

// Every row, in the order of the document's sections.
const std::vector<Row>& rows()
{
    // clang-format off
    static const std::vector<Row> s_rows = {
        // place               element     kinds                    attributes               children
        {Place::Root,          nullptr,    cAllKinds,               "type domain desc eps",  Place::Sections},
        {Place::Root,          nullptr,    kindBit(ModelKind::DAE), "method",                Place::Sections},
        // The complex build reads conj; a document for both builds carries it in the real one too.
        {Place::Sections,      "Vars",     cAllKinds,               "out conj",              Place::Vars},
        {Place::Vars,          "Var",      cAllKinds,               "name val out",          Place::None},
        {Place::Sections,      "Params",   cAllKinds,               "dT",                    Place::Params},
        {Place::Params,        "Param",    cAllKinds,               "name val",              Place::None},
        {Place::Params,        "Param",    cDynamic,                "out",                   Place::None},
        {Place::Sections,      "Stats",    cAllKinds,               "name names",            Place::None},
        {Place::Sections,      "RndGens",  cAllKinds,               "",                      Place::RndGens},
        {Place::RndGens,       "RndGen",   cAllKinds,
         "name type real min max probTrue lambda alpha beta mean dev width k n",                 Place::None},
        {Place::Sections,      "NLEqs",    cAllKinds,               "",                      Place::Equations},
        {Place::Sections,      "MeasEqs",  cAllKinds,               "",                      Place::Measurements},
        {Place::Sections,      "ECs",      cAllKinds,               "",                      Place::Equations},
        {Place::Sections,      "ODEqs",    cAllKinds,               "",                      Place::Derivatives},
        {Place::Sections,      "TFs",      cAllKinds,               "",                      Place::Derivatives},
        {Place::Sections,      "PreProc",  cAllKinds,               "",                      Place::Equations},
        {Place::Sections,      "PostProc", cAllKinds,               "",                      Place::Equations},
        {Place::Sections,      "Limits",   cAllKinds,               "",                      Place::Limits},
        {Place::Sections,      "Init",     cAllKinds,               "",                      Place::ChildModels},
        {Place::Equations,     "Eq",       cAllKinds,               "fx cond",               Place::Branches},
        {Place::Measurements,  "Eq",       cAllKinds,               "fx cond w",             Place::Branches},
        {Place::Derivatives,   "Eq",       cAllKinds,               "fx",                    Place::None},
        {Place::Branches,      "Then",     cAllKinds,               "fx",                    Place::Equations},
        {Place::Branches,      "Else",     cAllKinds,               "fx",                    Place::Equations},
        {Place::Limits,        "Group",    cAllKinds,               "enabled",               Place::LimitEqs},
        {Place::LimitEqs,      "Eq",       cAllKinds,               "fx cond",               Place::LimitBranches},
        {Place::LimitBranches, "Then",     cAllKinds,               "fx signal",             Place::LimitEqs},
        {Place::LimitBranches, "Else",     cAllKinds,               "fx signal",             Place::LimitEqs},
        {Place::ChildModels,   "Model",    cAllKinds,               "name type domain",      Place::Sections},
    };
    // clang-format on
    return s_rows;
}

// Whether the element at that place takes the attribute in that kind of document.
bool takes(Place place, const char* element, const char* attribute, ModelKind kind)
{
    for (const Row& row : rows())
    {
        if (matches(row, place, element) && (row.kinds & kindBit(kind)) != 0 && listed(row.attributes, attribute))
            return true;
    }
    return false;
}

// The first row of the element at that place (which gives the place of its children); null
// where the table has none: the readers do not read the element.
const Row* rowOf(Place place, const char* element)
{
    for (const Row& row : rows())
    {
        if (matches(row, place, element))
            return &row;
    }
    return nullptr;
}

const char* nameOf(const xml::Node& element)
{
    const td::PoolString* pName = element.getName();
    return pName ? pName->c_str() : nullptr;
}
} // namespace

const char* attrib(const xml::Node& node, Places, const char* element, const char* attribute)
{
    TD_ASSERT(!element || node.isEmpty() || std::strcmp(nameOf(node), element) == 0);
    const td::PoolString* pValue = node.getAttribValue(attribute);
    return pValue ? pValue->c_str() : nullptr;
}

bool isSection(const char* name) { return rowOf(Place::Sections, name) != nullptr; }

std::vector<Unread> findUnread(const xml::Node& root, ModelKind kind)
{
    struct Pending
    {
        xml::Node element;
        Place place;
        ModelKind kind;
    };
    std::vector<Unread> unread;
    // A stack rather than recursion: a document may nest its elements deeper than the
    // readers read them.
    std::vector<Pending> pending{{root, Place::Root, kind}};
    std::vector<xml::Node> children;
    while (!pending.empty())
    {
        const Pending p = pending.back();
        pending.pop_back();
        const char* name = nameOf(p.element);
        const xml::Attrib* pAttribs = p.element.getAttribs();
        for (td::LUINT8 i = 0; i < p.element.getAttribCount(); ++i)
        {
            const char* attribute = pAttribs[i].pName->pName->c_str();
            if (!takes(p.place, name, attribute, p.kind))
                unread.push_back({p.element, attribute});
        }
        const Row* pRow = rowOf(p.place, name);
        const Place below = pRow ? pRow->children : Place::None;
        // A child model is a Newton-Raphson model.
        const ModelKind kindBelow = p.place == Place::ChildModels ? ModelKind::NL : p.kind;
        children.clear();
        for (xml::Node c = p.element.getFirstChild(); !c.isEmpty(); c.nextSameName())
        {
            if (below != Place::None && rowOf(below, nameOf(c)))
                children.push_back(c);
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back({*it, below, kindBelow});
    }
    return unread;
}
} // namespace sl::xmlattributes
