// A build that reports nothing for a while: for steps tried beside what is made already,
// whose failure leaves that in place without a message.
#pragma once

#include <td/Types.h>

#include "ErrorLog.h"
#include "ReportCursor.h"

namespace sl
{
// Made on the stack over the build's report cursor: while it lives no key reaches the
// logger or is held and no entry the error log; it gives the cursor back as it found it.
class QuietReports
{
public:
    explicit QuietReports(ReportCursor& cursor)
        : _cursor(cursor), _pErrorLog(cursor.pErrorLog), _heldKey(cursor.heldKey), _silenced(cursor.keysSilenced)
    {
        cursor.pErrorLog = nullptr;
        cursor.keysSilenced = 1;
    }
    QuietReports(const QuietReports&) = delete;
    QuietReports& operator=(const QuietReports&) = delete;
    ~QuietReports()
    {
        _cursor.pErrorLog = _pErrorLog;
        _cursor.heldKey = _heldKey;
        _cursor.keysSilenced = _silenced;
    }

private:
    ReportCursor& _cursor;
    ErrorLog* _pErrorLog;
    ReportCursor::HeldKey _heldKey;
    td::BYTE _silenced;
};
} // namespace sl
