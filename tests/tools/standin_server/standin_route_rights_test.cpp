// Who may call each path of the stand-in, read from the route table itself:
// every route it registers has a rule, each rule answers every seeded role
// (the cashier, the administrator, the super-administrator, the partner, an
// employee whose rights leave the rentals to look at) and a caller with no
// token as the desk offers the work to them, and a refused call leaves the
// whole saved state as it was. A route of no rule is refused to everyone.

#include "standin_route_rights.h"
#include "standin_routes.h"
#include "standin_seeded_state.h"

#include "session/access/section_access.h"
#include "session/access/section_permissions.h"
#include "session/records/auth_session.h"
#include "session/records/login_record.h"
#include "session/records/role_words.h"

#include "support/fake_clock.h"

#include <optional>
#include <set>

namespace nurv::testing {
namespace {

using standin::RouteCaller;

// An employee whose rights leave the rentals to look at only.
const char* const kLookingAtRentals = R"({"rental":{"access":true,"create":false,"edit":false,"delete":false},)"
                                      R"("cash":{"access":true,"create":true,"edit":false,"delete":false}})";

struct Caller {
    std::string name;
    std::optional<LoginRecord> login;  // as the desk signs the account in; none without a token
    std::string token;
    std::string deviceId;
    std::string deviceKey;
};

class StandinRouteRightsTest : public StandinSeededTest {
protected:
    void SetUp() override {
        StandinSeededTest::SetUp();
        clock.setNow(standinNow());
        // The looking-only employee: the cashier's account with narrower rights.
        Json looker = state->accountByLogin("kassir").value();
        looker["login"] = "looker";
        looker["user"]["id"] = "u-looker";
        looker["user"]["login"] = "looker";
        looker["user"]["permissions"] = kLookingAtRentals;
        Json document = state->document();
        document["accounts"].push_back(looker);
        state->restore(document);
        for (const char* login : {"kassir", "admin", "super", "partner", "looker"}) {
            const Json user = state->accountByLogin(login).value().at("user");
            const std::string id = user.at("id");
            const auto [deviceId, deviceKey] = state->registerDevice(id, std::string("install-") + login, "", "");
            callers.push_back({login, loginRecordFromSessionUser(readSessionUser(user)),
                               state->openSession(id, clock.now()).first, deviceId, deviceKey});
        }
        callers.push_back({"no token", std::nullopt, "", "", ""});
        answer = standin::standinAnswerer(*state, tempPath("requests.log"), clock);
    }

    serving::ServerResponse call(const std::string& route, const Caller& caller) {
        const std::size_t space = route.find(' ');
        serving::ServerRequest request;
        request.method = route.substr(0, space);
        std::string path = route.substr(space + 1);
        for (std::size_t at = path.find("{}"); at != std::string::npos; at = path.find("{}"))
            path.replace(at, 2, "made-up-id");
        request.path = path;
        request.target = path;
        request.body = "{}";
        request.headers["content-type"] = "application/json";
        if (!caller.token.empty()) request.headers["authorization"] = "Bearer " + caller.token;
        if (!caller.deviceId.empty()) {
            request.headers["x-device-id"] = caller.deviceId;
            request.headers["x-device-key"] = caller.deviceKey;
        }
        return answer(request);
    }

