// The attributes each element of an XML model document takes, as one table of the elements
// the readers read; the readers' one way to read an attribute, naming the element and where
// it stands; and the walk that finds the attributes of a document nothing reads.
#pragma once

#include <vector>

#include <td/Types.h>
#include <xml/Node.h>

#include "BuildState.h"

namespace sl::xmlattributes
{
// Where an element stands, which decides the elements read below it.
enum class Place : td::BYTE
{
    None,          // nothing below is read
    Root,          // the model element of the document
    Sections,      // the sections of a model (the root's or a child model's)
    Vars,          // the declarations of variables
    Params,        // the declarations of parameters
    RndGens,       // random generators
    Equations,     // NLEqs, ECs, PreProc, PostProc and a branch's nested equation
    Measurements,  // MeasEqs
    Derivatives,   // ODEqs, TFs: one fx each
    Branches,      // Then and Else of a conditional equation or assignment
    Limits,        // the groups of Limits
    LimitEqs,      // a group's limits and a limit branch's nested ones
    LimitBranches, // Then and Else of a limit
    ChildModels    // Init
};

// The places a reader reads an element at, one bit a place: Place::Equations |
// Place::Measurements. They name what the reader reads, for the structure check.
class Places
{
public:
    constexpr Places(Place place) : _bits(bit(place)) {}
    constexpr Places operator|(Place place) const { return Places(_bits | bit(place)); }

private:
    constexpr explicit Places(td::UINT4 bits) : _bits(bits) {}
    static constexpr td::UINT4 bit(Place place) { return 1u << static_cast<td::BYTE>(place); }
    td::UINT4 _bits;
};
constexpr Places operator|(Place a, Place b) { return Places(a) | b; }

// The text of attribute (the empty text for an empty value; null when it is absent) of node,
// an element of that name (asserted) that the reader reads at the places given. Every reader
// of an element reads its attributes here, naming place, element and attribute, so that
// structure.xmlAttributesRead holds each to a row of the table; the model element alone is
// read by xmlnodes::attrib(root, attribute).
const char* attrib(const xml::Node& node, Places at, const char* element, const char* attribute);

// Whether name is a section of a model (a child element the readers read of the root or of a
// child model).
bool isSection(const char* name);

// An attribute of a document that its element does not take.
struct Unread
{
    xml::Node element;
    const char* attribute;
};

// The attributes of the document at root (a model of that kind) that no reader reads, in
// document order: of the elements the readers read only; a child model in Init is read as
// a Newton-Raphson model.
std::vector<Unread> findUnread(const xml::Node& root, ModelKind kind);
} // namespace sl::xmlattributes
