/*
 * Reads the change history and the payouts of a partner in pages, using the number of rows already
 * held as the next offset. Rows are added only after a page has arrived and been read, so after a
 * failure the next call asks for the same page again.
 */
#include "partners/states/partner_page_loaders.h"

#include "core/json/loose_json.h"

#include <utility>

namespace nurv {

namespace {

QCoro::Task<PartnerPayoutPage> fetchPayoutsThrough(const PartnerRentalsApiClient* client,
                                                   std::optional<std::string> partnerId, std::int64_t offset) {
    PartnerPayoutPage page = co_await client->fetchPartnerPayoutsPage(offset, std::move(partnerId));
    co_return page;
}

}  // namespace

std::shared_ptr<PartnerHistoryState> makePartnerHistoryState(const PartnerRentalsApiClient* client,
                                                             PartnerProfile partner) {
    auto state = std::make_shared<PartnerHistoryState>();
    state->client = client;
    state->partner = std::move(partner);
    state->loginScope = client->partnerAccountKey();
    return state;
}

QCoro::Task<void> loadPartnerHistory(std::shared_ptr<PartnerHistoryState> state) {
    state->loading = true;
    try {
        // With 100 entries held this asks for the rows from 100 on; the first call sends 0.
        const std::string path = "/api/partner-rentals/partners/" + partnerPathSegment(state->partner.id) +
                                 "/history?limit=100&offset=" + std::to_string(state->entries.size());
        const Json answer = co_await state->client->send("GET", path, std::nullopt);
        const Json page = decodeServerJsonObject(answer);
        const Json items = page.value("items", Json());
        if (!items.is_array()) throw FormatError("Некорректный ответ сервера");
        std::vector<Json> entries;
        for (const Json& item : items) entries.push_back(decodeServerJsonObject(item));
        const Json total = page.value("total", Json());
        // The total is checked before any entry is added, so a page without it leaves the list
        // untouched.
        if (!total.is_number()) throw FormatError("Некорректный ответ сервера");
        // An answer that arrives after a change of account is dropped without a message.
        if (state->mounted && state->loginScope == state->client->partnerAccountKey()) {
            state->entries.insert(state->entries.end(), entries.begin(), entries.end());
            // Compared as doubles, so an integer and a fractional JSON number are both accepted as
            // the total.
            state->hasMore = static_cast<double>(state->entries.size()) < total.get<double>();
            state->message.reset();
        }
    } catch (...) {
        if (state->mounted) state->message = "Не удалось загрузить историю.";
    }
    if (state->mounted) state->loading = false;
}

PartnerPayoutHistoryState::Loader partnerPayoutsLoader(const PartnerRentalsApiClient* client,
                                                       std::optional<std::string> partnerId) {
    // The lambda itself is no coroutine: it passes copies to a free function whose frame keeps
    // them, so the running request does not depend on the captures staying alive.
    return [client, partnerId](std::int64_t offset) { return fetchPayoutsThrough(client, partnerId, offset); };
}

QCoro::Task<void> loadMorePartnerPayouts(std::shared_ptr<PartnerPayoutHistoryState> state) {
    // A second call during a load would read the same offset and add the same payouts twice.
    if (state->loading) co_return;
    state->loading = true;
    state->message.reset();
    try {
        PartnerPayoutPage page = co_await state->loader(static_cast<std::int64_t>(state->payouts.size()));
        if (!state->mounted) co_return;
        state->payouts.insert(state->payouts.end(), page.items.begin(), page.items.end());
        state->total = page.total;
        // The page is moved only after its items and total were copied out, and only the first one
        // is kept here; later pages just extend the list.
        if (!state->firstPage) state->firstPage = std::move(page);
    } catch (...) {
        if (state->mounted) {
            // An empty list means the first page failed; otherwise the text says that the rows
            // shown remain.
            state->message = state->payouts.empty() ? "История выплат не загрузилась. Проверь подключение."
                                                    : "Следующие выплаты не загрузились. Уже показанные сохранены.";
        }
    }
    if (state->mounted) state->loading = false;
}

}  // namespace nurv
