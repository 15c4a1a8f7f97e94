// The stand-in's paths of the services around the sections: the cash
// drawer and expense categories, receipt probes, the fiscal
// register and card terminal, the settings control, the command
// pipeline and its reads, the older offline client paths, devices and the
// password change.

#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "server_answers/server_answers.h"
#include "standin_cash_drawer.h"
#include "standin_operation_support.h"
#include "standin_route_table.h"

#include <memory>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

class ServiceReads {
public:
    explicit ServiceReads(StandinRouteContext& context) : context_(context) {}

    void installCash(StandinRouteTable& table) {
        table.add("GET", "/api/cash/drawer/{}", RouteAccess::signedInOrDevice, [this](const RouteCall& c) {
            if (!liveEntity(context_.state, "rental_points", c.captures[0])) {
                return standinProblem(404, "Not Found", "Точка не найдена на сервере.");
            }
            return ServerResponse::json(200, cashDrawerAnswer(context_.state, c.captures[0]));
        });
        table.add("PUT", "/api/cash/expense-categories", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return putExpenseCategories(c); });
        table.add("POST", "/api/v3/kassa/operations", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return kassaOperation(c, "sale"); });
        table.add("POST", "/api/v3/kassa/refunds", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return kassaOperation(c, "refund"); });
        table.add("GET", "/api/v3/kassa/operations/{}", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return kassaRead(c.captures[0]); });
        for (const char* action : {"receipt", "cancel", "receipt-dismiss"}) {
            table.add("POST", std::string("/api/v3/kassa/operations/{}/") + action, RouteAccess::signedInOrDevice,
                      [this](const RouteCall& c) { return kassaRead(c.captures[0]); });
        }
        table.add("GET", "/api/v3/kassa/payments", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return kassaPayments(standinQueryValue(c.request, "subject_id")); });
        table.add("POST", "/api/v3/kassa/shift", RouteAccess::signedInOrDevice, [](const RouteCall&) {
            return ServerResponse::json(200, Json{{"shift", {{"state", "open"}, {"cloud", true}}}});
        });
        addKassaConnectionRoutes(table, context_);
    }

    void installSync(StandinRouteTable& table) {
        table.add("POST", "/api/operations/v1/receipts/probe", RouteAccess::device,
                  [this](const RouteCall& c) { return probe(c); });
        table.add("POST", "/api/sync/receipt-probe", RouteAccess::device,
                  [this](const RouteCall& c) { return probe(c); });
        table.add("GET", "/api/devices", RouteAccess::signedIn, [this](const RouteCall&) { return devices(); });
        table.add("POST", "/api/auth/change-password", RouteAccess::signedIn, [](const RouteCall&) {
            return ServerResponse::json(
                403, Json{{"detail", {{"code", "demo_password_fixed"}, {"message", "В демо пароли не меняются."}}}});
        });
        table.add("GET", "/api/offline/sync/snapshot", RouteAccess::signedInOrDevice, [this](const RouteCall&) {
            return ServerResponse::json(200,
                                        serving::snapshotAnswer(context_.state.cursor(), context_.state.liveTables()));
        });
        table.add("GET", "/api/offline/rental/dashboard", RouteAccess::signedInOrDevice,
                  [this](const RouteCall&) { return dashboard(); });
        table.add("POST", "/api/desktop/v2/operations", RouteAccess::signedInOrDevice, [](const RouteCall&) {
            return ServerResponse::json(410,
                                        Json{{"detail",
                                              {{"code", "desktop_v2_retired"},
                                               {"message", "Старый канал операций закрыт: обновите программу."}}}});
        });
    }

    void installPipeline(StandinRouteTable& table) {
        addSignedDeliveryRoutes(table, context_);
        table.add("GET", "/api/nurv-settings/control", RouteAccess::signedIn, [](const RouteCall&) {
            return ServerResponse::json(200, Json{{"drafts", Json::array()}});
        });
        addCatalogRoutes(table, context_);
        table.add("GET", "/api/v3/profile-consent/capabilities", RouteAccess::signedInOrDevice, [](const RouteCall&) {
            return ServerResponse::json(200, Json{{"schema_version", 1}, {"enabled", false}});
        });
        table.add("POST", "/api/v3/profile-consent/challenges/prefetch", RouteAccess::signedInOrDevice,
                  [](const RouteCall&) {
                      return ServerResponse::json(200, Json{{"schema_version", 1}, {"challenges", Json::array()}});
                  });
        table.add("POST", "/api/v3/rental-cash-payout-observations", RouteAccess::signedInOrDevice,
                  [](const RouteCall&) {
                      return ServerResponse::json(200, Json{{"schema_version", 1}, {"accepted", true}});
                  });
        table.add("GET", "/api/v3/shadow/client-read/bootstrap", RouteAccess::signedInOrDevice, [](const RouteCall&) {
            return ServerResponse::json(200, Json{{"schema_version", 1}, {"clients", Json::array()}, {"cursor", 0}});
        });
        table.add("GET", "/api/v3/shadow/client-read-models/{}", RouteAccess::signedInOrDevice, [](const RouteCall&) {
            return ServerResponse::json(404, serving::v3ProblemAnswer("client_not_found", "client.not_found"));
        });
        table.add("POST", "/api/v3/commands/submit", RouteAccess::device,
                  [this](const RouteCall& c) { return v3Submit(c); });
        table.add("POST", "/api/v3/receipts/probe", RouteAccess::device, [this](const RouteCall& c) {
            const Json body = standinRequestBody(c.request);
            const std::optional<Json> seen = context_.state.seenEvent("v3:" + operationText(body, "command_id"));
            return ServerResponse::json(200, serving::v3ProbeAnswer(seen.has_value(), seen ? Json(true) : Json(nullptr),
                                                                    !seen, seen ? *seen : Json(nullptr)));
        });
        table.add("GET", "/api/v3/changes/pull", RouteAccess::device, [this](const RouteCall&) {
            return ServerResponse::json(200, serving::v3ChangePullAnswer(0, 0, Json::array()));
        });
        table.add("POST", "/api/v3/changes/ack", RouteAccess::device, [this](const RouteCall& c) {
            return ServerResponse::json(
                200, serving::v3ChangeAckAnswer(context_.state.document().value("organisation", std::string()),
                                                c.deviceId, 0, 0));
        });
    }

