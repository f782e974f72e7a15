/*
 * Sends a build's reports: message keys go to the logger, or, while keys are silenced, only the
 * first is held with its arguments. Location entries open an error-log entry at the statement's
 * line, or at the last entry's line once none is being read, and name the item by the current
 * section.
 */
#include "ReportCursor.h"

#include <sc/MessageKeys.h>

namespace sl
{
namespace
{
// A section value meaning "use currentSection", as itemLocationText's callers pass it.
constexpr td::BYTE cCurrentSection = 16;
}

void showKeyWith(sc::ILog& log, const char* key, td::UINT4 line, td::UINT4 column, sc::ILog::Type type,
                 const char* arg1, const char* arg2)
{
    // With arg2 but no arg1, an empty first argument keeps arg2 in second place.
    if (arg2)
        log.showFormatted(key, line, column, type, 2, arg1 ? arg1 : "", arg2);
    else if (arg1)
        log.showFormatted(key, line, column, type, 1, arg1);
    else
        log.showKeyAt(key, line, column, type);
}

void ReportCursor::reportKey(const char* key, td::UINT4 line, td::UINT4 column, const char* arg1,
                             const char* arg2) const
{
    if (keysSilenced)
    {
        // Only the first key since clearHeldKey is kept; later ones are dropped.
        if (heldKey.key)
            return;
        td::MutableString args;
        if (arg1)
            args.append(arg1);
        if (arg2)
        {
            args.append(", ");
            args.append(arg2);
        }
        // The line is not held, only the column.
        heldKey = HeldKey{key, args.toString(), column};
        return;
    }
    if (pLog)
        showKeyWith(*pLog, key, line, column, sc::ILog::Error, arg1, arg2);
}

const char* ReportCursor::itemWord() const
{
    switch (static_cast<ErrorSection>(currentSection))
    {
    case ErrorSection::RndGens: return "RndGen";
    case ErrorSection::Vars: return "Var";
    case ErrorSection::Params: return "Par";
    // Any other section, 0 included, names an equation.
    default: return "Eq";
    }
}

bool ReportCursor::beginLocation(td::BYTE section) const
{
    if (!pErrorLog)
        return false;
    // The entry before it is the one it tells the item of.
    td::UINT4 line = keyLine;
    if (line == 0)
        line = lastEntryLine != 0 ? lastEntryLine : entryLine();
    beginEntry(line, section == cCurrentSection ? currentSection : section);
    return true;
}

void ReportCursor::itemLocationText(td::UINT4 number, td::BYTE section) const
{
    if (beginLocation(section))
        appendSubstituted(*pErrorLog, sc::msg::txtItemPlace, itemWord(), number);
}

void ReportCursor::groupItemLocationText(td::UINT4 group, td::UINT4 number, td::BYTE section) const
{
    if (beginLocation(section))
        appendSubstituted(*pErrorLog, sc::msg::txtGroupItemPlace, group, itemWord(), number);
}
} // namespace sl
