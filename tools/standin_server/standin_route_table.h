#pragma once
// The stand-in's table of paths: a pattern per method and path whose "{}"
// segments match any one segment (handed to the handler in order), who may
// call it (anyone, a signed-in account, a registered device, or either of
// the last two), and the handler. The reads and writes of each area add
// their paths to one table.

#include "core/base/clock.h"
#include "core/base/json.h"
#include "server_answers/loopback_http_server.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv::standin {

class StandinState;
class StandinSigningKey;

enum class RouteAccess { open, signedIn, device, signedInOrDevice };

struct RouteCall {
    const serving::ServerRequest& request;
    std::vector<std::string> captures;
    // The caller's account (by its token, or the account that registered the
    // device); empty on an open path.
    Json account;
    std::string deviceId;
};

using RouteHandler = std::function<serving::ServerResponse(const RouteCall&)>;

class StandinRouteTable {
public:
    struct Route {
        std::string method;
        std::string pattern;
        RouteAccess access = RouteAccess::signedInOrDevice;
        RouteHandler handler;
    };
    struct Match {
        const Route* route = nullptr;
        std::vector<std::string> captures;
    };

    void add(std::string method, std::string pattern, RouteAccess access, RouteHandler handler);
    // The route of the method and path; an exact pattern wins over one with
    // "{}" segments.
    std::optional<Match> find(const std::string& method, const std::string& path) const;
    // "METHOD /pattern" of every route, in the order added.
    std::vector<std::string> patterns() const;
    // Keeps an area's handler object alive as long as the table.
    void keep(std::shared_ptr<void> owner) { owners_.push_back(std::move(owner)); }

private:
    std::vector<Route> routes_;
    std::vector<std::shared_ptr<void>> owners_;
};

// What the areas' routes are built over.
struct StandinRouteContext {
    StandinState& state;
    const Clock& clock;
    // The folder beside the state file for files the stand-in keeps
    // (client documents).
    std::string filesFolder;
    // The demo signing key, when the stand-in was given one: then it signs
    // settings and rules.
    const StandinSigningKey* signingKey = nullptr;
};

// The JSON problem answer of a refused request.
serving::ServerResponse standinProblem(int status, const std::string& title, const std::string& detail);
// The query value of `name`, decoded; empty when absent.
std::string standinQueryValue(const serving::ServerRequest& request, const char* name);
// The request body as a JSON object (an empty body is an empty object);
// std::invalid_argument for any other body.
Json standinRequestBody(const serving::ServerRequest& request);
// The role of the caller's account, empty without one.
std::string standinCallerRole(const RouteCall& call);
bool isStandinAdministrator(const RouteCall& call);
// The name staff know an account by: its full name, else its login; empty
// for no account.
std::string standinAccountName(const Json& account);

// The areas' paths.
void addCashReads(StandinRouteTable& table, StandinRouteContext& context);
void addRentalReads(StandinRouteTable& table, StandinRouteContext& context);
// A bike's photo gallery: list, upload under its key, download, deletion, order.
void addBikePhotoRoutes(StandinRouteTable& table, StandinRouteContext& context);
void addClientReads(StandinRouteTable& table, StandinRouteContext& context);
void addServiceReads(StandinRouteTable& table, StandinRouteContext& context);
void addPartnerRoutes(StandinRouteTable& table, StandinRouteContext& context);
// The partner agreement template, preparations and agreements.
void addPartnerAgreementRoutes(StandinRouteTable& table, StandinRouteContext& context);
void addRemoteSupportRoutes(StandinRouteTable& table, StandinRouteContext& context);
// The point computer's request poll and its decisions.
void addRemoteRequestRoutes(StandinRouteTable& table, StandinRouteContext& context);
// A super-administrator's creation of a remote support session.
void addRemoteSessionCreationRoutes(StandinRouteTable& table, StandinRouteContext& context);
// The promo code campaigns, their uses and reservations
// (standin_promotions.cpp).
void addPromotionRoutes(StandinRouteTable& table, StandinRouteContext& context);
void addPayrollReads(StandinRouteTable& table, StandinRouteContext& context);
// The movement history and the supplier document import.
void addStockReads(StandinRouteTable& table, StandinRouteContext& context);
// The company's accounts at both banks and their connects.
void addBankLinkRoutes(StandinRouteTable& table, StandinRouteContext& context);
// The register connections and the register they offer
// (standin_kassa_connections.cpp).
void addKassaConnectionRoutes(StandinRouteTable& table, StandinRouteContext& context);
// The control centre's point computers, employee statistics and journal.
void addControlCentreReads(StandinRouteTable& table, StandinRouteContext& context);
// The signed catalogues of the register settings, payment methods and
// points' hours, with their revisions (standin_catalogs.cpp).
void addCatalogRoutes(StandinRouteTable& table, StandinRouteContext& context);
// After a change of the category registry: the rental categories catalogue,
// once in use, takes the registry's categories as its next revision, by
// `actor` (a name, or null).
void followInventoryCategoryRegistry(StandinState& state, const Json& actor, const Instant& at);
// The settings history, the rule distribution and the shadow observations.
void addSignedDeliveryRoutes(StandinRouteTable& table, StandinRouteContext& context);

}  // namespace nurv::standin
