// A logger for tests: keeps every message with its slot, position and type, and records
// each key and text it receives for the check that every message is reached.
#pragma once

#include <string>
#include <vector>

#include <sc/AtSubstitution.h>
#include <sc/ILog.h>

#include "MessageRecord.h"

namespace test
{
class RecordingLog final : public sc::ILog
{
public:
    // Names the ILog method that delivered a message, so tests can tell the slots apart.
    enum class Slot
    {
        Entry,
        Text,
        Formatted,
        KeyAt,
        Key
    };

    struct Message
    {
        Slot slot;
        // For Formatted, KeyAt and Key this holds the translated key (with arguments put in for
        // Formatted), not the key itself.
        std::string text;
        // Zero for the Text and Key slots, which carry no position.
        td::UINT4 line;
        td::UINT4 col;
        Type type;
    };

    // Counts calls so a test can check through reserved0Calls that this method was called.
    void reserved0() override { ++reserved0Calls; }
    void reserved1() override {}
    void reserved2() override {}
    void showEntry(const LE& entry, Type type) override
    {
        recordShown(entry.msg.c_str());
        record(Slot::Entry, entry.msg.c_str(), entry.line, entry.col, type);
    }
    void setTranslator(Translator translator) override { _translator = translator; }
    void showText(const td::String& text, Type type) override
    {
        recordShown(text.c_str());
        record(Slot::Text, text.c_str(), 0, 0, type);
    }
    void showFormatted(const char* key, td::UINT4 line, td::UINT4 col, Type type, int nStrings, ...) override
    {
        // A null or empty key is dropped: it is neither recorded as shown nor kept in messages.
        if (!key || !*key)
            return;
        // The record gets the raw key, with its arguments left out, while messages gets the text
        // after translation and substitution.
        recordShown(key);
        va_list args;
        va_start(args, nStrings);
        td::String text = sc::substituteAtV(translate(key).c_str(), nStrings, args);
        va_end(args);
        record(Slot::Formatted, text.c_str(), line, col, type);
    }
    void showKeyAt(const char* key, td::UINT4 line, td::UINT4 col, Type type) override
    {
        recordShown(key);
        record(Slot::KeyAt, translate(key).c_str(), line, col, type);
    }
    void showKey(const char* key, Type type) override
    {
        recordShown(key);
        record(Slot::Key, translate(key).c_str(), 0, 0, type);
    }
    void reserved9() override {}
    // Answers with whatever the test stored in countAnswer, 0 by default.
    td::UINT4 reserved10() override { return countAnswer; }

    // Counts across all slots.
    std::size_t countOfType(Type type) const
    {
        std::size_t n = 0;
        for (const Message& m : messages)
            n += m.type == type;
        return n;
    }

    std::vector<Message> messages;
    int reserved0Calls = 0;
    td::UINT4 countAnswer = 0;

private:
    // With no translator set, the key itself is the text.
    td::String translate(const char* key) const { return _translator ? _translator(key) : td::String(key); }
    void record(Slot slot, const char* text, td::UINT4 line, td::UINT4 col, Type type)
    {
        // A null text is kept as an empty string.
        messages.push_back({slot, text ? text : "", line, col, type});
    }

    Translator _translator = nullptr;
};
} // namespace test
