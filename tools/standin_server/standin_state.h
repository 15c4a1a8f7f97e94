#pragma once
// The stand-in server's organisation: accounts, sessions, devices and every
// entity with its revision and place in the change feed, kept as one JSON
// document in one file. Secrets (passwords, tokens, device keys) are kept
// only as digests; each change is saved before it is answered.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv::standin {

// How long a spent refresh token still gets the pair given for it: longer
// than a desk awaits a refresh answer before it keeps its token.
inline constexpr Duration kRefreshRetryGrace = std::chrono::minutes(15);
// How long the access token a refresh replaced is still taken: a desk
// starts a refresh with each call, so a call of its own may still be on its
// way with the token it took a moment before (its longest time-out).
inline constexpr Duration kRetiredAccessGrace = std::chrono::seconds(30);
// How long an access token is taken from its issue: the desk refreshes
// its session before its calls, so a token lives for a working stretch,
// not for the whole session.
inline constexpr Duration kAccessTokenLifetime = std::chrono::minutes(30);

// A text of eight decimal digits of `day` (yyyymmdd), "-" and eight random
// lower-case hexadecimal digits.
std::string newDemoEpoch(Instant day);

// A fresh state from the seed document: entities numbered in the feed in
// seed order with revision 1, every ISO-8601 UTC time of their payloads moved
// by `now` minus the seed's anchor (so the running rentals run now), under
// the given demo epoch. A seed without accounts or tables is refused
// (std::runtime_error).
Json stateFromSeed(const Json& seed, Instant now, const std::string& epoch);

// The business date the server writes on a cash row or a shift: the
// calendar day (yyyy-MM-dd) of its `occurred_at`, else `opened_at`, else
// `created_at`, in the point's zone (the machine's: the stand-in runs beside
// the desks it serves); empty when none of them is a time.
std::string businessDateOf(const Json& row);

// An entity as the feed serves it.
struct StoredEntity {
    std::string type;
    std::string id;
    Json payload;
    std::int64_t revision = 0;
    std::int64_t sequence = 0;
    std::string operation;  // "upsert" or "delete"
    std::string changedAt;
};

class StandinState {
public:
    // Reads the state file; std::runtime_error when it is missing or not a
    // state document.
    explicit StandinState(std::filesystem::path file);
    // Starts the file over from `state` (a document of stateFromSeed).
    static StandinState create(std::filesystem::path file, Json state);

    // Writes the state file whole: a new file renamed over the old one.
    void save() const;
    const Json& document() const { return state_; }
    // A top-level part of the state kept by one area (the cash drawers),
    // made an object when missing.
    Json& section(const std::string& key);
    void setPart(const std::string& key, Json value) { state_[key] = std::move(value); }
    // Puts back a document read before a change that was refused halfway.
    void restore(Json document) { state_ = std::move(document); }
    // When the feed last changed (ISO-8601 UTC), empty before any change.
    std::string lastChangeTime() const;
    std::string demoEpoch() const;
    std::int64_t cursor() const;

    // Accounts. The account object of a login (any letter case), or none.
    std::optional<Json> accountByLogin(const std::string& login) const;
    std::optional<Json> accountByUserId(const std::string& userId) const;
    static bool passwordMatches(const Json& account, const std::string& password);

    // Sessions: a fresh access and refresh token pair for the user, issued
    // at `now`; the user id of an access token of a current session issued
    // less than kAccessTokenLifetime before `now`; a refresh that retires
    // the old pair (its access token is taken kRetiredAccessGrace more, for
    // the calls already on their way, while the new pair is the session's,
    // and refused from then on). A refresh token
    // sent again within kRefreshRetryGrace of its refresh gets the same new
    // pair again while that pair is still the session's: the desk whose
    // answer was lost on the way (a time-out, a dropped connection) is not
    // signed out for sending the only token it has.
    std::pair<std::string, std::string> openSession(const std::string& userId, Instant now);
    std::optional<std::string> userOfAccessToken(const std::string& token, Instant now) const;
    std::optional<std::pair<std::string, std::string>> refreshSession(const std::string& refreshToken, Instant now);

    // Devices. Registration keeps the device id and key a known device of
    // this installation sends (its requests in flight with that key stay
    // valid); otherwise a new device with a new key. Gives the device id and
    // key.
    std::pair<std::string, std::string> registerDevice(const std::string& userId, const std::string& installationId,
                                                       const std::string& knownDeviceId,
                                                       const std::string& knownDeviceKey);
    bool deviceKeyMatches(const std::string& deviceId, const std::string& deviceKey) const;
    // The user who registered the device; empty for an unknown device.
    std::string deviceUserId(const std::string& deviceId) const;
    // Whether the device may carry a change made by `userId`: the account
    // signed in on it, or on another device of its installation (a change
    // queued by an earlier person of the same computer).
    bool deviceCarries(const std::string& deviceId, const std::string& userId) const;
    void acknowledge(const std::string& deviceId, std::int64_t cursor);
    std::int64_t acknowledgedCursor(const std::string& deviceId) const;

    // The feed: the changes after `cursor`, oldest first, at most `limit`.
    std::vector<StoredEntity> changesAfter(std::int64_t cursor, std::size_t limit) const;
    std::optional<StoredEntity> entity(const std::string& type, const std::string& id) const;
    // Live rows by type, of every type or of the given ones.
    Json liveTables(const std::vector<std::string>& types = {}) const;
    // Writes a row as the next change of the feed: revision one above the
    // stored one, the payload's "id" and "revision" set. Gives the change.
    StoredEntity writeEntity(const std::string& type, const std::string& id, Json payload, const std::string& operation,
                             Instant now);

    // Push events and commands seen before, by id: what was answered.
    std::optional<Json> seenEvent(const std::string& eventId) const;
    void rememberEvent(const std::string& eventId, Json outcome);

    // The inventory category registry and the operation id of its last
    // accepted change (empty before the first).
    const Json& inventoryCategories() const;
    std::string lastInventoryCategoryOperation() const;
    void storeInventoryCategories(Json registry, const std::string& operationId);

    // The rental documents configuration (the empty one until the first
    // publication) and the operation id of its last accepted publication.
    Json rentalDocuments() const;
    std::string lastRentalDocumentsOperation() const;
    void storeRentalDocuments(Json document, const std::string& operationId);

private:
    StandinState(std::filesystem::path file, Json state);

    // A refresh token spent, with the pair given for it. Kept in memory
    // only: the state file holds no token.
    struct SpentRefresh {
        std::pair<std::string, std::string> given;
        Instant at;
        std::string retiredAccessDigest;
        std::string userId;
    };
    bool hasSessionOfRefresh(const std::string& refreshDigest) const;

    std::filesystem::path file_;
    Json state_;
    std::map<std::string, SpentRefresh> spentRefreshes_;
};

}  // namespace nurv::standin
