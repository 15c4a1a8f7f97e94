/*
 * Registers two routes whose handlers record what was asked and answer from what the test has set.
 * The handlers hold a pointer to this object, so it must outlive the requests the server answers.
 */
#include "support/fake_legacy_export.h"

#include <QUrl>
#include <QUrlQuery>

namespace nurv::testing {

FakeLegacyExport::FakeLegacyExport(FakeHttpServer& server) {
    server.route("POST", "/api/offline/sync/snapshot",
                 [this](const RecordedRequest& request) { return answerSnapshot(request); });
    server.route("GET", "/api/offline/rental/dashboard",
                 [this](const RecordedRequest& request) { return answerDashboard(request); });
}

void FakeLegacyExport::setTableItems(const std::string& table, Json items) { tables_[table] = std::move(items); }

void FakeLegacyExport::setRawSnapshotAnswer(Json answer) { rawSnapshot_ = std::move(answer); }

void FakeLegacyExport::setDashboard(Json answer) { dashboard_ = std::move(answer); }

// Indexes start at 1: a count of 3 calls row with 1, 2 and 3; zero gives an empty list.
Json FakeLegacyExport::rows(int count, Json (*row)(int index)) {
    Json list = Json::array();
    for (int i = 1; i <= count; ++i) list.push_back(row(i));
    return list;
}

FakeResponse FakeLegacyExport::answerSnapshot(const RecordedRequest& request) {
    Json body;
    try {
        body = request.json();
    } catch (...) {
        return FakeResponse::json(400, {{"detail", "body is not JSON"}});
    }
    // Recorded before the shape is checked, so a request refused for its tables or limit is still
    // listed, while a body that does not parse is not.
    snapshotRequests_.push_back(body);
    // The content type is matched by its start, so "application/json; charset=utf-8" passes too.
    const bool wellFormed = body.is_object() && body.contains("tables") && body.at("tables").is_array() &&
                            body.contains("limit") && body.at("limit").is_number_integer() &&
                            request.header("content-type").rfind("application/json", 0) == 0;
    if (!wellFormed) return FakeResponse::json(400, {{"detail", "tables and limit are required"}});
    for (const Json& table : body.at("tables")) {
        if (!table.is_string()) return FakeResponse::json(400, {{"detail", "table names are texts"}});
    }
    // Comes after the checks: even a raw answer is given only to a well-formed request.
    if (rawSnapshot_) return FakeResponse::json(200, *rawSnapshot_);
    Json tables = Json::object();
    for (const Json& table : body.at("tables")) {
        const auto found = tables_.find(table.get<std::string>());
        if (found != tables_.end()) tables[found->first] = Json{{"items", found->second}};
    }
    return FakeResponse::json(200, {{"tables", tables}});
}

FakeResponse FakeLegacyExport::answerDashboard(const RecordedRequest& request) {
    // The target is only a path with its query; the host is put in front to make it a full URL.
    const QUrl url(QString::fromStdString("http://127.0.0.1" + request.target));
    if (url.hasQuery()) {
        const QUrlQuery query(url);
        // "?point_name=A%20B" is recorded as "A B"; a query without point_name gives an empty
        // text, not nullopt.
        dashboardPoints_.push_back(query.queryItemValue("point_name", QUrl::FullyDecoded).toStdString());
    } else {
        dashboardPoints_.push_back(std::nullopt);
    }
    return FakeResponse::json(200, dashboard_);
}

}  // namespace nurv::testing
