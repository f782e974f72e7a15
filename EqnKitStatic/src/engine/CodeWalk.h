// The walk over stack-machine code, one operation's unit at a time with what follows it in
// place: the one place that knows how far a unit reaches and where its parts stand.
#pragma once

#include <cstddef>
#include <cstdint>

#include <td/Types.h>

#include "Code.h"

namespace sl
{
// An operation's unit is followed in place by its first constant, then by the unit after it
// (for an operation whose next operand names one), then by its second constant; the unit of
// the next operation comes after them. The stack machine's tools over code (the joined runs,
// the count of units, the first variable) and the batches' reader step by it. A walk reads
// code its caller owns, of the operation table only: joined code is the stack machine's alone.
template <typename T> class CodeWalk
{
public:
    using V = CodeValue<T>;

    explicit CodeWalk(const CodeUnit* pc) : _pc(pc) {}

    // The operation's unit the walk stands at.
    const CodeUnit* at() const { return _pc; }
    const CodeUnit& unit() const { return *_pc; }
    Op operation() const { return _pc->operation(); }
    bool atEnd() const { return operation() == Op::End; }
    // Constant k (0 or 1) of the unit, and the unit after it.
    T constant(unsigned k) const { return V::read(_pc + constantAt(traitsOf(operation()), k)); }
    const CodeUnit& nextUnit() const { return _pc[nextUnitAt(traitsOf(operation()))]; }
    // On to the next operation's unit.
    void advance() { _pc += extentOf(operation()); }

    // Where the parts of a unit of row o stand, counted from the unit.
    static constexpr std::size_t constantAt(const OpTraits& o, unsigned k)
    {
        return k == 0 ? 1 : 1 + V::cUnits + (o.next != Operand::None ? 1 : 0);
    }
    static constexpr std::size_t nextUnitAt(const OpTraits& o) { return 1 + (o.consts > 0 ? V::cUnits : 0); }
    // The units of a unit of operation op: itself, its constants and the unit after it.
    static constexpr std::size_t extentOf(Op op)
    {
        const OpTraits& o = traitsOf(op);
        return 1 + o.consts * V::cUnits + (o.next != Operand::None ? 1 : 0);
    }

    // The units of the code at pCode, its end included.
    static std::size_t unitCount(const CodeUnit* pCode)
    {
        CodeWalk w(pCode);
        while (!w.atEnd())
            w.advance();
        return static_cast<std::size_t>(w.at() - pCode) + 1;
    }
    // The index of the first variable the code at pCode reads; cNoVariable for none.
    static constexpr td::UINT4 cNoVariable = UINT32_MAX;
    static td::UINT4 firstVariable(const CodeUnit* pCode)
    {
        for (CodeWalk w(pCode); !w.atEnd(); w.advance())
        {
            const OpTraits& o = traitsOf(w.operation());
            if (o.arg == Operand::Var)
                return w.unit().arg;
            if (o.next == Operand::Var)
                return w.nextUnit().arg;
        }
        return cNoVariable;
    }

private:
    const CodeUnit* _pc;
};
} // namespace sl
