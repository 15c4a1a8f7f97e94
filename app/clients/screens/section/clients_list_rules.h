#pragma once
// The rules of the clients list: the sort keys with their tie-break, the
// header's direction toggle, the passport filter's rows, the placeholders
// and the hint above the table.

#include "cache/records/client_record.h"
#include "core/base/instant.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

inline constexpr char kClientsPassportMissingValue[] = "passport_missing";

// A missing moment counts as 1970-01-01 00:00 local time; negative, 0 or
// positive.
int compareDateTimeTexts(const std::optional<Instant>& a, const std::optional<Instant>& b);
// The creation text trimmed and read as ISO-8601, again with its first
// blank made a "T"; none when empty or unreadable.
std::optional<Instant> clientCreatedMoment(const std::optional<std::string>& text);

// The rows sorted by the key ("name" and "phone" by their text ignoring
// case, "card" and "blacklist" false first, "created" by its moment; an
// empty key keeps the order, any other orders nothing), reversed when
// descending; equal keys go by the local ids ascending whatever the
// direction.
void sortClientRows(std::vector<ClientRecord>& rows, const std::string& key, bool ascending);

struct ClientsSort {
    std::string key;
    bool ascending = true;
};
// A click on a header: the same key toggles; a new one starts ascending,
// "card" and "created" descending.
ClientsSort clientsSortAfterClick(const ClientsSort& current, const std::string& clicked);

// The lower-cased, trimmed record id (entity id, else the local id).
std::string clientRecordIdKey(const ClientRecord& client);
// The clients whose record id is in the set; none while the set is unknown.
std::vector<ClientRecord> filterClientsMissingPassport(const std::vector<ClientRecord>& clients,
                                                       const std::optional<std::set<std::string>>& ids);

struct ClientsPlaceholder {
    std::string title;
    std::string hint;
};
ClientsPlaceholder clientsListPlaceholder(bool filterOn, bool idsKnown, const std::string& searchText);
std::string clientsPassportMissingHint(std::size_t shownRows);

// The row's texts: the phone cell, the name's subtitle.
std::string clientRowPhone(const ClientRecord& client);
std::string clientRowSubtitle(const ClientRecord& client);

}  // namespace nurv
