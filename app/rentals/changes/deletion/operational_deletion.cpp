/*
 * Turns the server's answer about deleting a rental or a repair into a checked preview, builds the
 * two request bodies and words the texts of the confirmation. A missing identity, an amount out of
 * range or a bad count raises FormatError, so a partly read preview is not returned; blocks and
 * lists of the wrong shape just stay empty. The pieces fit in this order: preview body, reading of
 * the answer, previewMatchesRecord, canConfirmOperationalDeletion, then the execute body with the
 * preview's token. Apart from constant tables, nothing is kept between calls.
 */
#include "rentals/changes/deletion/operational_deletion.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <QString>

#include <map>

namespace nurv {
namespace {

// The one text for every kind of damage, so the person sees the same message whichever field
// failed.
constexpr const char* kDamagedPreviewText = "Сервер вернул повреждённое подтверждение удаления";

// A missing key yields a reference to one shared null value, so readers can chain without null
// checks. A found member is returned by reference into `object`, which must therefore outlive the
// result; do not pass a temporary and keep the reference.
const Json& member(const Json& object, const char* key) {
    static const Json absent;
    const Json* found = findMember(object, key);
    return found == nullptr ? absent : *found;
}

// An amount of the preview, read as leniently as ever (what is no number is
// 0); one that is not finite or past kMaxMoneyKopecks damages the preview.
Money previewMoney(const Json& object, const char* key) {
    const std::optional<Money> amount = exactMoneyOf(toDoubleLenient(member(object, key)));
    if (!amount) throw FormatError(kDamagedPreviewText);
    return *amount;
}

// The basis of the text fields here: a number or a string both become trimmed text, so an id sent
// as 17 or as " 17 " reads as "17".
std::string textOf(const Json& value) { return trimText(jsonTextForm(value)); }

// Blank text becomes none, which lets the dialog tell a payment method that was not given from one
// that was.
std::optional<std::string> optionalText(const Json& value) {
    std::string text = textOf(value);
    if (text.empty()) return std::nullopt;
    return text;
}

// Anything but an array gives an empty list. Blank elements are dropped, while order and
// duplicates are kept.
std::vector<std::string> textList(const Json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const Json& element : value) {
        std::string text = textOf(element);
        if (!text.empty()) out.push_back(std::move(text));
    }
    return out;
}

// Accepts both forms of an issue: an object, whose message wins over its code, and a plain string.
// For example {"message": "", "code": "shift_closed"} gives "shift_closed". Elements of other
// types are skipped.
std::vector<std::string> issueList(const Json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const Json& element : value) {
        if (element.is_object()) {
            std::string message = textOf(member(element, "message"));
            if (message.empty()) message = textOf(member(element, "code"));
            if (!message.empty()) out.push_back(std::move(message));
        } else if (element.is_string()) {
            std::string text = trimText(element.get<std::string>());
            if (!text.empty()) out.push_back(std::move(text));
        }
    }
    return out;
}

// A count the dialog shows: none when the answer leaves it out or blank,
// read as leniently as the other fields; one below zero or not a number
// damages the preview rather than showing a wrong figure.
std::int64_t previewCount(const Json& object, const char* key) {
    // The blank test comes first because the fallback below is -1: a count left out must read as
    // 0, while text such as "abc" falls back to -1 and is refused together with real negatives.
    const Json& value = member(object, key);
    if (value.is_null() || textOf(value).empty()) return 0;
    const std::int64_t count = toIntLenient(value, -1);
    if (count < 0) throw FormatError(kDamagedPreviewText);
    return count;
}

// Counts UTF-16 units instead of the bytes of the UTF-8 string: "код" is 3 here but 6 bytes, so
// the reason's limits hold equally for Cyrillic and Latin. A character outside the basic plane,
// such as an emoji, counts as 2.
std::size_t characterCount(const std::string& text) {
    return static_cast<std::size_t>(QString::fromStdString(text).size());
}

}  // namespace

