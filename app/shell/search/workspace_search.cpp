/*
 * Builds the suggestion list for one query, rentals first and local hits after them. Active rental
 * items are gathered into groups by identifier and tested against a normalised needle and the
 * digit forms of a typed phone. Local hits from LocalSearchService are then turned into the same
 * result type, and a placeholder stands in when both sources give nothing.
 */
#include "shell/search/workspace_search.h"

#include "core/base/text.h"
#include "core/text/russian_phone.h"

#include <algorithm>
#include <map>

namespace nurv {
namespace {

// The needle is lower-cased with "ё" folded; so is the value.
bool contains(const std::string& value, const std::string& needle) {
    return foldYo(toLowerText(value)).find(needle) != std::string::npos;
}

// A query without digit forms matches no phone here, leaving the decision to the text comparisons.
// Otherwise the stored phone is reduced to its canonical digits, so its punctuation does not
// matter, and one form found anywhere in them is enough.
bool workspaceSearchPhoneHolds(const std::string& phone, const std::vector<std::string>& digitForms) {
    if (digitForms.empty()) return false;
    const std::string digits = canonicalPhoneDigits(phone);
    return std::any_of(digitForms.begin(), digitForms.end(),
                       [&digits](const std::string& form) { return digits.find(form) != std::string::npos; });
}

}  // namespace

std::string rentalGroupIdentifier(const RentalRecord& rental) { return trimText(rental.group_id.value_or("")); }

std::vector<WorkspaceSearchResult> matchActiveRentals(const std::vector<RentalRecord>& activeRentals,
                                                      const RentalSearchIdentifier& identifier,
                                                      const std::string& query) {
    // An empty needle is found in every value, so a blank query would match every group;
    // searchWorkspace turns such queries away before calling.
    const std::string needle = foldYo(toLowerText(trimText(query)));
    const std::vector<std::string> phoneForms = typedPhoneDigitForms(query);
    // Groups keep the order of first appearance and the map only finds a group's index:
    // identifiers A, B, A give A with items 0 and 2, then B with item 1. The pointers refer into
    // activeRentals, which must stay unchanged while they are used.
    std::vector<std::pair<std::string, std::vector<const RentalRecord*>>> groups;
    std::map<std::string, std::size_t> positions;
    for (const RentalRecord& rental : activeRentals) {
        const std::string id = trimText(identifier(rental));
        if (id.empty()) continue;
        // The current size is the index a new group will get. For a known identifier emplace
        // changes nothing and returns the existing index.
        const auto [position, inserted] = positions.emplace(id, groups.size());
        if (inserted) groups.emplace_back(id, std::vector<const RentalRecord*>());
        groups[position->second].second.push_back(&rental);
    }
    std::vector<WorkspaceSearchResult> results;
    for (const auto& [id, items] : groups) {
        // Counts groups already accepted, not groups looked at, so groups that do not match take
        // no place from later ones.
        if (results.size() >= kWorkspaceSearchRentalLimit) break;
        const bool matched = std::any_of(items.begin(), items.end(), [&](const RentalRecord* item) {
            return contains(item->client_name, needle) || contains(item->client_phone, needle) ||
                   workspaceSearchPhoneHolds(item->client_phone, phoneForms) || contains(item->inventory_name, needle);
        });
        if (!matched) continue;
        std::vector<std::string> bikes;
        // One matching item brings in its whole group: the subtitle names every bike of the
        // rental, not just the one that matched.
        for (const RentalRecord* item : items) bikes.push_back(item->inventory_name);
        WorkspaceSearchResult result;
        result.kind = Nurv3SearchKind::rental;
        result.key = id;
        result.title = items.front()->client_name;
        result.subtitle = "Катается · " + joinTexts(bikes, ", ");
        results.push_back(std::move(result));
    }
    return results;
}

// Takes its rentals, identifier and query by value, so they stay valid while the coroutine waits.
// The search service is held by reference and must outlive the task.
QCoro::Task<std::vector<WorkspaceSearchResult>> searchWorkspace(std::vector<RentalRecord> activeRentals,
                                                                RentalSearchIdentifier identifier,
                                                                LocalSearchService& search, std::string query) {
    if (codePointCount(cleanSearchQuery(query)) < 2) co_return std::vector<WorkspaceSearchResult>();
    std::vector<WorkspaceSearchResult> results = matchActiveRentals(activeRentals, identifier, query);
    for (LocalSearchHit& hit : co_await search.searchLocalCaches(query)) {
        const std::optional<Nurv3SearchKind> kind = searchKindOfHit(hit.kind);
        // A hit whose kind has no counterpart among the suggestion kinds is dropped, and can
        // thereby leave the placeholder as the only result.
        if (!kind) continue;
        WorkspaceSearchResult result;
        result.kind = *kind;
        result.key = hit.key;
        result.title = hit.title;
        result.subtitle = hit.subtitle;
        // Moved last, since the key, title and subtitle above are copied out of the hit first.
        result.hit = std::move(hit);
        results.push_back(std::move(result));
    }
    if (results.empty()) results.push_back(searchPlaceholderResult());
    co_return results;
}

}  // namespace nurv
