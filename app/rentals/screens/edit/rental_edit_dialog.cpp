/*
 * Shows a rental for editing, or as a read-only card, and ends with the edited result or none.
 * buildFrame creates the lasting widgets once; after that state_ is the single source, and redraw
 * copies it to the screen, rebuilding only the pickers, the item rows and the tariff notice.
 * Controls change state_ through applyChange, which puts the redraw off to the event loop, while
 * the typed money fields write to it directly. Pressing save plans the result, may ask about a
 * missing payment, stores result_ and accepts, and showRentalEditDialog then hands that result to
 * its caller.
 */
#include "rentals/screens/edit/rental_edit_dialog.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/operations/rules/booking_tariff_rules.h"
#include "rentals/screens/edit/additional_payment_dialog.h"
#include "rentals/screens/form/new_rental_form_parameters.h"
#include "rentals/screens/form/rental_terms_panel.h"
#include "rentals/screens/selection/inventory_multi_picker.h"
#include "rentals/screens/selection/tariff_check_dialog.h"
#include "shell/screens/outside_press_dismissal.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/forms/form_layout_blocks.h"
#include "ui/forms/labeled_choice_field.h"
#include "ui/kit/layout_clearing.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace nurv {

namespace {

QLabel* editDialogText(const QString& text, int size, int weight, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2; color: %3;").arg(size).arg(weight).arg(color.name()));
    return label;
}

// Returns the framed section and passes its inner layout back through `layout`, with the title as
// its first row.
QWidget* editDialogSection(const QString& title, const QString& objectName, QVBoxLayout*& layout, QWidget* parent) {
    auto* section = new QWidget(parent);
    section->setObjectName(objectName);
    // Lets a plain QWidget paint the background from its style sheet. The selector below goes by
    // object name, so the border does not spread to the widgets inside.
    section->setAttribute(Qt::WA_StyledBackground, true);
    const AppColors& c = currentAppColors();
    section->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                               .arg(objectName, c.surface.name(), c.border.name()));
    layout = new QVBoxLayout(section);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    layout->addWidget(editDialogText(title, 15, 800, c.text, section));
    return section;
}

// A line edit whose text is replaced only when the state says otherwise, so
// the caret stays while the user types.
void syncEditText(QLineEdit* edit, const std::string& text, bool enabled) {
    // setText does not emit textEdited, the signal the money fields listen to, so a value written
    // here does not come back as the person's edit.
    if (toStdString(edit->text()) != text) edit->setText(toQString(text));
    edit->setEnabled(enabled);
}

QLineEdit* editMoneyField(const QString& objectName, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    // Only a hint for on-screen keyboards: it does not limit what can be typed. Any text can reach
    // the state, and the refusal lines judge it.
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    edit->setPlaceholderText(QStringLiteral("₽"));
    return edit;
}

// The keys are the status values kept in state_. drawDeposit compares against "none" and
// "returned", so a renamed key has to change there too.
std::vector<ChoiceOption> editDepositStatusOptions() {
    return {{QStringLiteral("none"), QStringLiteral("Нет залога")},
            {QStringLiteral("held"), QStringLiteral("Удерживается")},
            {QStringLiteral("returned"), QStringLiteral("Возвращён")},
            {QStringLiteral("forfeited"), QStringLiteral("Удержан в счёт оплаты")}};
}

// Serves both the receiving and the returning of a deposit, so the two pickers offer the same
// methods.
std::vector<ChoiceOption> editDepositMethodOptions() {
    return {{QStringLiteral("cash"), QString::fromStdString(paymentMethodName("cash"))},
            {QStringLiteral("card"), QString::fromStdString(paymentMethodName("card"))},
            {QStringLiteral("transfer"), QString::fromStdString(paymentMethodName("transfer"))}};
}

std::vector<ChoiceOption> editEmployeeOptions(const std::vector<EmployeeRecord>& employees) {
    // The empty key means that no employee is chosen; the picker's handler turns it back into
    // none. With no employees at all the single entry reads "admin".
    std::vector<ChoiceOption> options{
        {QString(), employees.empty() ? QStringLiteral("admin") : QStringLiteral("Не выбран")}};
    for (const EmployeeRecord& employee : employees) {
        const std::string name = trimText(employee.name);
        options.push_back({QString::number(employee.id),
                           toQString(name.empty() ? "Сотрудник #" + std::to_string(employee.id) : name)});
    }
    return options;
}

}  // namespace

