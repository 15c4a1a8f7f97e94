/*
 * Builds the dialogs for opening, leaving and closing a shift and runs them as coroutines. A
 * builder returns an unshown dialog whose buttons end it with a result code, and the closing
 * dialog also fills a shared decision. runShiftDialog attaches such a dialog to the caller's
 * window, waits for it to finish, schedules its deletion and returns the code, which the wrappers
 * turn into an answer. Typed sums pass through refusal functions that return a message, or nullopt
 * when the sum is acceptable; a parsed amount is dereferenced only after that check.
 */
#include "cash/shifts/screens/dialogs/shift_dialogs.h"

#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoroSignal>
#include <QDoubleValidator>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace nurv {

namespace {

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

// The money field: a decimal keyboard hint, a comma or a point.
QLineEdit* moneyField(const QString& objectName, const QString& text) {
    auto* field = new QLineEdit(text);
    field->setObjectName(objectName);
    // This only suggests a keyboard to input methods and does not filter what is typed, so the
    // refusal functions still have to cope with any text.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// For whom and at which point the shift opens, the way to change the user,
// and below it the warning when today's schedule names others here.
class ShiftOpenerNotice : public QWidget {
public:
    // Copies the texts it needs into labels while building, so the content need not outlive the
    // call.
    explicit ShiftOpenerNotice(const OpeningReconciliationContent& content) {
        const AppColors& colors = currentAppColors();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        // The opener notice: who the shift opens for, with the way out.
        auto* notice = new QFrame;
        notice->setObjectName(QStringLiteral("shift-opener-notice"));
        // The selector repeats the object name set above, and the two must change together or the
        // frame loses its background. Naming the frame keeps the style off the labels inside it.
        notice->setStyleSheet(QStringLiteral("#shift-opener-notice { background: %1; border-radius: 10px; }")
                                  .arg(colors.surfaceSubtle.name()));
        auto* rows = new QVBoxLayout(notice);
        rows->setContentsMargins(12, 10, 12, 10);
        rows->setSpacing(4);
        rows->addWidget(cashTextLabel(QStringLiteral("Смена откроется на"), QStringLiteral("shift-opener-caption"),
                                      colors.textMuted, 13));
        auto* who = new QHBoxLayout;
        who->setSpacing(8);
        auto* person = new QLabel;
        person->setPixmap(cashPersonIcon(colors.text, 20).pixmap(20, 20));
        person->setStyleSheet(QStringLiteral("background: transparent;"));
        who->addWidget(person);
        who->addWidget(
            cashTextLabel(fromUtf8(content.employeeName), QStringLiteral("shift-open-employee"), colors.text, 18, 800),
            1);
        rows->addLayout(who);
        // The point's line is left out altogether when the name is empty, rather than showing a
        // caption with nothing after it.
        if (!content.pointName.empty()) {
            rows->addWidget(cashTextLabel(QStringLiteral("Точка: ") + fromUtf8(content.pointName),
                                          QStringLiteral("shift-opener-point"), colors.textSecondary));
        }
        // The click is not connected here, because the dialog it has to close does not exist yet.
        // The builder of the reconciliation dialog fetches the button through switchUser() and
        // wires it.
        switchUser_ = makeAppButton(QStringLiteral("Это не я — сменить пользователя"),
                                    QStringLiteral("shift-opener-switch-user"), AppButtonLook::text);
        setAppButtonIcon(switchUser_, appRefreshIcon(), AppButtonLook::text);
        rows->addWidget(switchUser_, 0, Qt::AlignLeft);
        layout->addWidget(notice);
        if (!content.scheduledNames.empty()) {
            QString names;
            for (const std::string& name : content.scheduledNames) {
                // Puts the separator before a name once there is text already, so two names read
                // "A, B" with no comma at either end.
                if (!names.isEmpty()) names += QStringLiteral(", ");
                names += fromUtf8(name);
            }
            // The warning stands below the notice in a box of its own.
            auto* warning = new QFrame;
            warning->setObjectName(QStringLiteral("shift-opener-schedule-warning"));
            warning->setStyleSheet(
                QStringLiteral("#shift-opener-schedule-warning { background: %1; border: 1px solid %2; "
                               "border-radius: 10px; }")
                    .arg(colors.warningTint.name(), colors.warning.name()));
            auto* line = new QHBoxLayout(warning);
            line->setContentsMargins(12, 8, 12, 8);
            line->setSpacing(8);
            auto* calendar = new QLabel;
            calendar->setObjectName(QStringLiteral("shift-opener-schedule-icon"));
            calendar->setPixmap(cashCalendarIcon(colors.warning, 18).pixmap(18, 18));
            calendar->setStyleSheet(QStringLiteral("background: transparent;"));
            line->addWidget(calendar, 0, Qt::AlignTop);
            line->addWidget(cashTextLabel(QStringLiteral("По графику сегодня на этой точке: ") + names +
                                              QStringLiteral(". Если это вы, нажмите «Это не я — сменить пользователя» "
                                                             "и войдите под своим логином."),
                                          QStringLiteral("shift-opener-schedule-warning-text"), colors.warning),
                            1);
            layout->addWidget(warning);
        }
    }
    // The button belongs to this widget's tree; callers may connect to it but must not delete it.
    QPushButton* switchUser() const { return switchUser_; }

private:
    QPushButton* switchUser_ = nullptr;
};

}  // namespace

// Has more outcomes than accept and reject can tell apart, so each button ends the dialog with a
// code of its own. The expected sum is a label and not a field: a different count can only be
// reported through the discrepancy button, never typed in.
std::unique_ptr<QDialog> buildOpeningReconciliationDialog(const OpeningReconciliationContent& content,
                                                          QWidget* parent) {
    const AppColors& colors = currentAppColors();
    // Filled in by cashDialogColumn, which has to run before anything is added to the column.
    QVBoxLayout* layout = nullptr;
    QWidget* body = cashDialogColumn(layout);
    // Stays null when the notice is not shown, and the wiring at the end checks for that.
    QPushButton* switchUser = nullptr;
    // Without a way to change the user only the employee's name is shown. The point and the
    // scheduled names in the content appear just in the notice, so they are dropped here.
    if (!content.withSwitchUser) {
        layout->addWidget(
            cashTextLabel(fromUtf8(content.employeeName), QStringLiteral("shift-open-employee"), colors.text, 0, 700));
    } else {
        auto* notice = new ShiftOpenerNotice(content);
        switchUser = notice->switchUser();
        layout->addWidget(notice);
    }
    layout->addWidget(cashTextLabel(QStringLiteral("Пересчитайте наличные в кассе."),
                                    QStringLiteral("shift-open-count"), colors.text));
    layout->addWidget(
        cashTextLabel(QStringLiteral("По системе: ") + fromUtf8(formatRublesExact(content.expectedAmount)),
                      QStringLiteral("shift-open-expected"), colors.text, 20, 800));
    layout->addWidget(cashTextLabel(QStringLiteral("Сумму вручную менять нельзя. Если фактический остаток другой, "
                                                   "зафиксируйте расхождение и сообщите руководителю."),
                                    QStringLiteral("shift-open-hint"), colors.textMuted));
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("shift-open-cancel"), AppButtonLook::text);
    QPushButton* differs = makeAppButton(QStringLiteral("В кассе расхождение"),
                                         QStringLiteral("shift-open-discrepancy"), AppButtonLook::outlined);
    setAppButtonIcon(differs, appWarningIcon(), AppButtonLook::outlined);
    QPushButton* matches =
        makeAppButton(QStringLiteral("Сумма сходится"), QStringLiteral("shift-open-matches"), AppButtonLook::filled);
    setAppButtonIcon(matches, appDoneIcon(), AppButtonLook::filled);
    std::unique_ptr<QDialog> dialog =
        cashBrandedDialog(BrandedDialogParts{QStringLiteral("Сверка наличных перед открытием смены"),
                                             QString(),
                                             appDrawnIconFor(QStyle::SP_DialogApplyButton),
                                             body,
                                             {cancel, differs, matches},
                                             std::nullopt},
                          QStringLiteral("shift-open-reconciliation"), parent);
    QDialog* raw = dialog.get();
    // The codes are passed on by runShiftDialog and read by openingReconciliationDialog, so a new
    // button needs a code here and a branch there.
    QObject::connect(cancel, &QPushButton::clicked, raw, [raw] { raw->done(kReconciliationCancelled); });
    QObject::connect(differs, &QPushButton::clicked, raw, [raw] { raw->done(kCountDiffers); });
    QObject::connect(matches, &QPushButton::clicked, raw, [raw] { raw->done(kCountMatches); });
    if (switchUser != nullptr)
        QObject::connect(switchUser, &QPushButton::clicked, raw, [raw] { raw->done(kSwitchUser); });
    return dialog;
}

