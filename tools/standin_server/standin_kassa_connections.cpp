// The register connections of the stand-in: one cloud register provider the
// organisation may connect with its keys, check and remove, and the
// register it then offers every point. Secret keys are kept only as their
// digest and a short hint; only the fields that are not secret come back.

#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "standin_operation_support.h"
#include "standin_route_table.h"

#include <memory>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

// This one value is the key a connection is stored under, the path capture the routes compare
// with, and the "provider" of the answers. Change it and connections already stored are no longer
// found.
constexpr const char* kProvider = "atol_online";
constexpr const char* kProviderTitle = "АТОЛ Онлайн";

// Wraps code and message under "detail". It is returned as an ordinary response, so a handler must
// return it at once to stop.
ServerResponse kassaRefusal(int status, const std::string& code, const std::string& message) {
    return ServerResponse::json(status, Json{{"detail", {{"code", code}, {"message", message}}}});
}

// The name is used three ways: as the key within the request's "keys", as the member the value is
// stored under, and as the field name offered to the form. The secret flag decides whether save()
// keeps the text itself or its digest.
struct KassaField {
    const char* name;
    const char* title;
    bool secret;
};
// Order matters to the caller: a new connection with several empty fields is refused for the first
// of them in this table. The password is the single secret here; save() holds one "hint", so a
// second secret would overwrite it.
constexpr KassaField kFields[] = {
    {"login", "Логин", false}, {"password", "Пароль", true}, {"group_code", "Код группы", false}};

// Built from the same table save() walks, so the form cannot ask for a field that save() does not
// read.
Json providerAnswer() {
    Json fields = Json::array();
    for (const KassaField& field : kFields)
        fields.push_back(Json{{"name", field.name}, {"title", field.title}, {"secret", field.secret}});
    return Json{{"provider", kProvider},
                {"title", kProviderTitle},
                {"kind", "cloud"},
                {"help", "Облачная касса демонстрационного сервера: подойдут любые логин, пароль и код группы."},
                {"fields", fields},
                {"steps", Json::array({"Введите логин, пароль и код группы.", "Сохраните и проверьте связь."})}};
}

// Keeps no data of its own: each call goes back to the state section, which holds at most one
// entry, under kProvider. The handlers capture this object's address, so it has to live as long as
// the table.
class KassaConnections {
public:
    explicit KassaConnections(StandinRouteContext& context) : context_(context) {}

    void install(StandinRouteTable& table) {
        table.add("GET", "/api/v3/kassa/providers", RouteAccess::signedInOrDevice, [](const RouteCall&) {
            return ServerResponse::json(200, Json{{"providers", Json::array({providerAnswer()})}});
        });
        table.add("GET", "/api/v3/kassa/connections", RouteAccess::signedInOrDevice, [this](const RouteCall&) {
            Json list = Json::array();
            // The list stays empty until the first save and again after a removal.
            if (const Json* stored = findMember(connections(), kProvider)) list.push_back(answerOf(*stored));
            return ServerResponse::json(200, Json{{"connections", list}});
        });
        table.add("GET", "/api/v3/kassa/connections/{}", RouteAccess::signedIn, [this](const RouteCall& c) {
            if (c.captures[0] != kProvider) return unknownProvider();
            const Json* stored = findMember(connections(), kProvider);
            // A provider that is known but not connected answers 200 with revision 0, the same
            // number save() expects for a first connection.
            return ServerResponse::json(200, Json{{"connection", stored ? answerOf(*stored) : absent(0)}});
        });
        // The table asks only for a sign-in; save() and remove() narrow this to the super
        // administrator themselves.
        table.add("PUT", "/api/v3/kassa/connections/{}", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return save(c); });
        table.add("DELETE", "/api/v3/kassa/connections/{}", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return remove(c); });
        table.add("POST", "/api/v3/kassa/connections/{}/check", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return check(c); });
        // The connected provider's register serves every point.
        table.add("GET", "/api/v3/kassa/devices", RouteAccess::signedInOrDevice, [this](const RouteCall&) {
            Json devices = Json::array();
            const Json* stored = findMember(connections(), kProvider);
            // A connection saved with "enabled" false stays in the connections list but offers no
            // register; a missing flag reads as false.
            if (stored != nullptr && stored->value("enabled", false)) {
                devices.push_back(Json{{"id", 1},
                                       {"serial", "DEMO-0001"},
                                       {"model", "Облачная касса"},
                                       {"provider", kProvider},
                                       {"title", kProviderTitle},
                                       {"shared", true}});
            }
            return ServerResponse::json(200, Json{{"devices", devices}, {"problems", Json::array()}});
        });
    }

