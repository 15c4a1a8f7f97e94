/*
 * Pure functions that decide which clients the list shows, in what order and with which texts;
 * they touch no widget and keep no state apart from one cached epoch value. For sorting, a record
 * is first reduced to a SortKey, text or number, and the rows are then ordered by these keys. The
 * passport filter and its placeholder belong together: an unknown id set gives no rows, and the
 * placeholder's text tells that case from a known set without matches.
 */
#include "clients/screens/section/clients_list_rules.h"

#include "core/base/text.h"
#include "ui/fields/client_picker_field.h"

#include <algorithm>
#include <numeric>

namespace nurv {

namespace {

// The fallback is local midnight, not the zero instant: where local time was three hours ahead of
// UTC it is -10800000000 microseconds. It is worked out once per run, and is 0 if the local fields
// give no instant.
std::int64_t momentOrLocalEpoch(const std::optional<Instant>& moment) {
    if (moment) return moment->microsSinceEpoch();
    static const std::int64_t localEpoch = [] {
        CalendarFields fields;
        fields.year = 1970;
        fields.month = 1;
        fields.day = 1;
        const std::optional<Instant> start = Instant::fromLocalFields(fields);
        return start ? start->microsSinceEpoch() : 0;
    }();
    return localEpoch;
}

std::string sortPhone(const ClientRecord& client) {
    const std::string normalized = trimText(client.phone_normalized);
    return normalized.empty() ? client.phone : normalized;
}

// One row's value of a sort key: the comparable text of "name" and
// "phone", the number of the others (a flag, the creation moment; 0 for a
// key that orders nothing).
struct SortKey {
    QString text;
    std::int64_t number = 0;
};

// An unknown key gives every row the same empty key, so sortClientRows() then leaves just the
// local ids to decide.
SortKey sortKeyOf(const ClientRecord& client, const std::string& key) {
    if (key == "name") return {comparableTextIgnoringCase(clientDisplayName(client)), 0};
    if (key == "phone") return {comparableTextIgnoringCase(sortPhone(client)), 0};
    if (key == "card") return {{}, client.has_card ? 1 : 0};
    if (key == "blacklist") return {{}, client.is_blacklisted ? 1 : 0};
    if (key == "created") return {{}, momentOrLocalEpoch(clientCreatedMoment(client.created_at))};
    return {};
}

}  // namespace

int compareDateTimeTexts(const std::optional<Instant>& a, const std::optional<Instant>& b) {
    const std::int64_t left = momentOrLocalEpoch(a);
    const std::int64_t right = momentOrLocalEpoch(b);
    return left < right ? -1 : (left > right ? 1 : 0);
}

std::optional<Instant> clientCreatedMoment(const std::optional<std::string>& text) {
    const std::string trimmed = trimText(text.value_or(std::string()));
    if (trimmed.empty()) return std::nullopt;
    if (std::optional<Instant> moment = Instant::parseIso8601(trimmed)) return moment;
    std::string withT = trimmed;
    const std::size_t blank = withT.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    // For example "2024-03-05 09:10" becomes "2024-03-05T09:10"; a second blank would stay and
    // reach the parser.
    withT[blank] = 'T';
    return Instant::parseIso8601(withT);
}

void sortClientRows(std::vector<ClientRecord>& rows, const std::string& key, bool ascending) {
    if (key.empty()) return;
    // Each row's key is made once (a name lower-cased, a moment parsed), not
    // in every comparison; the rows are ordered by index, then moved once.
    const bool byText = key == "name" || key == "phone";
    std::vector<SortKey> keys;
    keys.reserve(rows.size());
    for (const ClientRecord& row : rows) keys.push_back(sortKeyOf(row, key));
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        int result = byText ? compareComparableTexts(keys[a].text, keys[b].text)
                            : (keys[a].number < keys[b].number ? -1 : (keys[a].number > keys[b].number ? 1 : 0));
        // The direction is applied before the tie-break, so ids still ascend when descending. With
        // "card" descending, ids 7 (card), 3 (none) and 5 (card) come out as 5, 7, 3. The
        // tie-break also makes the result repeatable, since std::sort does not keep the order of
        // equal elements.
        if (!ascending) result = -result;
        if (result != 0) return result < 0;
        return rows[a].id < rows[b].id;
    });
    std::vector<ClientRecord> sorted;
    sorted.reserve(rows.size());
    // Records may be moved out only now, because the comparison above reads their ids; each index
    // occurs once, so no record is moved twice.
    for (const std::size_t at : order) sorted.push_back(std::move(rows[at]));
    rows = std::move(sorted);
}

