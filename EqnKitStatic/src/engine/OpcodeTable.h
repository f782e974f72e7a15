// The opcode table of the stack machine: the operation of each token code of an operator,
// a function or a constant's push, with the cells it takes; what the compiler emits by.
#pragma once

#include <array>
#include <complex>

#include <td/Types.h>

#include "Operations.h"
#include "ValueTraits.h"

namespace sl
{
// One table a build, made on its first use and kept for the process; read-only after that.
template <typename T> class OpcodeTable
{
public:
    using Traits = ValueTraits<T>;

    // The operation of an opcode with its stack effect: it takes `operands` cells and
    // leaves one. An opcode without a run-time operation is not supported.
    struct OpInfo
    {
        Op op = Op::End;
        td::BYTE operands = 0;
        bool supported = false;
    };
    static constexpr unsigned cTableSize = Traits::cLastCode + 1u;

    // The row of a token code (an operator's type or a function's ID); an unsupported one for
    // a code past the table.
    static const OpInfo& opcode(td::BYTE code);

private:
    using Table = std::array<OpInfo, cTableSize>;
    static Table makeTable();
};

extern template class OpcodeTable<double>;
extern template class OpcodeTable<std::complex<double>>;
} // namespace sl
