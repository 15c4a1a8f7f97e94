// The device report's JSON form and the rental diagnostics line picks.

#include "rules/support/support_device_report.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace nurv::testing {
namespace {

// Checks the JSON body built from a device report: which keys it carries, in which order, and how
// raw field values are normalised or redacted on the way. The report tests start from the same
// filled report, built anew for each, and change a few fields, so a difference in the body comes
// from those changes. The last test leaves the report aside and covers which log lines are picked
// as rental diagnostics and how they are shortened.
std::vector<std::string> reportKeys(const Json& json) {
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    return keys;
}

// Sets a value behind each optional key, but no lastSyncError. Several values are raw: padded ids,
// a line break in the host name, a user folder in the system version, capitals in the
// architecture. The key test expects their normalised forms, so a change here has to be matched
// there.
SupportDeviceReport fullSupportReport() {
    SupportDeviceReport report;
    report.installId = " install-7 ";
    report.hostName = "КАССА-1\n  зал";
    report.osVersion = "Windows 10 C:\\Users\\Petrov\\x";
    report.architecture = "Windows_X64";
    report.currentPointId = "point-1";
    report.syncCursor = 42;
    report.pendingOutboxCount = 3;
    // A negative count goes out as 0.
    report.failedOutboxCount = -2;
    report.deadOutboxCount = 1;
    report.rejectedOutboxCount = 1;
    report.pendingPhotoCount = 4;
    // The slash is not kept in a key: cash/ops is reported as cash_ops.
    report.cacheCounts = {{"clients", 10}, {"cash/ops", 2}};
    // 1,780,000,000 seconds after the epoch is 2026-05-28 20:26:40 UTC; the cash time below is 60
    // seconds later, 20:27:40.
    report.lastSyncAt = Instant::fromMillisSinceEpoch(1'780'000'000'000);
    report.cashPointId = "point-1";
    // 150050 kopecks are 1500.50 roubles, which the body carries as the number 1500.5.
    report.localCashAmount = Money::fromKopecks(150050);
    report.cashObservedAt = Instant::fromMillisSinceEpoch(1'780'000'060'000);
    report.remoteDesktopToolId = " 123456789 ";
    return report;
}

TEST(SupportDeviceReportTest, KeysComeInTheHeartbeatOrderWithTheirValues) {
    const Json json = supportDeviceReportBody(fullSupportReport());
    const std::vector<std::string> expected = {"app_name",
                                               "app_version",
                                               "hostname",
                                               "platform",
                                               "sync_cursor",
                                               "pending_outbox_count",
                                               "failed_outbox_count",
                                               "dead_outbox_count",
                                               "rejected_outbox_count",
                                               "pending_photo_count",
                                               "cache_counts",
                                               "install_id",
                                               "os_version",
                                               "architecture",
                                               "current_point_id",
                                               "last_sync_at",
                                               "last_successful_sync_at",
                                               "cash_point_id",
                                               "local_cash_amount",
                                               "cash_observed_at",
                                               "remote_support_provider",
                                               "remote_support_id"};
    // Comparing the lists checks names and order together, so a key added, dropped or moved fails
    // here even when its value is right.
    EXPECT_EQ(reportKeys(json), expected);
    EXPECT_EQ(json["app_name"], "karisto_windows");
    EXPECT_EQ(json["app_version"], "3.0.42");
    // The line break and the two spaces after it collapse into one space.
    EXPECT_EQ(json["hostname"], "КАССА-1 зал");
    EXPECT_EQ(json["platform"], "windows");
    EXPECT_EQ(json["failed_outbox_count"], 0);
    EXPECT_EQ(json["cache_counts"], Json::parse(R"({"cash_ops":2,"clients":10})"));
    EXPECT_EQ(json["install_id"], "install-7");
    // Only the folder name after Users is replaced; the rest of the path stays readable.
    EXPECT_EQ(json["os_version"], "Windows 10 C:\\Users\\[redacted]\\x");
    EXPECT_EQ(json["architecture"], "windows_x64");
    EXPECT_EQ(json["last_sync_at"], "2026-05-28T20:26:40.000Z");
    // The report has no sync error, so the last sync also counts as the last successful one and
    // both keys give the same time.
    EXPECT_EQ(json["last_successful_sync_at"], json["last_sync_at"]);
    EXPECT_EQ(json["local_cash_amount"], 1500.5);
    EXPECT_EQ(json["cash_observed_at"], "2026-05-28T20:27:40.000Z");
    // The report names no provider: the key comes with the remote id, and both are gone in the
    // next test, where the id is not accepted.
    EXPECT_EQ(json["remote_support_provider"], "rudesktop");
    EXPECT_EQ(json["remote_support_id"], "123456789");
}

TEST(SupportDeviceReportTest, OptionalKeysStayOutWithoutAValue) {
    // Nine fields are emptied or made invalid below and eleven keys leave the body, because the
    // sync time and the remote tool id each stand behind two keys.
    SupportDeviceReport report = fullSupportReport();
    // Outer spaces are trimmed, as in " install-7 ", but a space inside makes the whole id
    // invalid, and its key is left out instead of being sent empty.
    report.installId = "bad id";
    report.osVersion.clear();
    // Nothing is left after trimming, which counts as no value.
    report.architecture = "   ";
    report.currentPointId.clear();
    // An id in Cyrillic letters is not accepted as a point id.
    report.cashPointId = "точка";
    // An infinite drawer is no amount: its reader gives none.
    report.localCashAmount = exactMoneyOf(std::numeric_limits<double>::infinity());
    report.cashObservedAt.reset();
    report.lastSyncAt.reset();
    // Four digits are too few for a remote id, while the nine of the full report are accepted.
    report.remoteDesktopToolId = "1234";
    const Json json = supportDeviceReportBody(report);
    const std::vector<std::string> expected = {"app_name",
                                               "app_version",
                                               "hostname",
                                               "platform",
                                               "sync_cursor",
                                               "pending_outbox_count",
                                               "failed_outbox_count",
                                               "dead_outbox_count",
                                               "rejected_outbox_count",
                                               "pending_photo_count",
                                               "cache_counts"};
    EXPECT_EQ(reportKeys(json), expected);
}

// A sync that failed is the last sync, not the last successful one.
TEST(SupportDeviceReportTest, AFailedLastSyncIsNotReportedAsSuccessful) {
    SupportDeviceReport report = fullSupportReport();
    // lastSyncAt stays set, so the error text alone decides that the successful time is left out.
    report.lastSyncError = "network_unavailable Bearer abc.def";
    const Json json = supportDeviceReportBody(report);
    EXPECT_TRUE(json.contains("last_sync_at"));
    EXPECT_FALSE(json.contains("last_successful_sync_at"));
    // The token after Bearer is replaced, while the error code before it survives for whoever
    // reads the report.
    EXPECT_EQ(json["last_sync_error"], "network_unavailable Bearer [redacted]");
}

TEST(SupportDeviceReportTest, RentalDiagnosticsLinesAreSubmissionsAndUnavailableBikes) {
    // A rental_submit line is picked, and so is a busy:error line about an unavailable bike with
    // its full id. The same message with a shortened id, or with a full id behind operation:error,
    // is not.
    const struct {
        const char* line;
        bool picked;
    } cases[] = {
        {"[2026-05-01T10:00:00] rental_submit: start bikes=2", true},
        {"busy:error Exception: Bike 0f8e2a10-1b2c-4d5e-8f90-a1b2c3d4e5f6 is not available", true},
        {"busy:error Bike 0f8e2a10 is not available", false},
        {"operation:error title=x Bike 0f8e2a10-1b2c-4d5e-8f90-a1b2c3d4e5f6 is not available", false},
        {"sync: done", false},
    };
    // The streamed line tells which row failed, since the loop sets no trace of its own.
    for (const auto& c : cases) EXPECT_EQ(isRentalDiagnosticsLine(c.line), c.picked) << c.line;
    // Shortening also redacts: the key's value goes, and the text after it stays.
    EXPECT_EQ(clipRentalDiagnosticsLine("rental_submit: api_key=123 ok"), "rental_submit: api_key=[redacted] ok");
    std::string cyrillic;
    // 1200 letters take 2400 bytes. The limit counts characters, so 1000 letters remain; a limit
    // of 1000 bytes would leave 500 of them.
    for (int i = 0; i < 1200; ++i) cyrillic += "я";
    // A thousand characters, two bytes each.
    EXPECT_EQ(clipRentalDiagnosticsLine(cyrillic).size(), 2000u);
}

}  // namespace
}  // namespace nurv::testing