private:
    ServerResponse putExpenseCategories(const RouteCall& call) {
        if (!isStandinAdministrator(call)) {
            return standinProblem(403, "Forbidden", "Категории расходов меняет только администратор.");
        }
        const Json body = standinRequestBody(call.request);
        const Json* names = findMember(body, "categories");
        if (names == nullptr || !names->is_array()) {
            return standinProblem(422, "Unprocessable Entity", "В запросе нет списка категорий.");
        }
        Json list = Json::array();
        for (const Json& name : *names) {
            if (name.is_string() && !trimText(name.get<std::string>()).empty())
                list.push_back(trimText(name.get<std::string>()));
        }
        context_.state.setPart("expense_categories", list);
        context_.state.save();
        return ServerResponse::json(200, Json{{"categories", list}});
    }

    Json& kassa() { return context_.state.section("kassa_operations"); }

    // The cloud register answers every payment as done with its receipt.
    ServerResponse kassaOperation(const RouteCall& call, const std::string& kind) {
        const Json body = standinRequestBody(call.request);
        std::string id = operationText(body, "operation_id");
        if (id.empty()) id = generateUuidV4();
        if (!kassa().contains(id)) {
            const double kopecks = operationNumber(body, "amount_kopecks");
            const int fiscalNumber = 100 + static_cast<int>(kassa().size());
            kassa()[id] = Json{{"operation_id", id},
                               {"kind", kind},
                               {"state", "succeeded"},
                               {"amount_kopecks", kopecks},
                               {"subject_kind", operationMember(body, "subject_kind")},
                               {"subject_id", operationMember(body, "subject_id")},
                               {"card_status", "approved"},
                               {"receipt_status", "printed"},
                               {"cloud", true},
                               {"receipt", {{"fd", fiscalNumber + 1}}}};
            context_.state.save();
        }
        return ServerResponse::json(200, Json{{"operation", kassa()[id]}});
    }

    ServerResponse kassaRead(const std::string& id) {
        if (!kassa().contains(id))
            return ServerResponse::json(
                404,
                Json{{"detail", {{"code", "kassa_operation_not_found"}, {"message", "Операция кассы не найдена."}}}});
        return ServerResponse::json(200, Json{{"operation", kassa()[id]}});
    }

    ServerResponse kassaPayments(const std::string& subjectId) {
        Json items = Json::array();
        for (const auto& [id, operation] : kassa().items()) {
            if (operationText(operation, "subject_id") == subjectId) items.push_back(operation);
        }
        return ServerResponse::json(200, Json{{"items", items}});
    }

    ServerResponse probe(const RouteCall& call) {
        const Json body = standinRequestBody(call.request);
        const std::string eventId = operationText(body, "event_id");
        if (eventId.empty()) return standinProblem(422, "Unprocessable Entity", "В проверке нет события.");
        const std::optional<Json> seen = context_.state.seenEvent(eventId);
        return ServerResponse::json(
            200,
            serving::receiptProbeAnswer(
                eventId, seen ? std::optional<Json>(operationMember(*seen, "result", Json::object())) : std::nullopt));
    }

    ServerResponse devices() {
        Json items = Json::array();
        const Json registered = context_.state.document().value("devices", Json::object());
        for (const auto& [id, device] : registered.items()) {
            items.push_back(Json{{"device_id", id},
                                 {"user_id", operationMember(device, "user_id")},
                                 {"installation_id", operationMember(device, "installation_id")}});
        }
        return ServerResponse::json(200, Json{{"items", items}});
    }

    ServerResponse dashboard() {
        int active = 0;
        const Json* rentals = findMember(context_.state.document().at("entities"), "rentals");
        if (rentals != nullptr) {
            for (const auto& [id, row] : rentals->items()) {
                const std::optional<StoredEntity> rental = liveEntity(context_.state, "rentals", id);
                if (rental && !isFinishedStatus(operationText(rental->payload, "status"))) ++active;
            }
        }
        return ServerResponse::json(200, Json{{"active_rentals", active}});
    }

    // The command pipeline starts disabled: a command sent anyway is
    // refused by code, with nothing applied.
    ServerResponse v3Submit(const RouteCall& call) {
        const Json body = standinRequestBody(call.request);
        Json receipts = Json::array();
        for (const Json& command : operationMember(body, "commands", Json::array())) {
            receipts.push_back(Json{{"command_id", operationMember(command, "command_id")},
                                    {"status", "rejected"},
                                    {"code", "pilot_disabled"},
                                    {"message_key", "pilot.disabled"}});
        }
        return ServerResponse::json(200, serving::v3SubmitAnswer(receipts));
    }

    StandinRouteContext& context_;
};

}  // namespace

void addCashReads(StandinRouteTable& table, StandinRouteContext& context) {
    auto reads = std::make_shared<ServiceReads>(context);
    reads->installCash(table);
    table.keep(std::move(reads));
}

void addServiceReads(StandinRouteTable& table, StandinRouteContext& context) {
    auto reads = std::make_shared<ServiceReads>(context);
    reads->installSync(table);
    reads->installPipeline(table);
    table.keep(std::move(reads));
}

}  // namespace nurv::standin
