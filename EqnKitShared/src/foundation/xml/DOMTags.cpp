/*
 * Parses start tags, their attributes and closing tags into the DOMStore. Names are interned as
 * they are read, and an element is opened as soon as its name is known. A self-closing tag is
 * closed at once. Problems such as a repeated attribute, a closing tag with no open element or a
 * mismatched closing name raise syntax exceptions.
 */
#include <xml/DOMReader.h>

namespace xml
{
namespace
{
using mu::ParserException;
} // namespace

void DOMReader::openElement(const NameEntry* pName)
{
    // The start tag's name has just been read, on the line of its '<'.
    const td::LINT8 line = linesRead() + 1;
    // The store refuses the element when its stack of open nodes is full.
    if (!_store.openElement(pName, line <= 0xFFFFFFFF ? static_cast<td::UINT4>(line) : 0xFFFFFFFFu))
        raise(ParserException::Syntax, "Elements nested deeper than 32751 levels");
    _rootSeen = true;
}

void DOMReader::closeElement() { _store.closeElement(); }

void DOMReader::parseStartTag()
{
    td::UINT4 hash = readName();
    const NameEntry* pName = _store.intern(hash, _token.data(), _token.length());
    char c = peek();
    if (c == '>')
    {
        openElement(pName);
        skip();
        return;
    }
    // After '/' the tag must end with '>', and the element is opened and closed at once.
    if (c == '/')
    {
        skip();
        if (peek() != '>')
            raise(ParserException::Syntax, "Unexpected token");
        openElement(pName);
        closeElement();
        skip();
        return;
    }
    openElement(pName);
    // parseAttributes has already consumed the '/', so only the closing '>' remains.
    if (parseAttributes() == Slash)
    {
        if (peek() != '>')
            raise(ParserException::Syntax, "Unexpected token! Expected '>'");
        closeElement();
        skip();
    }
}

// Reads name="value" pairs until '/' or '>', which is consumed; it returns Slash or Gt, and any
// other character is a syntax error.
td::BYTE DOMReader::parseAttributes()
{
    for (;;)
    {
        _token.clear();
        skipBlanks();
        char c = *_pCur;
        if (!isNameStart(c))
        {
            if (c != '/' && c != '>')
                raise(ParserException::Syntax, "Unexpected token");
            skip();
            return c == '/' ? Slash : Gt;
        }
        // Checked before the name is read, so the store's assertion on the attribute count always
        // holds.
        if (_store.current()->nAttribs >= DOMStore::cMaxAttribs)
            raise(ParserException::Syntax, "More than 4096 attributes in one element");
        td::UINT4 hash = readName();
        const NameEntry* pName = _store.intern(hash, _token.data(), _token.length());
        // Not well-formed: refused on the line of the second name, where it ends.
        if (_store.currentHasAttribute(pName))
        {
            td::String text;
            text.format("Attribute '%s' given twice in element '%s'", _token.c_str(),
                        _store.current()->pName->pName->c_str());
            raise(ParserException::Syntax, text);
        }
        skipBlanks();
        if (*_pCur != '=')
            raise(ParserException::Syntax, "Unexpected token");
        skip();
        skipBlanks();
        char quote = *_pCur;
        if (quote != '\'' && quote != '"')
            raise(ParserException::Syntax, "Unexpected token");
        skip();
        // The value's characters are left in _token, which addAttribute then copies into the pool.
        parseQuotedString(quote);
        _store.addAttribute(pName, _token.data(), _token.length());
    }
}

void DOMReader::parseClosingTag()
{
    td::UINT4 hash = readName();
    if (peek() != '>')
        raise(ParserException::Syntax, "Unexpected token");
    const NodeRecord* pOpen = _store.current();
    // Depth 0 means only the document record is open.
    if (_store.depth() == 0)
    {
        td::String text;
        text.format("Unexpected closing element name: '%s'. No element is open", _token.c_str());
        raise(ParserException::Syntax, text);
    }
    // Names are interned, so the closing name matches exactly when its entry is the open one.
    if (_store.findName(hash, _token.data(), _token.length()) != pOpen->pName)
    {
        td::String text;
        text.format("Unexpected closing element name: '%s'. Expected: '%s'", _token.c_str(),
                    pOpen->pName->pName->c_str());
        raise(ParserException::Syntax, text);
    }
    closeElement();
    skip();
}
} // namespace xml
