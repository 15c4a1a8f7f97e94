/*
 * Builds the context menu of one rental row and routes a chosen entry back to an operation in the
 * config. The two halves meet through string ids: buildRentalRowActions writes an id into each
 * entry and dispatchRentalRowAction compares it, so an id has to change in both places. Whether an
 * entry is present depends mainly on its operation being bound, and whether it is enabled depends
 * on the rental's state, the user's rights and the busy flag. Nothing is remembered between the
 * two calls; both work from the config and group passed in.
 */
#include "rentals/screens/list/rental_row_actions.h"

#include "core/words/payment_method_catalog.h"
#include "rentals/operations/rules/rental_row_predicates.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "ui/theme/app_colors.h"

#include <algorithm>

namespace nurv {
namespace {

// A payment method with two separate keys: the id is what the menu and the dispatcher compare, the
// label is what setPaymentMethod receives. Picking "payment_card" therefore passes "Карта", and
// rewording a label also changes the value handed to the operation.
struct PaymentChoice {
    const char* id;
    const char* label;
    RentalGlyph glyph;
};
constexpr PaymentChoice kPaymentChoices[] = {{"payment_cash", "Наличные", RentalGlyph::payments},
                                             {"payment_card", "Карта", RentalGlyph::creditCard},
                                             {"payment_transfer", "Перевод", RentalGlyph::swapArrows}};

// Fills the fields that entries have in common; dividers, the destructive mark and nested entries
// are set by the builder afterwards. The id is read as Latin-1, so it has to stay within that
// range. The icon takes the theme colour current at the moment the menu is built.
RowContextAction entry(const char* id, const QString& label, RentalGlyph glyph, bool enabled,
                       const QString& hint = {}) {
    const AppColors& colors = currentAppColors();
    RowContextAction action;
    action.id = QString::fromLatin1(id);
    action.label = label;
    action.hint = hint;
    action.icon = rentalGlyphIcon(glyph, colors.textSecondary);
    action.enabled = enabled;
    return action;
}

}  // namespace

// A refusal puts its reason in place of the verb, so the noun matters only in the final return:
// "прокат" gives "Удалить прокат". The switch has no default, which is how a reason outside its
// cases reaches that return.
QString rentalDeleteActionLabel(const AccessDecision& decision, const QString& noun) {
    if (!decision.allowed) {
        switch (decision.reason) {
            case AccessDenialReason::administratorRequired:
                return QStringLiteral("Удаление: только администратор");
            case AccessDenialReason::sectionForbidden:
                return QStringLiteral("Удаление: нет доступа к разделу");
            case AccessDenialReason::unauthenticated:
                return QStringLiteral("Удаление: нужен вход");
        }
    }
    return QStringLiteral("Удалить ") + noun;
}

// Explains the same decision as the label, so a new denial reason needs a case in both. A reason
// outside the cases gives an empty hint.
QString rentalDeleteActionHint(const AccessDecision& decision) {
    if (decision.allowed)
        return QStringLiteral("Удаление выполнится на сервере после просмотра последствий и указания причины.");
    switch (decision.reason) {
        case AccessDenialReason::unauthenticated:
            return QStringLiteral("Войдите в систему, чтобы удалить запись.");
        case AccessDenialReason::sectionForbidden:
            return QStringLiteral("Нет доступа к этому разделу.");
        case AccessDenialReason::administratorRequired:
            return QStringLiteral(
                "Закрытую, возвращённую в работу или неоднозначную запись может удалить только "
                "администратор или суперадминистратор.");
    }
    return {};
}

// Entries appear in the order they are added here. Tests in the if conditions hide an entry, tests
// in the enabled argument leave it visible but unavailable; moving a test from one to the other
// changes what the user sees.
std::vector<RowContextAction> buildRentalRowActions(const RentalsScreenConfig& config, const RentalGroup& group) {
    const std::vector<RentalRecord>& records = group.records;
    const RentalRecord& primary = primaryRentalRecord(group);
    // One open record makes the whole group open, so a closed and an open record together still
    // give true. Annulment is read from the primary record alone.
    const bool open = std::any_of(records.begin(), records.end(), isRentalOpen);
    const bool annulled = isRentalAnnulled(primary);
    const bool idle = !config.busy;
    // An unset pointHasRegister counts as no register, which hides both register entries below.
    const bool hasRegister = config.pointHasRegister && config.pointHasRegister(primary);

    // An operation the shell does not hand over takes its entries out: a
    // control without a bound operation is not offered.
    std::vector<RowContextAction> actions;
    if (config.closeRental) {
        actions.push_back(entry("close", QStringLiteral("Закрыть прокат"), RentalGlyph::stopCircle, open && idle));
    }
    // With a single open item a partial close would be the same as a full one, so two open items
    // show the entry and one does not.
    if (config.partialCloseRental && countOpenRentalItems(group) > 1) {
        actions.push_back(
            entry("partial_close", QStringLiteral("Частично закрыть прокат"), RentalGlyph::returnItem, idle));
    }
    if (config.openRental) {
        actions.push_back(
            entry("open", QStringLiteral("Открыть прокат"), open ? RentalGlyph::openInNew : RentalGlyph::eye, idle));
    }
    if (config.openContract && rentalContractNeedsSignature(primary)) {
        actions.push_back(entry("contract", QStringLiteral("Посмотреть договор"), RentalGlyph::document, idle));
    }
    // Shares openRental with the "open" entry. A finished rental can still be opened for viewing,
    // but editing needs an open one.
    if (config.openRental) {
        actions.push_back(entry("edit", QStringLiteral("Редактировать прокат"), RentalGlyph::pencil, open && idle));
    }
    if (config.extendRental && open && !annulled) {
        actions.push_back(entry("extend", QStringLiteral("Продлить"), RentalGlyph::clockPlus, idle,
                                QStringLiteral("Продлить на условиях договора: клиенту приезжать не нужно.")));
    }
    // all_of is true for an empty range, so the any_of test, besides asking for a record with an
    // inventory id, keeps an empty group from counting as reopenable. A missing mayReopen right
    // disables the entry and does not hide it.
    const bool reopenable =
        config.mayReopen && std::all_of(records.begin(), records.end(), allItemsClosedWithTime) &&
        std::any_of(records.begin(), records.end(), [](const RentalRecord& r) { return r.inventory_id.has_value(); });
    if (config.reopenRental) {
        actions.push_back(
            entry("reopen", QStringLiteral("Вернуть в действующие"), RentalGlyph::restart, reopenable && idle));
    }
    if (config.toggleClubCard && config.isSuperAdmin && !annulled) {
        // The label names the change, not the present state, and reads the first record, so the
        // group must hold at least one.
        RowContextAction card = entry("club_card",
                                      records.front().has_card ? QStringLiteral("Выключить клубную карту")
                                                               : QStringLiteral("Включить клубную карту"),
                                      RentalGlyph::card, idle);
        card.dividerBefore = true;
        actions.push_back(std::move(card));
    }
    if (config.setPaymentMethod) {
        // A finished rental needs mayChangeFinishedPayment: closed and without that right gives
        // false || false, which disables the entry and its nested choices alike. The parent's own
        // id runs nothing in the dispatcher; the nested ids do.
        const bool paymentEnabled = (open || config.mayChangeFinishedPayment) && !annulled && idle;
        RowContextAction payment =
            entry("payment", QStringLiteral("Способ оплаты"), RentalGlyph::payments, paymentEnabled);
        payment.dividerBefore = true;
        if (config.isAdministrator) {
            payment.nested.push_back(entry("payment_allocation", QStringLiteral("Распределить оплату…"),
                                           RentalGlyph::payments, paymentEnabled));
        }
        for (const PaymentChoice& choice : kPaymentChoices) {
            payment.nested.push_back(entry(choice.id, QString::fromStdString(paymentMethodName(choice.label)),
                                           choice.glyph, paymentEnabled));
        }
        actions.push_back(std::move(payment));
    }
    if (config.annulRental && !annulled) {
        RowContextAction annul = entry("annul", QStringLiteral("Аннулировать прокат"), RentalGlyph::cancel, idle,
                                       QStringLiteral("Сохранить историю и исправить ошибочные начисления."));
        annul.destructive = true;
        actions.push_back(std::move(annul));
    }
    // Needs an annulled rental, while the annul entry needs the opposite, so one menu does not
    // hold both.
    if (config.refundViaRegister && annulled && hasRegister) {
        actions.push_back(entry("kassa_refund", QStringLiteral("Вернуть оплату через кассу"),
                                RentalGlyph::currencyExchange, idle,
                                QStringLiteral("На карту — через терминал, наличные — с чеком возврата.")));
    }
    if (config.reprintReceipt && hasRegister) {
        actions.push_back(entry("kassa_receipt", QStringLiteral("Пробить чек ещё раз"), RentalGlyph::receipt, idle,
                                QStringLiteral("Если чек по оплате или возврату через кассу не пробился.")));
    }
    // Without the deletion rule there is no decision to show: no entry.
    if (config.deleteRental && config.deletionAccess) {
        const AccessDecision decision = config.deletionAccess(records);
        // Wording comes from the access decision alone. An annulled rental or a busy screen
        // disables the entry without changing its label or hint.
        RowContextAction remove =
            entry("delete", rentalDeleteActionLabel(decision, QStringLiteral("прокат")), RentalGlyph::deleteForever,
                  decision.allowed && idle && !annulled, rentalDeleteActionHint(decision));
        remove.destructive = true;
        remove.dividerBefore = true;
        actions.push_back(std::move(remove));
    }
    // The one entry that stays enabled while the screen is busy.
    if (config.refreshFromServer) {
        actions.push_back(entry("refresh", QStringLiteral("Обновить"), RentalGlyph::refresh, true));
    }
    return actions;
}

// Tests only that the operation is bound; busy, rights and annulment are weighed when the menu is
// built. An id that matches nothing ends in the payment loop and has no effect.
void dispatchRentalRowAction(const RentalsScreenConfig& config, const RentalGroup& group, const QString& id) {
    const std::vector<RentalRecord>& records = group.records;
    const auto run = [&](const RentalRecordsAction& action) {
        if (action) action(records);
    };
    if (id == u"close")
        run(config.closeRental);
    else if (id == u"partial_close")
        run(config.partialCloseRental);
    else if (id == u"open" || id == u"edit")
        run(config.openRental);
    else if (id == u"contract") {
        if (config.openContract) config.openContract(primaryRentalRecord(group));
    } else if (id == u"extend")
        run(config.extendRental);
    else if (id == u"reopen")
        run(config.reopenRental);
    else if (id == u"club_card")
        run(config.toggleClubCard);
    else if (id == u"payment_allocation") {
        // The operation gets this fixed word where a payment choice would pass its label, so the
        // receiver has to tell the two apart.
        if (config.setPaymentMethod) config.setPaymentMethod(records, "payment_allocation");
    } else if (id == u"annul")
        run(config.annulRental);
    else if (id == u"kassa_refund")
        run(config.refundViaRegister);
    else if (id == u"kassa_receipt")
        run(config.reprintReceipt);
    else if (id == u"delete")
        run(config.deleteRental);
    else if (id == u"refresh") {
        if (config.refreshFromServer) config.refreshFromServer();
    } else {
        for (const PaymentChoice& choice : kPaymentChoices) {
            if (id == QLatin1String(choice.id) && config.setPaymentMethod) {
                config.setPaymentMethod(records, choice.label);
            }
        }
    }
}

}  // namespace nurv
