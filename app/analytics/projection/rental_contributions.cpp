#include "analytics/projection/analytics_source_reads.h"
#include "analytics/projection/contribution_rules.h"
#include "analytics/projection/paid_payment_types.h"
#include "cache/records/cash_row_tests.h"
#include "cache/records/record_predicates.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "core/words/cash_payload_words.h"
#include "core/words/payment_type.h"
#include "core/words/record_status_words.h"

#include <algorithm>
#include <map>
#include <set>

namespace nurv {

namespace {

const Json& rentalRuleField(const Json& payload, std::string_view key) {
    static const Json absent;
    const Json* found = findMember(payload, key);
    return found == nullptr ? absent : *found;
}

bool rentalRuleHas(const Json& payload, const char* key) { return !rentalRuleField(payload, key).is_null(); }

std::string rentalRuleTrimmed(const Json& payload, const char* key) {
    return trimText(jsonTextForm(rentalRuleField(payload, key)));
}

// The same reads of the rental's own payload, by its listed members or
// decoded.
const Json& rentalRuleField(const PayloadMembers& payload, std::string_view key) { return payload.member(key); }

bool rentalRuleHas(const PayloadMembers& payload, const char* key) { return !payload.member(key).is_null(); }

std::string rentalRuleTrimmed(const PayloadMembers& payload, const char* key) {
    return trimText(jsonTextForm(payload.member(key)));
}

struct PaidRentalItem {
    std::size_t contribution = 0;  // its item's among the rule's contributions
    std::string itemKey;
    std::string businessDate;
    std::string pointId;
    std::int64_t revenueMinor = 0;
    std::string paymentMethod;
};

bool isPaidRentalWord(const std::string& word) {
    return word.empty() || word == "paid" || word == "closed" || word == "completed" || word == "оплачен" ||
           word == "оплачено";
}

// The lookups of one run of the rule: the context's, or the database's with
// the liveness of each point memoised.
class RentalRuleLookups {
public:
    RentalRuleLookups(SqliteDatabase* db, const RentalContributionContext* context) : db_(db), context_(context) {
        if (!context_ && !db_) throw ArgumentError("rentalContributions needs a database or a context");
    }

    // The live items of the rental: the context's own rows, or rows read
    // and kept for this run.
    std::vector<const AnalyticsSourceRow*> liveItems(const std::string& rentalId) {
        std::vector<const AnalyticsSourceRow*> live;
        const std::vector<AnalyticsSourceRow>* rows = &readItems_;
        if (!context_) {
            readItems_ = loadRentalItems(*db_, rentalId);
        } else {
            const auto found = context_->itemsByRental.find(rentalId);
            if (found == context_->itemsByRental.end()) return live;
            rows = &found->second;
        }
        for (const AnalyticsSourceRow& item : *rows) {
            if (isLiveRentalItemRow(item)) live.push_back(&item);
        }
        return live;
    }

    // The prepayment rows of the booking the rental was issued from, read
    // where the context holds them (or read and kept for this run), not
    // copied.
    const std::vector<AnalyticsSourceRow>& bookingPrepayments(const std::string& bookingId) {
        static const std::vector<AnalyticsSourceRow> none;
        if (bookingId.empty()) return none;
        if (!context_) return readPrepayments_ = loadBookingPrepaymentRows(*db_, bookingId);
        const auto found = context_->prepaymentsByBooking.find(bookingId);
        return found == context_->prepaymentsByBooking.end() ? none : found->second;
    }

    // The rental's cash rows, held as the prepayments are.
    const std::vector<AnalyticsSourceRow>& cashOperations(const std::string& rentalId) {
        static const std::vector<AnalyticsSourceRow> none;
        if (!context_) return readCash_ = loadRentalCashOperations(*db_, rentalId);
        const auto found = context_->cashOperationsByRental.find(rentalId);
        return found == context_->cashOperationsByRental.end() ? none : found->second;
    }

    // The bike's row: the context's own, or one read and kept for this run.
    const AnalyticsSourceRow* bike(const std::string& bikeId) {
        if (context_) {
            const auto found = context_->bikesById.find(bikeId);
            return found == context_->bikesById.end() ? nullptr : &found->second;
        }
        const auto known = bikes_.find(bikeId);
        if (known != bikes_.end()) return known->second ? &*known->second : nullptr;
        const auto read = bikes_.emplace(bikeId, readLatestSourceRow(*db_, "bikes", bikeId)).first;
        return read->second ? &*read->second : nullptr;
    }

