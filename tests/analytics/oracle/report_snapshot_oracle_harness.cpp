// Reads {"request": <report snapshot request map>, "now": <ISO time>} on
// stdin, aggregates the request with the clock standing at "now" and writes
// the snapshot's map form on stdout.

#include "analytics/reports/report_snapshot_aggregation.h"
#include "cache/lists/report_snapshot.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <iostream>
#include <iterator>
#include <string>

namespace {

class StandingClock final : public nurv::Clock {
public:
    explicit StandingClock(nurv::Instant now) : now_(now) {}
    nurv::Instant now() const override { return now_; }
    nurv::Duration monotonic() const override { return nurv::Duration::zero(); }
    nurv::TimerId callAfter(nurv::Duration, std::function<void()>) override { return 0; }
    void cancel(nurv::TimerId) override {}

private:
    nurv::Instant now_;
};

QCoro::Task<void> noCheckpoint() { co_return; }

}  // namespace

int main(int argc, char** argv) {
    qputenv("TZ", "Europe/Moscow");
    QCoreApplication app(argc, argv);
    const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const nurv::Json input = nurv::Json::parse(text);
    StandingClock clock(*nurv::Instant::parseIso8601(input.at("now").get<std::string>()));
    nurv::ReportSnapshotRequest request = nurv::reportSnapshotRequestFromMap(input.at("request"));
    const nurv::ReportSnapshot snapshot =
        QCoro::waitFor(nurv::aggregateReportSnapshot(std::move(request), noCheckpoint, &clock));
    std::cout << nurv::reportSnapshotToMap(snapshot).dump() << std::endl;
    return 0;
}
