#pragma once

#include "core/base/errors.h"

namespace nurv {

// A failed SQLite call: SQLite's own message and primary/extended result code.
class SqliteError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
    bool isBusy() const;
    bool isConstraint() const;
    bool isCorrupt() const;  // SQLITE_CORRUPT or SQLITE_NOTADB
};

}  // namespace nurv
