/*
 * Supplies the wording around saving a repair: failure messages, payment summaries, the audit line
 * for a hand-set price and the status shown in the editor's bar. A failure text is looked up in
 * fixed tables of English refusals, and one that is not found there is shown as it came if its
 * length is acceptable, else replaced by a general message. The functions keep no state and work
 * from their arguments alone, so they may be called in any order.
 */
#include "repairs/operations/editor/repair_editor_texts.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "repairs/operations/editor/repair_editor_state.h"

#include <array>
#include <utility>

namespace nurv {

namespace {

constexpr const char* kRepairSaveGeneralFailure =
    "Ремонт не создан. Проверьте клиента, точку, услугу и открытую смену, затем повторите один раз. Техническая "
    "причина записана в журнал.";

// The left texts are keys compared whole and case by case with the failure, so a change of even
// one character there makes the lookup miss and the English text go on to the user.
const std::array<std::pair<const char*, const char*>, 10> kRepairSaveFailureTexts = {{
    {"Select a synchronized client for the repair.",
     "Не удалось определить клиента на сервере. Нажмите «Синх» и повторите сохранение — повторно создавать клиента "
     "не нужно."},
    {"An active synchronized shift is required to save a repair.",
     "Сервер ещё не подтвердил открытую смену. Нажмите «Синх» и повторите сохранение."},
    {"Select an employee with a server id for the repair.",
     "Аккаунт не привязан к серверной карточке сотрудника. Обратитесь к суперадмину."},
    {"The stored repair master is unavailable. Synchronize before editing.",
     "Не удалось найти сохранённого мастера ремонта. Нажмите «Синх» и повторите редактирование; ремонт не будет "
     "перепривязан к другому сотруднику."},
    {"A labor amount requires at least one repair service.", "Для указанной суммы работ выберите хотя бы одну услугу."},
    {"A parts amount requires at least one repair part.",
     "Для указанной суммы запчастей выберите хотя бы одну запчасть."},
    {"Repair point is required.", "Выберите точку ремонта."},
    {"A repair with payment facts cannot be changed by an aggregate save.",
     "Оплата ремонта уже зафиксирована. Такой ремонт нельзя пересохранять обычным редактированием — используйте "
     "отдельную финансовую корректировку, чтобы история кассы сохранилась."},
    {"Administrative repair fields cannot be saved together with services, parts, amounts, or payment. Save "
     "ordinary repair changes first, then administrative fields.",
     "Сначала сохраните обычные изменения ремонта. Мастера и даты нельзя менять одним сохранением с составом, "
     "суммой или оплатой."},
    {"A terminal repair cannot be changed by an aggregate save.",
     "Выданный, закрытый или отменённый ремонт нельзя пересохранять обычным редактированием."},
}};

// A repair the local copy of the server's data does not hold yet: a
// synchronization brings it, and the change can be made again.
const std::array<std::pair<const char*, const char*>, 2> kRepairSyncRefusals = {{
    {"Repair has no stable server id. Synchronize before editing.",
     "Ремонт ещё не получил номер на сервере. Нажмите «Синх» и повторите изменение."},
    {"Repair is absent from the local server snapshot. Synchronize before editing.",
     "Ремонта ещё нет в данных, полученных с сервера. Нажмите «Синх» и повторите изменение."},
}};

}  // namespace

// Gives none for a failure it does not know, leaving the fallback to the caller. The "Bad state: "
// prefix is cut before any comparison: "Bad state: Repair point is required." is looked up without
// it and gives "Выберите точку ремонта."
std::optional<std::string> repairSaveRefusalWords(const std::string& failureText) {
    std::string text = trimText(failureText);
    const std::string badState = "Bad state: ";
    if (text.rfind(badState, 0) == 0) text = trimText(text.substr(badState.size()));
    // Matched by its beginning only, since whatever follows the colon is not needed for the
    // message.
    if (text.rfind("Insufficient client balance:", 0) == 0)
        return std::string("На балансе клиента недостаточно средств для оплаты ремонта.");
    for (const auto& [english, russian] : kRepairSaveFailureTexts)
        if (text == english) return std::string(russian);
    for (const auto& [english, russian] : kRepairSyncRefusals)
        if (text == english) return std::string(russian);
    return std::nullopt;
}

std::string repairSaveFailureText(const std::string& statusText) {
    const std::string text = repairSaveRefusalWords(statusText).value_or(trimText(statusText));
    // The length is in UTF-16 units, not bytes: 200 Cyrillic letters take 400 bytes in UTF-8 but
    // count as 200 and pass. A blank status has length 0 and gets the general message.
    const std::size_t length = utf16Length(text);
    if (length < 1 || length > 360) return kRepairSaveGeneralFailure;
    return text;
}

std::string repairSaveFailureTitle(bool newRepair) { return newRepair ? "Ремонт не создан" : "Ремонт не изменён"; }

std::string repairPaymentMethodLabel(const std::string& code) {
    // The normalised key serves only this comparison; the catalogue lookup below receives the code
    // as given.
    const std::string t = normalizedKey(code);
    // The balance keeps its short word in these summaries.
    if (t == "client_balance") return "Баланс";
    return paymentMethodName(code);
}

// Lines keep their order and are not merged, so two payments by the same method appear as two
// entries.
std::string describeRepairPayments(const std::vector<PaymentMethodAmount>& lines) {
    if (lines.empty()) return "Оплата отсутствует";
    std::vector<std::string> parts;
    for (const PaymentMethodAmount& line : lines)
        parts.push_back(repairPaymentMethodLabel(line.payment_method) + ": " + formatRublesExact(line.amount));
    return joinTexts(parts, " \u00B7 ");
}

std::string buildManualRepairPriceAudit(const LoginRecord* login, const std::optional<RentalPoint>& point,
                                        const std::string& reason, const RepairRecord* repair, Money labour,
                                        Money parts, Money total, const Instant& now) {
    // The name falls back from the full name to the login and then to "unknown", so the actor
    // field is never empty, even with no login record.
    std::string actor = login != nullptr ? trimText(login->fullName) : std::string();
    if (actor.empty() && login != nullptr) actor = trimText(login->login);
    if (actor.empty()) actor = "unknown";
    std::string reference = "new";
    if (repair != nullptr) {
        const std::string local = trimText(repair->local_repair_id.value_or(std::string()));
        // The local id is preferred because it is the repair's own reference when present; the
        // numeric id stands in when it is missing or blank. "new" remains only when no repair was
        // passed.
        reference = local.empty() ? std::to_string(repair->id) : local;
    }
    const std::string pointName = point ? trimText(point->name) : std::string();
    // The amounts go through formatEditorAmount, so a figure at or below 0 is written as "0". The
    // reason is written as given, without trimming.
    return joinTexts(
        {"Аудит ручной цены ремонта", "время=" + formatShortLocalDateTime(now), "actor=" + actor, "repair=" + reference,
         "point=" + (pointName.empty() ? std::string("unknown") : pointName), "итого=" + formatEditorAmount(total),
         "работа=" + formatEditorAmount(labour), "запчасти=" + formatEditorAmount(parts), "причина=" + reason},
        " | ");
}

// The first condition that holds decides the text, so the order matters. Read-only comes before
// everything else, and within it an open repair is explained by missing rights, a closed one by
// its state.
std::string repairEditorBarStatus(const RepairEditorBarInputs& in) {
    if (in.readOnly) {
        if (in.repairOpen) return "Только просмотр: у пользователя нет права «Изменение» в разделе «Ремонт». ";
        if (in.repairCancelled) return "Ремонт отменён. Карточка только для просмотра.";
        return "Только просмотр. Для изменения верните ремонт в работу.";
    }
    // An open repair gets the ordinary texts even when a correction is asked for; the correction
    // text further down is for repairs that are not open. Here a missing client or point is told
    // before a refused amount.
    if (!in.correction || in.repairOpen) {
        if (!in.canSave) return "Выберите клиента и точку";
        if (in.amountsRefusal) return *in.amountsRefusal;
        return in.editing ? "Не забудьте сохранить изменения" : "Готово к созданию ремонта";
    }
    if (in.amountsRefusal) return *in.amountsRefusal;
    return "Прямая корректировка без возобновления: касса, остатки, финансы и зарплата будут пересчитаны "
           "автоматически.";
}

// A client is demanded only for a new repair, and a point only when there are points to choose
// from. A new repair with a client and no listed points can be saved; with points listed and none
// chosen it cannot.
bool repairEditorCanSave(bool readOnly, bool editing, bool clientChosen, bool pointsListed, bool pointChosen) {
    if (readOnly) return false;
    if (!editing && !clientChosen) return false;
    return pointsListed ? pointChosen : true;
}

}  // namespace nurv
