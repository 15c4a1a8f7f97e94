#include "partners/states/partner_settlements_journal_state.h"

#include "core/base/errors.h"
#include "partners/model/partner_text_formats.h"

#include <cmath>
#include <utility>

namespace nurv {

namespace {

constexpr std::size_t kSettlementsPageSize = 100;

// More operations exist: without a total when the page was full, else while
// fewer are shown than the total.
bool moreSettlementsExist(const std::optional<std::int64_t>& total, std::size_t pageSize, std::size_t shown) {
    if (!total) return pageSize == kSettlementsPageSize;
    return static_cast<std::int64_t>(shown) < *total;
}

// An amount that is not in the money form cannot be written as money: the
// line shows a dash for it.
std::string operationMoney(const Json& operation, const char* key) {
    try {
        return formatSettlementMoney(operation.value(key, Json()));
    } catch (const FormatError&) {
        return "—";
    }
}

std::string termsVersionText(const Json& value) {
    if (value.is_null()) return "—";
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

QCoro::Task<PartnerSettlementPage> loadJournalPage(const PartnerRentalsApiClient* client, std::string actorId,
                                                   std::optional<std::string> partnerId,
                                                   PartnerSettlementsQuery query) {
    if (client->actorId() != actorId) throw StateError("Учётная запись изменилась.");
    PartnerSettlementPage page = co_await client->fetchPartnerSettlements(std::move(partnerId), query);
    if (client->actorId() != actorId) throw StateError("Учётная запись изменилась.");
    co_return page;
}

}  // namespace

std::string settlementKindLabel(const Json& kind) {
    if (kind == Json("rental_payment")) return "Оплата проката";
    if (kind == Json("rental_refund")) return "Возврат по прокату";
    if (kind == Json("rental_annulment")) return "Аннулирование: корректировка начисления";
    if (kind == Json("payout")) return "Выплата партнёру";
    return "Операция расчётов";
}

std::shared_ptr<PartnerSettlementsJournalState> makePartnerSettlementsJournalState(
    std::string partnerName, PartnerSettlementPage firstPage, PartnerSettlementsJournalState::PageLoader loader) {
    auto state = std::make_shared<PartnerSettlementsJournalState>();
    state->partnerName = std::move(partnerName);
    state->operations = firstPage.items;
    state->hasMore = moreSettlementsExist(firstPage.total, firstPage.items.size(), state->operations.size());
    state->firstPage = std::move(firstPage);
    state->loader = std::move(loader);
    return state;
}

QCoro::Task<void> loadNextSettlementsPage(std::shared_ptr<PartnerSettlementsJournalState> state) {
    if (state->loading || !state->hasMore) co_return;
    state->loading = true;
    state->error.reset();
    try {
        const auto offset = static_cast<std::int64_t>(state->operations.size());
        PartnerSettlementPage page = co_await state->loader(offset);
        if (!state->mounted) co_return;
        state->operations.insert(state->operations.end(), page.items.begin(), page.items.end());
        state->hasMore = moreSettlementsExist(page.total, page.items.size(), state->operations.size());
    } catch (...) {
        if (state->mounted) state->error = "Следующая страница не загружена. Уже показанные записи сохранены.";
    }
    if (state->mounted) state->loading = false;
}

std::vector<std::string> settlementBalanceTexts(const PartnerSettlementPage& firstPage) {
    if (!firstPage.complete) return {"Требуется сверка. Итоговое сальдо не подтверждено."};
    return {"Сальдо на начало периода: " + formatSettlementMoney(Json(firstPage.opening_outstanding)),
            "Сальдо на конец периода: " + formatSettlementMoney(Json(firstPage.closing_outstanding))};
}

SettlementOperationLines settlementOperationLines(const Json& operation) {
    SettlementOperationLines lines;
    lines.heading = settlementKindLabel(operation.value("kind", Json())) + " · " +
                    formatPartnerDateTime(operation.value("occurred_at", Json()), "Время не передано");
    const Json annulment = operation.value("annulment", Json());
    if (annulment.is_object()) {
        const Json reason = annulment.value("reason_label", Json());
        lines.annulment = "Аннулирован · " + (reason.is_string() ? reason.get<std::string>() : std::string());
    }
    lines.amount = "Сумма операции: " + operationMoney(operation, "amount");
    lines.partnerAmount = "Изменение сальдо партнёра: " + operationMoney(operation, "partner_amount");
    const Json share = operation.value("share_bps", Json());
    if (share.is_number()) {
        // Cut towards zero to whole basis points.
        const auto bps = share.is_number_integer() ? share.get<long long>()
                                                   : static_cast<long long>(std::trunc(share.get<double>()));
        lines.share = "Согласованная доля: " + formatShareBpsPercent(bps) + " · версия условий " +
                      termsVersionText(operation.value("terms_version", Json()));
    }
    return lines;
}

PartnerSettlementsJournalState::PageLoader partnerSettlementsJournalLoader(const PartnerRentalsApiClient* client,
                                                                           std::string actorId,
                                                                           std::optional<std::string> partnerId,
                                                                           std::optional<Instant> from,
                                                                           std::optional<Instant> to) {
    return [client, actorId, partnerId, from, to](std::int64_t offset) {
        PartnerSettlementsQuery query;
        query.from = from;
        query.to = to;
        query.offset = offset;
        return loadJournalPage(client, actorId, partnerId, query);
    };
}

}  // namespace nurv
