/*
 * Holds a parsed XML tree in pooled storage. Element and attribute names are interned once in a
 * hash table with a use count, so equal names share one entry and can be compared by pointer.
 * Nodes come from a block allocator and are linked as first child, last child and next sibling. A
 * stack of open nodes, with the document record at its base, gives the current element. reset
 * empties all of this and puts the document record back as the only open node.
 */
#include <xml/DOMStore.h>

#include <cstring>

#include <mu/Tokenizer.h>

namespace xml
{
namespace
{
struct SameName
{
    const char* bytes;
    td::UINT4 length;
    bool operator()(const NameEntry& e) const
    {
        // An empty name never matches, so a zero length finds nothing.
        return length > 0 && e.pName->length() == length && std::memcmp(e.pName->c_str(), bytes, length) == 0;
    }
};
} // namespace

DOMStore::DOMStore(td::UINT4 nBuckets) : _names(nBuckets), _nodes(cNodesPerBlock) { reset(); }

void DOMStore::reset()
{
    _names.clear();
    _nodes.rewind();
    _attribs.rewind();
    _strings.release();
    _document = NodeRecord{};
    _nodeStack.clear();
    bool pushed = _nodeStack.push(&_document);
    TD_ASSERT(pushed);
    _current = &_document;
}

const NameEntry* DOMStore::findName(td::UINT4 hash, const char* bytes, td::UINT4 length) const
{
    return _names.find(hash, SameName{bytes, length});
}

// Hashes the bytes up to the terminating null with the tokenizer's hash step, then looks the name
// up like the other overload.
const NameEntry* DOMStore::findName(const char* name) const
{
    td::UINT4 h = 0;
    const char* p = name;
    for (; *p; ++p)
        h = mu::Tokenizer::hashStep(h, *p);
    return findName(h, name, static_cast<td::UINT4>(p - name));
}

NameEntry* DOMStore::intern(td::UINT4 hash, const char* bytes, td::UINT4 length)
{
    // An existing name is reused and its use count goes up; otherwise the bytes are copied into
    // the string pool and a new entry starts at a count of 1.
    if (NameEntry* pFound = _names.find(hash, SameName{bytes, length}))
    {
        ++pFound->useCount;
        return pFound;
    }
    td::PoolString* toRet = td::PoolString::createIn(_strings, length, bytes);
    TD_ASSERT(toRet);
    NameEntry* pEntry = _names.add(hash);
    pEntry->useCount = 1;
    pEntry->pName = toRet;
    return pEntry;
}

bool DOMStore::openElement(const NameEntry* pName, td::UINT4 line)
{
    NodeRecord* pParent = _current;
    NodeRecord* pNode = _nodes.alloc();
    // When the stack is full the call returns false, and the node is not linked into the tree.
    if (!_nodeStack.push(pNode))
        return false;
    *pNode = NodeRecord{};
    pNode->pName = pName;
    pNode->line = line;
    // Appending through pLastChild keeps children in document order without walking the sibling
    // list.
    if (pParent->pLastChild)
        pParent->pLastChild->pNextSibling = pNode;
    else
        pParent->pFirstChild = pNode;
    pParent->pLastChild = pNode;
    _current = pNode;
    return true;
}

void DOMStore::closeElement()
{
    TD_ASSERT(depth() > 0);
    _nodeStack.pop();
    _current = _nodeStack.top();
}

void DOMStore::addAttribute(const NameEntry* pName, const char* value, td::UINT4 length)
{
    NodeRecord* pNode = _current;
    TD_ASSERT(pNode->nAttribs < cMaxAttribs);
    td::UINT4 n = static_cast<td::UINT4>(pNode->nAttribs);
    // The node's run is extended by one slot, and the returned run replaces pAttribs.
    Attrib* pRun = _attribs.append(pNode->pAttribs, n);
    Attrib& a = pRun[n];
    a = Attrib{pName, {}};
    td::PoolString::allocateIn(_strings, a.value, length, value);
    pNode->pAttribs = pRun;
    pNode->nAttribs = n + 1;
}

bool DOMStore::currentHasAttribute(const NameEntry* pName) const
{
    const Attrib* pAttribs = _current->pAttribs;
    for (td::LUINT8 i = 0; i < _current->nAttribs; ++i)
    {
        // Pointer comparison is enough because names are interned.
        if (pAttribs[i].pName == pName)
            return true;
    }
    return false;
}

void DOMStore::setText(const char* bytes, td::UINT4 length)
{
    _current->text = td::PoolString();
    td::PoolString::allocateIn(_strings, _current->text, length, bytes);
}
} // namespace xml
