/*
 * Converts the rental context snapshot between its JSON document and its struct, strictly on the
 * way in. The parser demands the exact key set at every level before it looks a value up, then
 * checks types, ranges and order, and the first violation ends the parse, so no partly filled
 * snapshot gets out. The writer produces the same keys but checks nothing, so it depends on being
 * given a snapshot that already keeps the parser's rules.
 */
#include "rentals/operations/authority/nurv_v3_rental_context.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"
#include "rentals/operations/authority/snapshot_utc_time.h"

#include <array>
#include <string_view>

namespace nurv {

namespace {

// Every rejection made here carries this one message, so the failing field cannot be told from the
// error.
[[noreturn]] void failContext() { throw FormatError("Invalid rental context snapshot"); }

constexpr std::array<std::string_view, 13> kContextSnapshotKeys = {
    "format",
    "snapshot_id",
    "organization_id",
    "point_id",
    "user_id",
    "device_id",
    "user_authorization_epoch",
    "observed_at",
    "employees",
    "shift",
    "shift_required",
    "complete",
    "selection_requires_revalidation",
};
constexpr std::array<std::string_view, 3> kContextEmployeeKeys = {"id", "name", "revision"};
constexpr std::array<std::string_view, 4> kContextShiftKeys = {"id", "revision", "opened_at", "opened_by_user_id"};

// Equal size plus the presence of each listed key rules out extra keys, as the lists hold no
// duplicates. It must run before any value["..."] on the object: on a const Json that lookup
// requires the key to exist.
template <std::size_t N>
void requireContextKeys(const Json& value, const std::array<std::string_view, N>& keys) {
    if (!value.is_object() || value.size() != N) failContext();
    for (std::string_view key : keys) {
        if (!value.contains(std::string(key))) failContext();
    }
}

std::string contextUuid(const Json& value) {
    if (!value.is_string() || !isLowercaseUuidText(value.get_ref<const std::string&>())) failContext();
    return value.get<std::string>();
}

std::int64_t contextInteger(const Json& value, std::int64_t least) {
    // A number with a fraction part in its text, such as 1.0, is stored as floating point and
    // fails here.
    if (!value.is_number_integer()) failContext();
    // The JSON library keeps large positive numbers as unsigned; 9223372036854775808 would turn
    // negative in the conversion below, so it is refused first.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) failContext();
    const std::int64_t number = value.get<std::int64_t>();
    if (number < least) failContext();
    return number;
}

Instant contextTime(const Json& value) {
    const std::optional<Instant> time = readSnapshotUtcTime(value);
    if (!time) failContext();
    return *time;
}

RentalContextEmployee readContextEmployee(const Json& value) {
    requireContextKeys(value, kContextEmployeeKeys);
    RentalContextEmployee employee;
    employee.id = contextUuid(value["id"]);
    // The limit counts code points, not bytes: 180 Cyrillic letters take 360 bytes in UTF-8 and
    // still pass. An empty name passes too.
    if (!value["name"].is_string() || codePointCount(value["name"].get_ref<const std::string&>()) > 180) failContext();
    employee.name = value["name"].get<std::string>();
    employee.revision = contextInteger(value["revision"], 0);
    return employee;
}

RentalContextShift readContextShift(const Json& value, const Instant& observedAt) {
    requireContextKeys(value, kContextShiftKeys);
    RentalContextShift shift;
    shift.id = contextUuid(value["id"]);
    shift.revision = contextInteger(value["revision"], 0);
    shift.opened_at = contextTime(value["opened_at"]);
    // A shift opened exactly at the observation time is accepted; one opened later is not.
    if (shift.opened_at > observedAt) failContext();
    shift.opened_by_user_id = contextUuid(value["opened_by_user_id"]);
    return shift;
}

}  // namespace

RentalContextSnapshot parseRentalContextSnapshot(const Json& value) {
    requireContextKeys(value, kContextSnapshotKeys);
    // The flags are compared as JSON values, so the number 1 or the text "true" does not pass for
    // true.
    if (value["format"] != kRentalContextSnapshotFormat || value["complete"] != true ||
        value["selection_requires_revalidation"] != true || !value["shift_required"].is_boolean()) {
        failContext();
    }
    const Json& employees = value["employees"];
    // The size is limited before the reserve below, so the document cannot dictate a larger
    // allocation.
    if (!employees.is_array() || employees.size() > kRentalContextMaxEmployees) failContext();
    RentalContextSnapshot snapshot;
    snapshot.shift_required = value["shift_required"].get<bool>();
    snapshot.employees.reserve(employees.size());
    for (const Json& entry : employees) {
        RentalContextEmployee employee = readContextEmployee(entry);
        // Ids must strictly ascend, which also excludes duplicates: after "b…" neither "a…" nor a
        // second "b…" is accepted. The first employee has nothing to be compared with.
        if (!snapshot.employees.empty() && !(snapshot.employees.back().id < employee.id)) failContext();
        snapshot.employees.push_back(std::move(employee));
    }
    // Read ahead of the shift, whose opening time is checked against it.
    snapshot.observed_at = contextTime(value["observed_at"]);
    // A null shift is accepted even when shift_required is true; callers have to combine the two
    // themselves.
    if (!value["shift"].is_null()) snapshot.shift = readContextShift(value["shift"], snapshot.observed_at);
    snapshot.snapshot_id = contextUuid(value["snapshot_id"]);
    snapshot.organization_id = contextUuid(value["organization_id"]);
    snapshot.point_id = contextUuid(value["point_id"]);
    snapshot.user_id = contextUuid(value["user_id"]);
    snapshot.device_id = contextUuid(value["device_id"]);
    // The epoch starts at 1, whereas the revisions above may be 0.
    snapshot.user_authorization_epoch = contextInteger(value["user_authorization_epoch"], 1);
    return snapshot;
}

Json rentalContextSnapshotToJson(const RentalContextSnapshot& snapshot) {
    Json out = Json::object();
    out["format"] = kRentalContextSnapshotFormat;
    out["snapshot_id"] = snapshot.snapshot_id;
    out["organization_id"] = snapshot.organization_id;
    out["point_id"] = snapshot.point_id;
    out["user_id"] = snapshot.user_id;
    out["device_id"] = snapshot.device_id;
    out["user_authorization_epoch"] = snapshot.user_authorization_epoch;
    out["observed_at"] = snapshot.observed_at.toUtc().toIso8601();
    // Both flags are constants and not struct fields, because the parser accepts no other value
    // for them.
    out["complete"] = true;
    out["selection_requires_revalidation"] = true;
    out["shift_required"] = snapshot.shift_required;
    Json employees = Json::array();
    // Employees are written in vector order without sorting, so a list out of id order gives a
    // document that the parser refuses.
    for (const RentalContextEmployee& employee : snapshot.employees) {
        employees.push_back(Json{{"id", employee.id}, {"name", employee.name}, {"revision", employee.revision}});
    }
    out["employees"] = std::move(employees);
    if (snapshot.shift) {
        Json shift = Json::object();
        shift["id"] = snapshot.shift->id;
        shift["revision"] = snapshot.shift->revision;
        shift["opened_at"] = snapshot.shift->opened_at.toUtc().toIso8601();
        shift["opened_by_user_id"] = snapshot.shift->opened_by_user_id;
        out["shift"] = std::move(shift);
    } else {
        // The key is written even without a shift, since the parser requires it to be present.
        out["shift"] = nullptr;
    }
    return out;
}

}  // namespace nurv
