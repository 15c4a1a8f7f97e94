#pragma once
// The settlements journal of one partner and period: the operations of the
// first page the cabinet loaded, further pages appended on request, and the
// texts of the balance line and of each operation.

#include "core/base/json.h"
#include "partners/client/partner_rentals_api_client.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// "Оплата проката", "Возврат по прокату", "Аннулирование: корректировка
// начисления", "Выплата партнёру"; any other kind, or none, "Операция
// расчётов".
std::string settlementKindLabel(const Json& kind);

struct PartnerSettlementsJournalState {
    using PageLoader = std::function<QCoro::Task<PartnerSettlementPage>(std::int64_t offset)>;

    std::string partnerName;
    // The period the journal lists, as the cabinet names it; empty: none named.
    std::string periodText;
    // The balances and the complete flag are read once, from the first page.
    PartnerSettlementPage firstPage;
    PageLoader loader;
    std::vector<Json> operations;
    bool hasMore = false;
    bool loading = false;
    std::optional<std::string> error;
    bool mounted = true;
};

std::shared_ptr<PartnerSettlementsJournalState> makePartnerSettlementsJournalState(
    std::string partnerName, PartnerSettlementPage firstPage, PartnerSettlementsJournalState::PageLoader loader);

// The paging button: the next page from the number of operations shown;
// nothing while a page loads or when no more exist. A failure keeps what is
// shown and sets "Следующая страница не загружена. Уже показанные записи
// сохранены.".
QCoro::Task<void> loadNextSettlementsPage(std::shared_ptr<PartnerSettlementsJournalState> state);

// The balance texts of the first page: "Требуется сверка. Итоговое сальдо не
// подтверждено." alone when it is not complete, else the opening and the
// closing balance.
std::vector<std::string> settlementBalanceTexts(const PartnerSettlementPage& firstPage);

// The lines of one operation as the journal shows them.
struct SettlementOperationLines {
    std::string heading;
    std::optional<std::string> annulment;
    std::string amount;
    std::string partnerAmount;
    std::optional<std::string> share;
};
SettlementOperationLines settlementOperationLines(const Json& operation);

// The journal's page loader of the cabinet: the settlements of the period
// (from its first moment to the start of the day after its last day) for the
// partner (none in the partner's own view), refused with "Учётная запись
// изменилась." when another user than `actorId` is signed in, before and
// after the request.
PartnerSettlementsJournalState::PageLoader partnerSettlementsJournalLoader(const PartnerRentalsApiClient* client,
                                                                           std::string actorId,
                                                                           std::optional<std::string> partnerId,
                                                                           std::optional<Instant> from,
                                                                           std::optional<Instant> to);

}  // namespace nurv
