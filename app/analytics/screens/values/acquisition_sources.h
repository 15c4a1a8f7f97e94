#pragma once
// Where the period's new clients came from: one label per client's referral
// source and the counts per label, for the indicator cards.

#include "cache/records/client_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

// Ordered: largest count first, equal counts by the lower-cased label.
using AcquisitionCounts = std::vector<std::pair<std::string, long long>>;

// "Не указано" for a blank text; the fixed labels "2ГИС", "Яндекс",
// "Сарафанка", "Авито", "Мимо проходили"; else the trimmed text.
std::string normaliseAcquisitionSource(const std::optional<std::string>& text);
// True for all points; else by the registration point's id (external or
// numeric), else by its name.
bool clientBelongsToPoint(const ClientRecord& client, const std::optional<RentalPoint>& point);
// With a bound set, clients whose created_at does not parse or whose local
// day lies outside the whole days are left out.
AcquisitionCounts countClientsByAcquisitionSource(const std::vector<ClientRecord>& clients,
                                                  const std::optional<RentalPoint>& point,
                                                  const std::optional<Instant>& from, const std::optional<Instant>& to);

}  // namespace nurv