// Takes over the dialog, shows it and returns its result code. The dialog is already scheduled for
// deletion when the caller resumes, so any answer beyond the code has to be kept outside it, as
// the shared objects of the callers do.
QCoro::Task<int> runShiftDialog(QPointer<QWidget> context, std::unique_ptr<QDialog> dialog) {
    // The widget that asked may be gone already. The result 0 equals QDialog::Rejected, so callers
    // see it as a refusal, and the unshown dialog is destroyed with its unique_ptr.
    if (context.isNull()) co_return 0;
    // The flags are passed along because setParent without them resets the window flags, and the
    // dialog would become a plain child inside the window instead of a window of its own.
    dialog->setParent(context->window(), dialog->windowFlags());
    // From here the parent window owns the dialog. The QPointer turns null if that window takes
    // the dialog down with it.
    QPointer<QDialog> shown = dialog.release();
    // Closing must not delete the dialog, since its result is still read after it has finished.
    shown->setAttribute(Qt::WA_DeleteOnClose, false);
    // Shows the dialog modal to its window and returns at once, so the wait happens in the
    // coroutine and not in a nested event loop as with exec().
    shown->open();
    co_await qCoro(shown.data(), &QDialog::finished);
    if (shown.isNull()) co_return 0;
    const int result = shown->result();
    // The coroutine may be resumed from within the dialog's own finished signal, so the deletion
    // is left to the event loop instead of destroying the sender in the middle of its signal.
    shown->deleteLater();
    co_return result;
}

