// The pages of docs/ as the tests read them: the rows of a table under a heading, an item of
// a list, a fenced block of an example, and the values a page says that example solves to.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace test
{
using DocCells = std::vector<std::string>;

inline std::string docPage(const std::string& page)
{
    const std::string path = std::string(EQNKIT_DOCS) + "/" + page;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::string trimmedCell(const std::string& s)
{
    const auto first = s.find_first_not_of(' ');
    const auto last = s.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// The cells of the rows of the table under the heading `section` (the whole heading line,
// as "## Functions"; the section ends at the next heading of any level) whose first cell is
// a word in backticks; each row has nCells cells.
inline std::vector<DocCells> documentedRows(const std::string& page, const std::string& section, std::size_t nCells)
{
    std::stringstream in(docPage(page));
    std::vector<DocCells> rows;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line))
    {
        if (line.rfind("#", 0) == 0)
            inSection = line == section;
        if (!inSection || line.rfind("| `", 0) != 0)
            continue;
        DocCells cells;
        std::stringstream cellsIn(line.substr(1));
        std::string cell;
        while (std::getline(cellsIn, cell, '|'))
            cells.push_back(trimmedCell(cell));
        EXPECT_EQ(cells.size(), nCells) << line;
        if (cells.size() == nCells)
            rows.push_back(cells);
    }
    EXPECT_FALSE(rows.empty()) << page << ": no table under " << section;
    return rows;
}

// The words in backticks of a text such as "`Solved`, `All`, `Other`", in their order.
inline std::vector<std::string> backtickedWords(const std::string& text)
{
    std::vector<std::string> words;
    for (std::size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open))
    {
        const std::size_t close = text.find('`', open + 1);
        if (close == std::string::npos)
            break;
        words.push_back(text.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return words;
}

// The one item of a list of the page that begins "- " + opening, its lines joined by blanks;
// the item ends at the next item, a blank line or a heading. A failure when there is none or
// more than one.
inline std::string docListItem(const std::string& page, const std::string& opening)
{
    std::stringstream in(docPage(page));
    std::vector<std::string> found;
    std::string line;
    bool inItem = false;
    while (std::getline(in, line))
    {
        if (line.rfind("- ", 0) == 0 || line.empty() || line.rfind("#", 0) == 0)
        {
            inItem = line.rfind("- " + opening, 0) == 0;
            if (inItem)
                found.push_back(line.substr(2));
        }
        else if (inItem)
            found.back().append(" ").append(trimmedCell(line));
    }
    EXPECT_EQ(found.size(), 1u) << page << ": items that begin " << opening;
    return found.size() == 1 ? found[0] : std::string();
}

// A fenced block of a page: its text and where it ends in the page.
struct DocBlock
{
    std::string text;
    std::size_t end = std::string::npos;
};

// The one block fenced as ```info whose text holds `holding`; a failure when there is
// none or more than one.
inline DocBlock docBlock(const std::string& page, const std::string& info, const std::string& holding)
{
    const std::string text = docPage(page);
    const std::string open = "```" + info + "\n";
    std::vector<DocBlock> found;
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1))
    {
        const std::size_t begin = at + open.size();
        const std::size_t close = text.find("\n```", begin - 1);
        if (close == std::string::npos)
            break;
        DocBlock block{text.substr(begin, close + 1 - begin), close + 4};
        if (block.text.find(holding) != std::string::npos)
            found.push_back(block);
    }
    EXPECT_EQ(found.size(), 1u) << page << ": blocks of " << info << " holding " << holding;
    return found.size() == 1 ? found[0] : DocBlock{};
}

// The values the page states for the example in `block`: the `name = number` pairs of the
// sentence that begins "It solves to" right after it, up to its first '.' or ':' outside
// backticks.
inline std::vector<std::pair<std::string, double>> statedValues(const std::string& page, const DocBlock& block)
{
    std::vector<std::pair<std::string, double>> values;
    const std::string text = docPage(page);
    const std::string opening = "\n\nIt solves to ";
    if (block.end == std::string::npos || text.compare(block.end, opening.size(), opening) != 0)
    {
        ADD_FAILURE() << page << ": no sentence \"It solves to\" after the block";
        return values;
    }
    bool quoted = false;
    std::string pair;
    for (std::size_t i = block.end + opening.size(); i < text.size(); ++i)
    {
        const char c = text[i];
        if (!quoted && (c == '.' || c == ':'))
            break;
        if (c == '`')
        {
            quoted = !quoted;
            if (quoted)
                continue;
            const std::size_t eq = pair.find(" = ");
            char* pEnd = nullptr;
            const double value = eq == std::string::npos ? 0 : std::strtod(pair.c_str() + eq + 3, &pEnd);
            if (eq == std::string::npos || pEnd == pair.c_str() + eq + 3 || *pEnd != '\0')
                ADD_FAILURE() << page << ": a stated value is no `name = number`: " << pair;
            else
                values.emplace_back(pair.substr(0, eq), value);
            pair.clear();
        }
        else if (quoted)
            pair += c;
    }
    EXPECT_FALSE(values.empty()) << page << ": no stated value";
    return values;
}
} // namespace test