// From {"card", descending} a click on "card" gives ascending, while a click on "name" gives
// {"name", ascending}; the old direction does not carry over to a new key.
ClientsSort clientsSortAfterClick(const ClientsSort& current, const std::string& clicked) {
    if (clicked == current.key) return ClientsSort{clicked, !current.ascending};
    return ClientsSort{clicked, !(clicked == "card" || clicked == "created")};
}

// The passport id set is searched for exactly this text, so its ids must be lower-case and trimmed
// too. A client with id 42 and a blank entity id gets "42".
std::string clientRecordIdKey(const ClientRecord& client) {
    const std::string entity = trimText(client.local_client_id.value_or(std::string()));
    return toLowerText(entity.empty() ? std::to_string(client.id) : entity);
}

std::vector<ClientRecord> filterClientsMissingPassport(const std::vector<ClientRecord>& clients,
                                                       const std::optional<std::set<std::string>>& ids) {
    std::vector<ClientRecord> kept;
    if (!ids) return kept;
    for (const ClientRecord& client : clients)
        if (ids->count(clientRecordIdKey(client)) != 0) kept.push_back(client);
    return kept;
}

ClientsPlaceholder clientsListPlaceholder(bool filterOn, bool idsKnown, const std::string& searchText) {
    const bool searching = !trimText(searchText).empty();
    // The order of the checks matters: while the ids are unknown the waiting text wins even over a
    // typed search, and a search wins over the filter's own "none left" text.
    if (filterOn && !idsKnown) return {"Получаю список с сервера", "Список появится через несколько секунд."};
    if (searching) return {"Клиенты не найдены", "Измените поисковый запрос или сбросьте фильтр."};
    if (filterOn)
        return {"Паспорт заполнен у всех клиентов со сканом",
                "Клиентов, у которых есть скан паспорта, а строка «Паспорт» пустая, нет."};
    return {"Клиенты не загружены", "Загрузите данные или создайте клиента справа."};
}

std::string clientsPassportMissingHint(std::size_t shownRows) {
    return "У этих клиентов есть скан паспорта, но данные с него прочитать не удалось: паспорт выдан до июля 2011 "
           "года, скан нечёткий или паспорт другого человека. Откройте клиента и впишите паспорт вручную. Клиентов: " +
           std::to_string(shownRows) + ".";
}

// The dash is for display; sorting uses sortPhone(), where a client without a phone has an empty
// text.
std::string clientRowPhone(const ClientRecord& client) {
    const std::string normalized = trimText(client.phone_normalized);
    if (!normalized.empty()) return normalized;
    const std::string typed = trimText(client.phone);
    return typed.empty() ? std::string("-") : typed;
}

// An address "Лесная 5" on a blacklisted client gives "Лесная 5 · чёрный список"; without any part
// the subtitle is empty.
std::string clientRowSubtitle(const ClientRecord& client) {
    std::vector<std::string> parts;
    const std::string address = trimText(client.address.value_or(std::string()));
    if (!address.empty()) parts.push_back(address);
    if (!trimText(client.local_state).empty()) parts.emplace_back("ожидает синхронизации");
    if (client.is_blacklisted) parts.emplace_back("чёрный список");
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : " · ") + part;
    return joined;
}

}  // namespace nurv
