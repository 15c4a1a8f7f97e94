/*
 * Loads a partner's agreements page by page and switches to the saved copies when the server
 * cannot be reached. A page is parsed and checked whole before the state changes, so a malformed
 * answer leaves the shown list as it was. The login scope taken when the state is made is compared
 * again after the wait, and an answer that arrives under another account is dropped.
 */
#include "partners/states/partner_agreements_state.h"

#include "core/base/errors.h"
#include "core/errors/errors_http.h"
#include "core/json/loose_json.h"
#include "partners/client/partner_rentals_api_client.h"

#include <utility>

namespace nurv {

namespace {

// Mounted is tested first, so the client is not asked for its account once the page is gone.
bool agreementsStillCurrent(const PartnerAgreementsState& state) {
    return state.mounted && state.client->partnerAccountKey() == state.loginScope;
}

// The page's agreements, each of the state's partner.
std::vector<PartnerAgreementRecord> agreementsOfPage(const PartnerAgreementsState& state, const Json& answer) {
    // A non-object answer and an object without "items" both become null here, which the next line
    // turns into an error instead of an empty list.
    const Json items = answer.is_object() ? answer.value("items", Json()) : Json();
    if (!items.is_array()) throw FormatError("Некорректный ответ сервера");
    std::vector<PartnerAgreementRecord> records;
    for (const Json& item : items) records.push_back(readPartnerAgreementRecord(decodeServerJsonObject(item)));
    // One record of another partner rejects the whole page; nothing of it reaches the list.
    for (const PartnerAgreementRecord& record : records)
        if (record.partner_id != state.partnerId) throw FormatError("Неверный партнёр");
    return records;
}

}  // namespace

std::shared_ptr<PartnerAgreementsState> makePartnerAgreementsState(const PartnerRentalsApiClient* client,
                                                                   std::string partnerId, bool staffView) {
    auto state = std::make_shared<PartnerAgreementsState>();
    state->client = client;
    state->partnerId = std::move(partnerId);
    state->staffView = staffView;
    // Reads the id from the state because the parameter was moved from two lines above.
    state->copies = makePartnerAgreementCopyStore(client, state->partnerId);
    state->loginScope = client->partnerAccountKey();
    return state;
}

void showSavedPartnerAgreements(PartnerAgreementsState& state) {
    std::vector<PartnerAgreementRecord> saved = listSavedPartnerAgreements(*state.copies);
    if (!agreementsStillCurrent(state)) return;
    state.agreements = std::move(saved);
    // An append sends the length of the shown list as its offset, and the number of saved copies
    // is no position in the server's list.
    state.hasMore = false;
    state.savedCopiesShown = true;
    state.message = "Нет связи. Доступны ранее сохранённые подписанные договоры.";
}

QCoro::Task<void> loadPartnerAgreements(std::shared_ptr<PartnerAgreementsState> state, bool append) {
    state->loading = true;
    bool offline = false;
    try {
        // The rows already shown are the offset: a reload asks from 0, an append to 100 rows from
        // 100.
        const std::string offset = std::to_string(append ? state->agreements.size() : 0);
        const std::string path = partnerRequestPath(
            "/api/partner-agreements", {{"partner_id", state->partnerId}, {"limit", "100"}, {"offset", offset}});
        const Json answer = co_await state->client->send("GET", path, std::nullopt);
        std::vector<PartnerAgreementRecord> page = agreementsOfPage(*state, answer);
        if (agreementsStillCurrent(*state)) {
            // A full page is taken as a sign of more. With exactly 200 agreements the second page
            // still sets this, and the third, empty page clears it.
            state->hasMore = page.size() == 100;
            if (append) {
                state->agreements.insert(state->agreements.end(), page.begin(), page.end());
            } else {
                state->agreements = std::move(page);
            }
            state->savedCopiesShown = false;
            state->message.reset();
        }
    } catch (const ApiHttpError& error) {
        // A 401 says the session ended, not that the agreements are gone:
        // the saved copies, the only offline proof of a signature, stay.
        if (error.status() == 403 || error.status() == 404) {
            deleteSavedPartnerAgreements(*state->copies);
            if (state->mounted) {
                state->agreements.clear();
                state->message = "Нет доступа к договорам.";
            }
        } else if (error.status() >= 500) {
            // Only noted here; the single fallback after the try serves this case and the three
            // connection failures below. A 503 comes this way, while a 429 leaves the list and
            // sets a message.
            offline = true;
        } else if (state->mounted) {
            state->message = "Не удалось загрузить договоры.";
        }
    } catch (const DeadlineExceededError&) {
        offline = true;
    } catch (const HttpClientError&) {
        offline = true;
    } catch (const ApiOfflineError&) {
        offline = true;
    } catch (...) {
        if (state->mounted) state->message = "Не удалось проверить список договоров.";
    }
    if (offline) {
        try {
            showSavedPartnerAgreements(*state);
        } catch (...) {
            // Reading the copies may throw, and the last line of this function is then not
            // reached, so the loading mark is cleared before the error goes on to the caller.
            if (agreementsStillCurrent(*state)) state->loading = false;
            throw;
        }
    }
    if (agreementsStillCurrent(*state)) state->loading = false;
}

}  // namespace nurv