OperationalDeletionPreview readOperationalDeletionPreview(const Json& answer) {
    if (!answer.is_object()) throw FormatError(kDamagedPreviewText);
    OperationalDeletionPreview preview;
    preview.previewToken = textOf(member(answer, "preview_token"));
    preview.kind = toLowerText(textOf(member(answer, "kind")));
    preview.recordId = textOf(member(answer, "record_id"));
    preview.revision = toIntLenient(member(answer, "revision"), 0);
    // These fields tie the confirmation to one state of one record, so they are checked before the
    // rest is read. A revision that cannot be read falls back to 0 and fails the "below 1" test;
    // the kind is already lower-cased, so "Rental" passes.
    if (preview.previewToken.empty() || preview.recordId.empty() || preview.revision < 1 ||
        (preview.kind != "rental" && preview.kind != "repair"))
        throw FormatError(kDamagedPreviewText);
    preview.blockers = issueList(member(answer, "blockers"));
    preview.warnings = issueList(member(answer, "warnings"));
    preview.cashOperationsCount = previewCount(answer, "cash_operations_count");
    preview.cashIncomeAmount = previewMoney(answer, "cash_income_amount");
    preview.paymentRowsCount = previewCount(answer, "payment_rows_count");
    preview.financialReversalsCount = previewCount(answer, "financial_reversals_count");
    preview.financialRootIds = textList(member(answer, "financial_root_ids"));
    preview.payrollAmount = previewMoney(answer, "payroll_amount");
    preview.payrollAccrualReversalsCount = previewCount(answer, "payroll_accrual_reversals_count");
    preview.bonusReversalAmount = previewMoney(answer, "bonus_reversal_amount");
    preview.clientBalanceRestoreAmount = previewMoney(answer, "client_balance_restore_amount");
    // The lines are kept as raw JSON, not objects only, because describeStockRestoreLine words
    // each one later and also copes with plain text.
    const Json& stock = member(answer, "stock_restore_lines");
    if (stock.is_array())
        for (const Json& line : stock) preview.stockRestoreLines.push_back(line);
    // The optional blocks are set only when the answer holds an object, so an absent block stays
    // distinct from one whose amounts are all 0.
    if (const Json& lifecycle = member(answer, "lifecycle"); lifecycle.is_object()) {
        preview.lifecycle =
            DeletionLifecycleSummary{textOf(member(lifecycle, "classification")), textOf(member(lifecycle, "status"))};
    }
    if (const Json& deposit = member(answer, "deposit"); deposit.is_object()) {
        DeletionDepositSummary summary;
        summary.status = toLowerText(textOf(member(deposit, "status")));
        // Inside an optional block the strict readers still apply: one bad deposit or drawer
        // figure rejects the whole preview, not just its block.
        summary.amount = previewMoney(deposit, "amount");
        summary.receiveMethod = optionalText(member(deposit, "receive_payment_method"));
        summary.settlementMethod = optionalText(member(deposit, "settlement_payment_method"));
        summary.immutableEventCount = previewCount(deposit, "immutable_event_count");
        summary.adminCorrectionCount = previewCount(deposit, "admin_correction_count");
        preview.deposit = std::move(summary);
    }
    if (const Json& drawer = member(answer, "drawer"); drawer.is_object()) {
        DeletionDrawerImpact impact;
        impact.beforeAmount = previewMoney(drawer, "before_amount");
        impact.deltaAmount = previewMoney(drawer, "delta_amount");
        impact.afterAmount = previewMoney(drawer, "after_amount");
        impact.shortfallAmount = previewMoney(drawer, "shortfall_amount");
        impact.affectedShiftIds = textList(member(drawer, "affected_shift_ids"));
        impact.cashIncomeRemoved = previewMoney(drawer, "cash_income_removed");
        impact.cashExpenseRemoved = previewMoney(drawer, "cash_expense_removed");
        preview.drawer = std::move(impact);
    }
    return preview;
}

// Trims and lower-cases just as previewMatchesRecord does, so an answer echoing these values
// compares equal.
Json operationalDeletionPreviewBody(const std::string& kind, const std::string& recordId,
                                    std::int64_t expectedRevision) {
    Json body = Json::object();
    body["kind"] = toLowerText(trimText(kind));
    body["record_id"] = trimText(recordId);
    body["expected_revision"] = expectedRevision;
    return body;
}

// Extends the preview body, so both requests name the record and its revision in the same way. The
// confirmation word is filled in unconditionally and nothing is checked here:
// canConfirmOperationalDeletion must have allowed the deletion first.
Json operationalDeletionExecuteBody(const std::string& kind, const std::string& recordId, std::int64_t expectedRevision,
                                    const std::string& operationId, const std::string& previewToken,
                                    const std::string& reason) {
    Json body = operationalDeletionPreviewBody(kind, recordId, expectedRevision);
    body["operation_id"] = trimText(operationId);
    body["preview_token"] = trimText(previewToken);
    body["reason"] = trimText(reason);
    body["confirmation"] = kOperationalDeletionWord;
    return body;
}

