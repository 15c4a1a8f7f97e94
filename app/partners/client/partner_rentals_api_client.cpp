/*
 * Turns calls for partner data into HTTP paths and JSON answers into typed records. A typical read
 * builds its path with partnerRequestPath, awaits send, which runs the request function given at
 * construction, and hands the answer to a reader. The readers throw FormatError when a required
 * field has the wrong shape and leave optional fields unset. Money stays text all the way, so no
 * amount passes through floating point. The client keeps nothing from one answer to the next;
 * paging is up to the caller.
 */
#include "partners/client/partner_rentals_api_client.h"

#include "core/base/text.h"
#include "core/json/loose_json.h"
#include "core/json/value_coercion.h"

#include <QByteArray>
#include <QUrl>

#include <regex>
#include <utility>

namespace nurv {

namespace {

const char* badAnswerText() { return "Некорректный ответ сервера"; }

// A missing or null list reads as no bikes, while any other value that is not an array fails the
// whole answer.
std::vector<PartnerBikeRef> readBikeRefs(const Json& object, const char* key) {
    std::vector<PartnerBikeRef> bikes;
    const Json list = object.value(key, Json());
    if (list.is_null()) return bikes;
    if (!list.is_array()) throw FormatError(badAnswerText());
    for (const Json& item : list) {
        const Json bike = decodeServerJsonObject(item);
        PartnerBikeRef ref;
        const Json name = bike.value("name", Json());
        if (name.is_string()) ref.name = trimText(name.get<std::string>());
        const Json number = bike.value("inventory_number", Json());
        if (number.is_string()) {
            // The number is kept as sent, without the trimming the name gets. Numeric values
            // become text too: 42 gives "42" and 12.5 gives "12.5"; any other type leaves the
            // field unset.
            ref.inventory_number = number.get<std::string>();
        } else if (number.is_number_integer()) {
            ref.inventory_number = std::to_string(number.get<std::int64_t>());
        } else if (number.is_number()) {
            ref.inventory_number = number.dump();
        }
        bikes.push_back(std::move(ref));
    }
    return bikes;
}

// A number inside a string, such as "7", counts as no value, just like null or a missing key.
// Callers then choose between a default and an error.
std::optional<std::int64_t> optionalInteger(const Json& object, const char* key) {
    const Json value = object.value(key, Json());
    if (!value.is_number()) return std::nullopt;
    // Truncated toward zero; nothing beyond the 64-bit range.
    return tryCoerceToInteger(value);
}

// Makes the empty result of optionalInteger an error, so a count that is missing or sent as text
// stops the page instead of reading as 0.
std::int64_t requiredInteger(const Json& object, const char* key) {
    const std::optional<std::int64_t> value = optionalInteger(object, key);
    if (!value) throw FormatError(badAnswerText());
    return *value;
}

// A bad date never rejects the record around it: a value that is not text simply leaves the field
// unset.
std::optional<Instant> optionalInstant(const Json& object, const char* key) {
    const Json value = object.value(key, Json());
    if (!value.is_string()) return std::nullopt;
    return Instant::parseIso8601(value.get<std::string>());
}

// Stricter than readBikeRefs: a missing or null list is an error here, and only an empty array
// gives an empty result.
std::vector<Json> requiredObjectList(const Json& object, const char* key) {
    const Json list = object.value(key, Json());
    if (!list.is_array()) throw FormatError(badAnswerText());
    std::vector<Json> items;
    for (const Json& item : list) items.push_back(decodeServerJsonObject(item));
    return items;
}

// Converting to UTC first keeps the bounds sent independent of the offset the instant was made
// with.
std::string utcText(const Instant& instant) { return instant.toUtc().toIso8601(); }

}  // namespace

// The path is copied as it stands and only the pairs are encoded, so an id placed in the path must
// go through partnerPathSegment first. For "/a" with limit 100 and offset 0 the result is
// "/a?limit=100&offset=0".
std::string partnerRequestPath(const std::string& path, const std::vector<std::pair<std::string, std::string>>& pairs) {
    if (pairs.empty()) return path;
    std::string text = path;
    char separator = '?';
    for (const auto& [key, value] : pairs) {
        // Encoding both sides keeps reserved characters inside their pair: the value "x&y" becomes
        // "x%26y" and cannot start a second parameter.
        const QByteArray encodedKey = QUrl::toPercentEncoding(toQString(key));
        const QByteArray encodedValue = QUrl::toPercentEncoding(toQString(value));
        text += separator;
        text.append(encodedKey.constData(), static_cast<std::size_t>(encodedKey.size()));
        text += '=';
        text.append(encodedValue.constData(), static_cast<std::size_t>(encodedValue.size()));
        separator = '&';
    }
    return text;
}

void requirePagedAnswerShape(const Json& answer) {
    if (!answer.is_object() || !answer.contains("items") || !answer.at("items").is_array())
        throw FormatError(badAnswerText());
    for (const char* key : {"limit", "offset"}) {
        // A key that is present with null is refused as well, because null is not a number; only a
        // missing key passes.
        if (answer.contains(key) && !answer.at(key).is_number()) throw FormatError(badAnswerText());
    }
    // Decoded for the check alone and then dropped, so that a bad item fails the page before the
    // caller's reader has run on any of them.
    for (const Json& item : answer.at("items")) decodeServerJsonObject(item);
}

// PagedItems::isLastPage compares against this value: with the default 100, a page of 40 items
// ends the list and a page of 100 does not.
std::int64_t pagedAnswerLimit(const Json& answer) { return optionalInteger(answer, "limit").value_or(100); }

std::string requirePartnerMoneyText(const Json& object, const std::string& key) {
    // Compiled once and shared by later calls. "12.50" and "-3.00" match; "12.5", ".50" and
    // "1,200.00" do not, and a JSON number is refused before the pattern is tried.
    static const std::regex money("^-?\\d+\\.\\d{2}$");
    const Json value = object.value(key, Json());
    if (!value.is_string() || !std::regex_match(value.get<std::string>(), money))
        throw FormatError("Некорректная денежная сумма сервера");
    return value.get<std::string>();
}

PayoutReadiness readPayoutReadiness(const Json& value) {
    const Json object = decodeServerJsonObject(value);
    const Json agreement = decodeServerJsonObject(object.value("agreement", Json()));
    PayoutReadiness readiness;
    // Only the JSON literal true counts; 1, "true", null or a missing key all read as false. The
    // withdrawal flag below follows the same rule.
    readiness.requisites_filled = object.value("requisites_filled", Json()) == Json(true);
    const Json state = agreement.value("state", Json());
    // Any other type leaves the record's default "none" in place.
    if (state.is_string()) readiness.agreement_state = state.get<std::string>();
    readiness.agreement_version = optionalInteger(agreement, "version");
    readiness.agreement_signed_at = optionalInstant(agreement, "signed_at");
    readiness.agreement_expires_at = optionalInstant(agreement, "expires_at");
    readiness.agreement_bikes = readBikeRefs(agreement, "bikes");
    const Json awaiting = object.value("awaiting", Json());
    // Null or missing means nothing is awaited, and both awaiting fields stay unset; the check
    // must come before the decoding, which expects an object.
    if (!awaiting.is_null()) {
        const Json pending = decodeServerJsonObject(awaiting);
        readiness.awaiting_version = optionalInteger(pending, "version");
        readiness.awaiting_expires_at = optionalInstant(pending, "expires_at");
    }
    readiness.current_bikes = readBikeRefs(object, "current_bikes");
    readiness.missing_bikes = readBikeRefs(object, "missing_bikes");
    readiness.returned_bikes = readBikeRefs(object, "returned_bikes");
    readiness.can_request_withdrawal = object.value("can_request_withdrawal", Json()) == Json(true);
    const Json blockers = object.value("blockers", Json());
    // Read leniently, unlike the bike lists: a value that is not an array gives no blockers, and
    // entries that are not text are skipped.
    if (blockers.is_array()) {
        for (const Json& blocker : blockers)
            if (blocker.is_string()) readiness.blockers.push_back(blocker.get<std::string>());
    }
    return readiness;
}

PartnerSettlementPage readPartnerSettlementPage(const Json& value) {
    const Json object = decodeServerJsonObject(value);
    const Json currency = object.value("currency", Json());
    // The currency must be text that is not blank, but it serves only as a check on the answer:
    // the page does not carry it.
    if (!currency.is_string() || trimText(currency.get<std::string>()).empty())
        throw FormatError("Отсутствует поле currency");
    PartnerSettlementPage page;
    // Each total is required, so one malformed amount fails the whole page and no partly filled
    // record reaches the caller.
    page.paid_rent_net = requirePartnerMoneyText(object, "paid_rent_net");
    page.accrued = requirePartnerMoneyText(object, "accrued");
    page.paid_out = requirePartnerMoneyText(object, "paid_out");
    page.outstanding = requirePartnerMoneyText(object, "outstanding");
    page.opening_outstanding = requirePartnerMoneyText(object, "opening_outstanding");
    page.closing_outstanding = requirePartnerMoneyText(object, "closing_outstanding");
    page.unreconciled_count = requiredInteger(object, "unreconciled_count");
    page.complete = object.value("complete", Json()) == Json(true);
    // Unlike the count above, the total may be absent, and callers have to handle a page without
    // it.
    page.total = optionalInteger(object, "total");
    page.items = requiredObjectList(object, "items");
    return page;
}

PartnerPayoutPage readPartnerPayoutPage(const Json& value) {
    const Json object = decodeServerJsonObject(value);
    PartnerPayoutPage page;
    page.paid_total = requirePartnerMoneyText(object, "paid_total");
    page.total = requiredInteger(object, "total");
    // Falls back to the total, which therefore has to be read first: a total of 12 without an
    // applied count gives 12 for both.
    page.applied_count = optionalInteger(object, "applied_count").value_or(page.total);
    page.items = requiredObjectList(object, "items");
    return page;
}

std::string partnerPathSegment(const std::string& id) {
    // Percent-encoding leaves dots unchanged, and URL handling treats these two segments as steps
    // within the path, so they are refused by name. A dot inside a longer id, as in "a.b", is
    // accepted.
    const bool dots = id == "." || id == "..";
    bool refused = id.empty() || dots;
    for (const char c : id) {
        // Where char is signed, the UTF-8 bytes of non-Latin letters are negative and would fall
        // below 0x20; the cast keeps such ids from being refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) refused = true;
    }
    if (refused) throw ArgumentError("Unsupported partner path segment");
    const QByteArray encoded = QUrl::toPercentEncoding(toQString(id));
    return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

std::string partnerDetailCode(const std::string& body) {
    // Read in place: a refused answer's body is never copied or printed.
    const std::optional<Json> decoded = tryParseJson(body);
    if (!decoded || !decoded->is_object()) return {};
    const Json* detail = findMember(*decoded, "detail");
    // An error body with {"detail": {"code": "x"}} gives "x"; one with plain text, {"detail":
    // "x"}, gives the empty string.
    if (detail == nullptr || !detail->is_object()) return {};
    return memberString(*detail, "code").value_or(std::string());
}

std::string partnerConflictCode(const ApiHttpError& error) {
    return error.status() == 409 ? partnerDetailCode(error.body()) : std::string();
}

bool partnerCapabilityPresent(const Json& capabilities, const std::string& key) {
    if (!capabilities.is_object()) return false;
    const Json value = capabilities.value(key, Json());
    // JSON numbers compare by value, so 1.0 counts as present too, while true, "1" and 2 do not.
    return value.is_number() && value == Json(1);
}

// The database is borrowed, not owned: storage() dereferences the pointer, so it must be non-null
// by then and must outlive the client.
PartnerRentalsApiClient::PartnerRentalsApiClient(Request request, MainDatabase* storage,
                                                 std::function<std::string()> actorId, std::string baseAddress,
                                                 std::function<std::string()> partnerAccountKey,
                                                 std::function<std::string()> actorName)
    : request_(std::move(request)),
      storage_(storage),
      actorId_(std::move(actorId)),
      baseAddress_(std::move(baseAddress)),
      partnerAccountKey_(std::move(partnerAccountKey)),
      actorName_(std::move(actorName)) {}

// The arguments are taken by value so that the coroutine owns them while it is suspended;
// references to a caller's temporaries could dangle. The request function lives in the client,
// which therefore has to outlive a running call.
QCoro::Task<Json> PartnerRentalsApiClient::send(std::string method, std::string path, std::optional<Json> body) const {
    Json answer = co_await request_(std::move(method), std::move(path), std::move(body));
    co_return answer;
}

// Asks the callback on every call instead of keeping the value from construction, so the answer
// can change with the login. The two accessors below work the same way, and an unset callback
// gives "".
std::string PartnerRentalsApiClient::actorId() const { return actorId_ ? actorId_() : std::string(); }

std::string PartnerRentalsApiClient::partnerAccountKey() const {
    return partnerAccountKey_ ? partnerAccountKey_() : std::string();
}

std::string PartnerRentalsApiClient::actorName() const { return actorName_ ? actorName_() : std::string(); }

// Fetches one page per call. A caller that wants the whole list repeats it with a growing offset
// until isLastPage() holds.
QCoro::Task<PagedItems<PartnerProfile>> PartnerRentalsApiClient::fetchPartnersPage(std::int64_t offset) const {
    const std::string path =
        partnerRequestPath("/api/partner-rentals/partners", {{"limit", "100"}, {"offset", std::to_string(offset)}});
    const Json answer = co_await send("GET", path, std::nullopt);
    co_return readPagedItems<PartnerProfile>(answer, [](const Json& item) { return readPartnerProfile(item); });
}

QCoro::Task<PartnerProfile> PartnerRentalsApiClient::fetchMyPartnerProfile() const {
    Json answer = co_await send("GET", "/api/partner-rentals/me", std::nullopt);
    co_return readPartnerProfile(decodeServerJsonObject(std::move(answer)));
}

QCoro::Task<PayoutReadiness> PartnerRentalsApiClient::fetchPayoutReadiness(std::optional<std::string> partnerId) const {
    std::string path = "/api/partner-rentals/payout-readiness";
    if (partnerId) path = partnerRequestPath(path, {{"partner_id", *partnerId}});
    const Json answer = co_await send("GET", path, std::nullopt);
    co_return readPayoutReadiness(answer);
}

// Limit and offset are always sent and the other pairs only when given: a default query without a
// partner asks for "/api/partner-rentals/settlements?limit=100&offset=0".
QCoro::Task<PartnerSettlementPage> PartnerRentalsApiClient::fetchPartnerSettlements(
    std::optional<std::string> partnerId, PartnerSettlementsQuery query) const {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (query.from) pairs.emplace_back("from", utcText(*query.from));
    if (query.to) pairs.emplace_back("to", utcText(*query.to));
    pairs.emplace_back("limit", std::to_string(query.limit));
    pairs.emplace_back("offset", std::to_string(query.offset));
    if (partnerId) pairs.emplace_back("partner_id", *partnerId);
    const std::string path = partnerRequestPath("/api/partner-rentals/settlements", pairs);
    const Json answer = co_await send("GET", path, std::nullopt);
    co_return readPartnerSettlementPage(answer);
}

QCoro::Task<PagedItems<Json>> PartnerRentalsApiClient::fetchPartnerFleetPage(std::string kind,
                                                                             std::optional<std::string> partnerId,
                                                                             std::int64_t offset) const {
    // The check precedes the first await, so nothing is sent for an unknown kind. As this is a
    // coroutine, the error reaches the caller when the task is awaited.
    if (kind != "bikes" && kind != "rentals") throw ArgumentError("Unsupported partner fleet kind: " + kind);
    std::vector<std::pair<std::string, std::string>> pairs{{"limit", "100"}, {"offset", std::to_string(offset)}};
    if (partnerId) pairs.emplace_back("partner_id", *partnerId);
    // Each path written out: the stand-in coverage test reads the routes sent.
    const std::string path = kind == "bikes" ? partnerRequestPath("/api/partner-rentals/bikes", pairs)
                                             : partnerRequestPath("/api/partner-rentals/rentals", pairs);
    const Json answer = co_await send("GET", path, std::nullopt);
    // The items stay raw JSON; readPagedItems has already checked their shape, so the reader just
    // passes them through.
    co_return readPagedItems<Json>(answer, [](const Json& item) { return item; });
}

// The result carries no limit and has no isLastPage(), so the caller that pages through payouts
// has to track the end of the list itself.
QCoro::Task<PartnerPayoutPage> PartnerRentalsApiClient::fetchPartnerPayoutsPage(
    std::int64_t offset, std::optional<std::string> partnerId) const {
    std::vector<std::pair<std::string, std::string>> pairs{{"limit", "100"}, {"offset", std::to_string(offset)}};
    if (partnerId) pairs.emplace_back("partner_id", *partnerId);
    const std::string path = partnerRequestPath("/api/partner-rentals/payouts", pairs);
    const Json answer = co_await send("GET", path, std::nullopt);
    co_return readPartnerPayoutPage(answer);
}

// The partner id is mandatory here and is sent even when empty, as "partner_id=". The result is
// the bare list, without the limit a PagedItems would carry.
QCoro::Task<std::vector<Json>> PartnerRentalsApiClient::fetchPartnerWithdrawalRequests(std::string partnerId,
                                                                                       std::int64_t offset) const {
    const std::string path =
        partnerRequestPath("/api/partner-rentals/withdrawal-requests",
                           {{"partner_id", partnerId}, {"limit", "100"}, {"offset", std::to_string(offset)}});
    Json answer = co_await send("GET", path, std::nullopt);
    co_return requiredObjectList(decodeServerJsonObject(std::move(answer)), "items");
}

QCoro::Task<Json> PartnerRentalsApiClient::fetchPartnerCapabilities() const {
    Json answer = co_await send("GET", "/api/partner-rentals/capabilities", std::nullopt);
    co_return decodeServerJsonObject(std::move(answer));
}

// Returns the answer as it came, without the object check that the capabilities and settings reads
// make, so the caller has to test its shape.
QCoro::Task<Json> PartnerRentalsApiClient::fetchPartnerDashboard(std::optional<Instant> from,
                                                                 std::optional<std::string> partnerId,
                                                                 std::optional<Instant> to) const {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (partnerId) pairs.emplace_back("partner_id", *partnerId);
    if (from) pairs.emplace_back("from", utcText(*from));
    if (to) pairs.emplace_back("to", utcText(*to));
    Json answer = co_await send("GET", partnerRequestPath("/api/partner-rentals/dashboard", pairs), std::nullopt);
    co_return answer;
}

QCoro::Task<Json> PartnerRentalsApiClient::fetchPartnerSettings() const {
    Json answer = co_await send("GET", "/api/partner-rentals/settings", std::nullopt);
    co_return decodeServerJsonObject(std::move(answer));
}

QCoro::Task<PartnerProfile> PartnerRentalsApiClient::updatePartnerRecord(std::string partnerId, Json body) const {
    // An empty id throws here, before the request, which keeps the PATCH from going to the bare
    // collection path. An id such as "a b" is sent as "a%20b".
    const std::string path = std::string("/api/partner-rentals/partners/") + partnerPathSegment(partnerId);
    std::optional<Json> sent = std::move(body);
    Json answer = co_await send("PATCH", path, std::move(sent));
    co_return readPartnerProfile(decodeServerJsonObject(std::move(answer)));
}

// The body goes out unchecked, and the profile returned is read from the server's answer, not from
// the values sent.
QCoro::Task<PartnerProfile> PartnerRentalsApiClient::createPartnerRecord(Json body) const {
    std::optional<Json> sent = std::move(body);
    Json answer = co_await send("POST", "/api/partner-rentals/partners", std::move(sent));
    co_return readPartnerProfile(decodeServerJsonObject(std::move(answer)));
}

}  // namespace nurv
