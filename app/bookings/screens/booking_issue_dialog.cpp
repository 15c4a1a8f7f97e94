/*
 * Shows the window in which a booking is handed out as a rental and returns what was chosen. The
 * parts that stay are built once; the duration, amounts, payment method and error are rebuilt from
 * state_ after a change. Controls write to state_ or pass it to the issue rules, then ask for a
 * deferred redraw, so the widgets hold no separate copy of the result. Confirming turns the state
 * into choice_, and the window closes as accepted only when that succeeds. Meanwhile a separate
 * coroutine may fill in the client's promo code.
 */
#include "bookings/screens/booking_issue_dialog.h"

#include "bookings/screens/booking_dialog_style.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/operations/rules/booking_tariff_rules.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/screens/initial/client_promo_code.h"
#include "rentals/screens/selection/inventory_multi_picker.h"
#include "rentals/screens/selection/tariff_check_dialog.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/forms/labeled_choice_field.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Names and messages are shown literally; by default a label would render text that looks like
    // HTML.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The opening state is read from view_.inputs, since the parameter has been moved from by then;
// view_ must therefore be initialized before state_. build() has to run before redraw(), which
// uses dynamic_ and confirm_.
BookingIssueDialog::BookingIssueDialog(BookingIssueDialogView view, QWidget* parent)
    : QDialog(parent), view_(std::move(view)), state_(openingBookingIssueState(view_.inputs)) {
    setObjectName(QStringLiteral("booking-issue-dialog"));
    setWindowTitle(QStringLiteral("Выдать бронь"));
    setModal(true);
    // One scrolling column under the title, the buttons below it, within
    // the screen's height.
    resize(560, static_cast<int>(fitDialogHeight(parent, 640, 36)));
    build();
    redraw();
}

