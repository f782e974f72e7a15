// The attributes each element of an XML model document takes, as one table of the elements
// the readers read, and the walk that finds the attributes of a document nothing reads.
#pragma once

#include <vector>

#include <td/Types.h>
#include <xml/Node.h>

#include "BuildState.h"

namespace sl::xmlattributes
{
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
