/*
 * Reads the optional Stats element under root and names the statistics store from a
 * comma-separated list in its name attribute, or in names when name is absent. Without a Stats
 * element nothing is read and the result is true. A single name goes to index 0. In a list, each
 * trimmed piece gets the index of its position, after it is checked as an XML name. The data's
 * current section is Stats while names are read, and it is 0 again before the result returns.
 */
#include "XmlStatisticsReader.h"

#include <vector>

#include <sc/MessageKeys.h>

#include "StatisticsNames.h"
#include "XmlAttributes.h"
#include "XmlNames.h"
#include "XmlNodes.h"

namespace sl
{
using namespace xmlnodes;
using namespace xmlattributes;

template <typename T> bool XmlStatisticsReader<T>::loadStats(const xml::Node& root)
{
    SolverData<T>& d = _s.data();
    const xml::Node stats = child(root, "Stats");
    if (stats.isEmpty())
        return true;
    StatisticsStore<T>& store = d.stores.statistics;
    d.currentSection = static_cast<td::BYTE>(ErrorSection::Stats);
    const ElementLine line(d.xmlLine, stats);
    const char* text = attrib(stats, Place::Sections, "Stats", "name");
    if (!text)
        text = attrib(stats, Place::Sections, "Stats", "names");
    bool ok = true;
    if (!text)
        ok = _s.xmlError(sc::msg::txtStatsWithoutName);
    else if (!std::strchr(text, ','))
    {
        store.reserve(1);
        ok = XmlNames<T>(_s).checkXmlName(text, cNoItem, false) &&
             (sl::setStatsName(store, 0, td::String(text)) || _s.xmlError(sc::msg::txtStatsUnexpected));
    }
    else
    {
        std::vector<td::String> names;
        // The loop moves p past each comma, so "a, b ,c" gives a, b and c. An empty piece, such as
        // the middle of "a,,b", gives an empty name for the name check to judge.
        for (const char* p = text;; ++p)
        {
            const char* comma = std::strchr(p, ',');
            const char* end = comma ? comma : p + std::strlen(p);
            const char* b = skipBlanks(p);
            const char* e = end;
            while (e > b && isBlank(e[-1]))
                --e;
            names.push_back(b < e ? td::String(b, static_cast<std::size_t>(e - b)) : td::String());
            if (!comma)
                break;
            p = comma;
        }
        store.reserve(static_cast<td::UINT4>(names.size()));
        for (td::UINT4 i = 0; ok && i < names.size(); ++i)
        {
            if (!XmlNames<T>(_s).checkXmlName(names[i].c_str(), cNoItem, false))
                ok = false;
            else if (!sl::setStatsName(store, i, names[i]))
            {
                d.addError(sc::msg::txtStatsNameTwice, names[i], static_cast<td::INT4>(i));
                ok = false;
            }
        }
    }
    d.currentSection = 0;
    return ok;
}

template class XmlStatisticsReader<double>;
template class XmlStatisticsReader<std::complex<double>>;
} // namespace sl
