/*
 * Computes a report's money figures from rows that are already loaded: rental revenue, deposits,
 * repair money split into parts and work, shift drawers and payroll advances. Rows are joined by
 * trimmed text keys, rentals through reportRentalGroupKey and repairs through their local id or
 * number. Revenue by payment type first settles one amount per rental or repair, then
 * paidKopecksOfType divides that amount among the methods of the linked cash rows. The prepaid
 * map, the rentals' own money rows and the part price map are built first by functions here and
 * then passed into the later ones. Nothing that changes is kept between calls.
 */
#include "analytics/reports/report_money_figures.h"

#include "cache/legacy/legacy_report_rules.h"
#include "cache/records/cash_row_tests.h"
#include "cache/records/record_predicates.h"
#include "cache/records/values/analytics_source_rows.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/money_share.h"
#include "core/words/payment_type.h"
#include "core/words/word_key.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace nurv {

namespace {

// Missing text and text that does not parse both come out as no moment, so callers need a single
// check. A parsed moment is turned to local time before it is compared.
std::optional<Instant> moneyFigureMoment(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::optional<Instant> moment = Instant::parseIso8601(trimText(*text));
    if (!moment) return std::nullopt;
    return moment->toLocal();
}

// The first `count` code points of the text dropped.
std::string dropLeadingCodePoints(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    // Each round passes one lead byte and then its UTF-8 continuation bytes (10xxxxxx), so a
    // letter is never cut in half. Five Cyrillic letters move the position by ten bytes. Text
    // shorter than the count ends at its size, where substr still gives an empty string.
    for (std::size_t dropped = 0; dropped < count && at < text.size(); ++dropped) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return std::string(text.substr(at));
}

}  // namespace

// Records with the same trimmed group_id form one rental. A record without one stands alone under
// its own id, so id 42 gives legacy:42, and the prefix keeps it apart from a group whose id is the
// text 42.
std::string reportRentalGroupKey(const RentalRecord& rental) {
    const std::string group = trimText(rental.group_id.value_or(""));
    return group.empty() ? "legacy:" + std::to_string(rental.id) : group;
}

// The type is compared exactly with what classifyPaymentType returns, so callers must pass it in
// that form and not as a stored method text.
Money incomeAmountForType(const std::vector<CashIncomeRecord>& incomes, std::string_view type) {
    Money sum;
    for (const CashIncomeRecord& income : incomes) {
        if (classifyPaymentType(income.payment_type) == type) sum += income.amount;
    }
    return sum;
}

Money expenseAmountForType(const std::vector<CashOperationRecord>& expenses, std::string_view type) {
    Money sum;
    for (const CashOperationRecord& expense : expenses) {
        if (classifyPaymentType(expense.payment_type) == type) sum += expense.amount;
    }
    return sum;
}

namespace {

// The expenses each priced rental or repair gave back within its price:
// the rows `keyOf` links to one (empty: none), its own rows holding
// `prices` (kopecks by key).
std::vector<CashOperationRecord> givenBackWithinPrices(
    const std::map<std::string, std::int64_t>& prices, const std::vector<CashIncomeRecord>& incomes,
    const std::vector<CashOperationRecord>& expenses,
    const std::function<std::string(const std::optional<std::string>&, const std::optional<std::string>&)>& keyOf) {
    // Both sides are gathered under the same key before any price is looked at, because the
    // decision needs all the rows of one rental or repair together. Rows with an empty key belong
    // to none and drop out here.
    std::map<std::string, std::vector<CashIncomeRecord>> linkedIncomes;
    for (const CashIncomeRecord& income : incomes) {
        const std::string key = keyOf(income.entity_type, income.entity_id);
        if (!key.empty()) linkedIncomes[key].push_back(income);
    }
    std::map<std::string, std::vector<CashOperationRecord>> linkedExpenses;
    for (const CashOperationRecord& expense : expenses) {
        const std::string key = keyOf(expense.entity_type, expense.entity_id);
        if (!key.empty()) linkedExpenses[key].push_back(expense);
    }
    std::vector<CashOperationRecord> held;
    for (const auto& [key, rows] : linkedExpenses) {
        const auto price = prices.find(key);
        // A key without a price has nothing to hold the expense within, so its expenses are left
        // out of the result.
        if (price == prices.end()) continue;
        // The index operator gives an empty income list for a key that only has expenses. The rows
        // come out in key order, not in the order of the expenses passed in.
        for (CashOperationRecord& row : moneyGivenBackWithinRentalPrice(price->second, linkedIncomes[key], rows))
            held.push_back(std::move(row));
    }
    return held;
}

}  // namespace

