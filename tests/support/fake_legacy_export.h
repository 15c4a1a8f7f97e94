#pragma once
// The legacy backend's offline export played on the fake HTTP server: the
// snapshot of whole tables (POST /api/offline/sync/snapshot, whose body must
// name a list of tables and an integer limit) and the rental dashboard of a
// point (GET /api/offline/rental/dashboard with an optional point_name).

#include "core/base/json.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_http_server.h"

namespace nurv::testing {

class FakeLegacyExport {
public:
    explicit FakeLegacyExport(FakeHttpServer& server);

    // The "items" of a table; a table never set is left out of the answer.
    void setTableItems(const std::string& table, Json items);
    // Answers every snapshot request with this object as it is (for
    // malformed answers).
    void setRawSnapshotAnswer(Json answer);
    // The dashboard answer, whatever point is asked for.
    void setDashboard(Json answer);

    // The bodies of the snapshot requests and the point names of the
    // dashboard requests (nothing when the request had no query), in order.
    const std::vector<Json>& snapshotRequests() const { return snapshotRequests_; }
    const std::vector<std::optional<std::string>>& dashboardPointNames() const { return dashboardPoints_; }

    // A list of `count` rows made by `row` from 1 to count.
    static Json rows(int count, Json (*row)(int index));

private:
    FakeResponse answerSnapshot(const RecordedRequest& request);
    FakeResponse answerDashboard(const RecordedRequest& request);

    std::map<std::string, Json> tables_;
    std::optional<Json> rawSnapshot_;
    Json dashboard_ = Json::object();
    std::vector<Json> snapshotRequests_;
    std::vector<std::optional<std::string>> dashboardPoints_;
};

}  // namespace nurv::testing
