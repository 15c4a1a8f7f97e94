#pragma once
// Creation and upgrade of the main database's schema. Every open runs the
// schema pass; it creates what is missing, adds the columns that older files
// lack and runs the one-off back-fills, and changes nothing on a current file.

#include <string>

namespace nurv {

class SqliteDatabase;

// Creates every table, index and trigger that is missing, adds missing
// columns and runs the back-fills; idempotent.
void ensureMainSchema(SqliteDatabase& db);

// Adds the column with the declaration when the table lacks it; true when it
// was added. Table and column are names of our own schema (checked to be
// plain identifiers); the declaration is our own constant text.
bool addMainSchemaColumnIfMissing(SqliteDatabase& db, const std::string& table, const std::string& column,
                                  const std::string& declaration);

// A new file (no stored version).
void createMainDatabaseSchema(SqliteDatabase& db, int version);
// A file of an older version: the schema pass, then the version steps.
void upgradeMainDatabase(SqliteDatabase& db, int oldVersion, int newVersion);
// The last step of every open.
void prepareMainDatabaseOnOpen(SqliteDatabase& db);

}  // namespace nurv
