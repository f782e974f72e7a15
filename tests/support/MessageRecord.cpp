#include "MessageRecord.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test
{
namespace
{
// The record folder, or null when the tests are not recorded.
const char* recordFolder()
{
    static const char* const s_folder = [] {
        const char* folder = std::getenv(cMessageRecordVariable);
        return folder && *folder ? folder : nullptr;
    }();
    return s_folder;
}

// The texts shown in this process, each once.
std::set<std::string>& shownTexts()
{
    static std::set<std::string> s_texts;
    return s_texts;
}

// A text on one line: a backslash, a line break and a carriage return escaped.
std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Writes the record of this process to a file of its own in the record folder: a line
// "test <name>" for each test that ran (its name as --gtest_filter takes it), then a line
// "shown <text>" for each text shown.
void writeRecord()
{
    const char* folder = recordFolder();
    if (!folder)
        return;
    if (::mkdir(folder, 0777) != 0 && errno != EEXIST)
    {
        ADD_FAILURE() << "cannot make the message record folder " << folder;
        return;
    }
    std::string path = std::string(folder) + "/record-XXXXXX";
    const int fd = ::mkstemp(path.data());
    std::FILE* pFile = fd < 0 ? nullptr : ::fdopen(fd, "w");
    if (!pFile)
    {
        ADD_FAILURE() << "cannot write a message record in " << folder;
        return;
    }
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i)
    {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j)
        {
            const ::testing::TestInfo& info = *suite.GetTestInfo(j);
            if (info.should_run())
                std::fprintf(pFile, "test %s.%s\n", info.test_suite_name(), info.name());
        }
    }
    for (const std::string& text : shownTexts())
        std::fprintf(pFile, "shown %s\n", escaped(text).c_str());
    if (std::fclose(pFile) != 0)
        ADD_FAILURE() << "cannot write the message record " << path;
}

// Writes the record when the tests of the process have run.
class RecordWriter final : public ::testing::Environment
{
public:
    void TearDown() override { writeRecord(); }
};

// Registered before main, so that every test program that links this file records.
[[maybe_unused]] ::testing::Environment* const s_pWriter = ::testing::AddGlobalTestEnvironment(new RecordWriter);
} // namespace

void recordShown(const char* text)
{
    if (recordFolder() && text && *text)
        shownTexts().insert(text);
}

std::string capturedConsole()
{
    std::string out = ::testing::internal::GetCapturedStdout();
    recordShown(out.c_str());
    return out;
}
} // namespace test
