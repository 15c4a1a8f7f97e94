#pragma once
// The client lists' search: which field values of a client a query is matched
// against, and the filter that keeps the matching clients in their order.

#include "cache/records/client_record.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// Name, phone as stored, normalised phone, document, address, referral
// source, registration point and blacklist reason, in this order.
std::vector<std::optional<std::string>> clientSearchFields(const ClientRecord& client);

// The first `limit` clients that match the trimmed query (all clients when
// it is blank), in the order given.
std::vector<ClientRecord> filterBySearchQuery(const std::vector<ClientRecord>& clients, std::string_view query,
                                              std::size_t limit = 10000);

}  // namespace nurv
