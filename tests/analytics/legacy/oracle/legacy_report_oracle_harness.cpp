// Prints the legacy report snapshot of a database file as its map form:
// legacy_report_oracle_harness FILE FROM TO POINT NOW (FROM and TO as
// YYYY-MM-DD or "-", NOW as a local ISO time).

#include "analytics/legacy/legacy_report_snapshot.h"
#include "core/database/main_database.h"

#include <filesystem>
#include <iostream>
#include <string>

namespace {

class StandingClock final : public nurv::Clock {
public:
    explicit StandingClock(nurv::Instant now) : now_(now) {}
    nurv::Instant now() const override { return now_; }
    nurv::Duration monotonic() const override { return nurv::Duration(0); }
    nurv::TimerId callAfter(nurv::Duration, std::function<void()>) override { return 0; }
    void cancel(nurv::TimerId) override {}

private:
    nurv::Instant now_;
};

std::optional<nurv::Instant> day(const std::string& text) {
    if (text == "-") return std::nullopt;
    return nurv::Instant::parseIso8601(text + "T12:00:00");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: legacy_report_oracle_harness FILE FROM TO POINT NOW\n";
        return 2;
    }
    const std::filesystem::path file = argv[1];
    nurv::AppDataLocation location;
    location.appDataEnv = file.parent_path().string();
    nurv::MainDatabase database(location, [](nurv::SqliteDatabase&) {});
    // The holder opens its own file name; the fixture is copied there.
    const std::filesystem::path target = database.expectedFilePath();
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing);
    StandingClock clock(*nurv::Instant::parseIso8601(argv[5]));
    const nurv::CatalogEngineStore store(database);
    const nurv::ReportSnapshot snapshot =
        nurv::buildLegacyReportSnapshot(store, day(argv[2]), day(argv[3]), argv[4], clock);
    std::cout << nurv::reportSnapshotToMap(snapshot).dump() << '\n';
    database.open()->close();
    std::filesystem::remove(target);
    return 0;
}