// Gives three answers: true when the count matches, false when it differs, and nullopt when
// nothing was decided. Callers have to keep false apart from nullopt, because only false reports a
// discrepancy.
QCoro::Task<std::optional<bool>> openingReconciliationDialog(QPointer<QWidget> context,
                                                             OpeningReconciliationContent content,
                                                             std::function<void()> switchUser) {
    // Overrides whatever the caller put into the content, so the button is offered exactly when
    // there is something for it to call.
    content.withSwitchUser = static_cast<bool>(switchUser);
    const int answer = co_await runShiftDialog(context, buildOpeningReconciliationDialog(content));
    // The change of user runs after the dialog has finished, and the answer is then nullopt, so
    // this opening does not go on in the name of the previous user.
    if (answer == kSwitchUser) {
        if (switchUser) switchUser();
        co_return std::nullopt;
    }
    if (answer == kCountMatches) co_return true;
    if (answer == kCountDiffers) co_return false;
    // Reached on "Отмена", on a dialog closed without a button and on a context that is gone.
    co_return std::nullopt;
}

// Builds the form for the first amount in the drawer. The dialog itself returns no sum;
// askInitialDrawerAmount finds the field by its object name and follows its text.
std::unique_ptr<QDialog> initialDrawerAmountDialog(const std::string& employeeName, const QString& prefilled,
                                                   QWidget* parent) {
    const AppColors& colors = currentAppColors();
    QVBoxLayout* layout = nullptr;
    QWidget* body = cashDialogColumn(layout);
    layout->addWidget(
        cashTextLabel(fromUtf8(employeeName), QStringLiteral("shift-init-employee"), colors.text, 0, 700));
    layout->addWidget(cashTextLabel(QStringLiteral("Касса на начало дня, руб."), QStringLiteral("shift-init-caption"),
                                    colors.textSecondary, 12, 600));
    QLineEdit* field = moneyField(QStringLiteral("shift-init-amount"), prefilled);
    layout->addWidget(field);
    QLabel* error = cashTextLabel(QString(), QStringLiteral("shift-init-error"), colors.danger, 12);
    keepFieldRefusalRoom(error);
    error->setVisible(false);
    layout->addWidget(error);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("shift-init-cancel"), AppButtonLook::text);
    QPushButton* open =
        makeAppButton(QStringLiteral("Открыть смену"), QStringLiteral("shift-init-open"), AppButtonLook::filled);
    std::unique_ptr<QDialog> dialog =
        cashBrandedDialog(BrandedDialogParts{QStringLiteral("Открыть смену"),
                                             QString(),
                                             appDrawnIconFor(QStyle::SP_DialogApplyButton),
                                             body,
                                             {cancel, open},
                                             std::nullopt},
                          QStringLiteral("shift-init-dialog"), parent);
    QDialog* raw = dialog.get();
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    // The dialog closes only on an amount it reads.
    const auto openWhenRead = [raw, field, error] {
        // The text is checked again at the moment of opening, whatever the line under the field
        // shows by then. The button and the Enter key share this handler, so neither gets around
        // the check.
        const std::optional<std::string> refusal = initialDrawerAmountRefusal(field->text().toStdString());
        error->setText(refusal ? fromUtf8(*refusal) : QString());
        error->setVisible(refusal.has_value());
        if (!refusal) raw->accept();
    };
    QObject::connect(open, &QPushButton::clicked, raw, openWhenRead);
    QObject::connect(field, &QLineEdit::returnPressed, raw, openWhenRead);
    // The line under the field gets the same rule as the opening handler, so a text that shows no
    // refusal is one that the button accepts.
    followFieldRefusal(field, error, initialDrawerAmountRefusal);
    field->setFocus(Qt::OtherFocusReason);
    return dialog;
}

