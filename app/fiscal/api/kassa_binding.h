#pragma once
// The register bound to a point, read from the signed register catalogue:
// the point's entry ("pt_" key) must be enabled, carry a device object and an
// integer tax system.

#include "cash/shifts/register/kassa_shift_sync.h"
#include "core/base/clock.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// One entry of the register catalogue as the binding reads it.
struct KassaCatalogueEntry {
    std::string id;
    bool enabled = true;
    Json properties = Json::object();
};

using KassaCatalogue = std::vector<KassaCatalogueEntry>;

// "pt_" + the trimmed id without "-", lower-cased; empty for a blank id.
std::string kassaPointKey(const std::optional<std::string>& externalId);

// Only the first entry with the point's key is looked at.
std::optional<KassaRegisterBinding> kassaDeviceFromConnections(const KassaCatalogue& entries,
                                                               const std::optional<std::string>& externalId);

struct KassaCatalogueSources {
    Clock* clock = nullptr;
    // The server copy, else the stored one; none when neither verifies.
    std::function<QCoro::Task<std::optional<KassaCatalogue>>()> fetch;
    // The stored copy, read when the fetch takes longer than 4 s.
    std::function<std::optional<KassaCatalogue>()> stored;
    std::function<void(const std::string&)> log;
};

inline constexpr std::chrono::seconds kKassaCatalogueWait{4};

// Never fails: a failure is logged "kassa binding unavailable: " + error and
// gives none.
QCoro::Task<std::optional<KassaRegisterBinding>> findKassaBinding(KassaCatalogueSources sources,
                                                                  std::optional<std::string> externalId);

}  // namespace nurv
