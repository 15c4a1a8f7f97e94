#pragma once
// The legacy operations route of a server that applies each operation id
// once, as the organization's legacy server does: a repeated operation is
// answered "ok" and changes nothing. Rows are kept by table and key: the
// row id of a patch, a close or a deletion; the local reference of a create
// (local_ref, local_repair_id, local_booking_id, group_id with the bike, a
// client's id or local_client_id), whose repeat with a new operation id
// updates the row it made. loseAnswers(n): the next n pushes are applied
// and their answer is lost (the connection reset).

#include "core/base/json.h"

#include <map>
#include <set>
#include <string>

#include "support/fake_http_server.h"

namespace nurv::testing {

class OnceApplyingLegacyServer {
public:
    explicit OnceApplyingLegacyServer(FakeHttpServer& server) {
        server.route("POST", "/api/desktop/v2/operations", [this](const RecordedRequest& request) {
            Json results = Json::array();
            const Json body = Json::parse(request.body);
            for (const Json& op : body.value("operations", Json::array())) {
                const std::string id = op.value("operation_id", std::string());
                if (applied_.insert(id).second) apply(op);
                results.push_back({{"operation_id", id}, {"status", "ok"}});
            }
            if (lose_ > 0) {
                --lose_;
                return FakeResponse::reset();
            }
            return FakeResponse::json(200, Json{{"results", results}});
        });
    }

    void loseAnswers(int count) { lose_ = count; }
    // From now on a client.upsert that carries an id is kept under that id,
    // whatever its value, as a server that upserts clients by id does.
    void upsertClientsById() { clientsById_ = true; }
    // The row as the server holds it (null when it holds none).
    Json row(const std::string& table, const std::string& key) const {
        const auto rows = rows_.find(table);
        if (rows == rows_.end()) return Json();
        const auto found = rows->second.find(key);
        return found == rows->second.end() ? Json() : found->second;
    }
    std::size_t rowCount(const std::string& table) const {
        const auto rows = rows_.find(table);
        return rows == rows_.end() ? 0 : rows->second.size();
    }
    std::size_t appliedCount() const { return applied_.size(); }

    std::string createKey(const std::string& type, const Json& payload) const {
        const auto text = [&payload](const char* key) {
            const Json value = payload.value(key, Json());
            return value.is_string() ? value.get<std::string>() : value.is_null() ? std::string() : value.dump();
        };
        if (type == "repair.create") return "ref:" + text("local_repair_id");
        if (type == "booking.create") return "ref:" + text("local_booking_id");
        if (type == "rental.create") return "ref:" + text("group_id") + "/" + text("inventory_id");
        if (type == "client.upsert") {
            const Json id = payload.value("id", Json());
            if (id.is_number_integer() && (clientsById_ || id.get<std::int64_t>() > 0)) return text("id");
            return "ref:" + text("local_client_id");
        }
        return "ref:" + text("local_ref");
    }

private:
    void apply(const Json& op) {
        const std::string type = op.value("type", std::string());
        const std::string table = op.value("table", std::string());
        const Json payload = op.value("payload", Json::object());
        const Json rowId = op.value("row_id", Json());
        const bool create = type == "table.create" || type == "repair.create" || type == "booking.create" ||
                            type == "rental.create" || type == "client.upsert";
        const std::string key = create ? createKey(type, payload) : rowId.is_string() ? rowId.get<std::string>() : "";
        if (type == "table.delete") {
            rows_[table].erase(key);
            return;
        }
        Json& row = rows_[table][key];
        if (!row.is_object()) row = Json::object();
        for (const auto& field : payload.items()) row[field.key()] = field.value();
    }

    std::set<std::string> applied_;
    std::map<std::string, std::map<std::string, Json>> rows_;
    int lose_ = 0;
    bool clientsById_ = false;
};

}  // namespace nurv::testing