void BookingIssueDialog::build() {
    const AppColors& colors = currentAppColors();
    applyActiveTheme(this);
    // setStyleSheet replaces the whole sheet, so the booking rules are appended to what is already
    // there. The name passed in must equal the object name set in the constructor, or the QDialog
    // rule matches nothing.
    setStyleSheet(styleSheet() + bookingDialogStyle(QStringLiteral("booking-issue-dialog")));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 14, 18, 14);
    outer->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Выдать бронь"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 800; color: %1;").arg(colors.text.name()));
    outer->addWidget(title);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("booking-issue-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("booking-issue-body"));
    body->setAutoFillBackground(false);
    // The selector names the body itself; a bare background rule would also reach the controls
    // inside it.
    body->setStyleSheet(QStringLiteral("QWidget#booking-issue-body { background: transparent; }"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    if (view_.promoReservations) {
        // Both the callback and the panel it returns are optional. A returned panel joins this
        // dialog's widget tree and is destroyed with it.
        if (QWidget* panel = view_.promoReservations()) {
            panel->setParent(this);
            layout->addWidget(panel);
        }
    }
    if (view_.promotionsEnabled) {
        layout->addWidget(plainLabel(QStringLiteral("Промокод на прокат"), this));
        promo_ = new QLineEdit(this);
        promo_->setObjectName(QStringLiteral("booking-issue-promo"));
        // textEdited fires for typing only, so filling the field from code in showPromoText does
        // not come back through this handler.
        connect(promo_, &QLineEdit::textEdited, this,
                [this](const QString& text) { state_.choice.promoCode = toStdString(text); });
        layout->addWidget(promo_);
        layout->addWidget(
            plainLabel(QStringLiteral("Скидка и доплата будут подтверждены сервером перед выдачей."), this));
    }
    layout->addWidget(plainLabel(
        QStringLiteral("Выберите, что клиент забирает сейчас. Остальные позиции останутся в активной брони."), this));
    if (view_.nextMode) {
        // The empty value stands for no employee; the handler below turns it into a reset id.
        std::vector<ChoiceOption> options{{QString(), QStringLiteral("Не выбран")}};
        for (const EmployeeRecord& e : view_.employees)
            options.push_back({QString::number(e.id),
                               e.name.empty() ? QStringLiteral("Сотрудник #%1").arg(e.id) : toQString(e.name)});
        const std::string shown =
            state_.choice.responsibleEmployeeId ? std::to_string(*state_.choice.responsibleEmployeeId) : std::string();
        auto* employee = new LabeledChoiceField(
            "Ответственный сотрудник", shown, options, true,
            [this](const std::string& value) {
                if (value.empty()) {
                    state_.choice.responsibleEmployeeId.reset();
                } else {
                    // stoll throws on text that is not a number; the non-empty option values above
                    // are ids written by QString::number.
                    state_.choice.responsibleEmployeeId = std::stoll(value);
                }
                // This looks at every item of the booking, including those the user has unticked.
                if (std::any_of(view_.inputs.items.begin(), view_.inputs.items.end(), isPartnerEquipment))
                    toggleIssueItem(view_.inputs, state_, -1, false);
                state_.error.reset();
                scheduleRedraw();
            },
            this);
        employee->setObjectName(QStringLiteral("booking-issue-employee"));
        layout->addWidget(employee);
    }
    for (const InventoryItemRecord& item : view_.inputs.items) {
        auto* check = new QCheckBox(toQString(item.name + " · " + inventoryCategoryKeyOfItem(item)), this);
        check->setObjectName(QStringLiteral("booking-issue-item-%1").arg(item.id));
        // Ticked before the signal is connected, so building the window does not count as a change
        // by the user.
        check->setChecked(true);
        // The id is copied into the handler, which outlives the loop variable.
        connect(check, &QCheckBox::toggled, this, [this, id = item.id](bool on) {
            toggleIssueItem(view_.inputs, state_, id, on);
            scheduleRedraw();
        });
        layout->addWidget(check);
    }
    // Holds everything redraw() throws away and builds again; widgets that must keep their focus
    // or typed text belong outside it.
    dynamicBox_ = new QWidget(this);
    dynamic_ = new QVBoxLayout(dynamicBox_);
    dynamic_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dynamicBox_);
    layout->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    auto* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("booking-issue-cancel"), AppButtonLook::outlined, this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    confirm_ =
        makeAppButton(QStringLiteral("Выдать"), QStringLiteral("booking-issue-confirm"), AppButtonLook::filled, this);
    connect(confirm_, &QPushButton::clicked, this, [this] {
        // With no choice the window stays open, and the redraw shows state_.error if one is set.
        choice_ = confirmBookingIssue(view_.inputs, state_, view_.nextMode);
        if (choice_) {
            accept();
        } else {
            scheduleRedraw();
        }
    });
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm_);
    outer->addLayout(buttons);
}

// Puts the redraw off until control is back in the event loop, because redraw() discards the very
// buttons and fields whose handlers call this. Several requests before then result in one redraw.
void BookingIssueDialog::scheduleRedraw() {
    if (redrawPending_) return;
    redrawPending_ = true;
    QPointer<BookingIssueDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self.isNull()) return;
        // Cleared before the redraw, so a change made during it can schedule the next one.
        self->redrawPending_ = false;
        self->redraw();
    });
}