// A cash row may name a repair by its number or by its local id, so both are mapped to one key,
// the local id when there is one. With id 7 and local id r-1, rows naming 7 or r-1 both count
// against the price held under r-1.
std::vector<CashOperationRecord> moneyGivenBackWithinRepairPrices(const std::vector<RepairRecord>& paidRepairs,
                                                                  const std::vector<CashIncomeRecord>& incomes,
                                                                  const std::vector<CashOperationRecord>& expenses) {
    std::map<std::string, std::string> repairOf;
    std::map<std::string, Money> sums;
    for (const RepairRecord& repair : paidRepairs) {
        const std::string id = repair.id > 0 ? std::to_string(repair.id) : std::string();
        const std::string local = trimText(repair.local_repair_id.value_or(""));
        const std::string key = local.empty() ? id : local;
        if (key.empty()) continue;
        // Records sharing a key add their prices together, so the money given back is measured
        // against their sum.
        sums[key] += repair.price;
        if (!id.empty()) repairOf[id] = key;
        // The key maps to itself too, so one lookup serves both spellings.
        repairOf[key] = key;
    }
    std::map<std::string, std::int64_t> prices;
    for (const auto& [key, sum] : sums) prices[key] = sum.kopecks();
    return givenBackWithinPrices(prices, incomes, expenses,
                                 [&](const std::optional<std::string>& type, const std::optional<std::string>& id) {
                                     // Any entity type whose normalized form begins with repair is
                                     // accepted. Other types give an empty key, so a rental's row
                                     // with the same number is not taken for a repair's.
                                     if (normalizedKey(type.value_or("")).rfind("repair", 0) != 0) return std::string();
                                     const auto found = repairOf.find(trimText(id.value_or("")));
                                     return found == repairOf.end() ? std::string() : found->second;
                                 });
}

PricedMoneyKeys pricedMoneyKeys(const std::vector<RentalRecord>& rentals, const std::vector<RepairRecord>& repairs,
                                const ReportPeriod& period) {
    PricedMoneyKeys keys;
    // Strictly before the period's start: a moment equal to the start belongs to the period, and a
    // record without a report time is not counted as reported before.
    const auto reportedBefore = [&](const std::optional<Instant>& at) { return at && *at < period.start; };
    for (const RentalRecord& rental : rentals) {
        if (isReportedRental(rental) && isRentalPaid(rental) && reportedBefore(rentalReportTime(rental)))
            keys.rentalsReportedBefore.insert(reportRentalGroupKey(rental));
    }
    for (const RepairRecord& repair : repairs) {
        if (!isRepairPaid(repair)) continue;
        // Being paid is enough for paidRepairs, while repairsReportedBefore also needs a reported
        // repair with an earlier report time. The second set is therefore always a part of the
        // first.
        const bool before = isReportedRepair(repair) && reportedBefore(repairReportTime(repair));
        for (const std::string& key : repairEntityKeys(repair)) {
            keys.paidRepairs.insert(key);
            if (before) keys.repairsReportedBefore.insert(key);
        }
    }
    return keys;
}

// Tells whether a row's rental or repair had its price counted in an earlier period, from the sets
// pricedMoneyKeys built. A row without an entity id is never such a row.
bool isMovedAfterItsPriceWasReported(const PricedMoneyKeys& keys, const std::optional<std::string>& entityType,
                                     const std::optional<std::string>& entityId) {
    const std::string id = trimText(entityId.value_or(""));
    if (id.empty()) return false;
    // A rental type is settled here alone and does not fall through to the repair test. The id is
    // compared with group keys, so a rental without a group is found only under its legacy: key.
    if (isRentalMoneyEntityType(entityType)) return keys.rentalsReportedBefore.contains(id);
    return normalizedKey(entityType.value_or("")).rfind("repair", 0) == 0 && keys.repairsReportedBefore.contains(id);
}

