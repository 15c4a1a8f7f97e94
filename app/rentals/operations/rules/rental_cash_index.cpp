/*
 * Files cash operations by the trimmed id of the rental they name, then answers what a rental
 * group's row shows of them. RentalCashIndex::update has to run before the lookups, which read its
 * stored copies and not the source list. rentalGroupCashEntries gathers a group's rows from the
 * index, and both the surcharge total and the payment method text are built on that result, with
 * isSurchargeCashEntry telling surcharges from ordinary payments.
 */
#include "rentals/operations/rules/rental_cash_index.h"

#include "cache/records/cash_row_tests.h"
#include "core/base/text.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rule_words.h"

#include <set>

namespace nurv {

void RentalCashIndex::update(const std::vector<CashOperationRecord>& operations) {
    if (source_ == &operations && count_ == operations.size()) return;
    source_ = &operations;
    count_ = operations.size();
    byEntity_.clear();
    for (const CashOperationRecord& operation : operations) {
        // A rental's payments and its corrections' rows; a deposit's have a
        // line of their own.
        if (!isRentalMoneyEntityType(operation.entity_type)) continue;
        // Trimmed here because rentalGroupCashEntries trims group ids before looking them up; a
        // row without an id is left out.
        const std::string id = trimText(operation.entity_id.value_or(std::string()));
        if (!id.empty()) byEntity_[id].push_back(operation);
    }
}

// The pointer leads into the index's own map, so it must not be kept across an update that files
// the rows again.
const std::vector<CashOperationRecord>* RentalCashIndex::entriesOf(const std::string& entityId) const {
    const auto it = byEntity_.find(entityId);
    return it == byEntity_.end() ? nullptr : &it->second;
}

std::vector<CashOperationRecord> rentalGroupCashEntries(const RentalCashIndex& index, const RentalGroup& group) {
    std::vector<std::string> keys;
    std::set<std::string> seenKeys;
    // Group id and record ids are both tried, as a row may be filed under either. Records 12 and
    // 13 of group "G7" give the keys G7, 12, 13; the second G7 is dropped.
    const auto addKey = [&](std::string key) {
        if (!key.empty() && seenKeys.insert(key).second) keys.push_back(std::move(key));
    };
    for (const RentalRecord& record : group.records) {
        addKey(trimText(record.group_id.value_or(std::string())));
        if (record.id > 0) addKey(std::to_string(record.id));
    }
    std::vector<CashOperationRecord> entries;
    if (keys.empty() || index.empty()) return entries;
    std::set<const CashOperationRecord*> taken;
    for (const std::string& key : keys) {
        const std::vector<CashOperationRecord>* filed = index.entriesOf(key);
        if (filed == nullptr) continue;
        for (const CashOperationRecord& entry : *filed) {
            // Rows are told apart by their address in the index, so two operations with equal
            // contents are both kept.
            if (taken.insert(&entry).second) entries.push_back(entry);
        }
    }
    return entries;
}

bool isSurchargeCashEntry(const CashOperationRecord& entry) {
    // The space keeps the end of the category and the start of the comment from running together
    // into a false match.
    const std::string text = toLowerText(entry.category + " " + entry.comment);
    return containsWordOf(text, {"доплат", "surcharge"});
}

Money rentalGroupSurchargeTotal(const RentalCashIndex& index, const RentalGroup& group) {
    Money total;
    for (const CashOperationRecord& entry : rentalGroupCashEntries(index, group)) {
        if (isSurchargeCashEntry(entry)) total += entry.amount;
    }
    return total;
}

// The organisation's name of the method, else the Russian label.
std::string rentalPaymentMethodText(const std::string& method) { return paymentMethodShownLabel(method); }

std::string rentalPaymentMethodsText(const RentalCashIndex& index, const RentalGroup& group) {
    const RentalRecord& primary = primaryRentalRecord(group);
    const std::vector<CashOperationRecord> entries = rentalGroupCashEntries(index, group);
    // Without any cash rows the primary record's method is shown as its label, without the filter
    // on known codes below.
    if (entries.empty()) return rentalPaymentMethodText(primary.payment_type);
    std::vector<std::string> labels;
    std::set<std::string> codes;
    const auto addMethod = [&](const std::string& word) {
        std::string label = rentalPaymentMethodText(word);
        // Duplicates are judged by code, so two spellings of one method give one label, the first
        // met. A method outside the five codes adds nothing.
        const std::string code = normalizePaymentMethodCode(label);
        const bool known = isWordOf(code, {"cash", "card", "transfer", "balance", "online"});
        if (known && codes.insert(code).second) labels.push_back(std::move(label));
    };
    // Two passes put ordinary payments first: a card surcharge filed before a cash payment still
    // reads cash, then card. A method already named by a payment is not repeated for a surcharge.
    for (const CashOperationRecord& entry : entries) {
        if (!isSurchargeCashEntry(entry)) addMethod(entry.payment_type);
    }
    for (const CashOperationRecord& entry : entries) {
        if (isSurchargeCashEntry(entry)) addMethod(entry.payment_type);
    }
    // Rows exist but none named a known method, so the primary record is asked, this time through
    // the same filter.
    if (labels.empty()) addMethod(primary.payment_type);
    return labels.empty() ? std::string("Не указано") : joinTexts(labels, " + ");
}

}  // namespace nurv
