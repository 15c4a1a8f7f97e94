#include "standin_state.h"

#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "core/crypto/secure_random.h"
#include "core/files/atomic_file.h"
#include "core/json/lenient_values.h"
#include "server_answers/rental_documents_answers.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

namespace nurv::standin {

namespace {

// Written by stateFromSeed and demanded by the loading constructor, so changing it makes existing
// state files unreadable.
constexpr int kStandinStateFormat = 1;
constexpr std::size_t kStandinTokenHexDigits = 64;

// "YYYY-MM-DDTHH:MM:SS[.fraction]Z": the only texts a seed's time shift moves.
bool isSeedUtcTime(const std::string& text) {
    // Static, so the pattern is compiled once although every string of the seed is tested. It
    // checks shape only: a month of 13 passes here and is left to the parser, while a bare date or
    // a time with a numeric offset does not match and stays unmoved.
    static const std::regex pattern(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?Z$)");
    return std::regex_match(text, pattern);
}

// Where a seed's times land when the seed is laid at `now`: the seed's
// anchor at `now` (to the minute) and every time moved with it, except the
// seeded working day, from the open shift's opening to the anchor. That day
// keeps its order but is pressed into today's hours when moving it whole
// would open the shift on the day before (a demo laid down shortly after
// midnight), since a shift of an earlier day counts as closed at 23:59.
class SeedTimes {
public:
    // The offset is cut to whole minutes: with an anchor at 12:00:00 and now at 09:30:45 three
    // days later, it is 2 days 21 h 30 min and the anchor lands on 09:30:00. dayStart_ is set only
    // when the day has to be pressed; while it is empty, every time takes the plain offset.
    SeedTimes(Instant anchor, Instant now, std::optional<Instant> dayStart)
        : anchor_(anchor),
          offset_(
              std::chrono::duration_cast<Duration>(std::chrono::duration_cast<std::chrono::minutes>(now - anchor))) {
        // A day that does not begin before the anchor has no length to press. Returning here also
        // keeps the division in operator() from having a zero divisor.
        if (!dayStart || *dayStart >= anchor) return;
        const Instant movedAnchor = anchor + offset_;
        CalendarFields midnight = now.toLocal().fields();
        midnight.hour = midnight.minute = midnight.second = midnight.microsecond = 0;
        const std::optional<Instant> todayStart = Instant::fromLocalFields(midnight);
        if (!todayStart) return;
        // The earliest allowed opening is 00:01 local time, one minute inside today.
        const Instant earliest = *todayStart + std::chrono::minutes(1);
        if (*dayStart + offset_ >= earliest) return;
        dayStart_ = *dayStart;
        // The smaller of the two keeps the pressed span from being negative. With now at 00:00:30
        // and an anchor on a whole minute, the moved anchor is 00:00, before 00:01, so the whole
        // day collapses onto 00:00.
        pressedStart_ = std::min(earliest, movedAnchor);
    }