// Finds how much of one total was paid by the given type, trying three sources in order: rows that
// add up to the total, the record's own method, then the rows' proportions. Take rows of 6000 cash
// and 4000 card. A total of 10000 gives cash 6000. A total of 9000 with own method cash gives cash
// 9000, and with an unclear own method the split gives cash 5400 and card 3600.
std::int64_t paidKopecksOfType(std::int64_t totalKopecks, std::string_view ownMethod,
                               const std::vector<const CashIncomeRecord*>& rows, std::string_view type) {
    Money rowsTotal;
    for (const CashIncomeRecord* row : rows) rowsTotal += row->amount;
    const auto rowsOfType = [&](const std::vector<std::int64_t>& shares) {
        std::int64_t sum = 0;
        // Shares are matched to rows by position, so both lists must keep the same order. The
        // double bound guards against a shorter list of shares.
        for (std::size_t i = 0; i < rows.size() && i < shares.size(); ++i)
            if (classifyPaymentType(rows[i]->payment_type) == type) sum += shares[i];
        return sum;
    };
    std::vector<std::int64_t> amounts;
    amounts.reserve(rows.size());
    for (const CashIncomeRecord* row : rows) amounts.push_back(row->amount.kopecks());
    // One kopeck of difference is accepted as a match, and the rows' amounts are then used as they
    // stand. For a total of 10001 and rows of 10000 the types together give 10000.
    if (rowsTotal.kopecks() > 0 && std::llabs(rowsTotal.kopecks() - totalKopecks) <= 1) return rowsOfType(amounts);
    const std::string own = classifyPaymentType(ownMethod);
    // Only these single methods can claim the whole total. Any other class says nothing about the
    // division and goes on to the rows.
    if (own == "cash" || own == "card" || own == "transfer" || own == "online" || own == "bonus")
        return own == type ? totalKopecks : std::int64_t{0};
    // Without a positive sum there are no proportions to follow, so such an amount shows under no
    // type at all.
    if (rowsTotal.kopecks() <= 0) return 0;
    return rowsOfType(allocateByLargestRemainder(totalKopecks, amounts));
}

Money paidRepairAmountForType(const std::vector<RepairRecord>& repairs, std::string_view type,
                              const std::vector<CashIncomeRecord>& incomes) {
    // Holds pointers into incomes, which stays unchanged for the whole call.
    std::map<std::string, std::vector<const CashIncomeRecord*>> rowsByRepair;
    for (const CashIncomeRecord& income : incomes)
        if (normalizedKey(income.entity_type.value_or("")).rfind("repair", 0) == 0)
            rowsByRepair[trimText(income.entity_id.value_or(""))].push_back(&income);
    // Static, so that the lambda below can return a reference to it that outlives the call.
    static const std::vector<const CashIncomeRecord*> kNoRows;
    const auto rowsOf = [&](const std::string& key) -> const std::vector<const CashIncomeRecord*>& {
        // Rows without an entity id gather under the empty key. Refusing an empty key here keeps
        // them from being linked to a repair that has no local id.
        const auto found = key.empty() ? rowsByRepair.end() : rowsByRepair.find(key);
        return found == rowsByRepair.end() ? kNoRows : found->second;
    };
    std::int64_t sum = 0;
    for (const RepairRecord& repair : repairs) {
        const std::vector<const CashIncomeRecord*>& local = rowsOf(trimText(repair.local_repair_id.value_or("")));
        // The local id is asked first and the number only when it found no rows, so the two sets
        // are never merged.
        const std::vector<const CashIncomeRecord*>& rows =
            !local.empty() ? local : rowsOf(repair.id > 0 ? std::to_string(repair.id) : std::string());
        sum += paidKopecksOfType(repair.price.kopecks(), repair.payment_type, rows, type);
    }
    return Money::fromKopecks(sum);
}

Money forfeitedDepositAmountForType(const DepositTotals& totals, std::string_view type) {
    for (const auto& [kind, amount] : totals.forfeitedByType) {
        if (kind == type) return amount;
    }
    return Money();
}

