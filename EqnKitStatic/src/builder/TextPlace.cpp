/*
 * Finds the reserved word that opens a tokenized line: the code of its first expression token,
 * else -1.
 */
#include "TextPlace.h"

namespace sl
{
int reservedWord(const sc::TokenizedModel::iterator& it)
{
    if (it.atEnd())
        return -1;
    const sc::_tl& l = it.line();
    if (l.nExpr == 0)
        return -1;
    const sc::_TokV& t = (*it.pExprTokens)[l.firstExpr];
    return t.kind == sc::Token::Reserved ? static_cast<int>(t.code) : -1;
}
} // namespace sl