QCoro::Task<std::optional<Money>> askInitialDrawerAmount(QPointer<QWidget> context, std::string employeeName,
                                                         QString prefilled) {
    std::unique_ptr<QDialog> dialog = initialDrawerAmountDialog(employeeName, prefilled);
    // Looked up by the name the builder gives the field, so the two strings must stay equal. The
    // QPointer and the checks below cover a field that is not found.
    QPointer<QLineEdit> field = dialog->findChild<QLineEdit*>(QStringLiteral("shift-init-amount"));
    // The starting text is kept because textChanged does not fire for a prefilled amount that the
    // user leaves as it is.
    const QString typed = field ? field->text() : QString();
    // The text is read when the dialog closes, through the field it owns.
    auto last = std::make_shared<QString>(typed);
    // Each edit is copied into the shared string, so the answer does not depend on the field,
    // which goes away with the dialog.
    if (field) QObject::connect(field, &QLineEdit::textChanged, field, [last](const QString& text) { *last = text; });
    const int answer = co_await runShiftDialog(context, std::move(dialog));
    if (answer != QDialog::Accepted) co_return std::nullopt;
    // The dialog accepts only a text that passed initialDrawerAmountRefusal, so this reads the
    // same text that was checked there.
    co_return readTypedAmount(last->toStdString());
}

