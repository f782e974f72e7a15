// What the tests make the toolkit show, for the check that every row of the message table is
// reached: each text a test's logger receives, and each error log and console output it reads.
#pragma once

#include <string>

#include <td/String.h>

namespace test
{
// The environment variable that names the record folder; CTest sets it on every test that
// records. Without it nothing is recorded, so a test program run by hand stays as it is.
inline constexpr const char* cMessageRecordVariable = "EQNKIT_MESSAGE_RECORD";

// Keeps a text shown (a key as sent, with its arguments apart, or a text whole) in the
// record of this process, which the tests' end writes to a file of its own in the record
// folder with the names of the tests that ran. The record is the process's own: a child a
// test forks ends without writing it.
void recordShown(const char* text);

// The text of a solver's error log as a test reads it, recorded.
inline std::string readErrorLog(const td::String& log)
{
    recordShown(log.c_str());
    return log.c_str();
}

// What the console printed since testing::internal::CaptureStdout, recorded.
std::string capturedConsole();
} // namespace test