private:
    // A reference into the state, not a copy: what is written through it must be followed by
    // state.save().
    Json& connections() { return context_.state.section("kassa_connections"); }

    // Also the answer of check() and remove() when the provider is right but nothing is stored for
    // it.
    static ServerResponse unknownProvider() {
        return kassaRefusal(404, "kassa_provider_unknown", "Касса этого поставщика не подключена.");
    }

    static Json absent(std::int64_t revision) {
        return Json{{"provider", kProvider},
                    {"source", nullptr},
                    {"connected", false},
                    {"enabled", false},
                    {"revision", revision}};
    }

    // The connection as the settings read it: no secret, its hint only.
    static Json answerOf(const Json& stored) {
        // Erasing from a copy leaves the stored digests in place.
        Json answer = stored;
        answer.erase("secret_digests");
        return answer;
    }

    // Works on a copy and stores it only after the provider, role, revision and fields have
    // passed, so a refusal halfway through the fields leaves the old connection as it was.
    ServerResponse save(const RouteCall& call) {
        if (call.captures[0] != kProvider) return unknownProvider();
        if (standinCallerRole(call) != "super_admin")
            return kassaRefusal(403, "forbidden", "Подключать кассу может только суперадминистратор.");
        const Json body = standinRequestBody(call.request);
        const Json* stored = findMember(connections(), kProvider);
        const std::int64_t revision = stored ? stored->value("revision", std::int64_t{0}) : 0;
        // Guards against overwriting someone else's change: if two callers both read revision 3,
        // the first save makes it 4 and the second, still sending 3, gets 409. The values are
        // compared as JSON, so the text "3" does not match the number 3.
        if (operationMember(body, "expected_revision") != Json(revision))
            return kassaRefusal(409, "kassa_connection_revision_conflict",
                                "Подключение кассы уже изменили: обновите данные.");
        const Json keys = operationMember(body, "keys", Json::object());
        // Starting from the stored record carries over what this request does not send, such as
        // the time of the last check.
        Json next = stored ? *stored : Json{{"values", Json::object()}, {"secret_digests", Json::object()}};
        for (const KassaField& field : kFields) {
            // The text comes back trimmed, so blanks count as empty. If "keys" is not an object,
            // all fields read as empty: a new connection is refused, a stored one keeps its keys.
            const std::string value = keys.is_object() ? operationText(keys, field.name) : std::string();
            if (value.empty()) {
                // A field left empty keeps what was stored; a new connection
                // needs every one.
                if (stored == nullptr)
                    return kassaRefusal(422, "kassa_connection_invalid",
                                        std::string("Заполните поле «") + field.title + "».");
                continue;
            }
            if (field.secret) {
                next["secret_digests"][field.name] = sha256HexOfText(value);
                // Shows the last two bytes, "secret42" giving "…42". A value of one or two bytes
                // gives the ellipsis alone, since the hint would otherwise be the whole secret.
                next["hint"] = "…" + (value.size() > 2 ? value.substr(value.size() - 2) : std::string());
            } else {
                next["values"][field.name] = value;
            }
        }
        const Json enabled = operationMember(body, "enabled", Json(true));
        next["provider"] = kProvider;
        next["source"] = "organization";
        next["connected"] = true;
        // A missing or non-boolean flag turns the connection on, even one stored as off; a caller
        // that wants it to stay off has to send false.
        next["enabled"] = enabled.is_boolean() ? enabled.get<bool>() : true;
        next["revision"] = revision + 1;
        connections()[kProvider] = next;
        context_.state.save();
        return ServerResponse::json(200, Json{{"connection", answerOf(next)}});
    }

    // Contacts no outside service: it stamps the time, clears the last problem and reports
    // success. The revision stays the same, so a settings form opened before the check can still
    // be saved.
    ServerResponse check(const RouteCall& call) {
        if (call.captures[0] != kProvider) return unknownProvider();
        // Must come before the indexing below, which would otherwise create an empty entry for a
        // provider that is not connected.
        if (!connections().contains(kProvider)) return unknownProvider();
        Json& stored = connections()[kProvider];
        stored["checked_at"] = context_.clock.now().toUtc().toIso8601();
        stored["check_problem"] = nullptr;
        context_.state.save();
        return ServerResponse::json(200, Json{{"connection", answerOf(stored)},
                                              {"check", {{"ok", true}, {"seen", "касса на связи, смена открыта"}}}});
    }

    ServerResponse remove(const RouteCall& call) {
        if (call.captures[0] != kProvider) return unknownProvider();
        if (standinCallerRole(call) != "super_admin")
            return kassaRefusal(403, "forbidden", "Отключать кассу может только суперадминистратор.");
        const Json* stored = findMember(connections(), kProvider);
        if (stored == nullptr) return unknownProvider();
        // Copied out before the erase, after which the stored pointer is no longer valid.
        const std::int64_t revision = stored->value("revision", std::int64_t{0});
        // The revision arrives in the query here, so it is compared as text: for revision 3 "3"
        // passes and "03" does not.
        if (standinQueryValue(call.request, "expected_revision") != std::to_string(revision))
            return kassaRefusal(409, "kassa_connection_revision_conflict",
                                "Подключение кассы уже изменили: обновите данные.");
        connections().erase(kProvider);
        context_.state.save();
        return ServerResponse::json(200, Json{{"connection", absent(revision + 1)}});
    }

    StandinRouteContext& context_;
};

}  // namespace

void addKassaConnectionRoutes(StandinRouteTable& table, StandinRouteContext& context) {
    auto routes = std::make_shared<KassaConnections>(context);
    routes->install(table);
    // The handlers hold only a raw pointer to the object; without this the last owner would go
    // when the function returns and they would dangle. The context is held by reference and must
    // outlive the table too.
    table.keep(routes);
}

}  // namespace nurv::standin