// Only informs: the text label itself serves as the body, and one button closes the dialog.
// Nothing is recorded here.
std::unique_ptr<QDialog> buildDiscrepancyRecordedDialog(QWidget* parent) {
    QLabel* text =
        cashTextLabel(QStringLiteral("Смена не будет открыта или закрыта, пока кассу не проверит суперадмин. "
                                     "Сообщите руководителю точку, ожидаемый остаток и фактическую сумму."),
                      QStringLiteral("shift-discrepancy-text"), currentAppColors().textSecondary);
    QPushButton* ok =
        makeAppButton(QStringLiteral("Понятно"), QStringLiteral("shift-discrepancy-ok"), AppButtonLook::filled);
    std::unique_ptr<QDialog> dialog =
        cashBrandedDialog(BrandedDialogParts{QStringLiteral("Расхождение зафиксировано"),
                                             QString(),
                                             appDrawnIconFor(QStyle::SP_MessageBoxWarning),
                                             text,
                                             {ok},
                                             currentAppColors().warning},
                          QStringLiteral("shift-discrepancy-dialog"), parent);
    QObject::connect(ok, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    return dialog;
}

QCoro::Task<void> discrepancyRecordedDialog(QPointer<QWidget> context) {
    // The code is dropped on purpose, as closing the message in one way or another means the same.
    static_cast<void>(co_await runShiftDialog(context, buildDiscrepancyRecordedDialog()));
}

// The order matters: the parsed amount is dereferenced only once typedMoneyRefusal has found
// nothing wrong with the text. Zero is not negative, so the second check lets an empty drawer
// through.
std::optional<std::string> initialDrawerAmountRefusal(const std::string& typed) {
    if (std::optional<std::string> refusal = typedMoneyRefusal(typed)) return refusal;
    if (readTypedAmount(typed)->isNegative()) return std::string("Сумма не может быть отрицательной.");
    return std::nullopt;
}

// Decides whether the typed count may be closed as matching. With 1500 rubles expected, a typed
// 1400 gets the message that points to the discrepancy button.
std::optional<std::string> shiftCloseMatchRefusal(const std::string& typed, Money expected) {
    // A blank field counts as agreement, because the matching button records the expected amount
    // and not the typed one. This has to come before the money check, which judges typed text.
    if (trimText(typed).empty()) return std::nullopt;
    if (std::optional<std::string> refusal = typedMoneyRefusal(typed)) return refusal;
    if (*readTypedAmount(typed) != expected)
        return std::string(
            "Пересчитано не столько, сколько ожидается. Если в кассе другая сумма, нажмите «В кассе "
            "расхождение».");
    return std::nullopt;
}

// The opposite rule to the match: the count must differ. In kopecks, with 150000 expected, a count
// of 150000 is refused, 149900 passes and -100 is refused as negative.
std::optional<std::string> shiftCloseDiscrepancyRefusal(std::int64_t countedKopecks, Money expected) {
    if (countedKopecks < 0) return std::string("Сумма не может быть отрицательной.");
    if (countedKopecks == expected.kopecks())
        return std::string("Для расхождения укажите фактическую сумму, которая отличается от ожидаемой.");
    return std::nullopt;
}

// Returns the unshown dialog with a shared decision that stays empty until one of the two closing
// buttons passes its check. Both buttons read the same field but judge it by opposite rules: one
// wants the expected sum or nothing, the other a different sum.
ShiftCloseDialogParts buildShiftCloseDialog(const std::string& employeeName, Money expectedAmount, QWidget* parent,
                                            bool offerEveningReport) {
    const AppColors& colors = currentAppColors();
    QVBoxLayout* layout = nullptr;
    QWidget* body = cashDialogColumn(layout);
    layout->addWidget(
        cashTextLabel(fromUtf8(employeeName), QStringLiteral("shift-close-employee"), colors.text, 0, 700));
    layout->addWidget(cashTextLabel(QStringLiteral("Ожидается: ") + fromUtf8(formatRublesExact(expectedAmount)),
                                    QStringLiteral("shift-close-expected"), colors.text, 16, 700));
    layout->addWidget(cashTextLabel(QStringLiteral("Фактически пересчитано в кассе"),
                                    QStringLiteral("shift-close-caption"), colors.textSecondary, 12, 600));
    // Starts with the expected sum, so a drawer that agrees needs no typing. It also means that
    // the discrepancy button is refused until the amount is changed.
    QLineEdit* field = moneyField(QStringLiteral("shift-close-counted"), fromUtf8(formatFieldAmount(expectedAmount)));
    field->setPlaceholderText(QStringLiteral("Это только результат пересчёта, он не корректирует кассу."));
    field->setToolTip(QStringLiteral("Это только результат пересчёта, он не корректирует кассу."));
    layout->addWidget(field);
    // The refusal right under the field, above the hint; it follows what is
    // typed until the count reads.
    QLabel* error = cashTextLabel(QString(), QStringLiteral("shift-close-error"), colors.danger, 12);
    keepFieldRefusalRoom(error);
    error->setVisible(false);
    layout->addWidget(error);
    // The live line judges only whether the text is a usable amount. It does not compare it with
    // the expected sum, since a different sum is right for one button and wrong for the other, and
    // a blank field is fine for a match.
    followFieldRefusal(field, error, [](const std::string& typed) -> std::optional<std::string> {
        if (trimText(typed).empty()) return std::nullopt;
        return typedNonNegativeMoneyRefusal(typed);
    });
    layout->addWidget(cashTextLabel(QStringLiteral("Это только результат пересчёта, он не корректирует кассу."),
                                    QStringLiteral("shift-close-hint"), colors.textMuted, 12));
    auto* report = new QCheckBox(QStringLiteral("Открыть вечерний отчёт после закрытия"));
    report->setObjectName(QStringLiteral("shift-close-evening-report"));
    // When the report is not offered, the box is both hidden and unticked. The matching handler
    // reads isChecked() without asking whether the box is visible, so a hidden ticked box would
    // ask for a report.
    report->setChecked(offerEveningReport);
    report->setVisible(offerEveningReport);
    layout->addWidget(report);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("shift-close-cancel"), AppButtonLook::text);
    QPushButton* differs = makeAppButton(QStringLiteral("В кассе расхождение"),
                                         QStringLiteral("shift-close-discrepancy"), AppButtonLook::outlined);
    setAppButtonIcon(differs, appWarningIcon(), AppButtonLook::outlined);
    QPushButton* matches = makeAppButton(QStringLiteral("Сумма сходится — закрыть"),
                                         QStringLiteral("shift-close-matches"), AppButtonLook::filled);
    ShiftCloseDialogParts parts;
    // The optional inside is empty and the pointer is not, so the handlers can write through it at
    // any time.
    parts.decision = std::make_shared<std::optional<ShiftCloseDecision>>();
    parts.dialog = cashBrandedDialog(BrandedDialogParts{QStringLiteral("Закрыть смену"),
                                                        QString(),
                                                        appDrawnIconFor(QStyle::SP_DialogCloseButton),
                                                        body,
                                                        {cancel, differs, matches},
                                                        std::nullopt},
                                     QStringLiteral("shift-close-dialog"), parent);
    QDialog* raw = parts.dialog.get();
    std::shared_ptr<std::optional<ShiftCloseDecision>> decision = parts.decision;
    // A refusal stands under the field, and the dialog grows by its line
    // instead of squeezing the field.
    const auto refuse = [raw, error](const std::string& refusal) {
        error->setText(fromUtf8(refusal));
        error->setVisible(true);
        // Only a BrandedDialog can grow by the line. With another kind of dialog the cast gives
        // null and the refusal is still shown.
        if (auto* branded = qobject_cast<BrandedDialog*>(raw)) branded->growToContent();
    };
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    // On success the decision carries the expected amount itself and not a new reading of the
    // text, so a blank field also records a full sum. The state of the report box is taken here,
    // before the dialog goes away.
    QObject::connect(matches, &QPushButton::clicked, raw, [raw, decision, report, field, refuse, expectedAmount] {
        // A matching count records the expected amount: only while the field
        // holds it (or nothing), so what was counted is what is recorded.
        if (const std::optional<std::string> refusal =
                shiftCloseMatchRefusal(field->text().toStdString(), expectedAmount)) {
            refuse(*refusal);
            return;
        }
        *decision = ShiftCloseDecision{expectedAmount, report->isChecked(), true};
        raw->accept();
    });
    // Records the counted sum instead of the expected one, with no evening report and the last
    // flag false. With 1500 rubles expected, a typed 1400 is stored as 140000 kopecks.
    QObject::connect(differs, &QPushButton::clicked, raw, [raw, decision, field, refuse, expectedAmount] {
        const std::string typed = field->text().toStdString();
        const std::optional<std::int64_t> counted = readTypedKopecks(typed);
        std::optional<std::string> refusal = typedMoneyRefusal(typed);
        // Runs only when the text itself was not refused, because it dereferences the parsed
        // count. Swapping the two checks would dereference an empty optional on unreadable text.
        if (!refusal) refusal = shiftCloseDiscrepancyRefusal(*counted, expectedAmount);
        if (refusal) {
            refuse(*refusal);
            return;
        }
        *decision = ShiftCloseDecision{Money::fromKopecks(*counted), false, false};
        // The decision is already stored at this point; accepting first would let the waiting
        // coroutine find it empty.
        raw->accept();
    });
    return parts;
}

