#pragma once
// An in-process model of the organisation's server for the stock of a few
// parts and the drawer of one point, behind the fake server on both submit
// transports: it applies each operation id once, in the order it gets them,
// refuses a write-off, sale or transfer above the stock and an expense or
// encashment above the drawer, and serves the change feed, its
// acknowledgement and the snapshot of what it holds. A test can have it
// refuse an operation by a rule of its own, or lose the answers it gives.
//
// The operations it knows, as the desk stages them (amounts in kopecks,
// signed in "cash_entries"):
//   stock_receipt / stock_writeoff  lines [{part_id, quantity}]
//   shop_sale                       stock_lines [{part_id, quantity}], cash_entries [{id, amount}]
//   stock_transfer                  lines [{source_part_id, destination_part_id, quantity}]
//   cash_income / cash_expense / cash_encashment   cash_entries [{id, amount}]

#include "core/base/json.h"
#include "core/base/text.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/fake_http_server.h"

namespace nurv::testing {

class LedgerModelServer {
public:
    struct Part {
        std::string point;
        std::int64_t stock = 0;
        std::int64_t revision = 1;
    };
    struct Outcome {
        enum class Kind { applied, duplicate, refused } kind = Kind::applied;
        std::string code;  // of a refusal
    };

    LedgerModelServer(FakeHttpServer& server, std::string preferredTransport)
        : server_(server), transport_(std::move(preferredTransport)) {}

    void addPart(const std::string& id, const std::string& point, std::int64_t stock) {
        parts_[id] = Part{point, stock, 1};
    }

    // Routes every path the delivery uses; the submit paths fail as
    // `failures` says, answer after `delay` of the server's clock when it is
    // given, and handle a request twice when `duplicate` says so for it.
    void install(RandomFailures failures = {}, std::function<Duration()> delay = {},
                 std::function<bool()> duplicate = {}) {
        delay_ = std::move(delay);
        duplicate_ = std::move(duplicate);
        server_.route("GET", "/api/operations/v1/capabilities",
                      FakeResponse::json(200, {{"preferred_transport", transport_}}));
        server_.routeFailingAtRandom(
            "POST", "/api/operations/v1/commands/submit",
            [this](const RecordedRequest& request) { return delayed(answerCommands(request.json())); }, failures);
        failures.seed += 1;
        server_.routeFailingAtRandom(
            "POST", "/api/sync/push",
            [this](const RecordedRequest& request) { return delayed(answerPush(request.json())); }, failures);
        server_.route("GET", "/api/sync/pull", [this](const RecordedRequest& request) { return answerPull(request); });
        server_.route("POST", "/api/sync/ack", FakeResponse::json(200, {{"ok", true}}));
        server_.route("GET", "/api/sync/snapshot", [this](const RecordedRequest&) {
            return FakeResponse::json(200,
                                      {{"cursor", static_cast<std::int64_t>(changes_.size())}, {"tables", tables()}});
        });
    }
    // Every route answers 500 until `failing` is false again.
    void failEverything(bool failing) { failingAll_ = failing; }

    // What an operation does to the stock and the drawer; `known` is false
    // for a kind the model does not know.
    struct Effects {
        bool known = true;
        std::map<std::string, std::int64_t> stock;               // part, signed quantity
        std::vector<std::pair<std::string, std::int64_t>> cash;  // row id, signed kopecks
        std::int64_t cashTotal() const {
            std::int64_t total = 0;
            for (const auto& entry : cash) total += entry.second;
            return total;
        }
    };
    static Effects effectsOf(const Json& payload) {
        Effects effects;
        const std::string kind = payload.value("kind", "");
        const auto linesOf = [&](const char* list) {
            const Json* lines = findMember(payload, list);
            return lines != nullptr && lines->is_array() ? *lines : Json::array();
        };
        for (const Json& entry : linesOf("cash_entries")) {
            effects.cash.emplace_back(entry.value("id", ""), entry.value("amount", std::int64_t{0}));
        }
        if (kind == "stock_receipt" || kind == "stock_writeoff") {
            for (const Json& line : linesOf("lines")) {
                const std::int64_t quantity = line.value("quantity", std::int64_t{0});
                effects.stock[line.value("part_id", "")] += kind == "stock_receipt" ? quantity : -quantity;
            }
        } else if (kind == "shop_sale") {
            for (const Json& line : linesOf("stock_lines")) {
                effects.stock[line.value("part_id", "")] -= line.value("quantity", std::int64_t{0});
            }
        } else if (kind == "stock_transfer") {
            for (const Json& line : linesOf("lines")) {
                const std::int64_t quantity = line.value("quantity", std::int64_t{0});
                effects.stock[line.value("source_part_id", "")] -= quantity;
                effects.stock[line.value("destination_part_id", "")] += quantity;
            }
        } else if (kind != "cash_income" && kind != "cash_expense" && kind != "cash_encashment") {
            effects.known = false;
        }
        return effects;
    }

