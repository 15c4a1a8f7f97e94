#pragma once

// A report service over a fresh main database and entity cache, its cash
// sources reading the cached drawer (no server answers a drawer request),
// and its worker on a thread of its own, for the report run's tests.

#include "analytics/reports/report_snapshot_run.h"
#include "analytics/tasks/worker_tasks.h"

#include "cache/lists/cash_drawer_state_reader.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {

class RefusingDrawerFetcher final : public CashDrawerSnapshotFetcher {
public:
    QCoro::Task<CashDrawerSnapshot> fetchCashDrawerSnapshot(RentalPoint, int, Duration) override {
        throw StateError("no server in this test");
        co_return CashDrawerSnapshot();
    }
};

class ReportSourcesTest : public TempDirTest {
protected:
    // The database, the store and the drawer reader at `now`, and the
    // service's sources over them; `cash` gives the run's cash sources.
    void openSources(const char* now) {
        clock.setNow(*Instant::parseIso8601(now));
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
        store = std::make_unique<EntityCacheStore>(*database, clock);
        store->openPrepared();
        drawers = std::make_unique<CashDrawerStateReader>(*store, clock, fetcher, [] {
            return DrawerDeviceScope{"", true};
        });
        ReportSnapshotSources& sources = service.reportSources;
        sources.store = store.get();
        sources.clock = &clock;
        sources.worker = &worker;
        sources.cash = [this] { return ScopedCashSources{*store, *drawers, {}}; };
    }
    void closeSources() {
        drawers.reset();
        store.reset();
        if (database) database->open()->close();
        database.reset();
    }

    FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<EntityCacheStore> store;
    RefusingDrawerFetcher fetcher;
    std::unique_ptr<CashDrawerStateReader> drawers;
    PersistentWorkerClient worker{"test-report", dispatchWorkerTask};
    AnalyticsFactsService service;
};

}  // namespace nurv::testing
