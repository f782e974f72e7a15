// The places the text road's keys stand at, as every reader of a tokenized model finds them
// (sc/ModelPlaces.h), and the reserved word that starts a statement.
#pragma once

#include <sc/ModelEnums.h>
#include <sc/ModelPlaces.h>
#include <sc/TokenizedModel.h>
#include <td/Types.h>

namespace sl
{
using Place = sc::TextPlace;

using sc::attribPlace;
using sc::groupPlace;
using sc::modelAttribPlace;
using sc::modelLine;
using sc::modelPlace;
using sc::placeOf;
using sc::tokenPlace;

// The ReservedID of the line's first token; -1 for another token or an empty line.
int reservedWord(const sc::TokenizedModel::iterator& it);
} // namespace sl
