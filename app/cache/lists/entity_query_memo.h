#pragma once
// The memo of one refresh pass: each entity type and point scope is read
// from the cache once per pass and shared by every list of the pass, and so
// is the report source generation the pass started from. Entries are never
// refreshed: a pass sees the rows of its first read even when the cache
// changed since, and a failed read fails every later request of the pass;
// only a new memo reads again.

#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_cache_store.h"
#include "core/async/event_loop_turns.h"

#include <QCoroTask>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// Rows shared by the readers of a pass; never changed by them.
using CachedRows = std::shared_ptr<const std::vector<CachedEntityRecord>>;
// The same rows as the memo keeps them: it alone lets go of them in slices
// once no reader holds them any more.
using HeldRows = std::shared_ptr<std::vector<CachedEntityRecord>>;

// Which columns a read without memo decodes: all, or only what the list
// projections read (kCachedPayloadColumns). The memo holds all but in its
// payload queries.
enum class CachedColumns { all, payload };

class EntityQueryMemo {
public:
    explicit EntityQueryMemo(EntityCacheStore& store) : store_(&store) {}

    EntityCacheStore& store() const { return *store_; }

    // The non-deleted rows of the type for the trimmed point id (all points
    // when absent or blank), read once per key.
    CachedRows memoizedEntityQuery(std::string_view entityType, const std::optional<std::string>& pointId);
    // The same rows with only the columns the list projections read
    // (kCachedPayloadColumns), read once per key; the rows of the full
    // query when the pass has read those already.
    CachedRows memoizedPayloadQuery(std::string_view entityType, const std::optional<std::string>& pointId);
    // The report source generation, read once, before any row of the pass.
    std::int64_t reportSourceGeneration();
    // The app_meta value "local_part_overrides_json", read once.
    std::optional<std::string> localPartOverridesText();

    // A value built from the pass's rows (the lookup maps of the joined
    // lists), built once per name and shared by every list of the pass; a
    // build that fails is tried again by the next request. One name, one type.
    template <typename T, typename Build>
    std::shared_ptr<const T> derivedValue(const std::string& name, Build build) {
        std::shared_ptr<const void>& slot = derived_[name];
        if (!slot) slot = std::make_shared<const T>(build());
        return std::static_pointer_cast<const T>(slot);
    }

    // Keeps a value built elsewhere (in slices) as the named derived value;
    // the one held already when the pass built it first.
    template <typename T>
    std::shared_ptr<const T> holdDerivedValue(const std::string& name, T value) {
        std::shared_ptr<const void>& slot = derived_[name];
        if (!slot) slot = std::make_shared<const T>(std::move(value));
        return std::static_pointer_cast<const T>(slot);
    }

    // A value projected from the rows of the type and point, row by row,
    // built once per name like derivedValue: each row is handed to `onRow`
    // as it is decoded and then dropped, so the pass holds the projection
    // (what its lists need), not the rows and their parsed payloads. When
    // the pass holds those rows already, copies of them are handed over.
    template <typename T, typename OnRow>
    std::shared_ptr<const T> projectedRows(const std::string& name, std::string_view entityType,
                                           const std::optional<std::string>& pointId, CachedColumns columns,
                                           OnRow onRow) {
        std::string slotName = name;
        slotName += '\0';
        slotName += queryKey(entityType, pointId);
        return derivedValue<T>(slotName, [&] {
            T value;
            streamRows(entityType, pointId, columns, [&](CachedEntityRecord&& row) { onRow(value, std::move(row)); });
            return value;
        });
    }
    // The rows of the type and point one at a time, not kept: the held rows
    // (copied) when the pass has read them with these columns, else read
    // from the store, which counts as a row read.
    void streamRows(std::string_view entityType, const std::optional<std::string>& pointId, CachedColumns columns,
                    const std::function<void(CachedEntityRecord&&)>& onRow);

