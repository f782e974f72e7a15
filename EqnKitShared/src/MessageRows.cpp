// The build's checks of the message table: each row's text fits its road, and no two rows
// show the same text.
#include <algorithm>
#include <array>
#include <string_view>

#include <sc/MessageKeys.h>

namespace sc::msg
{
namespace
{
struct Row
{
    Road road;
    std::string_view text;
};

constexpr Row cRows[] = {
#define EQNKIT_MESSAGE_ROW(name, road, text) {Road::road, text},
    EQNKIT_MESSAGES(EQNKIT_MESSAGE_ROW)
#undef EQNKIT_MESSAGE_ROW
};

// The prefixes of each key road's keys; a road with none is a road of texts.
struct RoadPrefixes
{
    Road road;
    std::string_view first;
    std::string_view second;
};
constexpr RoadPrefixes cKeyRoads[] = {
    {Road::Loader, "@ML.", {}},       {Road::Counting, "@CE.", {}}, {Road::Solving, "@SC.", {}},
    {Road::ModelBuilder, "@CS.", {}}, {Road::Tree, "@ET.", {}},     {Road::Library, "SC.", "MS."},
};

// Keys that hosts have always seen under another prefix than their road's: the weighted
// least squares solve's key under the counting prefix, and a key of the transfer functions
// without the dot.
constexpr std::string_view cKeysOffTheirPrefix[] = {"@CE.WLSEErrorSolve", "@SCTFTokListError"};

constexpr bool startsWith(std::string_view text, std::string_view prefix)
{
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

constexpr const RoadPrefixes* keyRoad(Road road)
{
    for (const RoadPrefixes& keys : cKeyRoads)
    {
        if (keys.road == road)
            return &keys;
    }
    return nullptr;
}

constexpr bool offItsPrefix(std::string_view key)
{
    return std::find(std::begin(cKeysOffTheirPrefix), std::end(cKeysOffTheirPrefix), key) !=
           std::end(cKeysOffTheirPrefix);
}

constexpr bool looksLikeKey(std::string_view text)
{
    for (const RoadPrefixes& keys : cKeyRoads)
    {
        if (startsWith(text, keys.first) || startsWith(text, keys.second))
            return true;
    }
    return false;
}

// A key begins with its road's prefix (or is one of the keys off it) and holds no blank; a
// text is not empty and begins with no key's prefix.
constexpr bool fitsItsRoad(const Row& row)
{
    if (row.text.empty())
        return false;
    const RoadPrefixes* pKeys = keyRoad(row.road);
    if (!pKeys)
        return !looksLikeKey(row.text);
    if (row.text.find(' ') != std::string_view::npos)
        return false;
    const bool prefixed = startsWith(row.text, pKeys->first) || startsWith(row.text, pKeys->second);
    return prefixed != offItsPrefix(row.text);
}

// The rows' texts in order, and how many rows show a text.
constexpr std::size_t cNRows = sizeof(cRows) / sizeof(cRows[0]);
constexpr std::array<std::string_view, cNRows> sortedTexts()
{
    std::array<std::string_view, cNRows> texts{};
    for (std::size_t i = 0; i < cNRows; ++i)
        texts[i] = cRows[i].text;
    std::sort(texts.begin(), texts.end());
    return texts;
}
constexpr std::array<std::string_view, cNRows> cSortedTexts = sortedTexts();
constexpr std::size_t rowsShowing(std::string_view text)
{
    const auto [first, last] = std::equal_range(cSortedTexts.begin(), cSortedTexts.end(), text);
    return static_cast<std::size_t>(last - first);
}

// Each key off its prefix is a row's.
constexpr bool keysOffTheirPrefixAreRows()
{
    return std::all_of(std::begin(cKeysOffTheirPrefix), std::end(cKeysOffTheirPrefix),
                       [](std::string_view key) { return rowsShowing(key) == 1; });
}

#define EQNKIT_MESSAGE_CHECKS(name, road, text)                                                                        \
    static_assert(fitsItsRoad(Row{Road::road, text}), "the text of the message row " #name " does not fit its road");  \
    static_assert(rowsShowing(text) == 1, "the message row " #name " shows the text of another row");
EQNKIT_MESSAGES(EQNKIT_MESSAGE_CHECKS)
#undef EQNKIT_MESSAGE_CHECKS
static_assert(keysOffTheirPrefixAreRows(), "a key kept off its road's prefix is no row of the message table");
} // namespace
} // namespace sc::msg
