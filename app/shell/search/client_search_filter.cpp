/*
 * Lists a client's searchable field values and keeps the clients that match a query, trimming it,
 * building one matcher for it and then testing each client's prepared fields until the limit is
 * reached; a blank query keeps the first clients unfiltered.
 */
#include "shell/search/client_search_filter.h"

#include "core/base/text.h"
#include "core/search/search_query_matcher.h"
#include "core/text/russian_phone.h"

namespace nurv {

std::vector<std::optional<std::string>> clientSearchFields(const ClientRecord& client) {
    return {clientDisplayName(client),
            client.phone,
            normalizeRussianPhone(client.phone),
            client.passport,
            client.address,
            client.referral_source,
            client.registration_point_name,
            client.blacklist_reason};
}

std::vector<ClientRecord> filterBySearchQuery(const std::vector<ClientRecord>& clients, std::string_view query,
                                              std::size_t limit) {
    const std::string trimmed = trimText(query);
    std::vector<ClientRecord> kept;
    if (trimmed.empty()) {
        kept.assign(clients.begin(), clients.begin() + static_cast<std::ptrdiff_t>(std::min(limit, clients.size())));
        return kept;
    }
    const SearchQueryMatcher matcher = buildSearchQueryMatcher(trimmed);
    for (const ClientRecord& client : clients) {
        if (kept.size() >= limit) break;
        // The score decides whether a client stays and not its place: kept clients follow the
        // order given, and the phone matches as stored or normalised.
        if (scoreSearchMatch(matcher, prepareSearchText(clientSearchFields(client)))) kept.push_back(client);
    }
    return kept;
}

}  // namespace nurv
