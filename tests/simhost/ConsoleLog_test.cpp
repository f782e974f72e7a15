// The console logger's lines, captured from standard output.
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <sc/ModelFactories.h>

#include "ConsoleLog.h"
#include "support/MessageRecord.h"

namespace
{
// Starts capturing standard output, lets the given call write through the shared console logger,
// and returns what test::capturedConsole then hands back, so each check compares the exact bytes
// one call printed.
std::string printed(const std::function<void(sc::ILog&)>& show)
{
    testing::internal::CaptureStdout();
    show(*sc::getConsoleLogger());
    // Output written with C stdio can still sit in its buffer; flushing before reading the capture
    // keeps the last line from being lost.
    std::fflush(stdout);
    return test::capturedConsole();
}

// Serves as a translator that wraps the key in angle brackets, with a null key becoming "<null>",
// so a test can see which text went through translation.
td::String shout(const char* key) { return td::String(std::string("<") + (key ? key : "null") + ">"); }
} // namespace

TEST(ConsoleLog, WritesOneLinePerMessage)
{
    using L = sc::ILog;
    struct Case
    {
        const char* name;
        std::function<void(L&)> show;
        const char* line;
    } cases[] = {
        {"error without a position",
         [](L& l) {
             l.showEntry({td::String("bad"), 0, 4}, L::Error);
         },
         "Error! Msg=bad\n"},
        // The line and the column as given: the front end counts lines from the text's first.
        {"error at a line",
         [](L& l) {
             l.showEntry({td::String("bad"), 1, 7}, L::Error);
         },
         "Error! LineNo=1, colNo=7, msg=bad\n"},
        {"warning at a line", [](L& l) { l.showKeyAt("@ML.Key", 10, 5, L::Warning); },
         "Warning! LineNo=10, colNo=5, msg=@ML.Key\n"},
        {"warning without one", [](L& l) { l.showText(td::String("careful"), L::Warning); }, "Warning! Msg=careful\n"},
        {"plain text",
         [](L& l) {
             // Info entries print the bare text with no prefix, and their position is dropped too.
             l.showEntry({td::String("plain"), 3, 1}, L::Info);
         },
         "plain\n"},
        {"unknown type",
         [](L& l) {
             // 3 is outside the named types; the logger prints nothing for it, not even a newline.
             l.showEntry({td::String("x"), 0, 0}, static_cast<L::Type>(3));
         },
         ""},
        {"empty text", [](L& l) { l.showText(td::String(), L::Error); }, "Error! Msg=\n"},
        {"null key", [](L& l) { l.showKey(nullptr, L::Error); }, "Error! Msg=\n"},
        {"key", [](L& l) { l.showKey("SC.ParamValues", L::Error); }, "Error! Msg=SC.ParamValues\n"},
        {"formatted", [](L& l) { l.showFormatted("a@b@c", 0, 0, L::Info, 2, "1", "2"); }, "a1b2c\n"},
        {"null string", [](L& l) { l.showFormatted("a@b@c", 0, 0, L::Info, 2, "1", nullptr); }, "a1bc\n"},
        // More "@" than strings: only the given strings are read.
        {"more @ than strings", [](L& l) { l.showFormatted("a@b@c@", 2, 3, L::Error, 1, "1"); },
         "Error! LineNo=2, colNo=3, msg=a1b@c@\n"},
        {"empty key", [](L& l) { l.showFormatted("", 0, 0, L::Error, 1, "1"); }, ""},
        {"null formatted key", [](L& l) { l.showFormatted(nullptr, 0, 0, L::Error, 0); }, ""},
    };
    // The case name is streamed into the failure message so a failing row can be told apart from
    // the others.
    for (const Case& c : cases)
        EXPECT_EQ(printed(c.show), c.line) << c.name;
}

TEST(ConsoleLog, OneLoggerPerProcessWhichATranslatorCanSpeakFor)
{
    EXPECT_EQ(sc::getConsoleLogger(), &s_consoleLog);
    EXPECT_EQ(sc::getConsoleLogger()->reserved10(), 0u);
    // A logger of its own, so the shared one stays without a translator.
    ConsoleLog log;
    log.setTranslator(&shout);
    // The lambda ignores the shared logger it is handed and writes through the local one; the
    // capture still sees it because both write to standard output.
    EXPECT_EQ(printed([&](sc::ILog&) { log.showKey("K", sc::ILog::Warning); }), "Warning! Msg=<K>\n");
    // With a translator, a key without "@" is printed translated and followed by ": " and the
    // strings, and Info still drops the position.
    EXPECT_EQ(printed([&](sc::ILog&) { log.showFormatted("F", 1, 2, sc::ILog::Info, 1, "x"); }), "<F>: x\n");
    // Texts are not translated.
    EXPECT_EQ(printed([&](sc::ILog&) { log.showText(td::String("T"), sc::ILog::Info); }), "T\n");
}
