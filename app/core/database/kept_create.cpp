#include "core/database/kept_create.h"

#include "core/database/main_database.h"
#include "core/json/canonical_json.h"
#include "core/sqlite/sqlite_database.h"

#include <optional>

namespace nurv {

bool isDefiniteServerRefusal(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        return error.status() >= 400 && error.status() < 500 && error.status() != 408 && error.status() != 429;
    } catch (...) {
        return false;
    }
}

KeptCreateIds keepCreateIds(MainDatabase& database, const KeptCreate& create, const std::function<Json()>& freshIds) {
    const std::string digest = canonicalJsonSha256(create.request);
    const std::optional<std::string> stored = readAppMetaValue(database, create.name);
    const Json kept = stored ? Json::parse(*stored, nullptr, false) : Json();
    if (kept.is_object() && kept.value("digest", Json()) == digest && kept.value("ids", Json()).is_object()) {
        const Json first = kept.value("first_at", Json());
        const std::optional<Instant> at =
            first.is_string() ? Instant::parseIso8601(first.get<std::string>()) : std::nullopt;
        if (at && create.at >= *at && create.at - *at < create.window) return KeptCreateIds{kept.at("ids"), *at};
    }
    KeptCreateIds made{freshIds(), create.at};
    writeAppMetaValue(database, create.name,
                      Json{{"digest", digest}, {"ids", made.ids}, {"first_at", create.at.toUtc().toIso8601()}}.dump());
    return made;
}

void settleKeptCreate(MainDatabase& database, const std::string& name, const std::exception_ptr& failure,
                      const std::string& unconfirmedText) {
    if (failure && !isDefiniteServerRefusal(failure)) throw UnconfirmedCreateError(unconfirmedText);
    database.open()->execute("DELETE FROM app_meta WHERE key = ?", {name});
    if (failure) std::rethrow_exception(failure);
}

}  // namespace nurv