namespace {

// One paid rental: its group key, what it earned and its own method.
struct EarnedRental {
    std::string key;
    // In kopecks, after booking prepayments and refunds are taken into account.
    std::int64_t earned = 0;
    std::string paymentType;
};

// Folds the records of each rental into one, in order of first appearance: prices are added up,
// the prepayment is subtracted once per group, and rentalEarnedKopecks then applies the refund.
// Records of 3000 and 2000 with 1000 prepaid go into that step as 4000.
std::vector<EarnedRental> earnedRentals(const std::vector<RentalRecord>& paidRentals,
                                        const std::map<std::string, std::int64_t>& prepaid) {
    struct Group {
        std::string key;
        Money total;
        std::int64_t refundedKopecks = 0;
        std::string paymentType;
    };
    std::vector<Group> groups;
    std::map<std::string, std::size_t> groupIndex;
    for (const RentalRecord& rental : paidRentals) {
        const std::string key = reportRentalGroupKey(rental);
        // The index offered is the place the new group would take. If the key is already there,
        // emplace changes nothing and returns the earlier index.
        auto [it, added] = groupIndex.emplace(key, groups.size());
        // What was given back is the rental's figure each of its records
        // carries: taken once.
        if (added) groups.push_back({key, Money(), rental.refunded_amount.kopecks(), {}});
        // Taken only after the push_back above, which may move the vector's elements.
        Group& group = groups[it->second];
        group.total += rental.price;
        // The last record with a non-blank method decides. A blank one does not wipe out an
        // earlier answer.
        if (!trimText(rental.payment_type).empty()) group.paymentType = rental.payment_type;
    }
    std::vector<EarnedRental> earned;
    earned.reserve(groups.size());
    for (const Group& group : groups) {
        const auto before = prepaid.find(group.key);
        const std::int64_t own = group.total.kopecks() - (before == prepaid.end() ? 0 : before->second);
        earned.push_back({group.key, rentalEarnedKopecks(own, group.refundedKopecks), group.paymentType});
    }
    return earned;
}

}  // namespace

// Uses the same earned figures as rentalRevenueForType. The types can still add up to less than
// this total, since an amount with neither a clear method nor usable rows belongs to no type.
Money rentalEarnedTotal(const std::vector<RentalRecord>& paidRentals,
                        const std::map<std::string, std::int64_t>& prepaid) {
    Money sum;
    for (const EarnedRental& rental : earnedRentals(paidRentals, prepaid)) sum += Money::fromKopecks(rental.earned);
    return sum;
}

Money rentalRevenueForType(const std::vector<RentalRecord>& paidRentals, std::string_view type,
                           const std::vector<CashIncomeRecord>& ownRows,
                           const std::map<std::string, std::int64_t>& prepaid) {
    std::map<std::string, std::vector<const CashIncomeRecord*>> rowsByRental;
    // Only the entity id is looked at, not the entity type, so ownRows must already be limited to
    // rentals' own money, as rentalOwnMoneyRows does.
    for (const CashIncomeRecord& row : ownRows) rowsByRental[trimText(row.entity_id.value_or(""))].push_back(&row);
    static const std::vector<const CashIncomeRecord*> kNoRows;
    std::int64_t sum = 0;
    for (const EarnedRental& rental : earnedRentals(paidRentals, prepaid)) {
        const auto linked = rowsByRental.find(rental.key);
        sum += paidKopecksOfType(rental.earned, rental.paymentType,
                                 linked == rowsByRental.end() ? kNoRows : linked->second, type);
    }
    return Money::fromKopecks(sum);
}