RentalEditDialog::RentalEditDialog(RentalEditDialogOpening view, RentalEditDialogCallbacks callbacks, Clock& clock,
                                   WheelStepping::Tick tick, QWidget* parent)
    : QDialog(parent), view_(std::move(view)), callbacks_(std::move(callbacks)), clock_(clock) {
    setObjectName(QStringLiteral("rental-edit-dialog"));
    setModal(true);
    // The order matters: buildFrame reads the client from state_, terms_ is placed into a section
    // that buildFrame makes, and redraw writes to all of these.
    state_ = initRentalEditDialog(view_, clock_);
    buildFrame();
    terms_ = new TimeAndCostSection(clock_, std::move(tick), this);
    terms_->setObjectName(QStringLiteral("time-and-cost"));
    // The terms sit right after the pickers inside "Параметры".
    if (auto* parameters = findChild<QWidget*>(QStringLiteral("rental-edit-parameters"))) {
        // The section holds its title at index 0, pickers_ at 1 and money_ at 2, so terms_ goes in
        // at 2 and pushes money_ down.
        auto* layout = static_cast<QVBoxLayout*>(parameters->layout());
        layout->insertWidget(layout->indexOf(pickers_) + 1, terms_);
    }
    redraw();
}

RentalEditDialog::~RentalEditDialog() = default;

// isVisible() also depends on the parents, so the text is empty while the dialog itself is not on
// screen.
QString RentalEditDialog::toastText() const { return toast_->isVisible() ? toast_->text() : QString(); }

void RentalEditDialog::setBusy(bool busy) {
    // An unchanged flag costs no redraw. A changed one reaches the save button through drawFooter.
    if (view_.shellBusy == busy) return;
    view_.shellBusy = busy;
    scheduleRedraw();
}

