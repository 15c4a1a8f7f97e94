#pragma once
// The entity cache's own schema guarantee: the table with all of its derived
// columns and indexes, the reconciliation tasks and the analytics tables. The
// main schema prepares the same at every open; these passes keep the store
// correct on any handle and change nothing on a prepared file.

#include <cstddef>
#include <string>

namespace nurv {

class SqliteDatabase;

// Settings table, entity cache with every column, projection state and its
// triggers, missing columns, the 18 indexes, reconciliation tasks, analytics
// fact tables; up to 10000 ledger rows not derived at the ledger's projection
// version get their parent then. Runs outside any transaction; idempotent.
void ensureEntityCacheSchema(SqliteDatabase& db);

// Derives up to `budget` ledger rows below the ledger's projection version,
// in batches of 1000: a row derived at the common version gets only its
// parent and version (its other columns are already right, so their indexes
// stay untouched); a row never derived gets the whole timeline projection.
// Returns how many rows it derived.
std::size_t deriveLedgerParents(SqliteDatabase& db, std::size_t budget);

// Adds a column of the entity cache that the table lacks; the column must
// be one of the table's own.
void addEntityCacheColumnIfMissing(SqliteDatabase& db, const std::string& column);

// The set-up every business-operation writer runs before its transaction:
// the entity cache with its cash columns and cash indexes, the analytics
// fact tables and the outbox events table. Runs once per connection while
// the file's schema stays as it left it (see SqliteDatabase::ensureSchemaOnce).
void ensureEntityCacheAndOutboxTables(SqliteDatabase& db);

}  // namespace nurv