// The dialog is built without a parent because runShiftDialog sets one. An accepted result means
// that a closing button has stored its decision, so the optional returned then holds a value.
QCoro::Task<std::optional<ShiftCloseDecision>> showShiftCloseDialog(QPointer<QWidget> context, std::string employeeName,
                                                                    Money expectedAmount, bool offerEveningReport) {
    ShiftCloseDialogParts parts = buildShiftCloseDialog(employeeName, expectedAmount, nullptr, offerEveningReport);
    // The coroutine holds its own share of the decision, which outlives the dialog and the
    // handlers that wrote to it.
    const std::shared_ptr<std::optional<ShiftCloseDecision>> decision = parts.decision;
    const int answer = co_await runShiftDialog(context, std::move(parts.dialog));
    if (answer != QDialog::Accepted) co_return std::nullopt;
    co_return *decision;
}

// True only for "Уйти со смены". Staying, closing the dialog and a context that is gone all give
// false, so an unclear answer keeps the employee in the shift. It only asks; acting on the answer
// is up to the caller.
QCoro::Task<bool> confirmShiftLeave(QPointer<QWidget> context) {
    QLabel* text = cashTextLabel(QStringLiteral("Кассу сверяет и закрывает тот, кто остаётся в смене. Ваш рабочий день "
                                                "уже отмечен в графике."),
                                 QStringLiteral("shift-leave-text"), currentAppColors().textSecondary);
    QPushButton* stay =
        makeAppButton(QStringLiteral("Остаться"), QStringLiteral("shift-leave-stay"), AppButtonLook::text);
    QPushButton* leave =
        makeAppButton(QStringLiteral("Уйти со смены"), QStringLiteral("shift-leave-confirm"), AppButtonLook::filled);
    std::unique_ptr<QDialog> dialog =
        cashBrandedDialog(BrandedDialogParts{QStringLiteral("Уйти со смены?"),
                                             QString(),
                                             appDrawnIconFor(QStyle::SP_MessageBoxQuestion),
                                             text,
                                             {stay, leave},
                                             std::nullopt},
                          QStringLiteral("shift-leave-dialog"), nullptr);
    // Both buttons are connected before the dialog is moved into runShiftDialog, as the local
    // pointer is empty after that.
    QObject::connect(stay, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    QObject::connect(leave, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    co_return co_await runShiftDialog(context, std::move(dialog)) == QDialog::Accepted;
}

}  // namespace nurv
