/*
 * Keeps, for each of four label kinds, the user's names and their positions for the main model and
 * the submodel. All name text is allocated in the object's own string pool. Each kind has a
 * name-to-position map and a set of duplicate names. Once buildNamePositions runs, each kind also
 * has an array from position back to a pointer at that map's key. Lookups go from kind and level
 * to a map or array and give -1 or null for kinds at or past UserLabel::Last.
 */
#include <sc/Naming.h>

namespace sc
{
namespace
{
// Writes one line per entry, the name followed by its position; with flushEach each line ends in
// std::endl, which also flushes the stream.
void listEntries(std::ostream& os, const Naming::SymbolMap& map, bool flushEach)
{
    for (const auto& [name, pos] : map)
    {
        os << name.c_str() << " pos=" << pos;
        if (flushEach)
            os << std::endl;
        else
            os << "\n";
    }
}

const char* const cDashes = "--------------";
} // namespace

// Re-allocates every name in this object's pool instead of sharing other's keys, because
// other.clean() at the end releases other's pool; positions carry over, so "x" at position 3 in
// other is "x" at 3 here.
Naming::Naming(Naming&& other)
{
    auto copyOf = [this](const td::PoolString& name) {
        td::PoolString copy;
        td::PoolString::allocateIn(_strings, copy, name.length(), name.c_str());
        return copy;
    };
    auto copyMaps = [&copyOf](const SymbolMap* from, SymbolMap* to) {
        for (int k = 0; k < 4; ++k)
            for (const auto& [name, pos] : from[k])
                to[k].emplace(copyOf(name), pos);
    };
    copyMaps(other._labels, _labels);
    copyMaps(other._subModelLabels, _subModelLabels);
    for (int k = 0; k < 4; ++k)
        for (const td::PoolString& name : other._duplicates[k])
            _duplicates[k].insert(copyOf(name));
    // Position arrays are rebuilt only if other had any, so that they point at this object's keys
    // and not at other's.
    bool hadPositions = false;
    for (int k = 0; k < 4; ++k)
        hadPositions = hadPositions || other._labelNames[k].size() > 0 || other._subModelLabelNames[k].size() > 0;
    if (hadPositions)
        buildNamePositions();
    other.clean();
}

// The arrays, sets and maps are emptied before the pool is released, since all of them refer to
// strings held in it.
Naming::~Naming()
{
    for (int k = 0; k < 4; ++k)
    {
        _labelNames[k].clean();
        _subModelLabelNames[k].clean();
        _duplicates[k].clear();
        _labels[k].clear();
        _subModelLabels[k].clear();
    }
    _strings.release();
}

void Naming::clean()
{
    for (int k = 0; k < 4; ++k)
    {
        // Swapping with an empty container, unlike clear(), also gives back the container's
        // storage.
        SymbolMap().swap(_labels[k]);
        SymbolMap().swap(_subModelLabels[k]);
        NameSet().swap(_duplicates[k]);
        _labelNames[k].clean();
        _subModelLabelNames[k].clean();
    }
    _strings.release();
}

// Each array is sized to its map's entry count and nulled, then each key's address is stored at
// its position; a position with no entry stays null, positions must be below the entry count, and
// an empty map leaves an empty array.
void Naming::buildNamePositions()
{
    auto build = [](const SymbolMap& map, NameArray& arr) {
        arr.clean();
        if (map.empty())
            return;
        arr.reserve(map.size());
        for (std::size_t i = 0; i < map.size(); ++i)
            arr[i] = nullptr;
        for (const auto& [name, pos] : map)
            arr[pos] = &name;
    };
    for (int k = 0; k < 4; ++k)
    {
        build(_labels[k], _labelNames[k]);
        build(_subModelLabels[k], _subModelLabelNames[k]);
    }
}

unsigned Naming::getNumberOfUserLabels(UserLabel kind, ModelLevel level) const
{
    // A kind at or past UserLabel::Last has no maps and counts as zero labels.
    if (kind >= UserLabel::Last)
        return 0;
    return static_cast<unsigned>(maps(level)[idx(kind)].size());
}

const td::PoolString* Naming::getUserLabelName(UserLabel kind, unsigned i, ModelLevel level) const
{
    if (kind >= UserLabel::Last)
        return nullptr;
    const NameArray& array = names(level)[idx(kind)];
    // Null for an index past the array or a position without a name; every index gives null until
    // buildNamePositions has run.
    return i < array.size() ? array[i] : nullptr;
}

int Naming::getUserLabelPos(UserLabel kind, const td::PoolString* name, ModelLevel level) const
{
    // A null or empty name is not looked up and reports -1, like an unknown name.
    if (kind >= UserLabel::Last || !name || name->length() == 0)
        return -1;
    const SymbolMap& map = maps(level)[idx(kind)];
    auto it = map.find(NameHash::view(*name));
    return it == map.end() ? -1 : static_cast<int>(it->second);
}

// Without a level these accessors always give the main-model map; getUserSymbolSubModelMap gives
// the submodel one.
Naming::SymbolMap* Naming::getUserSymbolMap(UserLabel userSymbolType)
{
    if (userSymbolType >= UserLabel::Last)
        return nullptr;
    return &_labels[idx(userSymbolType)];
}

const Naming::SymbolMap* Naming::getUserSymbolMap(UserLabel userSymbolType) const
{
    if (userSymbolType >= UserLabel::Last)
        return nullptr;
    return &_labels[idx(userSymbolType)];
}

const Naming::SymbolMap* Naming::getUserSymbolMap(UserLabel userSymbolType, ModelLevel level) const
{
    if (userSymbolType >= UserLabel::Last)
        return nullptr;
    return &maps(level)[idx(userSymbolType)];
}

Naming::SymbolMap* Naming::getUserSymbolSubModelMap(UserLabel userSymbolType)
{
    if (userSymbolType >= UserLabel::Last)
        return nullptr;
    return &_subModelLabels[idx(userSymbolType)];
}

const Naming::SymbolMap* Naming::getUserSymbolSubModelMap(UserLabel userSymbolType) const
{
    if (userSymbolType >= UserLabel::Last)
        return nullptr;
    return &_subModelLabels[idx(userSymbolType)];
}

// Variable lines are flushed one by one and closed by a dashed line; parameter lines are neither.
void Naming::showVarsAndParams(std::ostream& os) const
{
    const SymbolMap& mmVars = _labels[idx(UserLabel::Var)];
    const SymbolMap& mmParams = _labels[idx(UserLabel::Param)];
    const SymbolMap& smVars = _subModelLabels[idx(UserLabel::Var)];
    const SymbolMap& smParams = _subModelLabels[idx(UserLabel::Param)];

    os << "MMVars size=" << mmVars.size() << "\n" << cDashes << "\n";
    listEntries(os, mmVars, true);
    os << cDashes << "\n"
       << "\n";

    os << "MMParams size=" << mmParams.size() << "\n" << cDashes << "\n";
    listEntries(os, mmParams, false);
    os << "\n";

    os << "SMVars size=" << smVars.size() << "\n" << cDashes << "\n";
    listEntries(os, smVars, true);
    os << cDashes << "\n"
       << "\n";

    os << "SMParams size=" << smParams.size() << "\n" << cDashes << "\n";
    listEntries(os, smParams, false);
}
} // namespace sc