    FakeClock clock;
    std::vector<Caller> callers;
    standin::StandinAnswerer answer;
};

// What the desk offers a signed-in person under a rule: the staff's work to
// anyone but a partner, the administrators' to `isAdministratorLogin`, the
// super-administrator's to `isSuperAdminLogin`, and the section right by the
// desk's own rights functions.
bool deskOffers(const standin::RouteRule& rule, const std::optional<LoginRecord>& login) {
    if (rule.caller == RouteCaller::anyone) return true;
    if (!login) return false;
    bool offered = true;
    switch (rule.caller) {
        case RouteCaller::anyone:
        case RouteCaller::anyAccount:
            break;
        case RouteCaller::staff:
            offered = !isPartnerRole(login->role);
            break;
        case RouteCaller::administrator:
            offered = isAdministratorLogin(&*login);
            break;
        case RouteCaller::superAdministrator:
            offered = isSuperAdminLogin(&*login);
            break;
    }
    if (offered && rule.right) {
        const std::string section(rule.right->section);
        switch (rule.right->right) {
            case standin::SectionRight::access:
                return canViewSection(&*login, section);
            case standin::SectionRight::create:
                return canCreateInSection(&*login, section);
            case standin::SectionRight::edit:
                return canEditInSection(&*login, section);
            case standin::SectionRight::delete_:
                return canDeleteInSection(&*login, section);
        }
    }
    return offered;
}

// A refusal before the handler: no valid session (401; an open route's
// 401 is its own answer, a wrong password), or the rule's 403.
bool refusedByRule(const serving::ServerResponse& response, RouteCaller caller = RouteCaller::staff) {
    if (response.status == 401) return caller != RouteCaller::anyone;
    if (response.status != 403) return false;
    const Json body = tryParseJson(response.body.toStdString()).value_or(Json::object());
    const Json detail = body.is_object() ? body.value("detail", Json::object()) : Json::object();
    const std::string code = detail.is_object() ? detail.value("code", std::string()) : std::string();
    return code == "route_permission_denied" || code == "section_permission_denied";
}

TEST_F(StandinRouteRightsTest, EveryRouteIsDecidedByItsRuleAsTheDeskOffersItAndARefusalChangesNothing) {
    const std::vector<std::string> routes = standin::standinServedPaths(*state, tempPath("paths.log"), clock);
    ASSERT_GE(routes.size(), 150u);
    std::set<std::string> seen;
    for (const std::string& route : routes) {
        ASSERT_TRUE(seen.insert(route).second) << route << " is registered twice";
        const std::optional<standin::RouteRule> rule = standin::standinRouteRule(route);
        ASSERT_TRUE(rule) << route << " has no rule";
        for (const Caller& caller : callers) {
            const Json before = state->document();
            const serving::ServerResponse response = call(route, caller);
            const bool refused = refusedByRule(response, rule->caller);
            EXPECT_EQ(!refused, deskOffers(*rule, caller.login))
                << route << " as " << caller.name << ": " << response.status << " " << response.body.toStdString();
            if (refused) {
                EXPECT_EQ(state->document(), before) << route << " as " << caller.name;
            }
            state->restore(before);
        }
    }
}

// The work the desk keeps to the super-administrator (the loyalty page,
// the annulment, the settings publication, the register connection, the
// support commands) is refused to everyone else at the stand-in.
TEST_F(StandinRouteRightsTest, TheSuperAdministratorsWorkIsRefusedToTheAdministratorAndTheCashier) {
    for (const char* route :
         {"PUT /api/rental-promotions/settings", "POST /api/rental-promotions/campaigns",
          "PUT /api/rental-promotions/campaigns/{}", "PUT /api/rental-promotions/campaigns/{}/state",
          "POST /api/operational-deletions/rental-annulment/preview",
          "POST /api/operational-deletions/rental-annulment/execute", "POST /api/nurv-settings/control/drafts",
          "POST /api/nurv-settings/control/drafts/{}/review", "POST /api/nurv-settings/control/drafts/{}/publish",
          "PUT /api/v3/kassa/connections/{}", "DELETE /api/v3/kassa/connections/{}",
          "POST /api/support/devices/{}/commands"}) {
        for (const Caller& caller : callers) {
            const Json before = state->document();
            const bool refused = refusedByRule(call(route, caller));
            EXPECT_EQ(refused, caller.name != "super") << route << " as " << caller.name;
            state->restore(before);
        }
    }
}

// A route the table of rules does not name is refused to every caller, the
// super-administrator too.
TEST_F(StandinRouteRightsTest, ARouteWithoutARuleIsRefusedToEveryone) {
    EXPECT_FALSE(standin::standinRouteRule("POST /api/made-up/{}"));
    for (const char* login : {"kassir", "admin", "super", "partner", "looker"}) {
        const std::optional<standin::StandinRefusal> refused =
            standin::standinRouteRefusal("POST /api/made-up/{}", state->accountByLogin(login).value());
        ASSERT_TRUE(refused) << login;
        EXPECT_EQ(refused->code(), "route_permission_denied");
    }
    EXPECT_TRUE(standin::standinRouteRefusal("POST /api/made-up/{}", Json()));
}

}  // namespace
}  // namespace nurv::testing