    // The operation is refused with `code` when it comes.
    void refuseOperation(const std::string& operationId, std::string code) {
        refuseById_[normalizedKey(operationId)] = std::move(code);
    }
    // Each operation not seen before is refused when this says
    // so ("operation_refused": a rule of the server's own).
    void refuseAtRandom(std::function<bool()> refuse) { refuseAtRandom_ = std::move(refuse); }
    // The next `count` answers of the submit paths are lost after the
    // server handled their request.
    void dropNextAnswers(int count) { dropNext_ = count; }

    // Applies one operation as the server does.
    Outcome apply(const std::string& operationId, const Json& payload) {
        const std::string id = normalizedKey(operationId);
        if (appliedTimes_.count(id) > 0) {
            ++appliedTimes_[id];
            ++duplicates_;
            return {Outcome::Kind::duplicate, {}};
        }
        // A refusal is as final as an application: the same id is refused
        // again, even when the stock would cover it by now.
        if (const auto refused = refuseById_.find(id); refused != refuseById_.end()) {
            return refuse(operationId, refused->second);
        }
        if (refuseAtRandom_ && refuseAtRandom_()) return refuse(operationId, "operation_refused");
        const Effects effects = effectsOf(payload);
        if (!effects.known) return refuse(operationId, "unknown_kind");
        const std::string kind = payload.value("kind", "");
        const std::map<std::string, std::int64_t>& stockDelta = effects.stock;
        const std::vector<std::pair<std::string, std::int64_t>>& entries = effects.cash;
        for (const auto& [part, delta] : stockDelta) {
            const auto found = parts_.find(part);
            if (found == parts_.end()) return refuse(operationId, "unknown_part");
            if (found->second.stock + delta < 0) return refuse(operationId, "insufficient_stock");
        }
        const std::int64_t cash = effects.cashTotal();
        if (drawer_ + cash < 0) return refuse(operationId, "insufficient_cash");

        for (const auto& [part, delta] : stockDelta) {
            Part& row = parts_[part];
            row.stock += delta;
            row.revision += 1;
            changes_.push_back({{"entity_type", "parts"},
                                {"entity_id", part},
                                {"operation", "upsert"},
                                {"revision", row.revision},
                                {"payload", partPayload(part, row)}});
        }
        for (const auto& [entryId, amount] : entries) {
            cashRows_[entryId] = amount;
            changes_.push_back({{"entity_type", "cash_operations"},
                                {"entity_id", entryId},
                                {"operation", "upsert"},
                                {"revision", 1},
                                {"payload", cashPayload(entryId, amount)}});
        }
        drawer_ += cash;
        operations_[id] = kind;
        changes_.push_back({{"entity_type", "business_operations"},
                            {"entity_id", operationId},
                            {"operation", "upsert"},
                            {"revision", 1},
                            {"payload", operationPayload(operationId, kind)}});
        appliedTimes_[id] = 1;
        appliedOrder_.push_back(id);
        return {Outcome::Kind::applied, {}};
    }

    std::int64_t stock(const std::string& part) const { return parts_.at(part).stock; }
    std::int64_t drawer() const { return drawer_; }
    const std::map<std::string, Part>& parts() const { return parts_; }
    // The operation ids in the order they were applied (lower-cased).
    const std::vector<std::string>& appliedOrder() const { return appliedOrder_; }
    // How often each operation id came to be applied (1 when once; more
    // counts the duplicates the server recognised).
    const std::map<std::string, int>& appliedTimes() const { return appliedTimes_; }
    // The operation ids refused, each once.
    const std::vector<std::string>& refused() const { return refused_; }
    int duplicates() const { return duplicates_; }

private:
    Outcome refuse(const std::string& operationId, const std::string& code) {
        const std::string id = normalizedKey(operationId);
        refuseById_.emplace(id, code);
        if (std::find(refused_.begin(), refused_.end(), id) == refused_.end()) refused_.push_back(id);
        return {Outcome::Kind::refused, code};
    }
    FakeResponse delayed(FakeResponse response) {
        if (dropNext_ > 0) {
            --dropNext_;
            return FakeResponse::reset();
        }
        if (!delay_) return response;
        return std::move(response).withDelay(delay_());
    }
    static Json partPayload(const std::string& id, const Part& part) {
        return {{"id", id}, {"point_id", part.point}, {"stock", part.stock}, {"revision", part.revision}};
    }
    static Json cashPayload(const std::string& id, std::int64_t amount) {
        return {{"id", id}, {"amount", amount}, {"revision", 1}};
    }
    static Json operationPayload(const std::string& id, const std::string& kind) {
        return {{"id", id}, {"kind", kind}, {"status", "applied"}, {"revision", 1}};
    }

