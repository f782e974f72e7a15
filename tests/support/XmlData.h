// The XML documents of the tests of the XML road: the path and text of a document of
// tests/data/xml, a text with its placeholders replaced, and the line of a part of a text
// (TextPlaces.h).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "TextPlaces.h"

namespace test
{
inline std::string xmlPath(const std::string& name) { return std::string(EQNKIT_TEST_DATA) + "/xml/" + name; }

inline std::string readXml(const std::string& name)
{
    std::ifstream in(xmlPath(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// text with every from replaced by to.
inline std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
    return text;
}
} // namespace test