    // The rows the pass holds of the type and point with these columns
    // (those of the full read serve a payload one too); none when it has not
    // read them.
    CachedRows heldRows(std::string_view entityType, const std::optional<std::string>& pointId,
                        CachedColumns columns) const;
    // Keeps rows read elsewhere (in pages) as the pass's full read of the
    // type and point (the paged read counts itself); the rows held already
    // when the pass read them first.
    CachedRows holdEntityQuery(std::string_view entityType, const std::optional<std::string>& pointId, HeldRows rows);
    // Lets go of everything the pass holds, with a turn of the event loop
    // between slices: the rows of a read that no reader holds any more at
    // most `rowsPerSlice` at a time, each derived value in a slice of its
    // own. The memo then holds no rows or derived values (a later request
    // reads or builds again); false when the turns stopped meanwhile, what
    // was left going at once.
    QCoro::Task<bool> releaseInSlices(EventLoopTurns& turns, std::size_t rowsPerSlice = 4000);
    // Counts a read of rows that goes to the store without being kept,
    // after the report source generation of the pass.
    void countStoreRead();

    // How many row reads went to the database: one per key.
    std::size_t rowReadCount() const { return rowReadCount_; }

    // Entity type, NUL, trimmed point id, NUL, "false".
    static std::string queryKey(std::string_view entityType, const std::optional<std::string>& pointId);

private:
    template <typename T>
    struct Read {
        std::optional<T> value;
        std::exception_ptr error;
        T get() const {
            if (error) std::rethrow_exception(error);
            return *value;
        }
    };
    template <typename T, typename Load>
    static T readOnce(std::optional<Read<T>>& slot, Load load);

    EntityCacheStore* store_;
    std::map<std::string, std::optional<Read<HeldRows>>, std::less<>> rowReads_;
    std::optional<Read<std::optional<std::string>>> overridesText_;
    std::optional<Read<std::int64_t>> generation_;
    std::map<std::string, std::shared_ptr<const void>, std::less<>> derived_;
    std::size_t rowReadCount_ = 0;
};

// The read session of one load: the memo its reads share.
using EntityReadSession = EntityQueryMemo;

// The store query of the trimmed point id (all points when absent or blank)
// with these columns.
EntityCacheQuery cachedEntityQuery(const std::optional<std::string>& pointId, CachedColumns columns);

// The read every list uses: through the memo when there is one, else
// straight from the store with nothing shared.
CachedRows readCachedEntities(EntityCacheStore& store, std::string_view entityType, EntityQueryMemo* memo,
                              const std::optional<std::string>& pointId = std::nullopt,
                              CachedColumns columns = CachedColumns::all);

// The same rows one at a time: the memo's shared list when there is a memo,
// else streamed from the store without being kept.
void forEachCachedEntity(EntityCacheStore& store, std::string_view entityType, EntityQueryMemo* memo,
                         const std::optional<std::string>& pointId,
                         const std::function<void(const CachedEntityRecord&)>& onRow,
                         CachedColumns columns = CachedColumns::all);

// How many rows forEachCachedEntity hands over at most: the memo's list
// size, else a count of the store's rows.
std::size_t countCachedEntities(EntityCacheStore& store, std::string_view entityType, EntityQueryMemo* memo,
                                const std::optional<std::string>& pointId);

// The same rows handed over to keep: copies of the memo's shared rows when
// there is a memo, else moved out of the stream from the store.
void takeCachedEntities(EntityCacheStore& store, std::string_view entityType, EntityQueryMemo* memo,
                        const std::optional<std::string>& pointId,
                        const std::function<void(CachedEntityRecord&&)>& onRow,
                        CachedColumns columns = CachedColumns::all);

// The same rows one at a time, not kept: the memo's held rows (copied) when
// its pass has read them, else streamed from the store without being kept.
void streamCachedEntities(EntityCacheStore& store, std::string_view entityType, EntityQueryMemo* memo,
                          const std::optional<std::string>& pointId,
                          const std::function<void(CachedEntityRecord&&)>& onRow,
                          CachedColumns columns = CachedColumns::all);

// The overrides text through the memo when there is one, else read directly.
std::optional<std::string> readLocalPartOverridesText(EntityCacheStore& store, EntityQueryMemo* memo);

}  // namespace nurv