// Runs once, from the constructor. The text fields made here survive every redraw, which keeps
// focus and caret while the person types; pickers_, depositPickers_, chips_ and problem_ are empty
// hosts that the draw methods fill.
void RentalEditDialog::buildFrame() {
    const AppColors& c = currentAppColors();
    applyActiveTheme(this);
    setStyleSheet(styleSheet() +
                  QStringLiteral("QDialog#rental-edit-dialog { background: %1; }"
                                 "QLineEdit, QPlainTextEdit { background: %2; color: %3; border: 1px solid %4;"
                                 " border-radius: 8px; padding: 8px; }"
                                 "QScrollArea#rental-edit-body, QWidget#rental-edit-body-content"
                                 " { background: transparent; }")
                      .arg(c.pageBackground.name(), c.fieldFill.name(), c.text.name(), c.borderStrong.name()));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 14);
    root->setSpacing(10);
    // The form and, in its place while the tariff rules refuse the items,
    // the category notice.
    frame_ = new QWidget(this);
    frame_->setObjectName(QStringLiteral("rental-edit-frame"));
    auto* outer = new QVBoxLayout(frame_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(10);
    root->addWidget(frame_, 1);
    problem_ = new QWidget(this);
    problem_->setObjectName(QStringLiteral("rental-edit-tariff-problem"));
    problem_->hide();
    root->addWidget(problem_, 1);

    // Header and footer widgets are created under the dialog, but adding their layouts to `outer`
    // moves them into frame_. They therefore disappear together with the form while the tariff
    // notice is shown.
    auto* header = new QHBoxLayout();
    auto* icon = editDialogText(QString(), 18, 700, c.primary, this);
    icon->setObjectName(QStringLiteral("rental-edit-mode-icon"));
    icon->setPixmap(tintedIcon(view_.readOnlyCard ? appEyeIcon() : appEditIcon(), c.primary, 20).pixmap(20, 20));
    header->addWidget(icon);
    title_ = editDialogText(toQString(rentalEditDialogTitle(view_)), 18, 800, c.text, this);
    title_->setObjectName(QStringLiteral("rental-edit-title"));
    header->addWidget(title_, 1);
    QToolButton* close = makeAppIconButton(QStringLiteral("✕"), QStringLiteral("Закрыть"),
                                           QStringLiteral("rental-edit-close"), AppButtonLook::text, this);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    outer->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("rental-edit-body"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("rental-edit-body-content"));
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Параметры.
    QVBoxLayout* parameters = nullptr;
    body->addWidget(
        editDialogSection(QStringLiteral("Параметры"), QStringLiteral("rental-edit-parameters"), parameters, content));
    pickers_ = new QWidget(content);
    parameters->addWidget(pickers_);
    money_ = new QWidget(content);
    auto* money = new QVBoxLayout(money_);
    money->setContentsMargins(0, 0, 0, 0);
    money->setSpacing(6);
    total_ = editMoneyField(QStringLiteral("rental-edit-total"), money_);
    money->addWidget(makeLabeledBlock("Итоговая сумма проката", total_, money_));
    totalRefusal_ = makeFieldRefusalLine(QStringLiteral("rental-edit-total-error"), money_);
    money->addWidget(totalRefusal_);
    totalHint_ = editDialogText(QString(), 12, 500, c.textSecondary, money_);
    money->addWidget(totalHint_);
    auto* paidRow = new QHBoxLayout();
    paid_ = editMoneyField(QStringLiteral("rental-edit-paid"), money_);
    paidRow->addWidget(makeLabeledBlock("Оплачено", paid_, money_), 1);
    composition_ = makeAppButton(QStringLiteral("Состав оплаты"), QStringLiteral("rental-edit-composition"),
                                 AppButtonLook::tonal, money_);
    // A QCoro task starts running at once and goes on after its Task object is dropped, so the
    // cast only discards the handle. The other buttons that start a coroutine rely on the same.
    connect(composition_, &QPushButton::clicked, this, [this] { static_cast<void>(editRentalPaymentComposition()); });
    paidRow->addWidget(composition_, 0, Qt::AlignBottom);
    money->addLayout(paidRow);
    paidRefusal_ = makeFieldRefusalLine(QStringLiteral("rental-edit-paid-error"), money_);
    money->addWidget(paidRefusal_);
    paidHint_ = editDialogText(QStringLiteral("Фактически оставшаяся оплата после доплаты или возврата."), 12, 500,
                               c.textSecondary, money_);
    paidHint_->setObjectName(QStringLiteral("rental-edit-paid-hint"));
    money->addWidget(paidHint_);
    compositionText_ = editDialogText(QString(), 13, 600, c.text, money_);
    compositionText_->setObjectName(QStringLiteral("rental-edit-composition-text"));
    money->addWidget(compositionText_);
    balance_ = editDialogText(QString(), 13, 800, c.text, money_);
    balance_->setObjectName(QStringLiteral("rental-payment-balance"));
    money->addWidget(balance_);
    comment_ = new QPlainTextEdit(money_);
    comment_->setObjectName(QStringLiteral("rental-edit-comment"));
    comment_->setFixedHeight(72);
    money->addWidget(makeLabeledBlock("Комментарий к прокату", comment_, money_));
    parameters->addWidget(money_);
    // Redraws at once instead of through scheduleRedraw, because a redraw does not replace this
    // field. The whole form is redrawn since the balance, the hint and the footer total are worked
    // out from the state.
    connect(total_, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.totalText = toStdString(text);
        redraw();
    });
    connect(paid_, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.paidText = toStdString(text);
        redraw();
    });
    // textChanged also fires when the program sets the text, which is why drawParameters blocks
    // signals while it writes there.
    connect(comment_, &QPlainTextEdit::textChanged, this,
            [this] { state_.commentText = toStdString(comment_->toPlainText()); });
    // Decided once, when the dialog is built; a redraw neither adds nor removes this line.
    if (!view_.startTimeEditable) {
        parameters->addWidget(editDialogText(
            QStringLiteral("30 минут с момента создания проката истекли. Время старта может изменить только "
                           "суперадминистратор."),
            12, 500, c.warning, content));
    }

    // Залог.
    QVBoxLayout* deposit = nullptr;
    deposit_ = editDialogSection(QStringLiteral("Залог"), QStringLiteral("rental-edit-deposit"), deposit, content);
    depositPickers_ = new QWidget(deposit_);
    deposit->addWidget(depositPickers_);
    depositAmount_ = editMoneyField(QStringLiteral("rental-edit-deposit-amount"), deposit_);
    deposit->addWidget(makeLabeledBlock("Сумма залога", depositAmount_, deposit_));
    depositRefusal_ = makeFieldRefusalLine(QStringLiteral("rental-edit-deposit-amount-error"), deposit_);
    deposit->addWidget(depositRefusal_);
    // Only the refusal line is refreshed while the amount is typed; the rest of the form waits for
    // the next redraw.
    connect(depositAmount_, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.depositAmountText = toStdString(text);
        showFieldRefusal(depositRefusal_, rentalEditAmountRefusal(state_.depositAmountText));
    });
    body->addWidget(deposit_);
    // The section is built for everyone but shown to a super-administrator only; drawDeposit
    // returns early on the same flag.
    deposit_->setVisible(view_.superAdministrator);

    // Прокат.
    QVBoxLayout* rental = nullptr;
    body->addWidget(editDialogSection(QStringLiteral("Прокат"), QStringLiteral("rental-edit-rental"), rental, content));
    auto* client = makeLabeledValueRow(
        "Клиент", state_.terms.client ? rentalEditClientLine(*state_.terms.client) : view_.rentals.front().client_name,
        content);
    client->setObjectName(QStringLiteral("rental-edit-client"));
    rental->addWidget(client);
    rental->addWidget(editDialogText(QStringLiteral("Данные клиента можно исправить в его карточке."), 12, 500,
                                     c.textSecondary, content));
    auto* bikes = new QHBoxLayout();
    bikes->addWidget(editDialogText(QStringLiteral("Велосипеды"), 13, 700, c.text, content), 1);
    changeItems_ = makeAppButton(QStringLiteral("Изменить велосипеды"), QStringLiteral("rental-edit-items-change"),
                                 AppButtonLook::tonal, content);
    connect(changeItems_, &QPushButton::clicked, this, [this] { static_cast<void>(changeEditedRentalItems()); });
    bikes->addWidget(changeItems_);
    rental->addLayout(bikes);
    auto* chipsScroll = new QScrollArea(content);
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setMaximumHeight(118);
    chips_ = new QWidget(chipsScroll);
    chips_->setObjectName(QStringLiteral("rental-edit-items"));
    chipsScroll->setWidget(chips_);
    rental->addWidget(chipsScroll);
    body->addStretch(1);

    // Footer.
    auto* footer = new QHBoxLayout();
    footerTotal_ = editDialogText(QString(), 15, 800, c.text, this);
    footerTotal_->setObjectName(QStringLiteral("rental-edit-footer-total"));
    footer->addWidget(footerTotal_, 1);
    auto* cancel = makeAppButton(view_.readOnlyCard ? QStringLiteral("Закрыть") : QStringLiteral("Отмена"),
                                 QStringLiteral("rental-edit-cancel"), AppButtonLook::outlined, this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    save_ = makeAppButton(QStringLiteral("Сохранить"), QStringLiteral("rental-edit-save"), AppButtonLook::filled, this);
    setAppButtonIcon(save_, appSaveIcon(), AppButtonLook::filled);
    // Hidden on a closed card, and saveRentalEdit turns a card away by itself as well.
    save_->setVisible(!view_.readOnlyCard);
    connect(save_, &QPushButton::clicked, this, [this] { static_cast<void>(saveRentalEdit()); });
    footer->addWidget(save_);
    outer->addLayout(footer);

    // Placed in the root layout and not in frame_, so a message can still be seen while the tariff
    // notice has taken the form's place.
    toast_ = editDialogText(QString(), 13, 600, c.onPrimary, this);
    toast_->setObjectName(QStringLiteral("rental-edit-toast"));
    toast_->setStyleSheet(
        toast_->styleSheet() +
        QStringLiteral("background: %1; border-radius: 8px; padding: 8px;").arg(c.primaryStrong.name()));
    toast_->hide();
    root->addWidget(toast_);
}

