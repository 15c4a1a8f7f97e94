/*
 * Decides the money side of a correction without reading or writing storage. decideCorrectionMoney
 * derives the refund or surcharge and the new paid amount, then the compensation method, the
 * payment method and the status. Its result feeds correctionBalanceChange, which needs the paid
 * change and the compensation method already settled. correctionTargetCashback stands apart and
 * depends only on the services, the club card and the final status.
 */
#include "repairs/operations/correction/correction_money.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "rentals/operations/rules/rental_money.h"
#include "repairs/operations/vocabulary/repair_amounts.h"

#include <cmath>

namespace nurv {

namespace {

Money splitAmountOf(const Json& split, const std::string& method) {
    for (const Json& entry : split) {
        if (entry.at("payment_method") == method) return Money::fromRoubles(entry.at("amount").get<double>());
    }
    return Money();
}

// Picks the split method that absorbs the paid change. The adjustment method itself wins if it is
// in the split; otherwise a method that held money before, then the larger amount, then the name
// that sorts last, so the order of the split entries doesn't matter. With cash 300 and card 500 in
// the split, cash is chosen if only cash was used before, and card if neither was.
std::optional<std::string> chooseCompensation(const RepairFinancialCorrection& c, Money paidChange) {
    if (!c.split || c.split->empty() || paidChange.isZero() || !c.adjustmentMethod) {
        return std::nullopt;
    }
    for (const Json& entry : *c.split) {
        if (entry.at("payment_method") == *c.adjustmentMethod) return *c.adjustmentMethod;
    }
    const auto hadBefore = [&](const std::string& method) {
        if (!c.current) return false;
        const auto found = c.current->find(method);
        return found != c.current->end() && found->second.isPositive();
    };
    std::optional<std::string> choice;
    for (const Json& entry : *c.split) {
        const std::string candidate = entry.at("payment_method").get<std::string>();
        if (!choice) {
            choice = candidate;
            continue;
        }
        const bool candidateHad = hadBefore(candidate);
        const bool choiceHad = hadBefore(*choice);
        const Money difference = splitAmountOf(*c.split, candidate) - splitAmountOf(*c.split, *choice);
        if (candidateHad && !choiceHad) {
            choice = candidate;
        } else if (candidateHad == choiceHad) {
            if (difference.isPositive()) {
                choice = candidate;
            } else if (difference.isZero() && candidate > *choice) {
                choice = candidate;
            }
        }
    }
    return choice;
}

}  // namespace

CorrectionMoney decideCorrectionMoney(const RepairFinancialCorrection& c, Money storedTotal, Money storedPaid,
                                      const std::string& storedMethod) {
    CorrectionMoney m;
    m.storedTotal = storedTotal;
    m.storedPaid = storedPaid;
    const bool fullyPaid = storedPaid.isPositive() && storedPaid == storedTotal;
    m.newPaid = c.paidAmount.value_or(storedPaid);
    // Without a stated paid amount it follows the total only where it must. Paid 1000 of 1000, a
    // total of 1200 adds a surcharge of 200; paid 400 of 1000, the same total leaves 400 paid,
    // while a total of 300 refunds 100.
    if (!c.paidAmount) {
        if (c.total < storedPaid) {
            m.refund = storedPaid - c.total;
            m.newPaid = c.total;
        } else if (fullyPaid && c.total > storedTotal) {
            m.surcharge = c.total - storedTotal;
            m.newPaid = c.total;
        }
    } else if (*c.paidAmount < storedPaid) {
        m.refund = storedPaid - *c.paidAmount;
    } else if (*c.paidAmount > storedPaid) {
        m.surcharge = *c.paidAmount - storedPaid;
    }
    // These two checks also guard the code below, which dereferences adjustmentMethod whenever
    // there is a refund or surcharge.
    if (m.refund.isPositive() && !c.adjustmentMethod) {
        throw StateError("Выберите способ автоматического возврата клиенту.");
    }
    if (m.surcharge.isPositive() && !c.adjustmentMethod) {
        throw StateError("Выберите способ автоматической доплаты.");
    }
    m.paidChange = m.newPaid - storedPaid;
    m.compensationMethod = chooseCompensation(c, m.paidChange);

    const std::string stored = toLowerText(trimText(storedMethod));
    const bool adjusted = m.refund.isPositive() || m.surcharge.isPositive();
    if (!m.newPaid.isPositive()) {
        m.paymentMethod.reset();
    } else if (c.split) {
        if (c.split->size() == 1) {
            m.paymentMethod = c.split->at(0).at("payment_method").get<std::string>();
        } else if (c.split->size() > 1) {
            m.paymentMethod = "mixed";
        }
    } else if (!adjusted) {
        if (!stored.empty()) m.paymentMethod = stored;
    } else {
        // Money already paid by a method outside this list can't be merged with the adjustment's
        // method, so the repair becomes mixed. A known method survives only if the adjustment uses
        // it too: cash plus a cash surcharge stays cash, cash plus card is mixed.
        const bool known = stored == "cash" || stored == "card" || stored == "transfer" || stored == "client_balance" ||
                           stored == "mixed";
        if (storedPaid.isPositive() && !known) {
            m.paymentMethod = "mixed";
        } else if (stored.empty() || stored == *c.adjustmentMethod) {
            m.paymentMethod = *c.adjustmentMethod;
        } else {
            m.paymentMethod = "mixed";
        }
    }
    // Tested before the comparison with the total, so a repair with nothing paid is unpaid even
    // when its total is 0.
    if (!m.newPaid.isPositive()) {
        m.paymentStatus = "unpaid";
    } else if (m.newPaid != c.total) {
        m.paymentStatus = "partial";
    } else {
        m.paymentStatus = "paid";
    }
    return m;
}

Money correctionBalanceChange(const RepairFinancialCorrection& c, const CorrectionMoney& m) {
    if (!c.split) return Money();
    Money oldBalance;
    if (c.current) {
        const auto found = c.current->find("client_balance");
        if (found != c.current->end()) oldBalance = found->second;
    }
    Money newBalance = oldBalance;
    // An empty split states no new distribution, so the old balance share stays as the starting
    // point.
    if (!c.split->empty()) newBalance = splitAmountOf(*c.split, "client_balance");
    if (!m.paidChange.isZero()) {
        // The adjustment and the compensation pull in opposite directions and cancel out when both
        // use the balance. Take 500 paid from the balance, corrected to 400 in cash with 100
        // refunded to the balance: the new share is 0 - 100 = -100, so 600 is credited, while the
        // cash rows take in 400 + 100, which nets to 400 paid.
        if (c.adjustmentMethod == std::optional<std::string>("client_balance")) newBalance += m.paidChange;
        if (m.compensationMethod == std::optional<std::string>("client_balance")) newBalance -= m.paidChange;
    }
    return oldBalance - newBalance;
}

Money correctionTargetCashback(const Json& services, bool clubCard, const std::string& paymentStatus) {
    if (!clubCard || paymentStatus != "paid") return Money();
    // Lines are summed before rounding, so small fractions aren't lost line by line. A quantity of
    // 1.5 at 99.99 gives 14998500; adding 5000 and dividing by 10000 gives 1500 kopecks, or 15.00.
    // The divisor combines the 1000 of the unit with the tenth.
    std::int64_t product = 0;  // thousandths of a kopeck
    for (const Json& line : services) {
        product += lineAmountMillikopecks(line.at("qty").get<double>(),
                                          Money::fromRoubles(line.at("unit_price").get<double>()));
    }
    // A tenth of the exact sum, rounded half away from zero to kopecks.
    return Money::fromKopecks(product >= 0 ? (product + 5000) / 10000 : -((-product + 5000) / 10000));
}

}  // namespace nurv