    Json tables() const {
        Json parts = Json::array();
        for (const auto& [id, part] : parts_) parts.push_back(partPayload(id, part));
        Json cash = Json::array();
        for (const auto& [id, amount] : cashRows_) cash.push_back(cashPayload(id, amount));
        Json operations = Json::array();
        for (const auto& [id, kind] : operations_) operations.push_back(operationPayload(id, kind));
        return {{"parts", parts}, {"cash_operations", cash}, {"business_operations", operations}};
    }

    FakeResponse answerCommands(const Json& body) {
        if (failingAll_) return FakeResponse::json(500, {{"detail", "down"}});
        const int rounds = duplicate_ && duplicate_() ? 2 : 1;
        Json results = Json::array();
        for (int round = 0; round < rounds; ++round) {
            results = Json::array();
            for (const Json& command : body["commands"]) {
                const Outcome outcome = apply(command["operation_id"].get<std::string>(), command["payload"]);
                Json result = {{"event_id", command["event_id"]},
                               {"operation_id", command["operation_id"]},
                               {"kind", command["kind"]},
                               {"payload_hash", command["payload_hash"]}};
                if (outcome.kind == Outcome::Kind::refused) {
                    result["outcome"] = "rejected";
                    result["error"] = {{"code", outcome.code}, {"message", "refused"}};
                } else {
                    result["outcome"] = outcome.kind == Outcome::Kind::applied ? "applied" : "duplicate_applied";
                    result["result"] = {{"ok", true}};
                    result["commit_state"] = "committed";
                }
                results.push_back(std::move(result));
            }
        }
        return FakeResponse::json(200, {{"results", results}});
    }

    FakeResponse answerPush(const Json& body) {
        if (failingAll_) return FakeResponse::json(500, {{"detail", "down"}});
        const int rounds = duplicate_ && duplicate_() ? 2 : 1;
        Json answer;
        for (int round = 0; round < rounds; ++round) {
            answer = {{"applied", Json::array()}, {"duplicates", Json::array()}, {"errors", Json::array()}};
            for (const Json& event : body["events"]) {
                const Outcome outcome = apply(event["entity_id"].get<std::string>(), event["payload"]);
                if (outcome.kind == Outcome::Kind::applied) {
                    answer["applied"].push_back(event["id"]);
                } else if (outcome.kind == Outcome::Kind::duplicate) {
                    answer["duplicates"].push_back(event["id"]);
                } else {
                    answer["errors"].push_back({{"event_id", event["id"]},
                                                {"error", outcome.code},
                                                {"reason", outcome.code},
                                                {"retryable", false}});
                }
            }
        }
        return FakeResponse::json(200, answer);
    }

    FakeResponse answerPull(const RecordedRequest& request) {
        if (failingAll_) return FakeResponse::json(500, {{"detail", "down"}});
        std::size_t cursor = 0;
        const std::string marker = "cursor=";
        if (const std::size_t at = request.target.find(marker); at != std::string::npos) {
            cursor = static_cast<std::size_t>(std::stoll(request.target.substr(at + marker.size())));
        }
        Json changes = Json::array();
        std::size_t next = std::min(cursor, changes_.size());
        while (next < changes_.size() && changes.size() < 20) changes.push_back(changes_[next++]);
        return FakeResponse::json(200, {{"cursor", static_cast<std::int64_t>(next)}, {"changes", changes}});
    }

    FakeHttpServer& server_;
    std::string transport_;
    std::function<Duration()> delay_;
    std::function<bool()> duplicate_;
    bool failingAll_ = false;
    std::map<std::string, std::string> refuseById_;
    std::function<bool()> refuseAtRandom_;
    int dropNext_ = 0;
    std::map<std::string, Part> parts_;
    std::map<std::string, std::int64_t> cashRows_;
    std::map<std::string, std::string> operations_;
    std::int64_t drawer_ = 0;
    std::vector<Json> changes_;
    std::map<std::string, int> appliedTimes_;
    std::vector<std::string> appliedOrder_;
    std::vector<std::string> refused_;
    int duplicates_ = 0;
};

}  // namespace nurv::testing