// The change runs before this method returns, so callers may capture their locals by reference.
// Only the drawing is put off.
void RentalEditDialog::applyChange(const std::function<void(RentalEditDialogState&)>& change) {
    change(state_);
    scheduleRedraw();
}

// Several changes before the timer fires lead to a single redraw. The flag is cleared before the
// drawing starts, so a change made during it can schedule another.
void RentalEditDialog::scheduleRedraw() {
    // Handlers run inside the signals of controls a redraw replaces.
    if (*redrawPending_) return;
    *redrawPending_ = true;
    // The dialog may be destroyed between the request and the timer, so the handler tests this
    // pointer before it touches a member.
    QPointer<RentalEditDialog> guard(this);
    QTimer::singleShot(0, this, [guard] {
        if (guard.isNull()) return;
        *guard->redrawPending_ = false;
        guard->redraw();
    });
}

// The tariff rule is tested on every redraw against the current items and tariff. While it refuses
// them the form is hidden and not refreshed; once it passes, all four parts are drawn again from
// state_, so nothing stale comes back.
void RentalEditDialog::redraw() {
    const std::optional<std::string> problem =
        equipmentRuleMessage(state_.terms.form.selectedItems, state_.terms.form.tariffKind);
    if (problem) {
        drawTariffProblem(*problem);
        return;
    }
    problem_->hide();
    frame_->show();
    drawParameters();
    drawDeposit();
    drawItems();
    drawFooter();
}

