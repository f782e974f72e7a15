// Where a part of a test's own text stands: the line of a part, and the line and column of
// a token on a line, the column in characters (a character of several UTF-8 bytes as one).
#pragma once

#include <string>

#include <gtest/gtest.h>

#include <td/Types.h>

namespace test
{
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

struct TokenPlace
{
    td::UINT4 line = 0, col = 0;
};

// The place of token on the one line of text that reads line (the n-th occurrence of the
// token on it, from 1): the line from the text's first, the column from 1.
inline TokenPlace placeOf(const std::string& text, const std::string& line, const std::string& token, int n = 1)
{
    std::size_t at = std::string::npos;
    for (int k = 0; k < n; ++k)
        at = line.find(token, at == std::string::npos ? 0 : at + 1);
    EXPECT_NE(at, std::string::npos) << token << " in " << line;
    TokenPlace p{lineOf("\n" + text, "\n" + line + "\n"), 1};
    for (std::size_t i = 0; i < at && at != std::string::npos; ++i)
        p.col += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    return p;
}
} // namespace test
