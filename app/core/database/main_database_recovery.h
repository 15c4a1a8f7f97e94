#pragma once
// Start-up check of the entity cache and the repair of its indexes. A repair
// runs only when every finding is about an index of the entity cache, and
// only after a verified copy of the database file and its write-ahead log
// has been pinned in a recovery folder beside the file.

#include "core/base/json.h"

#include <string>
#include <vector>

namespace nurv {

class Clock;
class SqliteDatabase;

// The texts of the refusals; each is a StateError.
inline constexpr const char* kEntityCacheDamagedText =
    "Локальная база повреждена. Автоматическое восстановление индексов небезопасно; исходные данные сохранены.";
inline constexpr const char* kRecoveryNeedsFileText = "Для восстановления индексов нужна резервная копия файла базы.";
inline constexpr const char* kDatabaseBusyText =
    "База занята другим процессом. Закрой вторую копию НУРВ и повтори запуск.";
inline constexpr const char* kBackupNotVerifiedText = "Резервная копия не подтверждена; восстановление отменено.";
inline constexpr const char* kIntegrityStillFailingText =
    "Контроль целостности не пройден. Восстановление отменено, резервная копия сохранена.";

// True when every finding (the first value of each row of the check) names a
// missing row or a wrong entry count of one of the given indexes.
bool areEntityCacheIndexFindingsOnly(const std::vector<Json>& findings, const std::vector<std::string>& indexNames);

// Checks the entity cache and its indexes; repairs index-only damage inside
// one exclusive transaction, refuses everything else with a StateError.
// Does nothing on a file without the entity cache.
void checkEntityCacheIntegrityAtStartup(SqliteDatabase& db, Clock& clock);

// Runs inside the caller's exclusive transaction: pins the verified copies,
// rebuilds the entity cache's indexes and checks the whole database.
void recoverEntityCacheIndexes(SqliteDatabase& db, Clock& clock);

}  // namespace nurv