// Puts a rental's incomes and its expenses into one list, so that the rows can add up to what it
// earned. An income of 5000 and a return of 1000 give rows of 5000 and -1000, which match an
// earned 4000 in paidKopecksOfType.
std::vector<CashIncomeRecord> rentalOwnMoneyRows(const std::vector<CashIncomeRecord>& incomes,
                                                 const std::vector<CashOperationRecord>& expenses,
                                                 const std::set<std::string>& groupKeys) {
    const auto ofListed = [&](const std::optional<std::string>& entityType, const std::optional<std::string>& id) {
        return isRentalOwnMoneyRow(entityType, id) && groupKeys.contains(trimText(id.value_or("")));
    };
    std::vector<CashIncomeRecord> rows;
    for (const CashIncomeRecord& income : incomes) {
        if (ofListed(income.entity_type, income.entity_id)) rows.push_back(income);
    }
    for (const CashOperationRecord& expense : expenses) {
        if (!ofListed(expense.entity_type, expense.entity_id)) continue;
        CashIncomeRecord row;
        row.id = expense.id;
        // The sign is turned because the row now stands among incomes. Only the fields set here
        // are carried over, and the rest keep their defaults.
        row.amount = -expense.amount;
        row.payment_type = expense.payment_type;
        row.entity_type = expense.entity_type;
        row.entity_id = expense.entity_id;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Gives the booking prepayments of each paid rental in kopecks by group key, the form
// earnedRentals subtracts. A rental without any has no entry, and readers take that as zero.
std::map<std::string, std::int64_t> bookingPrepaymentsOfRentals(const std::vector<RentalRecord>& paidRentals,
                                                                const std::vector<CashIncomeRecord>& incomes) {
    std::map<std::string, std::string> rentalOfBooking;
    for (const RentalRecord& rental : paidRentals) {
        const std::string booking = trimText(rental.booking_id.value_or(""));
        // Emplace keeps the first rental that names a booking, so one prepayment is never
        // subtracted from two rentals. Blank booking ids stay out, otherwise a prepayment without
        // an entity id would match them.
        if (!booking.empty()) rentalOfBooking.emplace(booking, reportRentalGroupKey(rental));
    }
    std::map<std::string, std::int64_t> prepaid;
    if (rentalOfBooking.empty()) return prepaid;
    for (const CashIncomeRecord& income : incomes) {
        if (!isBookingPrepaymentIncome(income)) continue;
        const auto rental = rentalOfBooking.find(trimText(income.entity_id.value_or("")));
        if (rental != rentalOfBooking.end()) prepaid[rental->second] += income.amount.kopecks();
    }
    return prepaid;
}

DepositTotals computeDepositTotals(const std::vector<RentalRecord>& rentals, const ReportPeriod& period) {
    DepositTotals totals;
    std::map<std::string, bool> seenGroups;
    for (const RentalRecord& rental : rentals) {
        // Must come before the group is marked as seen: a record without a positive deposit is
        // passed over, and a later record of the same rental can still supply it.
        if (!rental.deposit_amount.isPositive()) continue;
        // The deposit is repeated on the records of one rental, so only the first record that
        // carries it counts.
        if (!seenGroups.emplace(reportRentalGroupKey(rental), true).second) continue;
        const Money amount = rental.deposit_amount;
        const std::string status = toLowerText(trimText(rental.deposit_status));
        // Receipt is counted whatever became of the deposit later, so one taken and returned
        // within the period adds to both received and returned.
        if (isInReportPeriod(period, moneyFigureMoment(rental.deposit_received_at))) totals.received += amount;
        // Held deposits are counted with no regard to the period, while returned and forfeited
        // ones need a resolution moment inside it.
        if (status == "held") {
            totals.held += amount;
            continue;
        }
        const bool resolvedInPeriod = isInReportPeriod(period, moneyFigureMoment(rental.deposit_resolved_at));
        if (status == "returned" && resolvedInPeriod) {
            totals.returned += amount;
            continue;
        }
        if (status == "forfeited" && resolvedInPeriod) {
            totals.forfeited += amount;
            const std::string type = classifyPaymentType(rental.deposit_method);
            auto it = std::find_if(totals.forfeitedByType.begin(), totals.forfeitedByType.end(),
                                   [&](const auto& entry) { return entry.first == type; });
            // Types keep the order in which they first appear. The iterator is replaced by the one
            // emplace returns, because growing the vector makes the old one invalid.
            if (it == totals.forfeitedByType.end()) it = totals.forfeitedByType.emplace(it, type, Money());
            it->second += amount;
        }
    }
    return totals;
}

std::map<std::int64_t, Money> partPricesById(const std::vector<PartStockRecord>& parts, bool positiveOnly) {
    std::map<std::int64_t, Money> prices;
    for (const PartStockRecord& part : parts) {
        // With positiveOnly, parts whose id is zero or negative are left out. When an id repeats,
        // the last part's price stands.
        if (positiveOnly && part.id <= 0) continue;
        prices[part.id] = part.selling_price;
    }
    return prices;
}

Money partsCostFromIds(std::string_view partsIds, const std::map<std::int64_t, Money>& prices) {
    Money cost;
    // An id listed several times is charged that many times: a part priced 300 and listed twice
    // costs 600. Ids without a known price add nothing.
    for (const auto& [id, count] : countIdsInText(partsIds)) {
        const auto price = prices.find(id);
        if (price != prices.end()) cost += price->second.times(count);
    }
    return cost;
}

// Explicit amounts are used only when the split is marked explicit and the amount is positive,
// each one judged separately; otherwise parts come from the listed ids and service is what the
// price leaves. A price of 5000 with parts of 1800 leaves 3200. With parts of 6000 service stops
// at zero, so the shares can add up to more than the price.
RepairRevenueSplit repairShares(const RepairRecord& repair, const std::map<std::int64_t, Money>& prices) {
    RepairRevenueSplit shares;
    const Money parts = repair.amount_split_explicit && repair.parts_amount.isPositive()
                            ? repair.parts_amount
                            : partsCostFromIds(repair.parts_ids, prices);
    const Money service = repair.amount_split_explicit && repair.labor_amount.isPositive()
                              ? repair.labor_amount
                              : std::max(Money(), repair.price - parts);
    shares.parts = parts;
    shares.service = service;
    return shares;
}

RepairRevenueSplit splitPaidRepairRevenue(const std::vector<RepairRecord>& paidRepairs,
                                          const std::vector<PartStockRecord>& parts) {
    RepairRevenueSplit split;
    if (paidRepairs.empty()) return split;
    const bool anyExplicit = std::any_of(paidRepairs.begin(), paidRepairs.end(),
                                         [](const RepairRecord& repair) { return repair.amount_split_explicit; });
    Money priceTotal;
    for (const RepairRecord& repair : paidRepairs) priceTotal += repair.price;
    // With no part prices and no explicit split there is nothing to tell parts by, so the whole
    // price counts as service.
    if (parts.empty() && !anyExplicit) {
        split.service = priceTotal;
        return split;
    }
    const std::map<std::int64_t, Money> prices = partPricesById(parts, true);
    Money labour;
    for (const RepairRecord& repair : paidRepairs) {
        const RepairRevenueSplit shares = repairShares(repair, prices);
        split.parts += shares.parts;
        labour += shares.service;
    }
    // Labour summed repair by repair is preferred. When it comes to nothing, the remainder of all
    // prices after parts is used, never below zero.
    split.service = labour.isPositive() ? labour : std::max(Money(), priceTotal - split.parts);
    return split;
}

// The keys by which cash rows may name the repair, its number first. The list is empty for a
// repair with neither a positive id nor a local id.
std::vector<std::string> repairEntityKeys(const RepairRecord& repair) {
    std::vector<std::string> keys;
    if (repair.id > 0) keys.push_back(std::to_string(repair.id));
    std::string local = trimText(repair.local_repair_id.value_or(""));
    if (!local.empty()) keys.push_back(std::move(local));
    return keys;
}

// Manual and rental incomes are ruled out before the repair test. A repair income without an
// entity id counts as held, since repairEntityKeys puts no empty key into the paid set.
bool isHeldRepairIncome(const CashIncomeRecord& income, const std::set<std::string>& paidRepairKeys) {
    if (isManualIncome(income) || isRentalIncome(income) || !isRepairMoneyIncome(income)) return false;
    return !paidRepairKeys.contains(trimText(income.entity_id.value_or("")));
}

RepairRevenueSplit splitHeldRepairMoney(const std::vector<CashIncomeRecord>& heldIncomes,
                                        const std::vector<RepairRecord>& repairs,
                                        const std::vector<PartStockRecord>& parts) {
    return splitHeldRepairMoney(heldIncomes, repairs, partPricesById(parts, true));
}

RepairRevenueSplit splitHeldRepairMoney(const std::vector<CashIncomeRecord>& heldIncomes,
                                        const std::vector<RepairRecord>& repairs,
                                        const std::map<std::int64_t, Money>& prices) {
    std::map<std::string, const RepairRecord*> byKey;
    for (const RepairRecord& repair : repairs) {
        // When two repairs share a key, the first in the list keeps it.
        for (const std::string& key : repairEntityKeys(repair)) byKey.emplace(key, &repair);
    }
    std::int64_t work = 0;
    std::int64_t partsTaken = 0;
    for (const CashIncomeRecord& income : heldIncomes) {
        const std::int64_t amount = income.amount.kopecks();
        const auto found = byKey.find(trimText(income.entity_id.value_or("")));
        // A cancelled repair did no work and fitted no parts.
        if (found != byKey.end() && isCancelledStatus(found->second->status)) continue;
        // Stays zero when the repair is not found, so the whole income then counts as work.
        std::int64_t partsShare = 0;
        if (found != byKey.end()) {
            const RepairRevenueSplit shares = repairShares(*found->second, prices);
            const std::int64_t partsK = std::max<std::int64_t>(0, shares.parts.kopecks());
            // The income is divided in the ratio of the repair's parts to parts plus service,
            // negative values counted as zero. With parts of 1800 and service of 3200, an income
            // of 1000 gives 360 to parts and 640 to work.
            partsShare =
                shareOfKopecks(amount, partsK, addKopecks(partsK, std::max<std::int64_t>(0, shares.service.kopecks())));
        }
        partsTaken = addKopecks(partsTaken, partsShare);
        // Work is the remainder and not a share rounded by itself, so the two always add up to the
        // income.
        work = addKopecks(work, subtractKopecks(amount, partsShare));
    }
    return {Money::fromKopecks(work), Money::fromKopecks(partsTaken)};
}

// Follows each point's drawer from its first opened shift to its last and adds the points
// together. With a closed morning shift and an active evening one, start and end come from the
// morning shift and expected from the evening one.
ShiftCashSpan shiftCashSpan(const std::vector<EmployeeShiftRecord>& periodShifts) {
    // By their opening.
    const auto startOf = [](const EmployeeShiftRecord& shift) { return moneyFigureMoment(shift.started_at); };
    std::map<std::string, std::vector<const EmployeeShiftRecord*>> byPoint;
    for (const EmployeeShiftRecord& shift : periodShifts) {
        // A planned shift nobody opened held no drawer.
        if (!shift.started_at) continue;
        const std::string id = trimText(shift.point_id.value_or(""));
        // Shifts without a point id are grouped by lower-case point name. The prefix keeps a name
        // from meeting another point's id.
        byPoint[id.empty() ? "name:" + toLowerText(trimText(shift.point_name)) : id].push_back(&shift);
    }
    ShiftCashSpan span;
    for (auto& [point, shifts] : byPoint) {
        // An opening time that does not parse sorts as the epoch, so it comes ahead of ordinary
        // dates. Shifts with equal times keep their given order.
        std::stable_sort(shifts.begin(), shifts.end(), [&](const EmployeeShiftRecord* a, const EmployeeShiftRecord* b) {
            return startOf(*a).value_or(Instant::fromMicrosSinceEpoch(0, false)) <
                   startOf(*b).value_or(Instant::fromMicrosSinceEpoch(0, false));
        });
        span.start += shifts.front()->cash_start;
        span.expected += shifts.back()->cash_expected;
        // An active shift has no final count yet, so the latest shift that is not active gives the
        // closing cash. If all of a point's shifts are active, it adds nothing to the end.
        for (auto it = shifts.rbegin(); it != shifts.rend(); ++it) {
            if (isStatusActive(**it)) continue;
            span.end += (*it)->cash_end;
            break;
        }
    }
    return span;
}

bool isAdvanceForPoint(const CashOperationRecord& expense, const RentalPoint& point,
                       const std::vector<EmployeeRecord>& employees) {
    // The expense's own employee id goes before the one of its shift.
    const std::optional<std::int64_t> employeeId =
        expense.employee_id ? expense.employee_id : expense.shift_employee_id;
    // A known id settles the question alone. If it is not among the employees, names are not
    // tried, even when one would match.
    if (employeeId) {
        return std::any_of(employees.begin(), employees.end(),
                           [&](const EmployeeRecord& employee) { return employee.id == *employeeId; });
    }
    std::vector<std::string> names;
    for (const EmployeeRecord& employee : employees) {
        std::string name = normaliseWordKey(employee.name);
        // Empty names must stay out: searching for an empty string succeeds in any text and would
        // assign every advance to this point.
        if (!name.empty()) names.push_back(std::move(name));
    }
    // The name may sit anywhere inside the clue, so a comment with other words around it still
    // matches.
    for (const std::string* clue : {&expense.shift_employee_name, &expense.actor_name, &expense.comment}) {
        const std::string text = normaliseWordKey(*clue);
        if (text.empty()) continue;
        for (const std::string& name : names) {
            if (text == name || text.find(name) != std::string::npos) return true;
        }
    }
    const std::string pointName = normaliseWordKey(expense.point_name);
    // Last resort when no employee is recognized. A blank point name matches no point, not even a
    // nameless one.
    return !pointName.empty() && pointName == normaliseWordKey(point.name);
}

// Advances are picked from all expenses by employee, since one may have been paid out at another
// point. Ordinary expenses come from the point's own list. Advances in that list are skipped
// first, so none is taken twice, and the result has ordinary expenses before advances.
std::vector<CashOperationRecord> expensesInPointScope(const std::vector<CashOperationRecord>& allExpenses,
                                                      const std::vector<EmployeeRecord>& employees,
                                                      const std::optional<RentalPoint>& point,
                                                      const std::vector<CashOperationRecord>& pointExpenses) {
    if (!point) return allExpenses;
    std::vector<CashOperationRecord> scope;
    for (const CashOperationRecord& expense : pointExpenses) {
        if (!isAdvanceExpense(expense)) scope.push_back(expense);
    }
    for (const CashOperationRecord& expense : allExpenses) {
        if (isAdvanceExpense(expense) && isAdvanceForPoint(expense, *point, employees)) scope.push_back(expense);
    }
    return scope;
}

std::string employeeNameFromAdvanceComment(std::string_view comment) {
    const std::string trimmed = trimText(comment);
    if (trimmed.empty()) return {};
    const std::size_t colon = trimmed.find(':');
    // Handles the form with a colon, where the word for an advance may stand anywhere before it
    // and the name is whatever follows. A colon in first place has no head to test.
    if (colon != std::string::npos && colon > 0) {
        const std::string head = toLowerText(trimText(trimmed.substr(0, colon)));
        const std::string tail = trimText(trimmed.substr(colon + 1));
        if (!tail.empty() && (head.find("аванс") != std::string::npos || head.find("advance") != std::string::npos))
            return tail;
    }
    const std::string lower = toLowerText(trimmed);
    // The lower-case copy is only for the test. The name is cut from the original so its capitals
    // survive, and by code points because these five letters take ten bytes.
    if (lower.rfind("аванс", 0) == 0) return trimText(dropLeadingCodePoints(trimmed, 5));
    if (lower.rfind("advance", 0) == 0) return trimText(dropLeadingCodePoints(trimmed, 7));
    return {};
}

std::string advanceEmployeeName(const CashOperationRecord& expense,
                                const std::map<std::int64_t, std::string>& employeeNames) {
    if (expense.employee_id) {
        const auto it = employeeNames.find(*expense.employee_id);
        if (it != employeeNames.end()) {
            const std::string name = trimText(it->second);
            if (!name.empty()) return name;
        }
    }
    // Tried from the most direct to the least: the shift's employee, the name in the comment, then
    // whoever made the entry. The first that is not blank wins.
    for (const std::string& candidate :
         {expense.shift_employee_name, employeeNameFromAdvanceComment(expense.comment), expense.actor_name}) {
        const std::string name = trimText(candidate);
        if (!name.empty()) return name;
    }
    return "Без сотрудника";
}

// Adds up advances per resolved name, so advances without any name share one line. Names are
// compared exactly here, and spellings that differ in case make separate lines.
std::vector<PayrollAdvanceLine> buildPayrollAdvanceLines(const std::vector<CashOperationRecord>& advances,
                                                         const std::map<std::int64_t, std::string>& employeeNames) {
    std::vector<PayrollAdvanceLine> lines;
    std::map<std::string, std::size_t> index;
    for (const CashOperationRecord& advance : advances) {
        const std::string name = advanceEmployeeName(advance, employeeNames);
        auto [it, added] = index.emplace(name, lines.size());
        if (added) lines.push_back({name, Money()});
        lines[it->second].amount += advance.amount;
    }
    // Largest amount first, equal amounts by name without regard to case. The stable sort leaves
    // full ties in order of first appearance.
    std::stable_sort(lines.begin(), lines.end(), [](const PayrollAdvanceLine& a, const PayrollAdvanceLine& b) {
        if (a.amount != b.amount) return a.amount > b.amount;
        return toLowerText(a.name) < toLowerText(b.name);
    });
    return lines;
}

}  // namespace nurv
