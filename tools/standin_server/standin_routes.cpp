/*
 * Answers HTTP requests from an in-memory route table over one shared state object, a clock and a
 * request log. A request is logged first, then checked against the control paths that switch
 * offline mode, failing deliveries and the clock, and only then matched to a route. A matched
 * route passes the access check, which fills in the calling account and device, then the rights
 * check, and then runs its handler. Handlers read the state or change it, and the answer bodies
 * come mostly from the serving functions. The functions at the end list the route patterns, wrap
 * the routes in a callable, or install that callable as a server's fallback.
 */
#include "standin_routes.h"
#include "standin_route_rights.h"

#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/startup/demo_epoch.h"
#include "server_answers/bike_identity_transfer_answers.h"
#include "server_answers/inventory_category_answers.h"
#include "server_answers/rental_documents_answers.h"
#include "server_answers/server_answers.h"
#include "standin_clock.h"
#include "standin_operations.h"
#include "standin_route_table.h"
#include "standin_state.h"
#include "standin_users.h"

#include <QUrlQuery>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace nurv::standin {

namespace {

using serving::ServerRequest;
using serving::ServerResponse;

constexpr const char* kStandinVersion = "standin-1";
constexpr std::size_t kStandinPageSize = 200;
// The entity types the bootstrap route asks liveTables for. The snapshot route calls the same
// method without a list.
const std::vector<std::string> kStandinReferenceTypes = {"rental_points", "users", "employees",
                                                         "services",      "parts", "bikes"};

ServerResponse problem(int status, const std::string& title, const std::string& detail) {
    return standinProblem(status, title, detail);
}

std::string queryValue(const ServerRequest& request, const char* name) { return standinQueryValue(request, name); }

// A body that is not an object, a missing key and a value that is not a string all read as an
// empty string, so callers have one case to handle: {"login": 7} gives the same result as no login
// at all.
std::string bodyText(const Json& body, const char* key) {
    const Json* value = body.is_object() ? findMember(body, key) : nullptr;
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

Json requestBody(const ServerRequest& request) { return standinRequestBody(request); }

// Flattens a stored account into the user type the serving functions take. The login sits on the
// account itself, and the other fields sit in its nested "user" object. An account without that
// object yields empty texts rather than an error.
serving::ServerUser serverUserOf(const Json& account) {
    const Json user = account.value("user", Json::object());
    serving::ServerUser read;
    read.id = bodyText(user, "id");
    read.login = bodyText(account, "login");
    read.role = bodyText(user, "role");
    read.fullName = bodyText(user, "full_name");
    const std::string employee = bodyText(user, "employee_id");
    // An absent or empty id leaves the field at its default, so "no employee" is never passed on
    // as an empty id. The partner id below is treated the same way.
    if (!employee.empty()) read.employeeId = employee;
    // An account that does not say whether it is active counts as active.
    read.active = user.value("is_active", true);
    read.permissions = bodyText(user, "permissions");
    const std::string partner = bodyText(user, "partner_id");
    if (!partner.empty()) read.partnerId = partner;
    return read;
}

// Keeps the stored order, which matters because registerDevice takes the first point as the
// default. Entries that are not strings are skipped.
std::vector<std::string> pointIdsOf(const Json& account) {
    std::vector<std::string> points;
    for (const Json& id : account.value("point_ids", Json::array())) {
        if (id.is_string()) points.push_back(id.get<std::string>());
    }
    return points;
}

// Holds the route table, the two fault switches and references to the state and clock it works on.
// Handlers capture this, so an object whose handlers will run must stay at one address for as long
// as they can be called.
class StandinRoutes {
public:
    // The state, both clocks and the signing key are borrowed and must outlive this object. The
    // context gets a "files" directory beside the log: a log at run/requests.log gives run/files,
    // and a bare requests.log gives files in the working directory. That path is taken from the
    // member requestLog_, because the parameter has already been moved from.
    StandinRoutes(StandinState& state, std::filesystem::path requestLog, const Clock& clock,
                  const StandinSigningKey* signingKey = nullptr, StandinClock* movableClock = nullptr)
        : state_(state),
          requestLog_(std::move(requestLog)),
          clock_(clock),
          movableClock_(movableClock),
          context_{state, clock, (std::filesystem::path(requestLog_).parent_path() / "files").string(), signingKey} {
        using A = RouteAccess;
        // Routes marked open skip the whole access check, so their handlers must not rely on
        // c.account or c.deviceId.
        add("GET", "/health", A::open, [this](const RouteCall&) {
            return ServerResponse::json(200, serving::healthAnswer(kStandinVersion, state_.demoEpoch()));
        });
        add("POST", "/api/auth/login", A::open, [this](const RouteCall& c) { return login(c.request); });
        add("POST", "/api/auth/refresh", A::open, [this](const RouteCall& c) { return refresh(c.request); });
        // Needs nothing from the state: admit has already put the token's account into the call.
        add("GET", "/api/auth/me", A::signedIn, [](const RouteCall& c) {
            return ServerResponse::json(200, serving::currentUserAnswer(serverUserOf(c.account)));
        });
        add("POST", "/api/sync/register-device", A::signedIn,
            [this](const RouteCall& c) { return registerDevice(c.account, c.request); });
        add("GET", "/api/reference/bootstrap", A::signedInOrDevice, [this](const RouteCall&) {
            return ServerResponse::json(200, serving::bootstrapAnswer(state_.liveTables(kStandinReferenceTypes)));
        });
        add("GET", "/api/users", A::signedInOrDevice, [this](const RouteCall&) { return users(); });
        add("POST", "/api/users", A::signedIn,
            [this](const RouteCall& c) { return standinCreateUser(state_, c.account, requestBody(c.request)); });
        add("PATCH", "/api/users/{}", A::signedIn, [this](const RouteCall& c) {
            return standinUpdateUser(state_, c.account, c.captures.at(0), requestBody(c.request));
        });
        add("DELETE", "/api/users/{}", A::signedIn,
            [this](const RouteCall& c) { return standinDeleteUser(state_, c.account, c.captures.at(0)); });
        // The empty kind tells names() that the stored member is itself the list, not an object of
        // lists by kind.
        add("GET", "/api/cash/expense-categories", A::signedInOrDevice, [this](const RouteCall&) {
            return ServerResponse::json(200, serving::categoryNamesAnswer(names("expense_categories", "")));
        });
        // One route per kind, such as /api/catalog-categories/parts. The handler outlives the
        // loop, so it copies the pointer, which stays valid because it points to a string literal.
        for (const char* kind : {"services", "parts"}) {
            add("GET", std::string("/api/catalog-categories/") + kind, A::signedInOrDevice,
                [this, kind](const RouteCall&) {
                    return ServerResponse::json(200, serving::categoryNamesAnswer(names("catalog_categories", kind)));
                });
        }
        // The registry carries the contract rules of its categories (which
        // ask for the client's signature), as published with the documents.
        add("GET", "/api/inventory-categories", A::signedInOrDevice, [this](const RouteCall&) {
            Json answer = state_.inventoryCategories();
            const Json documents = state_.rentalDocuments();
            // A registry that is not an object is sent as it is, since there is nowhere to attach
            // the rules.
            if (answer.is_object()) {
                answer["rental_document_runtime"] =
                    Json{{"schema_version", 2},
                         {"revision", documents.value("revision", std::int64_t{1})},
                         {"category_rules", documents.value("category_rules", Json::array())}};
            }
            return ServerResponse::json(200, answer);
        });
        add("PUT", "/api/inventory-categories", A::signedIn,
            [this](const RouteCall& c) { return putInventoryCategories(c.account, c.request); });
        add("GET", "/api/rental-documents", A::signedInOrDevice, [this](const RouteCall&) {
            return ServerResponse::json(
                200, serving::rentalDocumentsAnswer(state_.rentalDocuments(), state_.inventoryCategories()));
        });
        add("PUT", "/api/rental-documents", A::signedIn,
            [this](const RouteCall& c) { return putRentalDocuments(c.account, c.request); });
        add("GET", "/api/partner-rentals/capabilities", A::signedInOrDevice, [](const RouteCall&) {
            // The partner features the stand-in serves (its partner routes),
            // besides the odometer's.
            Json features = serving::businessFeaturesAnswer();
            // The flags go onto this route's own copy of the answer. /api/sync/business-features
            // sends the same base answer without them.
            for (const char* key :
                 {"fleet_statistics_version", "partner_agreement_version", "withdrawal_requests_version",
                  "statistics_dashboard_version", "payout_history_version", "payout_readiness_version"})
                features[key] = 1;
            return ServerResponse::json(200, features);
        });
        add("POST", "/api/catalog-search-learning/sync", A::signedInOrDevice,
            [](const RouteCall&) { return ServerResponse::json(200, serving::searchLearningAnswer()); });
        add("POST", "/api/bike-inventory-number-transfers/preview", A::signedIn,
            [this](const RouteCall& c) { return previewBikeTransfer(c.account, c.request); });
        add("POST", "/api/bike-inventory-number-transfers/execute", A::signedIn,
            [this](const RouteCall& c) { return executeBikeTransfer(c.account, c.request); });
        add("GET", "/api/sync/pull", A::device, [this](const RouteCall& c) { return pull(c.request); });
        add("POST", "/api/sync/ack", A::device, [this](const RouteCall& c) {
            const Json body = requestBody(c.request);
            // The cursor must be a JSON integer: the text "12" and the number 12.0 are both
            // refused with 400, as is a missing cursor, and nothing is acknowledged.
            const Json* cursor = findMember(body, "cursor");
            if (cursor == nullptr || !cursor->is_number_integer()) {
                return problem(400, "Bad Request", "В подтверждении нет курсора.");
            }
            // The route's device access means admit has set deviceId, so the acknowledgement is
            // recorded for the calling device and not for one named in the body.
            state_.acknowledge(c.deviceId, cursor->get<std::int64_t>());
            state_.save();
            return ServerResponse::json(200, serving::acknowledgementAnswer());
        });
        // The tables travel with the feed's current cursor, which gives the device a position to
        // go on pulling from.
        add("GET", "/api/sync/snapshot", A::device, [this](const RouteCall&) {
            return ServerResponse::json(200, serving::snapshotAnswer(state_.cursor(), state_.liveTables()));
        });
        add("POST", "/api/sync/push", A::device, [this](const RouteCall& c) {
            // The events are applied in the name of the account that registered the device, with
            // one time reading for the whole batch.
            const Json answer = applyPushedEvents(state_, requestBody(c.request), senderOf(c), clock_.now());
            // Saving comes before the answer is returned, so an exception here keeps the device
            // from being told 200. The command route below keeps the same order.
            state_.save();
            return ServerResponse::json(200, answer);
        });
        add("POST", "/api/operations/v1/commands/submit", A::device, [this](const RouteCall& c) {
            const Json answer = applySubmittedCommands(state_, requestBody(c.request), senderOf(c), clock_.now());
            state_.save();
            return ServerResponse::json(200, answer);
        });
        add("GET", "/api/sync/business-features", A::device,
            [](const RouteCall&) { return ServerResponse::json(200, serving::businessFeaturesAnswer()); });
        add("GET", "/api/operations/v1/capabilities", A::device,
            [](const RouteCall&) { return ServerResponse::json(200, serving::capabilitiesAnswer("operations_v1")); });
        // These functions fill the same table, so their routes go through the same access and
        // rights checks in dispatch. They get the shared context instead of this object, so the
        // offline and failing switches are applied for them in answer().
        addCashReads(table_, context_);
        addRentalReads(table_, context_);
        addClientReads(table_, context_);
        addBikePhotoRoutes(table_, context_);
        addServiceReads(table_, context_);
        addPartnerRoutes(table_, context_);
        addPartnerAgreementRoutes(table_, context_);
        addRemoteSupportRoutes(table_, context_);
        addRemoteRequestRoutes(table_, context_);
        addRemoteSessionCreationRoutes(table_, context_);
        addPromotionRoutes(table_, context_);
        addPayrollReads(table_, context_);
        addStockReads(table_, context_);
        addBankLinkRoutes(table_, context_);
        addControlCentreReads(table_, context_);
    }

    // The order of the checks is the behaviour. Control paths come before the offline check,
    // otherwise a server switched offline could not be switched on again. They also come before
    // dispatch, so they need neither a token nor a device key.
    ServerResponse answer(const ServerRequest& request) {
        logRequest(request);
        // One assignment serves both paths: the offline path sets the switch and the online path
        // clears it. Repeating a request changes nothing more.
        if (request.method == "POST" && (request.path == kStandinOfflinePath || request.path == kStandinOnlinePath)) {
            offline_ = request.path == kStandinOfflinePath;
            return ServerResponse::json(200, Json{{"offline", offline_}});
        }
        // Without a movable clock this path gets no special treatment and goes on through the
        // checks below like any other request.
        if (request.method == "POST" && request.path == kStandinClockPath && movableClock_ != nullptr)
            return moveClock(request);
        if (request.method == "POST" && request.path == kStandinFailDeliveriesPath) {
            const Json body = requestBody(request);
            const Json* failing = findMember(body, "failing");
            // Only a literal true turns failures on. An absent member, an empty object or a value
            // such as "true" in quotes turns them off.
            failingDeliveries_ = failing != nullptr && failing->is_boolean() && failing->get<bool>();
            return ServerResponse::json(200, Json{{"failing", failingDeliveries_}});
        }
        // Only the two delivery routes fail, so reads and sign-in go on working while a device's
        // operations are refused. This check precedes the offline one: with both switches on, a
        // push gets the 500 and other requests lose the connection.
        if (failingDeliveries_ && request.method == "POST" &&
            (request.path == "/api/sync/push" || request.path == "/api/operations/v1/commands/submit")) {
            return problem(500, "Internal Server Error", "Сервер временно не принимает операции.");
        }
        // Offline the server is as good as unplugged: the connection drops.
        if (offline_) return ServerResponse::reset();
        ServerResponse response = dispatch(request);
        // Goes on whatever dispatch returned, including its 401, 403 and 404 answers. The control
        // answers, the simulated 500 and the dropped connection return earlier and do not carry
        // it.
        response.headers.emplace_back(kDemoEpochHeader, state_.demoEpoch());
        return response;
    }

    std::vector<std::string> patterns() const { return table_.patterns(); }

private:
    void add(const std::string& method, const std::string& path, RouteAccess access, RouteHandler handler) {
        table_.add(method, path, access, std::move(handler));
    }

    // Finds the route, then who is calling, then whether they may, and only then runs the handler.
    // A handler can therefore count on the account its access level promises.
    ServerResponse dispatch(const ServerRequest& request) {
        const std::optional<StandinRouteTable::Match> match = table_.find(request.method, request.path);
        if (!match) {
            return problem(404, "Not Found",
                           "Стенд сервера не знает пути " + request.method + " " + request.path + ".");
        }
        // The account and device start empty, and admit fills them in. On an open route they stay
        // that way and reach the rights check like that.
        RouteCall call{request, match->captures, Json(), std::string()};
        if (const std::optional<ServerResponse> refused = admit(match->route->access, call)) return *refused;
        // Who may call the route, by its rule; a route of no rule is refused.
        if (const std::optional<StandinRefusal> refused =
                standinRouteRefusal(match->route->method + " " + match->route->pattern, call.account)) {
            return ServerResponse::json(
                403, Json{{"detail", {{"code", refused->code()}, {"message", std::string(refused->what())}}}});
        }
        // Handlers and the functions they call can reject input by throwing std::invalid_argument,
        // whose text becomes the 400's detail. Other exception types are not caught here and leave
        // answer() as well.
        try {
            return match->route->handler(call);
        } catch (const std::invalid_argument& refused) {
            return problem(400, "Bad Request", refused.what());
        }
    }

    // Who calls: a valid bearer token gives its account; a device id with
    // its key (and the same id in the query when the query names one) gives
    // the device and the account that registered it. A path for accounts
    // answers 401 without a valid token; a path for devices 401 naming the
    // device, which the application answers by registering again.
    std::optional<ServerResponse> admit(RouteAccess access, RouteCall& call) {
        if (access == RouteAccess::open) return std::nullopt;
        const std::string header = call.request.header("authorization");
        // The prefix is matched exactly, including case and the space, and its 7 characters are
        // cut off: "Bearer abc" gives "abc". Any other scheme gives an empty token.
        const std::string token = header.starts_with("Bearer ") ? trimText(header.substr(7)) : std::string();
        const std::optional<std::string> userId = state_.userOfAccessToken(token, clock_.now());
        const std::optional<Json> account = userId ? state_.accountByUserId(*userId) : std::nullopt;
        const std::string deviceId = call.request.header("x-device-id");
        const std::string named = queryValue(call.request, "device_id");
        const bool device = state_.deviceKeyMatches(deviceId, call.request.header("x-device-key")) &&
                            (named.empty() || named == deviceId);
        // The device decides on device routes, even when a valid token came too, and on mixed
        // routes when no token gave an account. On a mixed route with a valid token the token's
        // account is used.
        if (access == RouteAccess::device || (access == RouteAccess::signedInOrDevice && !account)) {
            if (!device) {
                // A mixed route answers as an expired session, without the unknown_device code, so
                // the caller is sent to sign in and not to register the device again.
                if (access == RouteAccess::signedInOrDevice) {
                    return problem(401, "Unauthorized", "Сессия недействительна: войдите снова.");
                }
                // The code names the device: the application registers again.
                Json answer = serving::problemAnswer(401, "Unauthorized",
                                                     "Компьютер не зарегистрирован на сервере или его ключ устарел.");
                answer["code"] = "unknown_device";
                return ServerResponse::json(401, answer);
            }
            // A device whose account is gone carries no one's rights.
            const std::optional<Json> owner = state_.accountByUserId(state_.deviceUserId(deviceId));
            if (!owner) return problem(401, "Unauthorized", "Сессия недействительна: войдите снова.");
            call.deviceId = deviceId;
            call.account = *owner;
            return std::nullopt;
        }
        if (!account) return problem(401, "Unauthorized", "Сессия недействительна: войдите снова.");
        call.account = *account;
        // With a token account the device is extra information: a bad device key does not refuse
        // the call, it just leaves deviceId empty.
        if (device) call.deviceId = deviceId;
        return std::nullopt;
    }

    // The clock's control path: forward to the body's "now", never back.
    ServerResponse moveClock(const ServerRequest& request) {
        std::optional<Instant> at;
        try {
            at = Instant::parseIso8601(bodyText(requestBody(request), "now"));
        } catch (const std::invalid_argument&) {
        }
        // An empty text, an unreadable one and a missing "now" all end here, before the clock is
        // touched.
        if (!at) return problem(400, "Bad Request", "Время не читается.");
        movableClock_->moveForwardTo(*at);
        // The reply reads clock_, the clock the handlers use, so it shows the move only when that
        // clock follows movableClock_. It reports the time now in force, which can differ from the
        // one asked for.
        return ServerResponse::json(200, Json{{"now", clock_.now().toUtc().toIso8601()}});
    }

    // Meant for device routes, where admit has set both the account and the device id.
    static OperationSender senderOf(const RouteCall& call) {
        return OperationSender(operationActorOf(call.account), call.deviceId);
    }

    ServerResponse login(const ServerRequest& request) {
        const Json body = requestBody(request);
        const std::optional<Json> account = state_.accountByLogin(bodyText(body, "login"));
        // An unknown login and a wrong password get the same answer, so the reply does not tell
        // which of the two was wrong.
        if (!account || !StandinState::passwordMatches(*account, bodyText(body, "password"))) {
            return problem(401, "Unauthorized", "Неверный логин или пароль.");
        }
        const auto [access, refresh] = state_.openSession(serverUserOf(*account).id, clock_.now());
        state_.save();
        return ServerResponse::json(200, serving::tokenAnswer(access, refresh));
    }

    ServerResponse refresh(const ServerRequest& request) {
        // A result holds the new access token first and the refresh token second, the order
        // tokenAnswer takes them in. Without a result nothing is saved.
        const auto tokens = state_.refreshSession(bodyText(requestBody(request), "refresh_token"), clock_.now());
        if (!tokens) return problem(401, "Unauthorized", "Сессия недействительна: войдите снова.");
        state_.save();
        return ServerResponse::json(200, serving::tokenAnswer(tokens->first, tokens->second));
    }

    ServerResponse registerDevice(const Json& account, const ServerRequest& request) {
        const Json body = requestBody(request);
        const serving::ServerUser user = serverUserOf(account);
        const std::vector<std::string> points = pointIdsOf(account);
        std::string point = bodyText(body, "point_id");
        // A point the account does not have is replaced, not refused. With points a and b, asking
        // for c registers at a, and asking for b keeps b. An account without points gets the
        // state's primary point, or an empty one if none is set.
        if (std::find(points.begin(), points.end(), point) == points.end()) {
            point = points.empty() ? state_.document().value("primary_point_id", std::string()) : points.front();
        }
        // The body only proposes ids and a key. The answer carries the pair registerDevice
        // returned, and that is the pair the device must use from then on.
        const auto [id, key] = state_.registerDevice(user.id, bodyText(body, "installation_id"),
                                                     bodyText(body, "device_id"), bodyText(body, "api_key"));
        state_.save();
        return ServerResponse::json(200, serving::deviceRegistrationAnswer(id, key, point, false));
    }

    ServerResponse putInventoryCategories(const Json& account, const ServerRequest& request) {
        const std::string role = serverUserOf(account).role;
        // The role is reduced to a yes or no, and the last stored operation goes along with the
        // request. The outcome decides both the status and whether anything is stored.
        const serving::InventoryCategoryPutOutcome outcome = serving::inventoryCategoryPutOutcome(
            state_.inventoryCategories(), requestBody(request), role == "admin" || role == "super_admin",
            state_.lastInventoryCategoryOperation());
        if (outcome.stored) {
            state_.storeInventoryCategories(*outcome.stored, bodyText(requestBody(request), "operation_id"));
            // Runs after the new registry is stored, so what it reads from the state is already
            // the new one, and before the save, so one save covers both changes.
            followInventoryCategoryRegistry(state_, operationMember(account.value("user", Json::object()), "full_name"),
                                            clock_.now());
            state_.save();
        }
        return ServerResponse::json(outcome.status, outcome.answer);
    }

    // The two bike cards a transfer request names, none when either is
    // unknown or deleted.
    std::optional<std::pair<serving::TransferBikeCard, serving::TransferBikeCard>> transferCards(const Json& body) {
        const std::optional<StoredEntity> source = state_.entity("bikes", bodyText(body, "source_bike_id"));
        const std::optional<StoredEntity> target = state_.entity("bikes", bodyText(body, "target_bike_id"));
        if (!source || !target || source->operation == "delete" || target->operation == "delete" ||
            source->id == target->id) {
            return std::nullopt;
        }
        return std::make_pair(serving::TransferBikeCard{source->id, source->revision, source->payload},
                              serving::TransferBikeCard{target->id, target->revision, target->payload});
    }

    // The token is derived from the two cards as they are now, so it goes
    // stale with either card.
    static std::string transferPreviewToken(const serving::TransferBikeCard& source,
                                            const serving::TransferBikeCard& target) {
        // Cards a at revision 4 and b at revision 7 hash the text "a:4|b:7". Once a reaches
        // revision 5 the text is "a:5|b:7" and an earlier token no longer matches. The order
        // counts too: swapping source and target gives another token.
        return sha256HexOfText(source.id + ":" + std::to_string(source.revision) + "|" + target.id + ":" +
                               std::to_string(target.revision));
    }

    // What the server refuses: an old card that is neither sold nor written
    // off, a new card that is not free.
    static Json transferBlockers(const serving::TransferBikeCard& source, const serving::TransferBikeCard& target) {
        Json blockers = Json::array();
        // Trimming and lower-casing make " Sold " equal to "sold". A missing status reads as
        // empty, which blocks the transfer on either side.
        const std::string sourceStatus = toLowerText(trimText(source.payload.value("status", std::string())));
        const std::string targetStatus = toLowerText(trimText(target.payload.value("status", std::string())));
        if (sourceStatus != "sold" && sourceStatus != "written_off")
            blockers.push_back(
                Json{{"code", "source_not_retired"}, {"message", "Старая карточка должна быть продана или списана."}});
        if (targetStatus != "available" && targetStatus != "free")
            blockers.push_back(
                Json{{"code", "target_not_available"}, {"message", "Новая карточка должна быть свободна."}});
        return blockers;
    }

    // Changes nothing: it reports both cards, the reasons against the transfer and the token for
    // the cards as they stand. The role is checked before the cards, so a caller without the role
    // gets 403 whether or not the bikes exist.
    ServerResponse previewBikeTransfer(const Json& account, const ServerRequest& request) {
        const std::string role = serverUserOf(account).role;
        if (role != "admin" && role != "super_admin")
            return problem(403, "Forbidden", "Перенос номера и QR доступен только администратору.");
        const auto cards = transferCards(requestBody(request));
        if (!cards) return problem(404, "Not Found", "Карточка велосипеда не найдена.");
        return ServerResponse::json(
            200, serving::bikeIdentityPreviewAnswer(cards->first, cards->second,
                                                    transferPreviewToken(cards->first, cards->second),
                                                    transferBlockers(cards->first, cards->second)));
    }

    // Repeats every check of the preview on the current cards, because either may have changed
    // since. Blockers that the preview only lists become a 409 here.
    ServerResponse executeBikeTransfer(const Json& account, const ServerRequest& request) {
        const std::string role = serverUserOf(account).role;
        if (role != "admin" && role != "super_admin")
            return problem(403, "Forbidden", "Перенос номера и QR доступен только администратору.");
        const Json body = requestBody(request);
        auto cards = transferCards(body);
        if (!cards) return problem(404, "Not Found", "Карточка велосипеда не найдена.");
        if (!transferBlockers(cards->first, cards->second).empty())
            return problem(409, "Conflict", "Сервер запретил перенос номера и QR.");
        // Computed afresh from the current cards and handed over together with the request body,
        // so a decision can be made on whether the caller's preview still holds.
        const std::string token = transferPreviewToken(cards->first, cards->second);
        const serving::BikeIdentityExecuteOutcome outcome =
            serving::bikeIdentityExecuteOutcome(body, cards->first, cards->second, token);
        if (outcome.swapped) {
            const Instant now = clock_.now();
            // The cards' payloads are written as they stand after the outcome call. Both get the
            // same time and share one save.
            state_.writeEntity("bikes", cards->first.id, cards->first.payload, "upsert", now);
            state_.writeEntity("bikes", cards->second.id, cards->second.payload, "upsert", now);
            state_.save();
        }
        return ServerResponse::json(outcome.status, outcome.answer);
    }

    ServerResponse putRentalDocuments(const Json& account, const ServerRequest& request) {
        const Json body = requestBody(request);
        // Only super_admin counts as allowed here, while the inventory categories also accept
        // admin.
        const serving::RentalDocumentsPutOutcome outcome = serving::rentalDocumentsPutOutcome(
            state_.rentalDocuments(), body, serverUserOf(account).role == "super_admin",
            state_.lastRentalDocumentsOperation());
        if (outcome.stored) {
            state_.storeRentalDocuments(*outcome.stored, bodyText(body, "operation_id"));
            state_.save();
        }
        // A refusal goes out unchanged. Only a 200 is rebuilt together with the inventory
        // categories, so it has the same shape as the GET route's answer.
        if (outcome.status != 200) return ServerResponse::json(outcome.status, outcome.answer);
        return ServerResponse::json(200, serving::rentalDocumentsAnswer(outcome.answer, state_.inventoryCategories()));
    }

    ServerResponse users() {
        Json items = Json::array();
        for (const Json& account : state_.document().at("accounts")) {
            Json item = serving::userListItem(serverUserOf(account), pointIdsOf(account));
            // The rights rows the users service stored with the account.
            int n = 0;
            // Each row is copied, so the ids added below appear in the answer and not in the
            // state. Numbering restarts for each account: u1 with two rows gives perm-u1-1 and
            // perm-u1-2, so an id depends on the row's position.
            for (Json row : account.value("permission_rows", Json::array())) {
                row["id"] = "perm-" + serverUserOf(account).id + "-" + std::to_string(++n);
                row["user_id"] = serverUserOf(account).id;
                item["permissions"].push_back(std::move(row));
            }
            items.push_back(std::move(item));
        }
        return ServerResponse::json(200, serving::userListAnswer(std::move(items)));
    }

    ServerResponse pull(const ServerRequest& request) {
        const std::string text = queryValue(request, "cursor");
        // No cursor means the start of the feed, 0. Text that is not a whole number, or is
        // negative, is a 400.
        const std::optional<std::int64_t> cursor = text.empty() ? std::optional<std::int64_t>(0) : parseInteger(text);
        if (!cursor || *cursor < 0) return problem(400, "Bad Request", "Курсор ленты изменений не число.");
        // A cursor the feed never reached belongs to other data: the device
        // starts over from a snapshot.
        if (*cursor > state_.cursor()) return ServerResponse::json(200, serving::snapshotRequiredAnswer());
        std::vector<serving::FeedChange> changes;
        // Follows the sequence of the last change listed: from cursor 5, changes at 6 and 9 give
        // 9. This relies on changesAfter listing them in ascending sequence. With no changes the
        // device gets its own cursor back.
        std::int64_t next = *cursor;
        for (const StoredEntity& entity : state_.changesAfter(*cursor, kStandinPageSize)) {
            changes.push_back(
                {entity.type, entity.id, entity.revision, entity.payload, entity.operation, entity.changedAt});
            next = entity.sequence;
        }
        return ServerResponse::json(200, serving::feedPageAnswer(next, changes));
    }

    static std::optional<std::int64_t> parseInteger(const std::string& text) {
        try {
            std::size_t used = 0;
            const long long value = std::stoll(text, &used);
            // stoll stops at the first character it cannot use, so the count is compared with the
            // length: "12x" uses 2 of 3 characters and is refused. Leading spaces and a plus sign
            // are accepted, as stoll accepts them. Text without digits and numbers out of range
            // throw and give no value.
            return used == text.size() ? std::optional<std::int64_t>(value) : std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // With an empty kind the member named by key is the list. Otherwise the member must be an
    // object and the list is taken from it by kind. A missing key, a missing kind or a member of
    // another shape gives no names.
    std::vector<std::string> names(const char* key, const char* kind) const {
        Json list = state_.document().value(key, Json::array());
        if (*kind != '\0') list = list.is_object() ? list.value(kind, Json::array()) : Json::array();
        std::vector<std::string> read;
        for (const Json& name : list) {
            if (name.is_string()) read.push_back(name.get<std::string>());
        }
        return read;
    }

    // Called before any check, so dropped and refused requests are logged too. The file is opened
    // to append and closed on each call, so the line is written out before the answer is made.
    // Only the method and path are recorded, not the query or body.
    void logRequest(const ServerRequest& request) {
        std::ofstream log(requestLog_, std::ios::app);
        log << request.method << ' ' << request.path << '\n';
    }

    StandinState& state_;
    // Must stay declared before context_: members are initialised in declaration order, and
    // context_ derives its files directory from this path.
    std::filesystem::path requestLog_;
    const Clock& clock_;
    StandinClock* movableClock_ = nullptr;
    StandinRouteContext context_;
    StandinRouteTable table_;
    // Both switches live only in this object and are not part of the saved state, so new routes
    // start online and accepting deliveries.
    bool offline_ = false;
    bool failingDeliveries_ = false;
};

}  // namespace

// Builds the routes only to read their patterns and discards them at once. No handler runs, so
// neither the signing key nor the movable clock is passed.
std::vector<std::string> standinServedPaths(StandinState& state, const std::filesystem::path& requestLog,
                                            const Clock& clock) {
    return StandinRoutes(state, requestLog, clock).patterns();
}

StandinAnswerer standinAnswerer(StandinState& state, const std::filesystem::path& requestLog, const Clock& clock,
                                const StandinSigningKey* signingKey, StandinClock* movableClock) {
    // Shared ownership keeps the object at one address for the handlers' captured pointers and
    // alive as long as a copy of the callable exists. Copies share the same switches, so going
    // offline through one affects them all.
    auto routes = std::make_shared<StandinRoutes>(state, requestLog, clock, signingKey, movableClock);
    return [routes](const ServerRequest& request) { return routes->answer(request); };
}

void installStandinRoutes(serving::LoopbackHttpServer& server, StandinState& state,
                          const std::filesystem::path& requestLog, const Clock& clock,
                          const StandinSigningKey* signingKey, StandinClock* movableClock) {
    StandinAnswerer answer = standinAnswerer(state, requestLog, clock, signingKey, movableClock);
    // The stand-in runs for hours: it keeps no requests beyond its log.
    server.setFallback([answer = std::move(answer), &server](const ServerRequest& request) {
        ServerResponse response = answer(request);
        // Comes after the answer is made, so the request is no longer needed when the server's
        // kept requests are cleared.
        server.clearRequests();
        return response;
    });
}

}  // namespace nurv::standin
