// The XML documents of the tests of the XML road: the path and text of a document of
// tests/data/xml, a text with its placeholders replaced, and the line of a part of a text.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <td/Types.h>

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

// The line (from 1) of the one place of part in text.
inline td::UINT4 lineOf(const std::string& text, const std::string& part)
{
    const std::size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    EXPECT_EQ(text.find(part, at + 1), std::string::npos) << "twice: " << part;
    td::UINT4 line = 1;
    for (std::size_t i = 0; i < at && at != std::string::npos; ++i)
        line += text[i] == '\n';
    return line;
}
} // namespace test
