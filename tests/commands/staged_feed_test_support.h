#pragma once
// The seeded pilot file of the change feed tests with the outcome and file
// state readers their tables compare.

#include "commands/database/client_pilot_database.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "core/json/contract_timestamps.h"
#include "pilot_seed_fixture.h"
#include "staged_feed_seed.h"
#include "support/async_test.h"

#include <functional>
#include <memory>
#include <string>

namespace nurv::testing {

class StagedFeedTest : public PilotSeedTest {
protected:
    // A new seeded pilot file, for each case of a table.
    void freshFile() { reseed("pilot-" + std::to_string(++files_) + ".db"); }

    // "ok", "<code>: <message>" of a coded problem, "argument: ..." or
    // "format: ..." of the plain errors.
    template <typename T>
    static std::string outcomeOf(QCoro::Task<T> task) {
        try {
            static_cast<void>(runTask(std::move(task)));
        } catch (const NurvV3PilotDatabaseException& problem) {
            return problem.code() + ": " + problem.message();
        } catch (const ArgumentError& error) {
            return std::string("argument: ") + error.what();
        } catch (const FormatError& error) {
            return std::string("format: ") + error.what();
        }
        return "ok";
    }

    // A synchronous check as a task, for outcomeOf.
    static QCoro::Task<void> wrapped(std::function<void()> check) {
        check();
        co_return;
    }

    // Every table a feed transaction may touch, read by the sqlite3 program.
    std::string fileState() {
        std::string state;
        for (const char* sql :
             {"SELECT * FROM nurv_v3_cursor_state ORDER BY organization_id",
              "SELECT cursor, identity_sha256 FROM nurv_v3_change_staging ORDER BY cursor",
              "SELECT * FROM nurv_v3_entity_cache ORDER BY entity_type, entity_id",
              "SELECT * FROM nurv_v3_directory_cache ORDER BY entity_id",
              "SELECT * FROM nurv_v3_directory_publications", "SELECT client_id FROM nurv_v3_client_mutation_baselines",
              "SELECT operation_id, entity_kind, entity_id FROM "
              "nurv_v3_rental_close_return_overlays ORDER BY entity_id",
              "SELECT * FROM nurv_v3_delivery_sequence_state", "SELECT * FROM nurv_v3_meta"}) {
            for (const std::string& line : feedTableLines(*db, sql)) state += line + "\n";
            state += "--\n";
        }
        return state;
    }

    // "head/delivered/applied/ack" of the organization and device.
    std::string cursors(const std::string& organizationId = kPilotOrg, const std::string& deviceId = kPilotDevice) {
        const std::vector<std::string> lines =
            feedTableLines(*db,
                           "SELECT server_head_cursor || '/' || delivered_cursor || '/' || applied_cursor || "
                           "'/' || ack_cursor FROM nurv_v3_cursor_state WHERE organization_id = '" +
                               organizationId + "' AND device_id = '" + deviceId + "'");
        return lines.empty() ? "none" : lines.front();
    }

    std::string nowText() const { return formatUtcIsoTimestamp(clock.now()); }

    std::string count(const std::string& table) {
        const std::vector<std::string> lines = feedTableLines(*db, "SELECT COUNT(*) FROM " + table);
        return lines.empty() ? "" : lines.front();
    }

private:
    int files_ = 0;
};

}  // namespace nurv::testing
