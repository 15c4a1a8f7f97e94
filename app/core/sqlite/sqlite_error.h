#pragma once

#include "core/base/errors.h"

namespace nurv {

// A failed SQLite call: SQLite's own message and primary/extended result code.
class SqliteError : public AppError {
public:
    SqliteError(int code, const std::string& message) : AppError(message), code_(code) {}
    int code() const { return code_; }  // extended result code
    int primaryCode() const { return code_ & 0xFF; }
    bool isBusy() const;
    bool isConstraint() const;
    bool isCorrupt() const;  // SQLITE_CORRUPT or SQLITE_NOTADB

private:
    int code_;
};

}  // namespace nurv