// For example {"part_name": "Цепь", "quantity": 2} gives "Цепь: +2 на остаток". Without a quantity
// only the name is shown.
std::string describeStockRestoreLine(const Json& line) {
    if (!line.is_object()) {
        std::string text = textOf(line);
        return text.empty() ? std::string("Восстановление складского остатка") : text;
    }
    std::string name;
    // The first key with text wins, so the order matters: readable names come before the bare part
    // id.
    for (const char* key : {"part_name", "name", "title", "part_id"}) {
        name = textOf(member(line, key));
        if (!name.empty()) break;
    }
    if (name.empty()) name = "Запчасть";
    std::string quantity;
    for (const char* key : {"quantity", "qty", "restore_quantity"}) {
        quantity = textOf(member(line, key));
        if (!quantity.empty()) break;
    }
    if (quantity.empty()) return name;
    return name + ": +" + quantity + " на остаток";
}

// A word without a label is shown as it came, trimmed and lower-cased, unlike
// lifecycleStatusLabel, which hides it behind a general text.
std::string depositStatusLabel(const std::string& status) {
    const std::string word = toLowerText(trimText(status));
    if (word.empty()) return "-";
    if (word == "none") return "Нет";
    if (word == "held") return "Удерживается";
    if (word == "returned") return "Возвращён";
    if (word == "forfeited") return "Удержан";
    if (word == "invalid") return "Некорректен";
    return word;
}

std::string lifecycleStatusLabel(const std::string& status) {
    // Built once, on the first call. Keys must be lower case, since the word is lower-cased before
    // the lookup; both spellings of "cancelled" are listed.
    static const std::map<std::string, std::string> labels{
        {"active", "Действует"},   {"open", "Открыт"},           {"overdue", "Просрочен"},
        {"completed", "Завершён"}, {"closed", "Завершён"},       {"cancelled", "Отменён"},
        {"canceled", "Отменён"},   {"in_progress", "В работе"},  {"ready", "Готов"},
        {"issued", "Выдан"},       {"reserved", "Забронирован"}, {"activated", "Выдан в прокат"},
        {"pending", "Ожидает"},    {"draft", "Черновик"}};
    const std::string word = toLowerText(trimText(status));
    if (word.empty()) return "-";
    const auto found = labels.find(word);
    return found != labels.end() ? found->second : "Другой статус";
}

// The length is taken after trimming, matching the reason the execute body sends. The word is
// compared with its case, so "удалить" does not confirm. Warnings do not hold the deletion back; a
// single blocker does.
bool canConfirmOperationalDeletion(const OperationalDeletionPreview& preview, const std::string& reason,
                                   const std::string& word) {
    const std::size_t length = characterCount(trimText(reason));
    return length >= 3 && length <= 1000 && trimText(word) == kOperationalDeletionWord && preview.blockers.empty();
}

// An untouched, empty field shows no error although confirming is still refused. Spaces alone do
// show it: "  " is not empty, but trims to 0 characters.
std::optional<std::string> deletionReasonError(const std::string& reason) {
    if (reason.empty() || characterCount(trimText(reason)) >= 3) return std::nullopt;
    return std::string("Кратко укажите причину");
}

// With client "Анна", a blank item, prefix "№" and number 12 the title is "Анна · №12"; with a
// blank client too it is "№12". The item or number part is added in either case, so the title is
// not left empty.
std::string operationalDeletionTitle(const std::string& clientName, const std::string& itemName,
                                     const std::string& numberPrefix, std::int64_t number) {
    std::vector<std::string> parts;
    if (std::string client = trimText(clientName); !client.empty()) parts.push_back(std::move(client));
    if (std::string item = trimText(itemName); !item.empty())
        parts.push_back(std::move(item));
    else
        parts.push_back(numberPrefix + std::to_string(number));
    std::string title;
    for (const std::string& part : parts) title += (title.empty() ? "" : " · ") + part;
    return title;
}

// The preview's own fields were normalized when read, so only the arguments are trimmed here. The
// revision must be equal, not just at least as high: a preview of another revision describes other
// consequences.
bool previewMatchesRecord(const OperationalDeletionPreview& preview, const std::string& kind,
                          const std::string& recordId, std::int64_t expectedRevision) {
    return preview.kind == toLowerText(trimText(kind)) && preview.recordId == trimText(recordId) &&
           preview.revision == expectedRevision;
}

std::string operationalDeletionBlockedText(const std::vector<std::string>& blockers) {
    std::string text = "Удаление заблокировано сервером:";
    // The line break goes before each blocker, so the text has no trailing break and an empty list
    // leaves the heading alone.
    for (const std::string& blocker : blockers) text += "\n" + blocker;
    return text;
}

}  // namespace nurv
