// The model library's message keys and texts, rows of the one message table: simHost::msg
// names the table's constants (sc/MessageKeys.h, roads Library and LibraryText).
#pragma once

#include <sc/MessageKeys.h>

namespace simHost
{
namespace msg = sc::msg;
}
