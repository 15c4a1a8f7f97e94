// Settings table and the reference rows of the legacy backend mode (points,
// user accounts kept for the local login fallback).

#include "core/database/main_schema_definition.h"

namespace nurv {

const MainSchemaTable kAppMetaTable = {
    "app_meta",
    {
        {"key", "TEXT PRIMARY KEY"},
        {"value", "TEXT NOT NULL"},
    },
    {},
    {},
};

const MainSchemaTable kPointsTable = {
    "points",
    {
        {"id", "INTEGER PRIMARY KEY"},
        {"name", "TEXT NOT NULL"},
        {"cached_at", "TEXT NOT NULL"},
    },
    {},
    {},
};

const MainSchemaTable kUsersTable = {
    "users",
    {
        {"id", "INTEGER PRIMARY KEY"},
        {"username", "TEXT NOT NULL UNIQUE"},
        {"password_hash", "TEXT"},
        {"fullname", "TEXT NOT NULL DEFAULT ''"},
        {"role", "TEXT NOT NULL DEFAULT 'user'"},
        {"employee_id", "INTEGER"},
        {"permissions", "TEXT NOT NULL DEFAULT ''"},
        {"cached_at", "TEXT NOT NULL"},
    },
    {},
    {},
};

}  // namespace nurv