    bool isLiveRentalPoint(const std::string& pointId) {
        if (pointId.empty()) return false;
        if (context_) return context_->livePointIds.contains(pointId);
        const auto known = livePoints_.find(pointId);
        if (known != livePoints_.end()) return known->second;
        const std::optional<AnalyticsSourceRow> point = readLatestSourceRow(*db_, "rental_points", pointId);
        const bool live = point && !isDeletedSourceRow(point->payload);
        livePoints_.emplace(pointId, live);
        return live;
    }

private:
    SqliteDatabase* db_;
    const RentalContributionContext* context_;
    std::map<std::string, bool> livePoints_;
    std::map<std::string, std::optional<AnalyticsSourceRow>> bikes_;
    std::vector<AnalyticsSourceRow> readItems_;
    std::vector<AnalyticsSourceRow> readPrepayments_;
    std::vector<AnalyticsSourceRow> readCash_;
};

std::string pointOfRentalItem(RentalRuleLookups& lookups, const std::string& rentalPoint,
                              const AnalyticsSourceRow* item) {
    if (!rentalPoint.empty()) return rentalPoint;
    if (!item) return std::string();
    const std::string bikeId = rentalRuleTrimmed(item->payload, "bike_id");
    if (bikeId.empty()) return std::string();
    const AnalyticsSourceRow* bike = lookups.bike(bikeId);
    if (!bike || isDeletedSourceRow(bike->payload)) return std::string();
    const std::string point = rentalRuleTrimmed(bike->payload, "point_id");
    return lookups.isLiveRentalPoint(point) ? point : std::string();
}

AnalyticsContribution rentalContribution(const std::string& rentalId, std::string factKey, std::string businessDate,
                                         std::string pointId, const std::string& clientKey) {
    AnalyticsContribution contribution;
    contribution.sourceType = "rental";
    contribution.sourceId = rentalId;
    contribution.factKey = std::move(factKey);
    contribution.businessDate = std::move(businessDate);
    contribution.pointId = std::move(pointId);
    contribution.clientKey = clientKey;
    return contribution;
}

// Takes `amount` out of the paid bikes' revenue, shared out by it (at most
// all of it).
void takeOutOfPaidRevenue(std::vector<AnalyticsContribution>& contributions, std::vector<PaidRentalItem>& paid,
                          std::int64_t amount) {
    std::vector<std::int64_t> weights;
    std::int64_t earned = 0;
    for (const PaidRentalItem& item : paid) {
        weights.push_back(item.revenueMinor);
        earned += item.revenueMinor;
    }
    if (amount < 1 || earned < 1) return;
    const std::vector<std::int64_t> shares = allocateByLargestRemainder(std::min(amount, earned), weights);
    for (std::size_t i = 0; i < paid.size() && i < shares.size(); ++i) {
        paid[i].revenueMinor -= shares[i];
        contributions[paid[i].contribution].facts["rental_revenue_minor"] -= shares[i];
    }
}

// A booking's prepayment is an income of its own row's day (the cash rule):
// the rental its booking was issued as earns its price less it.
void takeOutBookingPrepayment(std::vector<AnalyticsContribution>& contributions, std::vector<PaidRentalItem>& paid,
                              const std::vector<AnalyticsSourceRow>& prepayments) {
    std::int64_t prepaid = 0;
    for (const AnalyticsSourceRow& row : prepayments) {
        const std::optional<CashRowReading> reading = readCashRow(row);
        if (reading && reading->income) prepaid += reading->amount;
    }
    takeOutOfPaidRevenue(contributions, paid, prepaid);
}

// What was given back on the rental outside a correction (its
// `refunded_amount`) is out of what it earned (rentalEarnedKopecks).
void takeOutWhatWasGivenBack(std::vector<AnalyticsContribution>& contributions, std::vector<PaidRentalItem>& paid,
                             const Json& refunded) {
    std::int64_t earned = 0;
    for (const PaidRentalItem& item : paid) earned += item.revenueMinor;
    takeOutOfPaidRevenue(contributions, paid, earned - rentalEarnedKopecks(earned, toMinorUnitsLenient(refunded)));
}

}  // namespace

std::vector<CashOperationRecord> givenBackWithinPrice(const std::vector<AnalyticsSourceRow>& linked,
                                                      std::int64_t paidTotal) {
    std::vector<CashIncomeRecord> incomes;
    std::vector<CashOperationRecord> expenses;
    for (const AnalyticsSourceRow& operation : linked) {
        std::optional<CashRowReading> row = readCashRow(operation);
        if (!row) continue;
        if (row->income) incomes.push_back(std::move(*row->income));
        if (row->expense && isOrdinaryExpense(*row->expense)) expenses.push_back(std::move(*row->expense));
    }
    if (expenses.empty()) return {};
    return moneyGivenBackWithinRentalPrice(paidTotal, incomes, expenses);
}

namespace {

std::vector<AnalyticsContribution> rentalRuleContributions(RentalRuleLookups& lookups, const std::string& rentalId,
                                                           const PayloadMembers& payload) {
    // An annulled rental counts in no figure: it is out of the accounting,
    // its payments and their counter-entries left to the cash book.
    if (isDeletedSourceRow(payload) || isAnnulmentInEffect(rentalRuleField(payload, "annulment"))) return {};

    std::vector<const AnalyticsSourceRow*> items = lookups.liveItems(rentalId);
    // One item order on both paths (the database reads newest first, the
    // rebuild by entity id): the first item with a point places the deposit
    // and ties of a split go to the lower index, so an order of its own
    // would let the incremental figures and a rebuild's differ.
    std::stable_sort(items.begin(), items.end(), [](const AnalyticsSourceRow* a, const AnalyticsSourceRow* b) {
        return a->entityId < b->entityId;
    });
    const std::vector<std::int64_t> revenues = rentalItemRevenueMinor(payload, items);
    const std::string tariff = toLowerText(trimText(
        rentalRuleHas(payload, "tariff_type") ? jsonTextForm(rentalRuleField(payload, "tariff_type")) : "hourly"));
    std::string rentalPoint = rentalRuleTrimmed(payload, "point_id");
    if (!lookups.isLiveRentalPoint(rentalPoint)) rentalPoint.clear();
    std::string depositPoint = rentalPoint;
    const std::string clientKey = rentalClientKey(payload);
    const bool clubCard = parseBoolLenient(rentalRuleField(payload, "club_card_applied"));

    std::vector<AnalyticsContribution> contributions;
    std::vector<PaidRentalItem> paid;
    // A rental counts once per day and point, whatever number of bikes it
    // has; the night and daily figures count its bikes.
    std::set<std::pair<std::string, std::string>> countedDays;
    const std::size_t itemCount = items.empty() ? 1 : items.size();
    for (std::size_t index = 0; index < itemCount; ++index) {
        const AnalyticsSourceRow* item = items.empty() ? nullptr : items[index];
        static const Json kNoItemPayload = Json::object();
        const Json& itemPayload = item ? item->payload : kNoItemPayload;
        const std::string itemPoint = pointOfRentalItem(lookups, rentalPoint, item);
        if (depositPoint.empty() && !itemPoint.empty()) depositPoint = itemPoint;
        const std::optional<std::string> businessDate =
            rentalItemBusinessDate(payload, tariff, item ? &item->payload : nullptr);
        if (!businessDate) continue;
        const std::string status =
            firstNonEmptyTrimmed({&rentalRuleField(itemPayload, "status"), &rentalRuleField(payload, "status")});
        if (isCancelledOrDeletedWord(status)) continue;
        std::string paymentWord = "unpaid";
        if (rentalRuleHas(itemPayload, "payment_status")) {
            paymentWord = jsonTextForm(rentalRuleField(itemPayload, "payment_status"));
        } else if (rentalRuleHas(payload, "payment_status")) {
            paymentWord = jsonTextForm(rentalRuleField(payload, "payment_status"));
        }
        const bool isPaid = isPaidRentalWord(toLowerText(trimText(paymentWord)));
        const std::int64_t revenue = index < revenues.size() ? revenues[index] : 0;
        const std::string itemKey = item ? item->entityId : std::string("parent");
        if (isPaid) {
            paid.push_back(PaidRentalItem{contributions.size(), itemKey, *businessDate, itemPoint, revenue,
                                          firstNonEmptyTrimmed({&rentalRuleField(itemPayload, "payment_method"),
                                                                &rentalRuleField(payload, "payment_method")})});
        }
        AnalyticsContribution contribution =
            rentalContribution(rentalId, "item:" + itemKey, *businessDate, itemPoint, clientKey);
        if (countedDays.emplace(*businessDate, itemPoint).second) {
            contribution.facts["rental_count"] = 1;
            if (clubCard) contribution.facts["loyalty_rental_count"] = 1;
        }
        if (isNightTariffWord(tariff)) contribution.facts["night_rental_count"] = 1;
        if (isDailyTariffWord(tariff)) contribution.facts["daily_rental_count"] = 1;
        if (isPaid) contribution.facts["rental_revenue_minor"] = revenue;
        contributions.push_back(std::move(contribution));
    }

    takeOutBookingPrepayment(
        contributions, paid,
        lookups.bookingPrepayments(firstNonEmptyTrimmed(
            {&rentalRuleField(payload, "booking_id"), &rentalRuleField(payload, "source_booking_id")})));
    takeOutWhatWasGivenBack(contributions, paid, rentalRuleField(payload, "refunded_amount"));
    std::int64_t paidTotal = 0;
    for (const PaidRentalItem& item : paid) paidTotal += item.revenueMinor;
    if (!paid.empty() && paidTotal >= 1) {
        // Money moved on the rental after the last day its price counts on
        // (a payment method corrected in a later shift) is a cash row of its
        // own day, as the report counts it: the price's day keeps its own.
        std::string lastPaidDay;
        for (const PaidRentalItem& item : paid) lastPaidDay = std::max(lastPaidDay, item.businessDate);
        std::vector<const AnalyticsSourceRow*> linked;
        for (const AnalyticsSourceRow& operation : lookups.cashOperations(rentalId)) {
            const std::optional<CashRowReading> row = readCashRow(operation);
            if (!row || row->day <= lastPaidDay) {
                linked.push_back(&operation);
                continue;
            }
            // A rental's own money, income or expense (isRentalOwnMoneyRow).
            const bool income = row->income && isRentalMoneyEntityType(row->income->entity_type);
            if (!income && !(row->expense && isRentalMoneyEntityType(row->expense->entity_type))) continue;
            const std::int64_t amount = income ? row->amount : -row->amount;
            AnalyticsContribution moved =
                rentalContribution(rentalId, "moved:" + operation.entityId, row->day, row->point, clientKey);
            moved.facts["rental_revenue_minor"] = amount;
            addPaymentTypeIncome(moved.facts, row->label, amount, false);
            contributions.push_back(std::move(moved));
        }
        // The rental's own money rows (the entity types the rentals list
        // files as its money, "rental" as the desk and the server write it;
        // what it gave back among them) share out the payment types, as the
        // report reads them.
        std::vector<const AnalyticsSourceRow*> ownRows;
        for (const AnalyticsSourceRow* operation : linked) {
            if (isDeletedSourceRow(operation->payload) || !cashDirectionOfPayload(operation->payload)) continue;
            if (isRentalOwnMoneyRow(rentalRuleTrimmed(operation->payload, "entity_type"), rentalId))
                ownRows.push_back(operation);
        }
        std::vector<PaidShare> paidShares;
        paidShares.reserve(paid.size());
        for (const PaidRentalItem& item : paid) paidShares.push_back({item.revenueMinor, item.paymentMethod});
        std::vector<AnalyticsFacts> byType = paymentTypesOfPaidShares(paidShares, ownRows);
        for (std::size_t i = 0; i < paid.size(); ++i) {
            if (byType[i].empty()) continue;
            AnalyticsContribution contribution = rentalContribution(rentalId, "payment:" + paid[i].itemKey,
                                                                    paid[i].businessDate, paid[i].pointId, clientKey);
            contribution.facts = std::move(byType[i]);
            contributions.push_back(std::move(contribution));
        }
    }

    const std::int64_t deposit = toMinorUnitsLenient(rentalRuleField(payload, "deposit_amount"));
    if (deposit > 0) {
        if (const std::optional<std::string> received =
                businessDateTextOrNull(rentalRuleField(payload, "deposit_received_at"))) {
            AnalyticsContribution contribution =
                rentalContribution(rentalId, "deposit:received", *received, depositPoint, clientKey);
            contribution.facts["deposit_received_minor"] = deposit;
            contributions.push_back(std::move(contribution));
        }
        const std::string word = toLowerText(rentalRuleTrimmed(payload, "deposit_status"));
        const std::optional<std::string> resolved =
            businessDateTextOrNull(rentalRuleField(payload, "deposit_resolved_at"));
        if (resolved && word == "returned") {
            AnalyticsContribution contribution =
                rentalContribution(rentalId, "deposit:returned", *resolved, depositPoint, clientKey);
            contribution.facts["deposit_returned_minor"] = deposit;
            contributions.push_back(std::move(contribution));
        } else if (resolved && word == "forfeited") {
            AnalyticsContribution contribution =
                rentalContribution(rentalId, "deposit:forfeited", *resolved, depositPoint, clientKey);
            contribution.facts["deposit_forfeited_minor"] = deposit;
            addPaymentTypeIncome(contribution.facts, jsonTextForm(rentalRuleField(payload, "deposit_method")), deposit,
                                 false);
            contributions.push_back(std::move(contribution));
        }
    }
    return contributions;
}

}  // namespace

std::vector<AnalyticsContribution> rentalContributions(SqliteDatabase* db, const std::string& rentalId,
                                                       const AnalyticsSourceRow* rental,
                                                       const RentalContributionContext* context) {
    RentalRuleLookups lookups(db, context);
    std::optional<AnalyticsSourceRow> read;
    if (!rental) {
        if (!db) return {};
        read = readLatestSourceRow(*db, "rentals", rentalId);
        if (!read) return {};
        rental = &*read;
    }
    return rentalRuleContributions(lookups, rentalId, DecodedPayloadMembers(rental->payload));
}

std::vector<AnalyticsContribution> rentalContributions(const std::string& rentalId, const PayloadMembers& rental,
                                                       const RentalContributionContext& context) {
    RentalRuleLookups lookups(nullptr, &context);
    return rentalRuleContributions(lookups, rentalId, rental);
}

}  // namespace nurv
