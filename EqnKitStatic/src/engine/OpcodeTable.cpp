#include "OpcodeTable.h"

#include "FunctionTraits.h"
#include "Token.h"

namespace sl
{
template <typename T> typename OpcodeTable<T>::Table OpcodeTable<T>::makeTable()
{
    using C = TokenCodes;
    Table table{};
    // The operands of each code are the cells its operation takes.
    auto set = [&table](td::BYTE code, Op op) { table[code] = OpInfo{op, traitsOf(op).takes, true}; };

    set(C::ADD, Op::Add);
    set(C::SUB, Op::Sub);
    set(C::MUL, Op::Mul);
    set(C::DIV, Op::Div);
    set(C::POW, Op::Pow);
    set(C::LOGIC_OR, Op::Or);
    set(C::LOGIC_AND, Op::And);
    set(C::LOGIC_XOR, Op::Xor);
    set(C::GREATER, Op::Greater);
    set(C::GREATER_EQUAL, Op::GreaterEqual);
    set(C::LESS, Op::Less);
    set(C::LESS_EQUAL, Op::LessEqual);
    set(C::EQUAL, Op::Equal);
    set(C::NOT_EQUAL, Op::NotEqual);
    set(C::LOGIC_NEGATION, Op::Not);
    set(C::ASSIGN, Op::Assign);
    // The compound assignments compute like their operators; `-=` and `/=` reversed.
    set(C::ADD_ASSIGN, Op::Add);
    set(C::SUB_ASSIGN, Op::RevSub);
    set(C::MUL_ASSIGN, Op::Mul);
    set(C::DIV_ASSIGN, Op::RevDiv);
    set(C::REV_SUB, Op::RevSub);
    set(C::REV_DIV, Op::RevDiv);
    set(C::REV_POW, Op::RevPow);

    // The functions of the build that have an operation.
    for (td::BYTE code = C::cFirstFunction; code < Traits::cPushInt; ++code)
    {
        const FunctionTraits& f = functionTraits<T>(code);
        if (f.hasOperation)
            table[code] = OpInfo{f.op, cellsTaken(f), true};
    }
    set(Traits::cPushInt, Op::PushConst);
    set(Traits::cPushFloat, Op::PushConst);
    // MOD, BACKSLASH, POW_ASSIGN and the functions without an operation are unsupported.
    return table;
}

template <typename T> const typename OpcodeTable<T>::OpInfo& OpcodeTable<T>::opcode(td::BYTE code)
{
    static const Table s_table = makeTable();
    static const OpInfo s_none{};
    return code < cTableSize ? s_table[code] : s_none;
}

template class OpcodeTable<double>;
template class OpcodeTable<std::complex<double>>;
} // namespace sl
