#include "shell/state/found_record_opening.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "shell/state/app_shell_state.h"
#include "shell/state/section_opening.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

// What each kind of hit is read from and opens.
struct FoundKind {
    const char* kind;
    const char* legacyTable;
    const char* entityType;
    AppSection section;
    const char* goneText;
};

constexpr FoundKind kFoundKinds[] = {
    {"client", "clients", "clients", AppSection::clients, "Клиент больше не найден в локальных данных."},
    {"inventory", "inventory_cache", "bikes", AppSection::inventory, "Инвентарь больше не найден в локальных данных."},
    {"part", "parts_cache", "parts", AppSection::parts, "Запчасть больше не найдена в локальных данных."},
    {"service", "services_cache", "services", AppSection::services, "Услуга больше не найдена в локальных данных."},
    {"repair", "repair_cache", "repairs", AppSection::workshop, "Ремонт больше не найден в локальных данных."},
};

const FoundKind* foundKindOf(const std::string& kind) {
    for (const FoundKind& entry : kFoundKinds)
        if (kind == entry.kind) return &entry;
    return nullptr;
}

const std::function<QCoro::Task<void>(FoundRecord)>& editorOf(const FoundRecordEditors& editors,
                                                              const std::string& kind) {
    if (kind == "client") return editors.client;
    if (kind == "inventory") return editors.inventory;
    if (kind == "part") return editors.part;
    if (kind == "service") return editors.service;
    return editors.repair;
}

QCoro::Task<void> openFoundRecordSteps(AppShellState* shell, FoundRecordSources sources, LocalSearchHit hit) {
    const FoundKind* kind = foundKindOf(hit.kind);
    if (!kind) co_return;
    const std::optional<FoundRecord> record = readFoundRecord(*sources.database, *sources.cache, hit);
    if (!record) throw StateError(kind->goneText);
    if (!shell->mounted()) co_return;
    co_await openSection(shell, kind->section);
    const auto& editor = editorOf(sources.editors, hit.kind);
    if (editor) co_await editor(*record);
}

}  // namespace

std::optional<FoundRecord> readFoundRecord(MainDatabase& database, EntityCacheStore& cache, const LocalSearchHit& hit) {
    const FoundKind* kind = foundKindOf(hit.kind);
    const std::string prefix = hit.kind + ":";
    if (!kind || !hit.key.starts_with(prefix)) return std::nullopt;
    const std::string rest = hit.key.substr(prefix.size());
    const std::size_t colon = rest.find(':');
    if (colon == std::string::npos) return std::nullopt;
    FoundRecord record{hit.kind, rest.substr(0, colon), rest.substr(colon + 1), Json::object()};
    if (record.id.empty()) return std::nullopt;
    if (record.source == "legacy") {
        // The table name comes from the constants above, never from the key.
        const std::optional<Json> row = database.open()->queryOne(
            std::string("SELECT * FROM ") + kind->legacyTable + " WHERE CAST(id AS TEXT) = ? LIMIT 1", {record.id});
        if (!row) return std::nullopt;
        record.row = *row;
        return record;
    }
    if (record.source != "next") return std::nullopt;
    const std::optional<CachedEntityRecord> cached = cache.findCachedEntityById(kind->entityType, record.id);
    if (!cached || cached->operation == "delete") return std::nullopt;
    record.row = cached->payload;
    return record;
}

QCoro::Task<void> openFoundRecord(AppShellState* shell, FoundRecordSources sources, LocalSearchHit hit) {
    std::exception_ptr failure;
    try {
        co_await openFoundRecordSteps(shell, std::move(sources), std::move(hit));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && shell->mounted()) co_await shell->showOperationError(kFoundRecordNotOpenedTitle, failure);
}

}  // namespace nurv
