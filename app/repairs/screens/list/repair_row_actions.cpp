/*
 * Builds the row menu of one repair as a flat list of entries and runs the chosen one by its id.
 * The dispatcher rebuilds the same menu from the config and repair it is given and acts only on an
 * entry that is present and enabled, so the rules on state and rights live in the builder alone.
 * An absent operation leaves its entry out, while the repair's state or a missing right mostly
 * just greys it. The id strings are what joins the two halves: a new entry needs the same id in
 * both. No state is kept between calls.
 */
#include "repairs/screens/list/repair_row_actions.h"

#include "cache/records/repair_order_open.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "repairs/operations/vocabulary/repair_states.h"

namespace nurv {

namespace {

QString rowActionText(const std::string& text) { return QString::fromStdString(text); }

// Both marks and the hint keep their defaults until the caller sets them, so they must be set
// before the entry is pushed. The id is read as Latin-1 and has to stay plain ASCII.
RowContextAction menuEntry(const char* id, const QString& label, bool enabled) {
    RowContextAction action;
    action.id = QString::fromLatin1(id);
    action.label = label;
    action.enabled = enabled;
    return action;
}

// The administrator case leaves the switch for the text below it, which also covers a value
// outside the listed reasons, so every path returns a hint.
QString deleteRefusalHint(AccessDenialReason reason) {
    switch (reason) {
        case AccessDenialReason::unauthenticated:
            return QStringLiteral("Войдите в систему, чтобы удалить запись.");
        case AccessDenialReason::sectionForbidden:
            return QStringLiteral("Нет доступа к этому разделу.");
        case AccessDenialReason::administratorRequired:
            break;
    }
    return QStringLiteral(
        "Закрытую, возвращённую в работу или неоднозначную запись может удалить только администратор или "
        "суперадминистратор.");
}

}  // namespace

// The order of the pushes is the order of the menu. The callbacks asked here run again on each
// dispatch, so they should be cheap and change nothing.
std::vector<RowContextAction> buildRepairRowActions(const RepairsListConfig& config, const RepairRecord& repair) {
    const bool open = isRepairOrderOpen(repair);
    // Busy greys every entry that works on the repair; "new" and "refresh" take no repair and stay
    // enabled.
    const bool idle = !config.busy;
    const bool warranty = isWarrantyRepair(repair);
    const bool cancelled = isCancelledRepair(repair);
    std::vector<RowContextAction> actions;
    if (config.startNewRepair) actions.push_back(menuEntry("new", QStringLiteral("Новый ремонт"), true));
    if (config.openNewRepairDraft)
        actions.push_back(menuEntry(
            "open", open ? QStringLiteral("Редактировать заявку") : QStringLiteral("Открыть карточку"), idle));
    if (config.openWarranty && !warranty) {
        // A missing check counts as a refusal: calling an empty std::function would throw, so it
        // is tested first and the entry shows greyed.
        const bool eligible = config.canStartWarrantyReturn && config.canStartWarrantyReturn(repair);
        actions.push_back(menuEntry("open_warranty", QStringLiteral("Гарантийное обращение"), idle && eligible));
    }
    if (config.changeRepairStatusAudited) {
        // One id covers two moves. An open order needs only an idle list; a closed one also needs
        // a finished status and the administrator's edit right, otherwise the return to work shows
        // greyed.
        RowContextAction toWork = menuEntry(
            "status_in_progress", open ? QStringLiteral("Статус: В работе") : QStringLiteral("Вернуть в работу"),
            open ? idle : (isFinishedRepairStatus(repair.status) && config.canEditRepairsAsAdmin && idle));
        toWork.dividerBefore = true;
        actions.push_back(toWork);
        actions.push_back(menuEntry("status_ready", QStringLiteral("Статус: Готов"), open && idle));
    }
    if (config.issue) {
        RowContextAction issue = menuEntry("issue_bike", QStringLiteral("Выдать велосипед"), open && idle);
        issue.dividerBefore = true;
        issue.emphasised = true;
        actions.push_back(issue);
    }
    if (config.takePrepayment && open && !warranty) {
        // Greyed once nothing is left to prepay: price 3 000 with 3 000 paid is refused, with 1
        // 000 paid it is allowed.
        RowContextAction prepay = menuEntry("repair_prepayment", QStringLiteral("Принять предоплату…"),
                                            idle && repair.price > repair.paid_amount);
        prepay.hint = QStringLiteral(
            "Деньги до выдачи: закрепятся за ремонтом, зачтутся при выдаче и вернутся при "
            "отмене.");
        actions.push_back(prepay);
    }
    if (config.cancel) {
        // None means either no obstacle or no callback to ask; in both cases only the busy flag
        // can grey the entry. The optional itself is tested, so even an empty reason text blocks.
        const std::optional<std::string> block =
            config.cancellationBlockReason ? config.cancellationBlockReason(repair) : std::nullopt;
        RowContextAction cancel = menuEntry("cancel_repair", QStringLiteral("Отменить ремонт"), !block && idle);
        cancel.destructive = true;
        if (block)
            cancel.hint = rowActionText(*block);
        else if (open)
            cancel.hint = QStringLiteral(
                "Клиент забирает без ремонта: ремонт закроется со статусом «Отменён», предоплата вернётся.");
        else
            cancel.hint = QStringLiteral(
                "Клиенту вернётся вся оплата, ремонт получит статус «Отменён», начисление мастеру снимется.");
        actions.push_back(cancel);
    }
    // Without the register check both register entries below are hidden, not greyed.
    const bool registerHere = config.registerAtPoint && config.registerAtPoint(repair);
    if (config.refundThroughRegister && cancelled && registerHere) {
        RowContextAction refund = menuEntry("kassa_refund", QStringLiteral("Вернуть оплату через кассу"), idle);
        refund.hint = QStringLiteral(
            "Оплату, принятую через кассу NURV, вернуть клиенту: картой через терминал или наличными с чеком "
            "возврата.");
        actions.push_back(refund);
    }
    if (config.reprintReceipt && registerHere) {
        RowContextAction reprint = menuEntry("kassa_receipt", QStringLiteral("Пробить чек ещё раз"), idle);
        reprint.hint = QStringLiteral("Если чек по оплате или возврату через кассу не пробился.");
        actions.push_back(reprint);
    }
    if (config.changePayment) {
        // Changing the method of an open order takes the section's edit right; once it is closed,
        // only an administrator login will do.
        const bool methodRight = open ? config.canEditRepairs : config.administrator;
        const bool methodEnabled = idle && !cancelled && methodRight;
        struct Method {
            const char* id;
            const char* label;
        };
        // These labels are the values the dispatcher sends on; the menu shows the name
        // paymentMethodName gives for them, so the shown wording can differ without changing what
        // is passed.
        const Method methods[] = {
            {"payment_paid_cash", "Наличные"}, {"payment_paid_card", "Карта"}, {"payment_paid_transfer", "Перевод"}};
        bool first = true;
        for (const Method& method : methods) {
            RowContextAction action =
                menuEntry(method.id,
                          (open ? QStringLiteral("Способ оплаты: ") : QStringLiteral("Оплата: ")) +
                              QString::fromStdString(paymentMethodName(method.label)),
                          methodEnabled);
            action.dividerBefore = first;
            first = false;
            actions.push_back(action);
        }
        actions.push_back(menuEntry("payment_paid_balance",
                                    open ? QStringLiteral("Способ оплаты: Баланс") : QStringLiteral("Оплата: Баланс"),
                                    open && idle));
        actions.push_back(menuEntry("payment_unpaid", QStringLiteral("Оплата: Не оплачено"), open && idle));
    }
    // Deleting needs its access check as well as the operation: with no check to ask, the entry is
    // left out rather than enabled.
    if (config.deleteRepair && config.deleteAccess) {
        const AccessDecision access = config.deleteAccess(repair);
        RowContextAction remove = menuEntry("delete", QStringLiteral("Удалить ремонт"), access.allowed && idle);
        remove.dividerBefore = true;
        remove.destructive = true;
        // The hint follows the access decision alone, so a busy list greys the entry but still
        // shows the permitted text.
        remove.hint = access.allowed ? QStringLiteral(
                                           "Удаление выполнится на сервере после просмотра последствий и "
                                           "указания причины.")
                                     : deleteRefusalHint(access.reason);
        actions.push_back(remove);
    }
    if (config.refresh) actions.push_back(menuEntry("refresh", QStringLiteral("Обновить"), true));
    return actions;
}

// Rebuilding the menu catches a list that turned busy or lost a right after the menu was opened.
// An enabled entry also proves that its operation is set, which is why the branches below call it
// without testing.
void dispatchRepairRowAction(const RepairsListConfig& config, const RepairRecord& repair, const QString& id) {
    bool enabled = false;
    for (const RowContextAction& action : buildRepairRowActions(config, repair))
        if (action.id == id) enabled = action.enabled;
    if (!enabled) return;
    const bool open = isRepairOrderOpen(repair);
    // Choosing a method on an open order records how it will be paid, not that it was: cash sends
    // "Наличные" with "unpaid", and with "paid" once the order is closed.
    const std::string paidStatus = open ? "unpaid" : "paid";
    if (id == QLatin1String("new")) {
        config.startNewRepair();
    } else if (id == QLatin1String("open")) {
        config.openNewRepairDraft(repair);
    } else if (id == QLatin1String("open_warranty")) {
        config.openWarranty(repair);
    } else if (id == QLatin1String("status_in_progress")) {
        config.changeRepairStatusAudited(repair, "in_progress");
    } else if (id == QLatin1String("status_ready")) {
        config.changeRepairStatusAudited(repair, "ready");
    } else if (id == QLatin1String("issue_bike")) {
        config.issue(repair);
    } else if (id == QLatin1String("repair_prepayment")) {
        config.takePrepayment(repair);
    } else if (id == QLatin1String("cancel_repair")) {
        config.cancel(repair);
    } else if (id == QLatin1String("kassa_refund")) {
        config.refundThroughRegister(repair);
    } else if (id == QLatin1String("kassa_receipt")) {
        config.reprintReceipt(repair);
    } else if (id == QLatin1String("payment_paid_cash")) {
        config.changePayment(repair, "Наличные", paidStatus);
    } else if (id == QLatin1String("payment_paid_card")) {
        config.changePayment(repair, "Карта", paidStatus);
    } else if (id == QLatin1String("payment_paid_transfer")) {
        config.changePayment(repair, "Перевод", paidStatus);
    } else if (id == QLatin1String("payment_paid_balance")) {
        config.changePayment(repair, "Баланс", paidStatus);
    } else if (id == QLatin1String("payment_unpaid")) {
        // The repair's own method is passed back unchanged, so only the status differs.
        config.changePayment(repair, repair.payment_type, "unpaid");
    } else if (id == QLatin1String("delete")) {
        config.deleteRepair(repair);
    } else if (id == QLatin1String("refresh")) {
        config.refresh();
    }
}

}  // namespace nurv
