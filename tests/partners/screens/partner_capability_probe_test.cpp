// The partner rentals capability probe: "1" is kept only for odometer
// readings of version 1 (the version the sync push delivers), "0" for any
// other answer, and nothing when another user signed in meanwhile.

#include "core/database/main_database.h"
#include "rentals/operations/inputs/collect_odometer_readings.h"
#include "shell/categories/odometer_capability_probe.h"

#include "support/async_test.h"
#include "support/data_location.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

QCoro::Task<Json> capabilitiesAnswer(Json answer, std::string* account) {
    *account = "u-2";
    co_return answer;
}

class PartnerCapabilityProbeTest : public TempDirTest {};

TEST_F(PartnerCapabilityProbeTest, OnlyVersionOneCollectsOdometerReadings) {
    MainDatabase database(dataLocationIn(tempDir()));
    const std::string key = odometerCapabilityKey("https://srv.example");
    struct Case {
        Json answer;
        std::string stored;
    };
    const std::vector<Case> cases{{Json{{"odometer_version", 1}}, "1"},
                                  {Json{{"odometer_version", 2}}, "0"},
                                  {Json{{"odometer_version", 1.0}}, "1"},
                                  {Json{{"odometer_version", "1"}}, "0"},
                                  {Json::object(), "0"}};
    for (const Case& c : cases) {
        std::string account = "u-1";
        OdometerCapabilityProbe probe;
        const Json answer = c.answer;
        probe.request = [answer] {
            static std::string unchanged;
            return capabilitiesAnswer(answer, &unchanged);
        };
        probe.accountKey = [&account] { return account; };
        probe.database = &database;
        probe.serverBaseAddress = "https://srv.example";
        runTask(fetchOdometerCapability(probe));
        EXPECT_EQ(readAppMetaValue(database, key), c.stored) << c.answer.dump();
    }
    // Another user signed in while the answer was on its way: the value stays.
    std::string account = "u-1";
    OdometerCapabilityProbe probe;
    probe.request = [&account] { return capabilitiesAnswer(Json{{"odometer_version", 1}}, &account); };
    probe.accountKey = [&account] { return account; };
    probe.database = &database;
    probe.serverBaseAddress = "https://srv.example";
    runTask(fetchOdometerCapability(probe));
    EXPECT_EQ(readAppMetaValue(database, key), "0");
}

}  // namespace
}  // namespace nurv::testing
