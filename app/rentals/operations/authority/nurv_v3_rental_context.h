#pragma once
// The rental context snapshot: for one organization, point, user, device
// and user authorization epoch, the employees a rental may be attributed to,
// the open cash shift and whether one is required, as observed at one UTC
// time. The context cache keeps it as JSON text; any broken rule refuses the
// whole document with one text that names no field.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kRentalContextSnapshotFormat = "nurv.rental_context_snapshot.v1";
inline constexpr std::size_t kRentalContextMaxEmployees = 500;

struct RentalContextEmployee {
    std::string id;
    std::string name;  // at most 180 code points
    std::int64_t revision = 0;

    bool operator==(const RentalContextEmployee&) const = default;
};

struct RentalContextShift {
    std::string id;
    std::string opened_by_user_id;
    std::int64_t revision = 0;
    Instant opened_at;  // not after the snapshot's observed_at

    bool operator==(const RentalContextShift&) const = default;
};

struct RentalContextSnapshot {
    std::string snapshot_id;
    std::string organization_id;
    std::string point_id;
    std::string user_id;
    std::string device_id;
    std::int64_t user_authorization_epoch = 1;
    Instant observed_at;
    std::vector<RentalContextEmployee> employees;  // ids strictly ascending
    std::optional<RentalContextShift> shift;       // none: no shift is open
    bool shift_required = true;

    bool operator==(const RentalContextSnapshot&) const = default;
};

// FormatError "Invalid rental context snapshot".
RentalContextSnapshot parseRentalContextSnapshot(const Json& value);
Json rentalContextSnapshotToJson(const RentalContextSnapshot& snapshot);

}  // namespace nurv
