#pragma once
// The partner routes of a season's server answered from memory, for the
// benches that open the partner management section offline: 20 partners,
// each owning every 20th bike of the season ("b<k>" with k % 20 its index),
// a page of its rentals and the settlements of a period.

#include "core/base/json.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv::bench {

inline constexpr int kSeasonPartners = 20;

// The answer of the season's server to a partner route; an unknown route
// throws as a refused request would.
Json seasonPartnerAnswer(const std::string& method, const std::string& path);

// The request function of a partner client over those answers.
QCoro::Task<Json> seasonPartnerRequest(std::string method, std::string path, std::optional<Json> body);

}  // namespace nurv::bench