    // Inside the pressed day a time keeps its share of the way from opening to anchor. For a day
    // from 08:00 to 18:00 pressed into 00:01 to 00:41, 13:00 has share 0.5, which is 20 minutes,
    // and becomes 00:21. Times before the opening or after the anchor take the plain offset and
    // still fall on the correct side of the pressed day.
    Instant operator()(Instant at) const {
        if (!dayStart_ || at < *dayStart_ || at > anchor_) return at + offset_;
        const Instant movedAnchor = anchor_ + offset_;
        const double share =
            static_cast<double>((at - *dayStart_).count()) / static_cast<double>((anchor_ - *dayStart_).count());
        // Cut to whole seconds, so two close times may land on the same second but do not change
        // places.
        const auto into = std::chrono::duration_cast<std::chrono::seconds>(
            Duration(static_cast<std::int64_t>(share * static_cast<double>((movedAnchor - pressedStart_).count()))));
        return pressedStart_ + std::chrono::duration_cast<Duration>(into);
    }

private:
    Instant anchor_;
    Duration offset_;
    std::optional<Instant> dayStart_;
    Instant pressedStart_;
};

// Walks arrays and objects to any depth and rewrites only string values; object keys are not
// examined. A string that has the right shape but does not parse as a time is returned as it was.
Json moveSeedTimes(const Json& value, const SeedTimes& times) {
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (!isSeedUtcTime(text)) return value;
        const std::optional<Instant> at = Instant::parseIso8601(text);
        return at ? Json(times(*at).toUtc().toIso8601()) : value;
    }
    if (value.is_array() || value.is_object()) {
        Json copy = value;
        for (auto& item : copy) item = moveSeedTimes(item, times);
        return copy;
    }
    return value;
}

// An absent member, a member that is not text and a parent that is not an object all give the
// empty string, so callers test for empty and need no type checks of their own.
std::string textMember(const Json& object, const char* key) {
    const Json* value = object.is_object() ? findMember(object, key) : nullptr;
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// The opening of the seed's earliest open shift: where its working day begins.
std::optional<Instant> seededDayStart(const Json& tables) {
    const Json* shifts = findMember(tables, "cash_shifts");
    std::optional<Instant> earliest;
    if (shifts == nullptr || !shifts->is_array()) return earliest;
    for (const Json& shift : *shifts) {
        if (textMember(shift, "status") != "open") continue;
        const std::optional<Instant> opened = Instant::parseIso8601(textMember(shift, "opened_at"));
        if (opened && (!earliest || *opened < *earliest)) earliest = opened;
    }
    return earliest;
}

// Sessions and devices hold this digest in place of the secret. A presented token is hashed the
// same way and the digests are compared.
std::string digestOf(const std::string& secret) { return sha256HexOfText(secret); }

// The at() calls throw when a member is missing, so each stored row must carry all five members
// that stateFromSeed and writeEntity write.
StoredEntity storedEntityOf(const std::string& type, const std::string& id, const Json& row) {
    StoredEntity entity;
    entity.type = type;
    entity.id = id;
    entity.payload = row.at("payload");
    entity.revision = row.at("revision").get<std::int64_t>();
    entity.sequence = row.at("sequence").get<std::int64_t>();
    entity.operation = row.at("operation").get<std::string>();
    entity.changedAt = row.at("changed_at").get<std::string>();
    return entity;
}

}  // namespace

// The first of the three times that parses wins, so an operation that occurred on 1 March but was
// created on 2 March is dated 1 March. The date is the local one: 22:30 UTC in a zone three hours
// ahead belongs to the next day. The result is empty when none of them parses.
std::string businessDateOf(const Json& row) {
    for (const char* key : {"occurred_at", "opened_at", "created_at"}) {
        const std::optional<Instant> at = Instant::parseIso8601(textMember(row, key));
        if (at) return formatDateYmd(at->toLocal());
    }
    return {};
}

// The date part is the UTC day, so 5 March 2024 gives "20240305-" and a random tail; two resets on
// one day are told apart by that tail.
std::string newDemoEpoch(Instant day) {
    const CalendarFields f = day.toUtc().fields();
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", f.year, f.month, f.day);
    return std::string(date) + "-" + randomHexString(8);
}

Json stateFromSeed(const Json& seed, Instant now, const std::string& epoch) {
    const Json* accounts = seed.is_object() ? findMember(seed, "accounts") : nullptr;
    const Json* tables = seed.is_object() ? findMember(seed, "tables") : nullptr;
    if (accounts == nullptr || !accounts->is_array() || tables == nullptr || !tables->is_object()) {
        throw std::runtime_error("seed has no accounts or no tables");
    }
    const std::optional<Instant> anchor = Instant::parseIso8601(textMember(seed, "seed_anchor"));
    if (!anchor) throw std::runtime_error("seed has no seed_anchor time");
    // One SeedTimes serves the drawers and all rows, so times that were in order in the seed stay
    // comparable after the move.
    const SeedTimes times(*anchor, now, seededDayStart(*tables));

    Json state = Json::object();
    state["format"] = kStandinStateFormat;
    state["demo_epoch"] = epoch;
    state["organisation"] = textMember(seed, "organisation");
    state["primary_point_id"] = textMember(seed, "primary_point_id");
    state["accounts"] = *accounts;
    // A section the seed lacks is stored as null, so the key exists for readers that use at().
    for (const char* key : {"expense_categories", "catalog_categories", "inventory_categories", "cash_drawers",
                            "rental_documents", "partners"}) {
        const Json* value = findMember(seed, key);
        state[key] = value != nullptr ? *value : Json(nullptr);
    }
    // Of the copied sections only the drawers have their times moved. This has to come before the
    // base_sequence step below, which compares reset_at with the moved created_at of the cash
    // rows.
    if (state["cash_drawers"].is_object()) state["cash_drawers"] = moveSeedTimes(state["cash_drawers"], times);
    Json entities = Json::object();
    std::int64_t sequence = 0;
    const std::string changedAt = now.toUtc().toIso8601();
    // Sequences run on across tables in iteration order: tables of 3 and 2 rows get 1 to 3 and 4
    // to 5, and the cursor ends at 5.
    for (const auto& [type, rows] : tables->items()) {
        if (!rows.is_array()) continue;
        for (const Json& row : rows) {
            const std::string id = textMember(row, "id");
            if (id.empty()) throw std::runtime_error("seed row of " + type + " has no id");
            Json payload = moveSeedTimes(row, times);
            // A seeded day moves with its times: the date is written again
            // from the moved time, as the server dates the rows it writes.
            if ((type == "cash_operations" || type == "cash_shifts") && payload.contains("date")) {
                const std::string date = businessDateOf(payload);
                if (!date.empty()) payload["date"] = date;
            }
            // The revision is kept both in the payload and in the row around it; writeEntity keeps
            // the two equal as well.
            payload["revision"] = 1;
            // Rows are keyed by id, so a second row with the same id in a table replaces the
            // first, whose sequence number is then simply not used.
            entities[type][id] = {{"payload", std::move(payload)},
                                  {"revision", 1},
                                  {"sequence", ++sequence},
                                  {"operation", "upsert"},
                                  {"changed_at", changedAt}};
        }
    }
    // A drawer was counted at its reset: the seeded cash rows of its point
    // made before then are in that count (the seed lists them first).
    if (state["cash_drawers"].is_object() && entities.contains("cash_operations")) {
        for (auto& [pointId, drawer] : state["cash_drawers"].items()) {
            const std::optional<Instant> reset = Instant::parseIso8601(textMember(drawer, "reset_at"));
            if (!drawer.is_object() || !reset) continue;
            // base_sequence becomes the highest sequence among the point's rows made strictly
            // before the reset, and never drops below the seed's own value. With rows 4 and 5 made
            // before the reset and 6 after it, the base is 5; a row made at the very moment of the
            // reset is not counted in.
            std::int64_t base = drawer.value("base_sequence", std::int64_t{0});
            for (const auto& [id, row] : entities["cash_operations"].items()) {
                const Json& payload = row.at("payload");
                const std::optional<Instant> made = Instant::parseIso8601(textMember(payload, "created_at"));
                if (textMember(payload, "point_id") == pointId && made && *made < *reset)
                    base = std::max(base, row.at("sequence").get<std::int64_t>());
            }
            drawer["base_sequence"] = base;
        }
    }
    state["entities"] = std::move(entities);
    state["created_at"] = changedAt;
    // The highest sequence handed out so far; writeEntity continues from the number after it.
    state["cursor"] = sequence;
    // These containers must exist even when empty, because the const readers fetch them with at(),
    // which throws on a missing key.
    state["sessions"] = Json::array();
    state["devices"] = Json::object();
    state["events"] = Json::object();
    return state;
}

// Takes the document as given, without checking it or writing it to disk.
StandinState::StandinState(std::filesystem::path file, Json state) : file_(std::move(file)), state_(std::move(state)) {}

StandinState::StandinState(std::filesystem::path file) : file_(std::move(file)) {
    std::ifstream stream(file_, std::ios::binary);
    if (!stream) throw std::runtime_error("no state file at " + file_.string());
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    const std::optional<Json> parsed = tryParseJson(text);
    // A document without a format member reads as 0 and is refused along with text that is not
    // JSON or not an object.
    if (!parsed || !parsed->is_object() || parsed->value("format", 0) != kStandinStateFormat) {
        throw std::runtime_error("state file " + file_.string() + " is not a stand-in state");
    }
    state_ = *parsed;
}

// Saves before returning, so the file has been written by the time the caller holds the state.
StandinState StandinState::create(std::filesystem::path file, Json state) {
    StandinState created(std::move(file), std::move(state));
    created.save();
    return created;
}

// Writes the whole document each time, with permissions for the owner only. Callers group their
// changes and then call this, since none of the changing methods below does.
void StandinState::save() const {
    ensureFolder(file_.parent_path());
    writeFileAtomically(file_, state_.dump(1), kOwnerOnlyFilePermissions);
}

// Hands out a live reference into the document and creates the section when it is missing. A value
// of another type under that key is replaced by an empty object, so this must not be used for
// array sections such as sessions.
Json& StandinState::section(const std::string& key) {
    Json& part = state_[key];
    if (!part.is_object()) part = Json::object();
    return part;
}

// Until the first writeEntity there is no last change, and the creation time stands in for it.
std::string StandinState::lastChangeTime() const {
    const std::string stored = textMember(state_, "last_change_at");
    return stored.empty() ? textMember(state_, "created_at") : stored;
}

std::string StandinState::demoEpoch() const { return textMember(state_, "demo_epoch"); }

std::int64_t StandinState::cursor() const { return state_.value("cursor", std::int64_t{0}); }

std::optional<Json> StandinState::accountByLogin(const std::string& login) const {
    // The typed login is trimmed and lower-cased, the stored one only lower-cased. An empty login
    // matches no account, even one without a login of its own.
    const std::string wanted = toLowerText(trimText(login));
    for (const Json& account : state_.at("accounts")) {
        if (toLowerText(textMember(account, "login")) == wanted && !wanted.empty()) return account;
    }
    return std::nullopt;
}

std::optional<Json> StandinState::accountByUserId(const std::string& userId) const {
    for (const Json& account : state_.at("accounts")) {
        if (textMember(account.value("user", Json::object()), "id") == userId) return account;
    }
    return std::nullopt;
}

bool StandinState::passwordMatches(const Json& account, const std::string& password) {
    // libsodium has to be initialised before its functions are used. The stored hash string
    // carries its own salt and cost settings, so nothing else is needed to verify a password.
    ensureSodiumInitialized();
    const std::string hash = textMember(account, "password_hash");
    if (hash.empty()) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// The clear tokens leave only through the returned pair. No expiry is stored: userOfAccessToken
// works it out from access_issued_at, so a changed lifetime also applies to sessions already open.
std::pair<std::string, std::string> StandinState::openSession(const std::string& userId, Instant now) {
    std::string access = randomHexString(kStandinTokenHexDigits);
    std::string refresh = randomHexString(kStandinTokenHexDigits);
    state_["sessions"].push_back({{"user_id", userId},
                                  {"access_sha256", digestOf(access)},
                                  {"refresh_sha256", digestOf(refresh)},
                                  {"access_issued_at", now.toUtc().toIso8601()}});
    return {std::move(access), std::move(refresh)};
}

std::optional<std::string> StandinState::userOfAccessToken(const std::string& token, Instant now) const {
    if (token.empty()) return std::nullopt;
    const std::string digest = digestOf(token);
    for (const Json& session : state_.at("sessions")) {
        if (textMember(session, "access_sha256") != digest) continue;
        // A session of no issue time (an older state file) is as expired.
        const std::optional<Instant> issued = Instant::parseIso8601(textMember(session, "access_issued_at"));
        // A token exactly kAccessTokenLifetime old is already expired, and one issued later than
        // now, as after the clock was set back, is refused too.
        if (!issued || now < *issued || now - *issued >= kAccessTokenLifetime) return std::nullopt;
        return textMember(session, "user_id");
    }
    // An access token replaced by a refresh still works for kRetiredAccessGrace, so requests
    // already under way do not fail. It ends sooner if the session that replaced it is itself
    // refreshed or removed.
    for (const auto& [refresh, spent] : spentRefreshes_)
        if (spent.retiredAccessDigest == digest && now >= spent.at && now - spent.at < kRetiredAccessGrace &&
            hasSessionOfRefresh(digestOf(spent.given.second)))
            return spent.userId;
    return std::nullopt;
}

bool StandinState::hasSessionOfRefresh(const std::string& refreshDigest) const {
    for (const Json& session : state_.at("sessions")) {
        if (textMember(session, "refresh_sha256") == refreshDigest) return true;
    }
    return false;
}

// Each refresh token opens a new pair once. Using R1 gives A2 and R2; R1 sent again within
// kRefreshRetryGrace, say because the answer was lost, gives the same A2 and R2. Once R2 has been
// used, R1 gives nothing.
std::optional<std::pair<std::string, std::string>> StandinState::refreshSession(const std::string& refreshToken,
                                                                                Instant now) {
    if (refreshToken.empty()) return std::nullopt;
    // Dropping old entries first is what ends the retry period, since the lookup further down does
    // not check the age again.
    std::erase_if(spentRefreshes_, [&](const auto& entry) { return now - entry.second.at > kRefreshRetryGrace; });
    const std::string digest = digestOf(refreshToken);
    Json& sessions = state_["sessions"];
    for (auto it = sessions.begin(); it != sessions.end(); ++it) {
        if (textMember(*it, "refresh_sha256") != digest) continue;
        // Both values are copied out before the erase, which destroys the session they are read
        // from. The loop returns straight after, so the invalid iterator is not used again.
        const std::string userId = textMember(*it, "user_id");
        const std::string retiredAccess = textMember(*it, "access_sha256");
        sessions.erase(it);
        auto given = openSession(userId, now);
        // The pair is kept here in clear because the document holds only digests, from which a
        // retry could not be answered.
        spentRefreshes_.insert_or_assign(digest, SpentRefresh{given, now, retiredAccess, userId});
        return given;
    }
    // The same token again: the pair given for it, unless that pair has been
    // refreshed or signed out since.
    const auto spent = spentRefreshes_.find(digest);
    if (spent != spentRefreshes_.end() && hasSessionOfRefresh(digestOf(spent->second.given.second)))
        return spent->second.given;
    return std::nullopt;
}

// A device keeps its id, key and acknowledged cursor only if the id is known, the installation is
// the same and the key matches. Failing any of these, it becomes a new device with a fresh id and
// key and starts at cursor 0.
std::pair<std::string, std::string> StandinState::registerDevice(const std::string& userId,
                                                                 const std::string& installationId,
                                                                 const std::string& knownDeviceId,
                                                                 const std::string& knownDeviceKey) {
    Json& devices = state_["devices"];
    std::string deviceId = knownDeviceId;
    const bool reused = !deviceId.empty() && devices.contains(deviceId) &&
                        textMember(devices[deviceId], "installation_id") == installationId &&
                        deviceKeyMatches(deviceId, knownDeviceKey);
    if (!reused) deviceId = generateUuidV4();
    std::string key = reused ? knownDeviceKey : randomHexString(kStandinTokenHexDigits);
    // Read before the device's entry is overwritten below, which would otherwise lose the cursor.
    const std::int64_t acknowledged = reused ? devices[deviceId].value("acknowledged_cursor", std::int64_t{0}) : 0;
    // Everyone who signed in on the device stays among those whose queued
    // changes it may still carry.
    Json signedIn = reused ? devices[deviceId].value("signed_in_user_ids", Json::array()) : Json::array();
    if (!signedIn.is_array()) signedIn = Json::array();
    if (std::find(signedIn.begin(), signedIn.end(), Json(userId)) == signedIn.end()) signedIn.push_back(userId);
    devices[deviceId] = {{"user_id", userId},
                         {"installation_id", installationId},
                         {"key_sha256", digestOf(key)},
                         {"acknowledged_cursor", acknowledged},
                         {"signed_in_user_ids", std::move(signedIn)}};
    return {deviceId, std::move(key)};
}

// Looks at every device entry of the same installation, because a failed reuse registers the
// installation again under a new id. If user A signed in on D1 and user B later on D2 of the same
// installation, D2 carries A's changes too. Without an installation id only the device's own entry
// counts.
bool StandinState::deviceCarries(const std::string& deviceId, const std::string& userId) const {
    const Json& devices = state_.at("devices");
    if (userId.empty() || !devices.contains(deviceId)) return false;
    const std::string installation = textMember(devices.at(deviceId), "installation_id");
    for (const auto& [id, device] : devices.items()) {
        if (id != deviceId && (installation.empty() || textMember(device, "installation_id") != installation)) continue;
        if (textMember(device, "user_id") == userId) return true;
        const Json signedIn = device.value("signed_in_user_ids", Json::array());
        if (signedIn.is_array() && std::find(signedIn.begin(), signedIn.end(), Json(userId)) != signedIn.end())
            return true;
    }
    return false;
}

bool StandinState::deviceKeyMatches(const std::string& deviceId, const std::string& deviceKey) const {
    const Json& devices = state_.at("devices");
    if (deviceId.empty() || deviceKey.empty() || !devices.contains(deviceId)) return false;
    return textMember(devices.at(deviceId), "key_sha256") == digestOf(deviceKey);
}

std::string StandinState::deviceUserId(const std::string& deviceId) const {
    const Json& devices = state_.at("devices");
    return devices.contains(deviceId) ? textMember(devices.at(deviceId), "user_id") : std::string();
}

void StandinState::acknowledge(const std::string& deviceId, std::int64_t cursor) {
    Json& devices = state_["devices"];
    // The check keeps operator[] from creating an entry for an unknown device.
    if (devices.contains(deviceId)) devices[deviceId]["acknowledged_cursor"] = cursor;
}

// An unknown device has acknowledged nothing, so it reads as 0, before the first sequence.
std::int64_t StandinState::acknowledgedCursor(const std::string& deviceId) const {
    const Json& devices = state_.at("devices");
    return devices.contains(deviceId) ? devices.at(deviceId).value("acknowledged_cursor", std::int64_t{0}) : 0;
}

// Each entity appears once, at its latest sequence, because a rewrite replaces its row; deletions
// are included so that clients learn of them.
std::vector<StoredEntity> StandinState::changesAfter(std::int64_t cursor, std::size_t limit) const {
    std::vector<StoredEntity> changes;
    for (const auto& [type, rows] : state_.at("entities").items()) {
        for (const auto& [id, row] : rows.items()) {
            if (row.at("sequence").get<std::int64_t>() > cursor) changes.push_back(storedEntityOf(type, id, row));
        }
    }
    std::sort(changes.begin(), changes.end(),
              [](const StoredEntity& a, const StoredEntity& b) { return a.sequence < b.sequence; });
    // The cut must follow the sort, since rows are stored by type and id. After cursor 2 with rows
    // 7, 3 and 5 and a limit of 2, the answer is 3 and 5, and the next call from 5 finds 7;
    // cutting first could skip a row for good.
    if (changes.size() > limit) changes.resize(limit);
    return changes;
}

// A deleted entity is returned as well; its operation tells it from a live one.
std::optional<StoredEntity> StandinState::entity(const std::string& type, const std::string& id) const {
    const Json& entities = state_.at("entities");
    if (!entities.contains(type) || !entities.at(type).contains(id)) return std::nullopt;
    return storedEntityOf(type, id, entities.at(type).at(id));
}

// An empty list of types selects all of them. A type whose rows are all deleted gives an empty
// array, while one that was never stored is absent from the result.
Json StandinState::liveTables(const std::vector<std::string>& types) const {
    Json tables = Json::object();
    for (const auto& [type, rows] : state_.at("entities").items()) {
        if (!types.empty() && std::find(types.begin(), types.end(), type) == types.end()) continue;
        Json list = Json::array();
        for (const auto& [id, row] : rows.items()) {
            if (row.at("operation") != "delete") list.push_back(row.at("payload"));
        }
        tables[type] = std::move(list);
    }
    return tables;
}

// Adds or replaces one row and moves the cursor. With the cursor at 41 and a stored revision of 2,
// the row gets revision 3 and sequence 42. Deletion is also a write, so the row remains and an
// entity written again later goes on counting its revisions.
StoredEntity StandinState::writeEntity(const std::string& type, const std::string& id, Json payload,
                                       const std::string& operation, Instant now) {
    // Creates the type and the row when missing; a new row is null, which the next line takes as
    // revision 1.
    Json& row = state_["entities"][type][id];
    const std::int64_t revision = row.is_object() ? row.value("revision", std::int64_t{0}) + 1 : 1;
    const std::int64_t sequence = cursor() + 1;
    if (!payload.is_object()) payload = Json::object();
    // The id and revision given here override whatever the caller's payload says.
    payload["id"] = id;
    payload["revision"] = revision;
    row = {{"payload", std::move(payload)},
           {"revision", revision},
           {"sequence", sequence},
           {"operation", operation},
           {"changed_at", now.toUtc().toIso8601()}};
    StoredEntity written = storedEntityOf(type, id, row);
    // Later writes to the document may move the row: it is read first.
    state_["cursor"] = sequence;
    state_["last_change_at"] = written.changedAt;
    return written;
}

std::optional<Json> StandinState::seenEvent(const std::string& eventId) const {
    const Json& events = state_.at("events");
    if (!events.contains(eventId)) return std::nullopt;
    return events.at(eventId);
}

// Replaces any outcome already stored under the same event id.
void StandinState::rememberEvent(const std::string& eventId, Json outcome) {
    state_["events"][eventId] = std::move(outcome);
}

// A reference into the live document, not a copy, so a later store shows through it.
const Json& StandinState::inventoryCategories() const { return state_.at("inventory_categories"); }

std::string StandinState::lastInventoryCategoryOperation() const {
    return textMember(state_, "inventory_category_operation");
}

// The registry and the operation that produced it are set together. Unlike writeEntity this does
// not advance the cursor, so changesAfter does not report the change.
void StandinState::storeInventoryCategories(Json registry, const std::string& operationId) {
    state_["inventory_categories"] = std::move(registry);
    state_["inventory_category_operation"] = operationId;
}

// A seed without this section leaves null here, which is answered with the empty document.
Json StandinState::rentalDocuments() const {
    const Json* stored = findMember(state_, "rental_documents");
    return stored != nullptr && stored->is_object() ? *stored : serving::emptyRentalDocumentsDocument();
}

std::string StandinState::lastRentalDocumentsOperation() const {
    return textMember(state_, "rental_documents_operation");
}

// Works as storeInventoryCategories does: document and operation id change together and the cursor
// stays where it is.
void StandinState::storeRentalDocuments(Json document, const std::string& operationId) {
    state_["rental_documents"] = std::move(document);
    state_["rental_documents_operation"] = operationId;
}

}  // namespace nurv::standin
