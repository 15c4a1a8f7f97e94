#pragma once
// Makes sure the client photo upload queue exists in the form the outbox
// counters read: the table, its later columns and its two indexes.

namespace nurv {

class SqliteDatabase;

void ensureClientPhotoOutboxTable(SqliteDatabase& executor);

}  // namespace nurv