void BookingIssueDialog::redraw() {
    // Taking an item out of the layout does not delete its widget, so both are released
    // separately. The widget is hidden at once because deleteLater leaves it alive until the event
    // loop runs, and it would show next to its replacement.
    while (QLayoutItem* item = dynamic_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const std::vector<InventoryItemRecord> chosen = issueSelectedItems(view_.inputs, state_);
    // When the chosen equipment and tariff do not go together, the refusal takes the place of the
    // duration and amounts and confirming is blocked. The item boxes lie outside this area, so the
    // user can still change the selection, and the next redraw checks it again.
    if (const std::optional<std::string> refusal =
            equipmentRuleMessage(chosen, issueTariffKind(view_.inputs, state_))) {
        dynamic_->addWidget(buildTariffCheckDialog(
            toQString(*refusal), {}, [this] { reject(); }, dynamicBox_));
        confirm_->setEnabled(false);
        return;
    }
    // The button outlives redraws, so a block set by an earlier refusal has to be lifted here.
    confirm_->setEnabled(true);
    if (std::any_of(chosen.begin(), chosen.end(), isPartnerEquipment)) {
        dynamic_->addWidget(
            plainLabel(QStringLiteral("Партнёрская техника: весь выбранный прокат оформляется посуточно, "
                                      "от 24 часов. Стоимость по действующему суточному тарифу."),
                       dynamicBox_));
    }
    const bool whole = issueIsWholeDay(view_.inputs, state_);
    auto* durationRow = new QWidget(dynamicBox_);
    auto* line = new QHBoxLayout(durationRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(plainLabel(QStringLiteral("На сколько выдаём"), durationRow));
    auto* duration = plainLabel(toQString(issueDurationText(view_.inputs, state_)), durationRow);
    duration->setObjectName(QStringLiteral("booking-issue-duration"));
    line->addWidget(duration);
    // One step is a day or half an hour. Shortening is offered only above one step: 60 minutes can
    // be shortened and 30 cannot, and likewise 2880 can and 1440 cannot for whole days.
    const std::int64_t step = whole ? 1440 : 30;
    auto* shorter =
        makeAppButton(whole ? QStringLiteral("Уменьшить на сутки") : QStringLiteral("Уменьшить на 30 минут"),
                      QStringLiteral("booking-issue-shorter"), AppButtonLook::outlined, durationRow);
    shorter->setEnabled(state_.choice.durationMinutes > step);
    auto* longer = makeAppButton(whole ? QStringLiteral("Добавить сутки") : QStringLiteral("Добавить 30 минут"),
                                 QStringLiteral("booking-issue-longer"), AppButtonLook::outlined, durationRow);
    connect(shorter, &QPushButton::clicked, this, [this] {
        stepIssueDuration(view_.inputs, state_, false);
        scheduleRedraw();
    });
    connect(longer, &QPushButton::clicked, this, [this] {
        stepIssueDuration(view_.inputs, state_, true);
        scheduleRedraw();
    });
    line->addWidget(shorter);
    line->addWidget(longer);
    dynamic_->addWidget(durationRow);

    // Read once, so the surcharge row, the payment method and the button text all show the same
    // amount.
    const Money due = issueSurcharge(view_.inputs, state_);
    const std::pair<const char*, Money> rows[] = {{"Сумма проката", issueRentalSum(view_.inputs, state_)},
                                                  {"Учтённая предоплата", issuePrepaymentCredit(view_.inputs, state_)},
                                                  {"Доплата сейчас", due}};
    int index = 0;
    for (const auto& [caption, amount] : rows) {
        auto* row = new QWidget(dynamicBox_);
        auto* values = new QHBoxLayout(row);
        values->setContentsMargins(0, 0, 0, 0);
        values->addWidget(plainLabel(QString::fromUtf8(caption), row), 1);
        auto* value = plainLabel(toQString(formatRublesExact(amount)), row);
        // The rows are numbered in the order shown: 0 is the rental sum, 1 the credited prepayment
        // and 2 the surcharge.
        value->setObjectName(QStringLiteral("booking-issue-amount-%1").arg(index++));
        value->setStyleSheet(QStringLiteral("font-weight: 800;"));
        values->addWidget(value);
        dynamic_->addWidget(row);
    }
    // A payment method is asked for only when there is money to take. The left text of each option
    // is the value kept in state_.paymentMethod, the right one is just its label.
    if (due.isPositive()) {
        auto* method = new LabeledChoiceField(
            "Способ доплаты", state_.paymentMethod,
            {{QStringLiteral("Наличные"), QString::fromStdString(paymentMethodName("cash"))},
             {QStringLiteral("Карта"), QString::fromStdString(paymentMethodName("card"))},
             {QStringLiteral("Перевод"), QString::fromStdString(paymentMethodName("transfer"))}},
            true,
            [this](const std::string& value) {
                // A cleared field falls back to card, so the method is never left empty by this
                // handler.
                state_.paymentMethod = value.empty() ? std::string("Карта") : value;
                scheduleRedraw();
            },
            dynamicBox_);
        method->setObjectName(QStringLiteral("booking-issue-method"));
        dynamic_->addWidget(method);
        confirm_->setText(toQString("Выдать и принять " + formatRublesExact(due)));
    } else {
        // Needed because the button keeps its text between redraws and would otherwise go on
        // naming an amount no longer due.
        confirm_->setText(QStringLiteral("Выдать"));
    }
    if (state_.error) {
        auto* error = plainLabel(toQString(*state_.error), dynamicBox_);
        error->setObjectName(QStringLiteral("booking-issue-error"));
        error->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().danger.name()));
        dynamic_->addWidget(error);
    }
}

