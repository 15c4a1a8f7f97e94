#pragma once
// The pending withdrawal requests of all active partners as the background
// alert knows them, and the texts of the alert: its title and one line per
// request.

#include "core/base/json.h"

#include <QCoroTask>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace nurv {

class PartnerRentalsApiClient;

struct PendingWithdrawalAlert {
    std::string id;
    std::string partner_id;
    std::string partner_name;
    // As the server sent it (a number as its text).
    std::string amount;
    // As sent; "" when absent.
    std::string occurred_at;
};

// One line of the alert of new requests.
using WithdrawalAlertItem = PendingWithdrawalAlert;

// Every partner page, then the first page of requests of each active
// partner: its items in state "pending" that name that partner. Any failing
// request or malformed answer fails the whole call.
QCoro::Task<std::vector<PendingWithdrawalAlert>> fetchPendingPartnerWithdrawals(const PartnerRentalsApiClient* client);

// Which pending requests are new to this user: those whose ids are not
// announced yet, in order, and the announced ids to store before the alert
// shows (those still pending, and the new ones).
struct WithdrawalAnnouncement {
    std::vector<PendingWithdrawalAlert> fresh;
    std::set<std::string> announced;
};
WithdrawalAnnouncement announceNewWithdrawals(const std::vector<PendingWithdrawalAlert>& pending,
                                              const std::set<std::string>& announced);

// "ИП Кузнецов · 1 500 ₽ · 05.03 09:07" (the moment in local time, left out
// when it does not read; an amount that is no number as 0 ₽).
std::string withdrawalAlertItemText(const PendingWithdrawalAlert& alert);
// "Новая заявка партнёра на выплату" for one request, else "Новые заявки
// партнёров на выплату · " and the count.
std::string withdrawalAlertTitle(std::size_t count);

}  // namespace nurv
