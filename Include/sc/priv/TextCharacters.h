// The characters that cannot stand in a model text outside its strings and comments: controls,
// invisible format characters and spaces other than the blank, each with what it is.
#pragma once

#include <cstdio>
#include <string>

#include <td/StringUtils.h>
#include <td/Types.h>

namespace sc::priv
{
// A character the lexer refuses where a name, a number or an operator stands. Letters of every
// script stay name characters; these are what a paste or an editor leaves unseen in a name.
struct RefusedCharacters
{
    char32_t first;
    char32_t last;
    const char* what;
};

inline constexpr RefusedCharacters cRefusedCharacters[] = {
    {0x0000, 0x0008, "control character"},
    {0x000B, 0x000C, "control character"},
    {0x000E, 0x001F, "control character"},
    {0x007F, 0x009F, "control character"},
    {0x00A0, 0x00A0, "no-break space"},
    {0x00AD, 0x00AD, "soft hyphen"},
    {0x034F, 0x034F, "combining grapheme joiner"},
    {0x061C, 0x061C, "Arabic letter mark"},
    {0x1680, 0x1680, "Ogham space mark"},
    {0x180E, 0x180E, "Mongolian vowel separator"},
    {0x2000, 0x200A, "space other than the blank"},
    {0x200B, 0x200B, "zero-width space"},
    {0x200C, 0x200C, "zero-width non-joiner"},
    {0x200D, 0x200D, "zero-width joiner"},
    {0x200E, 0x200E, "left-to-right mark"},
    {0x200F, 0x200F, "right-to-left mark"},
    {0x2028, 0x2028, "line separator"},
    {0x2029, 0x2029, "paragraph separator"},
    {0x202A, 0x202E, "bidirectional formatting character"},
    {0x202F, 0x202F, "narrow no-break space"},
    {0x205F, 0x205F, "medium mathematical space"},
    {0x2060, 0x2060, "word joiner"},
    {0x2061, 0x2064, "invisible operator"},
    {0x2066, 0x2069, "bidirectional isolate"},
    {0x206A, 0x206F, "deprecated format character"},
    {0x3000, 0x3000, "ideographic space"},
    {0xFE00, 0xFE0F, "variation selector"},
    {0xFEFF, 0xFEFF, "byte-order mark"},
    {0xFFF9, 0xFFFB, "interlinear annotation character"},
    {0xE0001, 0xE0001, "language tag"},
    {0xE0020, 0xE007F, "tag character"},
    {0xE0100, 0xE01EF, "variation selector"},
};

// Whether the ranges of the table ascend without overlap, each from its first to its last.
constexpr bool rangesAscend()
{
    char32_t next = 0;
    for (const RefusedCharacters& r : cRefusedCharacters)
    {
        if (r.first < next || r.last < r.first)
            return false;
        next = r.last + 1;
    }
    return true;
}
static_assert(rangesAscend(), "the ranges of cRefusedCharacters must ascend without overlap");

// What the character is when a text may not hold it; null for any other character. The one
// rule of every road that reads a text: the model text's lexer, the XML road's names and the
// lexer of its expressions.
constexpr const char* refusedCharacterKind(char32_t c)
{
    for (const RefusedCharacters& r : cRefusedCharacters)
    {
        // The ranges ascend: none after this one holds c.
        if (c < r.first)
            return nullptr;
        if (c <= r.last)
            return r.what;
    }
    return nullptr;
}

// What no code point is: the decoding of an overlong form.
inline constexpr char32_t cOverlong = 0xFFFFFFFF;

// The code point of a complete UTF-8 character of n bytes (1 to 4) at p; cOverlong for a form
// longer than its code point needs (C0 80 for U+0000), which stays a byte run of a name as
// any other multi-byte run does.
inline char32_t decodeUTF8(const char* p, td::UINT4 n)
{
    const auto b = [p](td::UINT4 i) { return static_cast<char32_t>(static_cast<td::BYTE>(p[i])); };
    switch (n)
    {
    case 1: return b(0);
    case 2:
    {
        const char32_t c = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        return c < 0x80 ? cOverlong : c;
    }
    case 3:
    {
        const char32_t c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        return c < 0x800 ? cOverlong : c;
    }
    default:
    {
        const char32_t c = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
        return c < 0x10000 ? cOverlong : c;
    }
    }
}

// The code point of the complete UTF-8 character of n bytes (1 to 4) at p when no text may
// hold it; cNoRefusal for any other character.
inline constexpr char32_t cNoRefusal = 0xFFFFFFFE;
inline char32_t refusedCharacterAt(const char* p, td::UINT4 n)
{
    const char32_t c = decodeUTF8(p, n);
    return refusedCharacterKind(c) ? c : cNoRefusal;
}

// The first character of the zero-terminated text that no text may hold; cNoRefusal for
// none. A malformed sequence is passed over a byte at a time.
inline char32_t findRefusedCharacter(const char* text)
{
    for (td::UINT4 i = 0; text && text[i];)
    {
        const td::UINT4 n = td::getUTF8CharLength(text + i, 4);
        if (n == 0)
        {
            ++i;
            continue;
        }
        if (const char32_t c = refusedCharacterAt(text + i, n); c != cNoRefusal)
            return c;
        i += n;
    }
    return cNoRefusal;
}

// The character as a message names it: its code point and what it is ("U+FEFF byte-order
// mark"); the code point alone for a character that may stand in a text.
inline std::string describeCharacter(char32_t c)
{
    char code[16];
    std::snprintf(code, sizeof(code), "U+%04X", static_cast<unsigned>(c));
    const char* what = refusedCharacterKind(c);
    return what ? std::string(code) + " " + what : std::string(code);
}
} // namespace sc::priv