// Gives access to the promo text only while the field exists and the window is visible; null means
// there is nothing to fill. The pointer leads into state_, so it must not be kept after the dialog
// is gone.
std::string* BookingIssueDialog::promoTextWhileShown() {
    if (promo_ == nullptr || !isVisible()) return nullptr;
    return &state_.choice.promoCode;
}

void BookingIssueDialog::showPromoText() {
    // The code is already in state_ at this point; this only brings the field into line with it.
    if (promo_ != nullptr) promo_->setText(toQString(state_.choice.promoCode));
}

namespace {

// The client's code into the empty field; a code typed meanwhile stays.
QCoro::Task<void> prefillPromoCode(QPointer<BookingIssueDialog> dialog, ClientPromoCodeLookup lookup,
                                   std::optional<ClientRecord> client) {
    // The dialog is looked up afresh at each call instead of holding one pointer, since the user
    // may close the window while the lookup is waiting.
    PromoCodeFieldAccess field = [dialog]() -> std::string* {
        return dialog.isNull() ? nullptr : dialog->promoTextWhileShown();
    };
    const bool filled = co_await prefillBookingIssuePromoCode(std::move(lookup), std::move(client), std::move(field));
    // The wait may have outlasted the dialog, so it is checked again before the field is touched.
    if (filled && !dialog.isNull()) dialog->showPromoText();
}

}  // namespace

// Opens the window, starts the promo lookup beside it and waits for the window alone, so a slow
// lookup does not delay the answer. The result is empty when the dialog was destroyed during the
// wait.
QCoro::Task<std::optional<BookingIssueChoice>> showBookingIssueDialog(QPointer<QWidget> context,
                                                                      BookingIssueDialogView view) {
    QWidget* parent = context.isNull() ? nullptr : context->window();
    // The lookup and the client are copied out here, because the view is moved into the dialog
    // below.
    ClientPromoCodeLookup lookup{view.promotionsEnabled, view.fetchClientPromoCode};
    std::optional<ClientRecord> client = view.inputs.client;
    QPointer<BookingIssueDialog> dialog(new BookingIssueDialog(std::move(view), parent));
    // The dialog is open once the run has started; the lookup then fills it.
    QCoro::Task<int> run = runDialogUntilFinished(QPointer<QDialog>(dialog.data()));
    // The task is deliberately not awaited and goes on by itself. It owns its arguments and holds
    // the dialog through a QPointer, so it can finish after this function has returned.
    static_cast<void>(prefillPromoCode(dialog, std::move(lookup), std::move(client)));
    co_await std::move(run);
    if (dialog.isNull()) co_return std::nullopt;
    co_return dialog->choice();
}

}  // namespace nurv
