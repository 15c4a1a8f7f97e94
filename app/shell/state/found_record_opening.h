#pragma once
// Opening what the global search found: the record is read again from the
// local data (it may have gone since the search), its section is opened and
// its editor shown; and the palette's two steps, opening a chosen hit and
// storing a search's hits unless a newer search has started.

#include "core/base/json.h"
#include "shell/search/local_search_hit.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class AppShellState;
class EntityCacheStore;
class MainDatabase;

inline constexpr const char* kFoundRecordNotOpenedTitle = "Результат поиска не открыт";

// The record of a hit: its source ("legacy" or "next"), its id and the
// stored row (a legacy table row, or the entity's payload).
struct FoundRecord {
    std::string kind;
    std::string source;
    std::string id;
    Json row = Json::object();
};

// The record behind `hit` in the local data; none when it is gone or the
// key is not one of the searches' keys.
std::optional<FoundRecord> readFoundRecord(MainDatabase& database, EntityCacheStore& cache, const LocalSearchHit& hit);

// The editors of the records' own features: the client card in edit mode,
// the bike, part and service card editors and the repair order form. An
// empty one opens nothing.
struct FoundRecordEditors {
    std::function<QCoro::Task<void>(FoundRecord)> client;
    std::function<QCoro::Task<void>(FoundRecord)> inventory;
    std::function<QCoro::Task<void>(FoundRecord)> part;
    std::function<QCoro::Task<void>(FoundRecord)> service;
    std::function<QCoro::Task<void>(FoundRecord)> repair;
};

struct FoundRecordSources {
    MainDatabase* database = nullptr;
    EntityCacheStore* cache = nullptr;
    FoundRecordEditors editors;
};

// Re-reads the record (a missing one fails with "Клиент больше не найден в
// локальных данных." and the like), stops when the shell is no longer shown,
// opens the section and the editor. Every failure goes, while the shell is
// shown, to showOperationError with "Результат поиска не открыт".
QCoro::Task<void> openFoundRecord(AppShellState* shell, FoundRecordSources sources, LocalSearchHit hit);

}  // namespace nurv