// Works in two halves: the pickers are thrown away and built anew, because their options depend on
// the state, and then the lasting time, money and comment widgets are brought up to date.
void RentalEditDialog::drawParameters() {
    const AppColors& c = currentAppColors();
    // A widget keeps the layout it has, so the old one must go before a new one can be installed.
    // Deleting a layout does not delete its widgets, hence the clearing first.
    if (QLayout* old = pickers_->layout()) {
        clearLayoutWidgets(old);
        delete old;
    }
    const bool open = !locked();
    auto* layout = new QVBoxLayout(pickers_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const auto choice = [this](const char* name, std::string label, std::string value,
                               std::vector<ChoiceOption> options, bool on, LabeledChoiceField::ChangeCallback change) {
        auto* field = new LabeledChoiceField(std::move(label), std::move(value), std::move(options), on,
                                             std::move(change), pickers_);
        field->setObjectName(QString::fromLatin1(name));
        return field;
    };

    auto* pointRow = new QHBoxLayout();
    if (!view_.points.empty()) {
        const std::string value = state_.terms.form.point ? std::to_string(state_.terms.form.point->id) : "";
        pointRow->addWidget(choice("rental-edit-point", "Точка", value, rentalPointOptions(state_.terms), open,
                                   [this](const std::string& key) {
                                       applyChange([&](RentalEditDialogState& s) {
                                           // Cleared first, so a key that matches no point leaves
                                           // none chosen. Keys are ids written as text: "4" picks
                                           // the point with id 4.
                                           s.terms.form.point.reset();
                                           for (const RentalPoint& point : s.terms.form.points)
                                               if (std::to_string(point.id) == key) s.terms.form.point = point;
                                       });
                                   }),
                            1);
    }
    const AppButtonLook clubLook = state_.terms.clubCardDiscount ? AppButtonLook::filled : AppButtonLook::outlined;
    auto* club =
        makeAppButton(QStringLiteral("Клубная карта"), QStringLiteral("rental-edit-club-card"), clubLook, pickers_);
    // A padlock where only a super-administrator may switch it.
    setAppButtonIcon(club, view_.superAdministrator ? appCardIcon() : appLockIcon(), clubLook);
    club->setEnabled(open && view_.superAdministrator);
    connect(club, &QPushButton::clicked, this,
            [this] { applyChange([](RentalEditDialogState& s) { toggleEditedRentalClubCard(s); }); });
    pointRow->addWidget(club, 0, Qt::AlignBottom);
    layout->addLayout(pointRow);

    std::vector<QWidget*> row;
    const std::string employee = state_.terms.employeeId ? std::to_string(*state_.terms.employeeId) : "";
    row.push_back(choice("rental-edit-employee", "Сотрудник", employee, editEmployeeOptions(view_.employees), open,
                         [this](const std::string& key) {
                             applyChange([&key](RentalEditDialogState& s) {
                                 // The id counts only if the whole key is a number: "12" gives 12,
                                 // "12a" stops after two of three characters and gives none, and
                                 // the empty key makes stoll throw, which also gives none.
                                 std::optional<std::int64_t> id;
                                 try {
                                     std::size_t used = 0;
                                     const long long value = std::stoll(key, &used);
                                     if (used == key.size()) id = value;
                                 } catch (const std::exception&) {
                                 }
                                 s.terms.employeeId = id;
                             });
                         }));
    const bool startEditable = view_.startTimeEditable;
    row.push_back(choice("rental-edit-tariff", "Тариф", state_.terms.form.tariffKind, rentalTariffOptions(state_.terms),
                         open, [this, startEditable](const std::string& key) {
                             applyChange(
                                 [&](RentalEditDialogState& s) { chooseEditedRentalTariff(s, key, startEditable); });
                         }));
    layout->addWidget(new FormFieldRow(row, pickers_));
    // One flag steers how the payment choice is read, how a new choice is applied and whether the
    // paid amount, composition, balance and comment are shown. Reading and applying have to agree
    // on it.
    const bool section = view_.correctionMode;
    layout->addWidget(
        choice("rental-edit-payment", "Оплата", rentalEditPaymentChoiceKey(state_, section),
               rentalPaymentChoiceOptions(), open && view_.paymentEditable, [this, section](const std::string& key) {
                   applyChange([&](RentalEditDialogState& s) { applyRentalEditPaymentChoice(s, key, section); });
               }));
    if (!view_.paymentEditable) {
        layout->addWidget(editDialogText(
            QStringLiteral("30 минут с момента создания проката истекли. Первоначальный способ оплаты может "
                           "исправить администратор; при перекате способ оплаты выбирается отдельно для доплаты."),
            12, 500, c.warning, pickers_));
    }

    // Time and cost.
    const bool sup = rentalEditSupPricing(state_);
    // Worked out once per draw and used for both the terms and the hint under the total field, so
    // the two cannot show different sums.
    const Money total = rentalEditTotal(state_, view_);
    TimeAndCostValues values;
    values.start = state_.terms.form.start;
    values.startEnabled = open && view_.startTimeEditable;
    values.finish = state_.terms.form.end;
    values.finishEnabled = open && !sup;
    values.minutes = rentalEditDurationMinutes(state_);
    values.wheelMode =
        isWholeDayTariff(state_.terms.form.selectedItems, state_.terms.form.tariffKind) ? "daily" : "hourly";
    values.wheelEnabled = open && !sup;
    values.total = total;
    values.count = state_.terms.form.selectedItems.size();
    values.durationLabel = rentalEditDurationLabel(state_);
    TimeAndCostCallbacks callbacks;
    callbacks.startChanged = [this](Instant time) {
        applyChange([&time](RentalEditDialogState& s) { changeEditedRentalStart(s, time); });
    };
    callbacks.finishChanged = [this](Instant time) {
        applyChange([&time](RentalEditDialogState& s) { changeEditedRentalEnd(s, time); });
    };
    callbacks.durationChanged = [this](std::int64_t delta) {
        applyChange([delta](RentalEditDialogState& s) { stepEditedRentalDuration(s, delta); });
    };
    // terms_ is updated and not rebuilt, so each redraw hands it fresh values together with fresh
    // callbacks.
    terms_->setValues(values, std::move(callbacks));

    // Money.
    const bool totalShown = view_.editing;
    // Visibility is switched on the field's parent, so whatever shares that parent, such as a
    // caption, goes with it.
    total_->parentWidget()->setVisible(totalShown);
    totalHint_->setVisible(totalShown);
    syncEditText(total_, state_.totalText, open);
    // A hidden field gets no refusal, so a line cannot complain about something the person does
    // not see. The paid amount below is treated the same way.
    showFieldRefusal(totalRefusal_, totalShown ? rentalEditAmountRefusal(state_.totalText) : std::nullopt);
    totalHint_->setText(toQString("Оставьте пустым для расчёта по тарифу (сейчас " + formatRublesExact(total) +
                                  "). Если потребуется возврат, программа покажет только меню способа возврата и "
                                  "проведёт его автоматически."));
    for (QWidget* part : {static_cast<QWidget*>(paid_->parentWidget()), static_cast<QWidget*>(paidHint_),
                          static_cast<QWidget*>(composition_), static_cast<QWidget*>(compositionText_),
                          static_cast<QWidget*>(balance_), static_cast<QWidget*>(comment_->parentWidget())}) {
        part->setVisible(section);
    }
    const bool paidOpen = open && view_.superAdministrator;
    syncEditText(paid_, state_.paidText, paidOpen);
    showFieldRefusal(paidRefusal_, section ? rentalEditAmountRefusal(state_.paidText) : std::nullopt);
    // Needs both the right to change the paid amount and an editor supplied by the opener; without
    // the editor the button stays grey.
    composition_->setEnabled(paidOpen && static_cast<bool>(view_.compositionEditor));
    compositionText_->setText(toQString(
        "Оплата: " + (state_.composition.empty() ? std::string("0 ₽") : paymentCompositionText(state_.composition))));
    balance_->setText(toQString(rentalEditBalanceText(state_, view_)));
    // setPlainText moves the caret to the start and emits textChanged. The text is therefore
    // written only when it differs, with signals blocked so the handler does not run for it.
    if (toStdString(comment_->toPlainText()) != state_.commentText) {
        const QSignalBlocker blocker(comment_);
        comment_->setPlainText(toQString(state_.commentText));
    }
    comment_->setEnabled(open);
}

void RentalEditDialog::drawDeposit() {
    // Nobody else sees the section, so its pickers are not even built for them.
    if (!view_.superAdministrator) return;
    if (QLayout* old = depositPickers_->layout()) {
        clearLayoutWidgets(old);
        delete old;
    }
    const bool open = !locked();
    auto* layout = new QVBoxLayout(depositPickers_);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* status = new LabeledChoiceField(
        "Состояние залога", state_.depositStatus, editDepositStatusOptions(), open,
        [this](const std::string& key) {
            // The time is read when the person chooses, not when the delayed redraw runs, and is
            // handed on with the new status.
            const Instant now = clock_.now().toLocal();
            applyChange([&](RentalEditDialogState& s) { setEditedRentalDepositStatus(s, key, now); });
        },
        depositPickers_);
    status->setObjectName(QStringLiteral("rental-edit-deposit-status"));
    layout->addWidget(status);
    // True for every status but "none", so a returned or forfeited deposit also shows its amount
    // and how it was received.
    const bool held = state_.depositStatus != "none";
    if (held) {
        auto* receive = new LabeledChoiceField(
            "Как получили залог", state_.depositReceiveMethod, editDepositMethodOptions(), open,
            [this](const std::string& key) {
                applyChange([&](RentalEditDialogState& s) { s.depositReceiveMethod = key; });
            },
            depositPickers_);
        receive->setObjectName(QStringLiteral("rental-edit-deposit-receive"));
        layout->addWidget(receive);
    }
    // Only a returned deposit has a way of returning; a forfeited one shows no such picker.
    if (state_.depositStatus == "returned") {
        auto* settle = new LabeledChoiceField(
            "Как вернули залог", state_.depositSettlementMethod, editDepositMethodOptions(), open,
            [this](const std::string& key) {
                applyChange([&](RentalEditDialogState& s) { s.depositSettlementMethod = key; });
            },
            depositPickers_);
        settle->setObjectName(QStringLiteral("rental-edit-deposit-settlement"));
        layout->addWidget(settle);
    }
    depositAmount_->parentWidget()->setVisible(held);
    syncEditText(depositAmount_, state_.depositAmountText, open);
    showFieldRefusal(depositRefusal_, rentalEditAmountRefusal(state_.depositAmountText));
}

void RentalEditDialog::drawItems() {
    const AppColors& c = currentAppColors();
    // The button needs a picker callback. showRentalEditDialog supplies a default one, so it is
    // missing only when the dialog is constructed directly without it.
    changeItems_->setEnabled(!locked() && static_cast<bool>(callbacks_.pickItems));
    changeItems_->setVisible(!view_.readOnlyCard);
    if (QLayout* old = chips_->layout()) {
        clearLayoutWidgets(old);
        delete old;
    }
    auto* layout = new QVBoxLayout(chips_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const std::vector<InventoryItemRecord>& items = state_.terms.form.selectedItems;
    if (items.empty()) {
        layout->addWidget(editDialogText(QStringLiteral("Не выбрано"), 13, 500, c.textSecondary, chips_));
        return;
    }
    // The last item cannot be removed here: two items each get a button, and after one is removed
    // the redraw leaves the other without. Replacing it goes through the item picker.
    const bool removable = !locked() && items.size() >= 2;
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* row = new QHBoxLayout();
        const std::string name = trimText(items[i].name);
        auto* chip =
            editDialogText(toQString(name.empty() ? std::string("Без названия") : name), 13, 600, c.text, chips_);
        chip->setObjectName(QStringLiteral("rental-edit-item-%1").arg(i));
        row->addWidget(chip, 1);
        if (removable) {
            QToolButton* remove =
                makeAppIconButton(QStringLiteral("✕"), QStringLiteral("Убрать из проката"),
                                  QStringLiteral("rental-edit-item-remove-%1").arg(i), AppButtonLook::text, chips_);
            // Copied for the handler, because `items` refers to the list in state_, which may have
            // changed by the time the button is pressed.
            const InventoryItemRecord item = items[i];
            connect(remove, &QToolButton::clicked, this, [this, item] {
                applyChange([&item](RentalEditDialogState& s) { removeEditedRentalItem(s, item); });
            });
            row->addWidget(remove);
        }
        layout->addLayout(row);
    }
}

// Takes the place of the whole form, so the message and its actions are built anew on each call.
void RentalEditDialog::drawTariffProblem(const std::string& message) {
    frame_->hide();
    if (QLayout* old = problem_->layout()) {
        clearLayoutWidgets(old);
        delete old;
    }
    auto* layout = new QVBoxLayout(problem_);
    layout->setContentsMargins(0, 0, 0, 0);
    // "Выбрать инвентарь" is the edit's bike picker; a closed card has none.
    std::function<void()> choose;
    // `choose` stays empty when items cannot be picked. Otherwise the chosen items go through
    // applyChange, whose redraw tests the rule again and brings the form back once it passes.
    if (!view_.readOnlyCard && callbacks_.pickItems) choose = [this] { static_cast<void>(changeEditedRentalItems()); };
    // The second action closes the whole dialog without a result, not just the notice.
    layout->addWidget(buildTariffCheckDialog(
        toQString(message), std::move(choose), [this] { reject(); }, problem_));
    layout->addStretch(1);
    problem_->show();
}

void RentalEditDialog::drawFooter() {
    footerTotal_->setText(toQString("Итого: " + formatRublesExact(rentalEditTotal(state_, view_))));
    // A refused amount does not grey the button out; the plan made in saveRentalEdit decides
    // whether the edit can be saved.
    save_->setEnabled(!view_.shellBusy && !state_.saving);
}

void RentalEditDialog::showToast(const QString& text) {
    toast_->setText(text);
    toast_->show();
    QPointer<QLabel> toast(toast_);
    // The call runs on the dialog's clock and hides the toast after four seconds. It is kept in
    // toastTimer_, so a new toast takes the place of the earlier call, and the guarded pointer
    // covers a label that is already gone.
    toastTimer_ = ScheduledCall(clock_, std::chrono::seconds(4), [toast] {
        if (toast) toast->hide();
    });
}

void RentalEditDialog::keyPressEvent(QKeyEvent* event) {
    // Enter in a field does not press a button of the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    // Other keys keep QDialog's handling, so Escape still rejects the dialog. Enter in the comment
    // is used by the text box itself and adds a line.
    QDialog::keyPressEvent(event);
}

// Goes from plan to question to result, working on a local plan. Until the end state_ changes only
// in its flags, so every early return leaves the person's edits in place.
QCoro::Task<void> RentalEditDialog::saveRentalEdit() {
    // A press is ignored while a save has already gone through, while the payment question is
    // open, while the shell is busy and on a read-only card.
    if (state_.saving || state_.awaitingSubDialog || view_.shellBusy || view_.readOnlyCard) co_return;
    const Instant now = clock_.now().toLocal();
    RentalEditSavePlan plan;
    try {
        plan = planRentalEditSave(state_, view_, now);
    } catch (const std::exception& error) {
        // A started save is never lost silently: its refusal shows.
        plan.refusal = personRefusalShown(error, "rental edit: save not planned:", callbacks_.log);
    }
    if (!plan.refusal.empty()) {
        showToast(toQString(plan.refusal));
        co_return;
    }
    if (plan.asksAdditionalPayment) {
        // The dialog can be destroyed while the question is open. After the await no member may be
        // touched until this pointer has been tested.
        QPointer<RentalEditDialog> self(this);
        state_.awaitingSubDialog = true;
        std::optional<std::string> answer;
        // Copied before the wait, because the catch block runs before that test and callbacks_ may
        // be gone by then. For the same reason the failure text is kept in a local and shown
        // later.
        const FailureLogLine logAfterAwait = callbacks_.log;
        std::string failure;
        // Two plain awaits: a co_await in each arm of ?: called the empty
        // callback instead of the dialog.
        try {
            if (callbacks_.askAdditionalPayment) {
                answer = co_await callbacks_.askAdditionalPayment(this, plan.result.paid, plan.total);
            } else {
                answer =
                    co_await showAdditionalPaymentDialog(QPointer<QWidget>(this), plan.result.paid, plan.total, {});
            }
        } catch (const std::exception& error) {
            answer.reset();
            failure = personRefusalShown(error, "rental edit: additional payment question failed:", logAfterAwait);
        }
        // Only past this point are members used again. The flag is reset before any of the returns
        // below; left set, it would block every later press of save.
        if (self.isNull()) co_return;
        state_.awaitingSubDialog = false;
        if (!failure.empty()) {
            showToast(toQString("Не удалось спросить о доплате: " + failure));
            co_return;
        }
        // No answer means back to editing, so the plan is dropped and nothing is stored.
        if (!answer) co_return;
        const std::string refusal = applyAdditionalPaymentAnswer(plan, *answer);
        if (!refusal.empty()) {
            showToast(toQString(refusal));
            co_return;
        }
        // Follows the answer because the answer has just changed the plan, and the status has to
        // be settled on the plan as it now stands.
        settleRentalEditPaymentStatus(plan, state_, view_);
    }
    // The result is stored before accept(), since accept() emits finished and showRentalEditDialog
    // reads the result when it resumes.
    state_.saving = true;
    result_ = std::move(plan.result);
    accept();
}

// Serves both the button in the form and the tariff notice. The picker gets a snapshot of the
// current terms, and its answer returns through applyChange.
QCoro::Task<void> RentalEditDialog::changeEditedRentalItems() {
    if (locked() || !callbacks_.pickItems) co_return;
    InventoryMultiPickerInput input;
    input.units = view_.inventoryItems;
    input.rentals = view_.rentals;
    input.initialSelection = state_.terms.form.selectedItems;
    input.start = state_.terms.form.start;
    input.end = state_.terms.form.end;
    input.durationMinutes = rentalEditDurationMinutes(state_);
    input.tariffKind = state_.terms.form.tariffKind;
    input.client = state_.terms.client;
    input.clubCardApplied = state_.terms.clubCardDiscount;
    input.busy = view_.shellBusy;
    QPointer<RentalEditDialog> self(this);
    std::optional<std::vector<InventoryItemRecord>> chosen = co_await callbacks_.pickItems(this, std::move(input));
    // Much can happen while the picker is open: the dialog may be destroyed, saved or closed, or
    // the picker cancelled. In each case the choice is dropped.
    if (self.isNull() || !chosen || result() || !isVisible()) co_return;
    applyChange([&chosen](RentalEditDialogState& s) { setEditedRentalItems(s, std::move(*chosen)); });
}

// Opens only when the paid text can be read as an amount, because the editor is given that amount
// together with the current composition.
QCoro::Task<void> RentalEditDialog::editRentalPaymentComposition() {
    const std::optional<Money> paid = parseRentalEditPaid(state_.paidText);
    if (locked() || !paid || !view_.compositionEditor) co_return;
    QPointer<RentalEditDialog> self(this);
    std::optional<std::vector<PaymentMethodAmount>> chosen =
        co_await view_.compositionEditor(*paid, state_.composition, false);
    // A cancelled editor, or a dialog closed or destroyed meanwhile, leaves the composition as it
    // was.
    if (self.isNull() || !chosen || !isVisible()) co_return;
    applyChange([&chosen](RentalEditDialogState& s) { applyEditedRentalComposition(s, std::move(*chosen)); });
}

// The window, view and callbacks are taken by value so they last across the wait. `clock` is
// dereferenced without a test, so it must not be null, and it has to outlive the dialog.
QCoro::Task<std::optional<RentalEditDialogResult>> showRentalEditDialog(QPointer<QWidget> context,
                                                                        RentalEditDialogOpening view,
                                                                        RentalEditDialogCallbacks callbacks,
                                                                        Clock* clock, WheelStepping::Tick tick) {
    if (context.isNull()) co_return std::nullopt;
    QWidget* window = context->window();
    // Copied now because `view` is moved into the dialog below, and the flag is needed again after
    // that.
    const bool card = view.readOnlyCard;
    if (!callbacks.pickItems)
        callbacks.pickItems = [](QWidget* parent, InventoryMultiPickerInput input) {
            return showFreeInventoryPicker(QPointer<QWidget>(parent), std::move(input));
        };
    QPointer<RentalEditDialog> dialog =
        new RentalEditDialog(std::move(view), std::move(callbacks), *clock, std::move(tick), window);
    const QSize space = window->size();
    // Leaves 48 pixels of the window free, within fixed limits. A window of 1000 by 700 gives 952
    // by 652 unless a maximum is smaller; one narrower than 608 gives the floor of 560, even if
    // the dialog is then wider than the window.
    dialog->resize(std::min(kRentalEditDialogMaxWidth, std::max(560, space.width() - 48)),
                   std::min(kRentalEditDialogMaxHeight, std::max(520, space.height() - 48)));
    // A closed card also closes by a press beside it; the edit only through
    // its buttons.
    // (open() would make it window-modal again).
    if (card) {
        closeOnPressOutside(dialog);
        dialog->show();
    } else {
        dialog->open();
    }
    co_await qCoro(dialog.data(), &QDialog::finished);
    std::optional<RentalEditDialogResult> result;
    if (dialog) {
        // result_ is set only just before accept(), so an edit that was cancelled yields none. A
        // closed card returns none in any case.
        if (!card) result = dialog->result();
        dialog->deleteLater();
    }
    co_return result;
}

}  // namespace nurv
