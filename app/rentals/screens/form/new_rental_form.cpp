/*
 * Builds and runs the modal new-rental dialog, from its first frame to the submission. Controls
 * change one shared state through applyChange, which edits it at once and draws it on the event
 * loop's next turn; the draw functions then copy that state back into the controls. Fixed widgets
 * are made once in buildFrame, while the pickers and the item tiles are rebuilt on each redraw.
 * Pickers, checks and saving are coroutines that can outlive the form, so they test a QPointer
 * after a wait before touching members. showNewRentalForm owns the opening, the wait for the end
 * and the deletion.
 */
#include "rentals/screens/form/new_rental_form.h"

#include "cache/records/projections/inventory_category_registry.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/photos/client_photo_form_rows.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/rules/booking_tariff_rules.h"
#include "rentals/operations/rules/equipment_prompt_rules.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/screens/form/new_rental_client_checks.h"
#include "rentals/screens/form/new_rental_form_parameters.h"
#include "rentals/screens/form/new_rental_form_selection.h"
#include "rentals/screens/form/new_rental_promo_block.h"
#include "rentals/screens/form/rental_terms_panel.h"
#include "rentals/screens/form/rental_terms_texts.h"
#include "rentals/screens/initial/client_promo_code.h"
#include "rentals/screens/initial/new_rental_form_first_frame.h"
#include "rentals/screens/selection/tariff_check_dialog.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/forms/form_layout_blocks.h"
#include "ui/forms/labeled_choice_field.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoroSignal>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace nurv {

namespace {

constexpr int kNewRentalFormMaxWidth = 1320;
constexpr int kNewRentalFormMaxHeight = 980;
// Compared with the form's own width, in arrangeBody for the column direction and in
// sizeClientList for the list height. Both have to use the same limit, or a stacked list would be
// sized as a column.
constexpr int kNewRentalFormTwoColumnWidth = 980;

QLabel* newRentalFormText(const QString& text, int size, int weight, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // The style sits on the label itself, so a later setStyleSheet replaces it whole. drawFooter
    // relies on that for the status line, while the toast appends its background to the existing
    // text to keep the font.
    label->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2; color: %3;").arg(size).arg(weight).arg(color.name()));
    return label;
}

// Returns the framed box and hands its layout back through `layout`, with the title already in it,
// so callers just append. The style is scoped by object name, which keeps the border off the child
// widgets; the name therefore has to be set and be unique in the form. WA_StyledBackground lets a
// plain QWidget paint that background.
QWidget* newRentalFormSection(const QString& title, const QString& objectName, QVBoxLayout*& layout, QWidget* parent) {
    auto* section = new QWidget(parent);
    section->setObjectName(objectName);
    section->setAttribute(Qt::WA_StyledBackground, true);
    const AppColors& c = currentAppColors();
    section->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                               .arg(objectName, c.surface.name(), c.border.name()));
    layout = new QVBoxLayout(section);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    layout->addWidget(newRentalFormText(title, 15, 800, c.text, section));
    return section;
}

// The first value of each pair is the code kept in depositMethod, the second the label shown.
// buildFrame and drawParameters both take the list from here, so the field keeps the same codes
// across redraws.
std::vector<ChoiceOption> newRentalDepositMethods() {
    return {{QStringLiteral("cash"), QStringLiteral("Наличными")},
            {QStringLiteral("card"), QStringLiteral("Картой")},
            {QStringLiteral("transfer"), QStringLiteral("Переводом")}};
}

// Clears a redrawn part; `holder` is the widget the part is drawn on.
void clearNewRentalFormLayout(QLayout* layout, QWidget* holder) {
    // takeAt passes ownership of the item to this loop, hence the delete at its end. For a widget
    // that removes just the layout's wrapper, and the widget itself goes later through
    // deleteLater. The emptied top layout stays and is deleted by the caller.
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Hidden at once: the deletion waits for the event loop, and the
        // replaced controls must not show under the new ones meanwhile.
        if (QWidget* widget = item->widget()) {
            // A focused control hands the focus to the holder: hiding it
            // would pass the focus on along the tab chain, and the body
            // would scroll to wherever that lands.
            QWidget* focused = QApplication::focusWidget();
            if (focused != nullptr && holder != nullptr && (focused == widget || widget->isAncestorOf(focused)))
                holder->setFocus(Qt::OtherFocusReason);
            widget->hide();
            widget->deleteLater();
        }
        // A nested layout is its own item: cleared, then deleted once.
        if (QLayout* inner = item->layout()) clearNewRentalFormLayout(inner, holder);
        delete item;
    }
}

// Gives up to three lines: the name, the blacklist line and the phone, where the normalized number
// wins over the typed one unless it is blank. A blacklisted client with no name, reason or phone
// reads "Без имени" and then "ЧЁРНЫЙ СПИСОК · причина не указана". The extra line is why
// drawClients makes such rows taller.
QString newRentalClientRowText(const ClientRecord& client) {
    const std::string name = clientDisplayName(client);
    QString text = toQString(name.empty() ? std::string("Без имени") : name);
    if (client.is_blacklisted) {
        const std::string reason = trimText(client.blacklist_reason.value_or(std::string()));
        text += QStringLiteral("\nЧЁРНЫЙ СПИСОК · ") +
                toQString(reason.empty() ? std::string("причина не указана") : reason);
    }
    const std::string phone = trimText(client.phone_normalized).empty() ? client.phone : client.phone_normalized;
    if (!trimText(phone).empty()) text += QStringLiteral("\n") + toQString(phone);
    return text;
}

}  // namespace

NewRentalForm::NewRentalForm(NewRentalFormInitialState initial, NewRentalFormContext context,
                             NewRentalFormCallbacks callbacks, Clock& clock, WheelStepping::Tick tick, QWidget* parent)
    : QDialog(parent),
      state_(initNewRentalForm(initial)),
      context_(std::move(context)),
      callbacks_(std::move(callbacks)),
      clock_(clock) {
    setObjectName(QStringLiteral("new-rental-form"));
    setWindowTitle(QStringLiteral("Новый прокат"));
    setModal(true);
    // Created before buildFrame, which gives it a parent and places it in the parameters section.
    // Until then it has no owner.
    terms_ = new TimeAndCostSection(clock_, std::move(tick));
    // Shared ownership lets a check that is still waiting keep this object after the form has been
    // destroyed.
    checks_ = std::make_shared<NewRentalClientChecks>(this);
    buildFrame();
    // Drawn directly and not through scheduleRedraw, so that the controls are filled before the
    // dialog is first shown.
    redraw();
    // Once the first frame is drawn: a preselected client's checks and then
    // the extras prompt, or only the extras prompt.
    QPointer<NewRentalForm> guard(this);
    NewRentalFormFollowUps followUps;
    followUps.equipmentPrompt = [guard] {
        if (!guard.isNull()) static_cast<void>(guard->promptEquipmentForRentalItems());
    };
    followUps.clientFollowUp = [guard] {
        // The client is read when the follow-up runs, not when it is scheduled, so a choice made
        // or dropped in between counts.
        if (!guard.isNull() && guard->state_.client) static_cast<void>(guard->runClientFollowUp(*guard->state_.client));
    };
    scheduleNewRentalFormFollowUp(this, state_.client.has_value(), std::move(followUps));
}

NewRentalForm::~NewRentalForm() = default;

// isVisible also needs visible parents, so the text is empty while the form itself is hidden, even
// if a toast was set.
QString NewRentalForm::toastText() const { return toast_->isVisible() ? toast_->text() : QString(); }

// Runs once, from the constructor. It creates the widgets that must survive redraws (search, promo
// code, deposit fields, time and cost, footer) and the empty holders pickers_ and itemsContent_
// that the draw functions refill. Values, visibility and enabled states set later by the draw
// functions come from state_, so a new control usually needs a line there as well.
void NewRentalForm::buildFrame() {
    const AppColors& c = currentAppColors();
    // A window of its own: the active theme (palette, scroll bars) first,
    // the form's own rules after it.
    applyActiveTheme(this);
    setStyleSheet(
        styleSheet() +
        QStringLiteral("QDialog#new-rental-form { background: %1; }"
                       "QLineEdit { background: %2; color: %3; border: 1px solid %4; border-radius: 8px;"
                       " padding: 8px; }"
                       "QListWidget { background: %5; color: %3; border: 1px solid %4; border-radius: 8px; }"
                       "QCheckBox { color: %3; }"
                       // The body's scroll area, its viewport and the gap between
                       // the columns show the form's own background.
                       "QScrollArea#new-rental-body, QWidget#new-rental-body-content { background: transparent; }")
            .arg(c.pageBackground.name(), c.fieldFill.name(), c.text.name(), c.borderStrong.name(), c.surface.name()));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 14, 16, 14);
    outer->setSpacing(10);

    // Header: icon, title, subtitle and the close button.
    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    titles->addWidget(newRentalFormText(QStringLiteral("Новый прокат"), 20, 800, c.text, this));
    titles->addWidget(newRentalFormText(QStringLiteral("Оформление выдачи велосипедов"), 13, 500, c.textMuted, this));
    header->addLayout(titles, 1);
    auto* close = makeAppIconButton(QStringLiteral("✕"), QStringLiteral("Закрыть"), QStringLiteral("new-rental-close"),
                                    AppButtonLook::text, this);
    // A QCoro task starts running when it is called and goes on after its Task object is dropped.
    // The cast says that nobody waits for it; the same pattern is used for the other button
    // handlers.
    connect(close, &QToolButton::clicked, this, [this] { static_cast<void>(confirmCloseNewRentalForm()); });
    header->addWidget(close, 0, Qt::AlignTop);
    outer->addLayout(header);

    // Shares the stretch of the outer layout with the scroll area below. redraw shows one of the
    // two: the problem panel while the equipment rule has a message, else the body.
    problem_ = new QWidget(this);
    problem_->setObjectName(QStringLiteral("new-rental-tariff-problem"));
    problem_->hide();
    outer->addWidget(problem_, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("new-rental-body"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    body_ = new QWidget(scroll);
    body_->setObjectName(QStringLiteral("new-rental-body-content"));
    body_->setAttribute(Qt::WA_StyledBackground, true);
    columns_ = new QBoxLayout(QBoxLayout::LeftToRight, body_);
    columns_->setContentsMargins(0, 0, 0, 0);
    columns_->setSpacing(12);
    // From here on body_ is a child of the viewport and the viewport a child of the scroll area.
    // redraw and drawTariffProblem climb those two parents to show or hide the whole body.
    scroll->setWidget(body_);
    outer->addWidget(scroll, 1);

    // Client section: search, list, placeholder.
    QVBoxLayout* clientLayout = nullptr;
    QWidget* clients = newRentalFormSection(QStringLiteral("Клиент"), QStringLiteral("new-rental-client-section"),
                                            clientLayout, body_);
    clientChip_ = newRentalFormText(QString(), 12, 700, c.primary, clients);
    clientLayout->addWidget(clientChip_);
    search_ = new QLineEdit(clients);
    search_->setObjectName(QStringLiteral("new-rental-client-search"));
    search_->setPlaceholderText(QStringLiteral("Поиск по телефону или ФИО"));
    search_->setText(toQString(state_.clientSearchText));
    // textEdited reports typing but not setText, so drawClients can write the state's text back
    // into the field without starting another change. Capturing `text` by reference works because
    // applyChange runs the function before it returns.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        applyChange([&text](NewRentalFormState& s) { onClientSearchChanged(s, toStdString(text)); });
    });
    clientLayout->addWidget(search_);
    // Without the callback no button is made and addClient_ is left unset, which is why
    // drawClients tests the pointer before using it.
    if (callbacks_.addClient) {
        addClient_ = makeAppButton(QStringLiteral("Добавить клиента"), QStringLiteral("new-rental-add-client"),
                                   AppButtonLook::tonal, clients);
        connect(addClient_, &QPushButton::clicked, this, [this] { static_cast<void>(addClientFromRentalForm()); });
        clientLayout->addWidget(addClient_);
    }
    clientList_ = new QListWidget(clients);
    clientList_->setObjectName(QStringLiteral("new-rental-client-list"));
    clientList_->setUniformItemSizes(false);
    clientList_->setWordWrap(true);
    connect(clientList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (context_.busy || item == nullptr) return;
        // The row carries its index in state_.clients, since the list is filtered and row numbers
        // differ from it. With clients 0 to 9 and a search that leaves 3 and 7, the second row
        // holds 7. The bounds test covers a click that comes after the client list shrank but
        // before the redraw.
        const std::size_t index = item->data(Qt::UserRole).toULongLong();
        if (index < state_.clients.size()) selectRentalClient(state_.clients[index]);
    });
    clientLayout->addWidget(clientList_, 1);
    clientsEmpty_ =
        newRentalFormText(QStringLiteral("Клиенты не найдены\nИзмените поиск или добавьте клиента прямо здесь."), 13,
                          500, c.textMuted, clients);
    clientsEmpty_->setObjectName(QStringLiteral("new-rental-clients-empty"));
    clientLayout->addWidget(clientsEmpty_);
    columns_->addWidget(clients, 5);

    auto* right = new QWidget(body_);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(12);
    parameters_ = newRentalFormSection(QStringLiteral("Параметры проката"),
                                       QStringLiteral("new-rental-parameters-section"), parametersLayout_, right);
    pickers_ = new QWidget(parameters_);
    parametersLayout_->addWidget(pickers_);
    // Typing the code writes the state without a redraw: the field stays.
    parametersLayout_->addWidget(makeNewRentalPromoBlock(
        callbacks_.promoReservations ? callbacks_.promoReservations() : nullptr, context_.promotionsEnabled,
        toQString(state_.promoCodeText), [this](const QString& text) { state_.promoCodeText = toStdString(text); },
        parameters_));
    terms_->setParent(parameters_);
    parametersLayout_->addWidget(terms_);

    // The deposit box keeps its amount field across redraws.
    deposit_ = new QWidget(parameters_);
    deposit_->setObjectName(QStringLiteral("new-rental-deposit"));
    auto* depositLayout = new QVBoxLayout(deposit_);
    depositLayout->setContentsMargins(0, 0, 0, 0);
    auto* taken = new QCheckBox(QStringLiteral("Клиент оставил денежный залог"), deposit_);
    taken->setObjectName(QStringLiteral("new-rental-deposit-taken"));
    // toggled fires for setChecked as well as for a click, so drawParameters blocks the signal
    // while it writes the state back. Unticking also clears the amount, so that no hidden sum
    // stays in the state.
    connect(taken, &QCheckBox::toggled, this, [this](bool on) {
        applyChange([on](NewRentalFormState& s) {
            s.depositTaken = on;
            if (!on) s.depositAmountText.clear();
        });
    });
    depositLayout->addWidget(taken);
    // "Сумма залога" with its "₽" suffix; the row shows with the amount.
    auto* amountRow = new QWidget(deposit_);
    amountRow->setObjectName(QStringLiteral("new-rental-deposit-amount-row"));
    auto* amountLayout = new QHBoxLayout(amountRow);
    amountLayout->setContentsMargins(0, 0, 0, 0);
    auto* amount = new QLineEdit(amountRow);
    amount->setObjectName(QStringLiteral("new-rental-deposit-amount"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(amount, &QLineEdit::textEdited, this, [this](const QString& text) {
        applyChange([&text](NewRentalFormState& s) { s.depositAmountText = toStdString(text); });
    });
    amountLayout->addWidget(amount, 1);
    amountLayout->addWidget(newRentalFormText(QStringLiteral("₽"), 14, 600, c.text, amountRow));
    // The block becomes the parent of the amount row. drawParameters relies on this: it hides the
    // label, the row and the refusal line together through the row's parentWidget.
    QWidget* amountBlock = makeLabeledBlock("Сумма залога", amountRow, deposit_);
    // Right under the amount (and shown with it), its room kept, so that the
    // controls below stay put as a refusal comes and goes while it is typed.
    QLabel* depositRefusal = makeFieldRefusalLine(QStringLiteral("new-rental-deposit-amount-error"), amountBlock);
    keepFieldRefusalRoom(depositRefusal);
    amountBlock->layout()->addWidget(depositRefusal);
    depositLayout->addWidget(amountBlock);
    const std::vector<ChoiceOption> methods = newRentalDepositMethods();
    auto* method = new LabeledChoiceField(
        "Получен", state_.depositMethod, methods, true,
        [this](const std::string& value) { applyChange([&value](NewRentalFormState& s) { s.depositMethod = value; }); },
        deposit_);
    method->setObjectName(QStringLiteral("new-rental-deposit-method"));
    depositLayout->addWidget(method);
    auto* note =
        newRentalFormText(QStringLiteral("Залог учитывается отдельно от выручки и требует решения при закрытии."), 12,
                          500, c.textMuted, deposit_);
    note->setObjectName(QStringLiteral("new-rental-deposit-note"));
    note->setWordWrap(true);
    depositLayout->addWidget(note);
    parametersLayout_->addWidget(deposit_);
    rightLayout->addWidget(parameters_);

    items_ = newRentalFormSection(QStringLiteral("Велосипеды"), QStringLiteral("new-rental-items-section"),
                                  itemsLayout_, right);
    itemsHeader_ = newRentalFormText(QString(), 12, 700, c.textMuted, items_);
    itemsHeader_->setObjectName(QStringLiteral("new-rental-items-count"));
    itemsLayout_->addWidget(itemsHeader_);
    itemsContent_ = new QWidget(items_);
    itemsLayout_->addWidget(itemsContent_, 1);
    rightLayout->addWidget(items_, 1);
    columns_->addWidget(right, 6);

    // Footer: "Итого" with the status, then the buttons.
    auto* totals = new QWidget(this);
    // The status label's parent is `totals`, which is handed to the footer bar below. The code
    // that hides or shows the footer climbs two parents from the label, so another wrapper in
    // between would change what it reaches.
    auto* totalsLayout = new QVBoxLayout(totals);
    totalsLayout->setContentsMargins(0, 0, 0, 0);
    totalsLayout->setSpacing(0);
    totalsLayout->addWidget(newRentalFormText(QStringLiteral("Итого"), 12, 700, c.textMuted, totals));
    footerStatus_ = new QLabel(totals);
    footerStatus_->setObjectName(QStringLiteral("new-rental-footer-status"));
    footerStatus_->setWordWrap(true);
    totalsLayout->addWidget(footerStatus_);
    chooseItems_ = makeAppButton(QString(), QStringLiteral("new-rental-footer-choose"), AppButtonLook::outlined, this);
    connect(chooseItems_, &QPushButton::clicked, this, [this] { static_cast<void>(openRentalItemPicker()); });
    cancel_ = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("new-rental-cancel"), AppButtonLook::text, this);
    connect(cancel_, &QPushButton::clicked, this, [this] { static_cast<void>(confirmCloseNewRentalForm()); });
    issue_ = makeAppButton(QStringLiteral("Выдать"), QStringLiteral("new-rental-issue"), AppButtonLook::filled, this);
    connect(issue_, &QPushButton::clicked, this, [this] { static_cast<void>(submitNewRentalForm()); });
    auto* footer = new ResponsiveHeaderBar(totals, {chooseItems_, cancel_, issue_}, 0, this);
    footer->setObjectName(QStringLiteral("new-rental-footer"));
    outer->addWidget(footer);
    toast_ = newRentalFormText(QString(), 13, 600, c.onPrimary, this);
    toast_->setObjectName(QStringLiteral("new-rental-toast"));
    toast_->setStyleSheet(toast_->styleSheet() +
                          QStringLiteral(" background: %1; border-radius: 8px; padding: 8px;").arg(c.text.name()));
    toast_->hide();
    outer->addWidget(toast_);
}

// The change runs before this returns, so the state can be read straight away and callers may
// capture locals by reference. The controls follow later: until the queued redraw they still show
// the old values, which is why handlers decide by state_ and not by what a button looks like.
void NewRentalForm::applyChange(const std::function<void(NewRentalFormState&)>& change) {
    change(state_);
    scheduleRedraw();
}

void NewRentalForm::scheduleRedraw() {
    // Handlers run inside the signals of the controls a redraw replaces: the
    // redraw waits for the event loop's next turn, and several changes
    // before it draw once.
    if (*redrawPending_) return;
    *redrawPending_ = true;
    // The timer has the form as its context, so it does not fire after the form is destroyed, and
    // the guard covers the body as well.
    QPointer<NewRentalForm> guard(this);
    QTimer::singleShot(0, this, [guard] {
        if (guard.isNull()) return;
        *guard->redrawPending_ = false;
        // The pending flag is already down at this point. A change made while drawing therefore
        // schedules a further redraw instead of being swallowed.
        guard->redraw();
    });
}

// Copies the state into the controls, or shows the tariff problem in their place. On a problem it
// returns before the sections are drawn, so they keep old values until a later redraw finds the
// selection in order again.
void NewRentalForm::redraw() {
    const std::optional<std::string> problem = equipmentRuleMessage(state_.form.selectedItems, state_.form.tariffKind);
    if (problem) {
        drawTariffProblem(*problem);
        return;
    }
    problem_->hide();
    body_->parentWidget()->parentWidget()->show();
    // A focused control of a redrawn part is focused again in its new copy.
    const QWidget* focused = QApplication::focusWidget();
    // The name is noted before drawing, because the focused control may be replaced by a new one
    // with the same object name. That makes stable object names part of how the keyboard focus
    // survives a redraw.
    const QString focusedName = focused != nullptr ? focused->objectName() : QString();
    drawClients();
    drawParameters();
    drawItems();
    drawFooter();
    QWidget* holder = QApplication::focusWidget();
    // Focus on one of these holders means that clearing a part took it from a control that was
    // removed. In other cases the focused widget is still there and is left alone.
    if (focusedName.isEmpty() || (holder != pickers_ && holder != itemsContent_)) return;
    // The new controls show on the loop's next turn; the focus follows them.
    QPointer<QWidget> guard(holder);
    QTimer::singleShot(0, holder, [guard, focusedName] {
        // If the focus has left the holder by now, the user or a dialog moved it, and it must not
        // be pulled back.
        if (guard.isNull() || QApplication::focusWidget() != guard) return;
        // The replaced controls can still be children here, waiting for deletion under the same
        // name. They are hidden, so the visibility test picks the new copy. Tile buttons are named
        // by position: after removing tile 0 of three, the focus goes to the remove button of the
        // item that is now tile 0. With no match the holder keeps the focus.
        for (QWidget* copy : guard->findChildren<QWidget*>(focusedName))
            if (copy->isVisible() && copy->isEnabled()) {
                copy->setFocus(Qt::OtherFocusReason);
                return;
            }
    });
}

// Replaces the body and the footer with the message panel, so that the item choice and closing are
// the actions left. The panel is rebuilt on each call, since the message may have changed between
// redraws.
void NewRentalForm::drawTariffProblem(const std::string& message) {
    body_->parentWidget()->parentWidget()->hide();
    if (QLayout* old = problem_->layout()) {
        clearNewRentalFormLayout(old, problem_);
        // A widget takes a new layout only when it has none, so the old one must be deleted before
        // the next is constructed. drawParameters and drawItems do the same.
        delete old;
    }
    auto* layout = new QVBoxLayout(problem_);
    layout->setContentsMargins(0, 0, 0, 0);
    std::function<void()> choose;
    // Left empty when there is no item picker, so the panel is built without an action to call.
    if (callbacks_.pickItems) choose = [this] { static_cast<void>(openRentalItemPicker()); };
    // "Закрыть" closes the form itself, without the close question.
    layout->addWidget(buildTariffCheckDialog(
        toQString(message), std::move(choose), [this] { done(QDialog::Rejected); }, problem_));
    layout->addStretch(1);
    problem_->show();
    footerStatus_->parentWidget()->parentWidget()->hide();
}

// Updates the client section in place. The cheap parts are written on each call, while the rows
// are refilled only after the key test below.
void NewRentalForm::drawClients() {
    const AppColors& c = currentAppColors();
    clientChip_->setVisible(state_.client.has_value());
    if (state_.client)
        clientChip_->setText(state_.client->has_card ? QStringLiteral("Карта") : QStringLiteral("Клиент"));
    search_->setEnabled(!context_.busy);
    if (addClient_ != nullptr) addClient_->setEnabled(!context_.busy);
    // Written only when it differs: setText moves the cursor to the end, which would disturb
    // typing in the middle of the text.
    if (toStdString(search_->text()) != state_.clientSearchText) search_->setText(toQString(state_.clientSearchText));
    // The list is filled again only when what it shows changed.
    const std::string key = state_.clientSearchText + "\n" +
                            (state_.client ? std::to_string(state_.client->id) : std::string("-")) + "\n" +
                            std::to_string(state_.clients.size()) + (context_.busy ? "b" : "");
    // The key joins the search text, the chosen id or "-", the number of clients and a "b" while
    // busy. Search "ан" with client 7 chosen among 120 gives "ан", "7" and "120" on three lines,
    // and "120b" while busy. Changes elsewhere in the form leave it as it is, so the rows and
    // their scroll position stay.
    if (key == clientListKey_) return;
    clientListKey_ = key;
    // The prepared texts match state_.clients by index, and a different size is the sign that they
    // are stale. A change that keeps the size is not noticed here, so code that alters the list in
    // place clears preparedClients_ itself, as addClientFromRentalForm does.
    if (preparedClients_.size() != state_.clients.size()) preparedClients_ = prepareRentalClientSearch(state_.clients);
    const std::vector<std::size_t> shown = filterRentalClients(state_, &preparedClients_);
    clientList_->clear();
    for (const std::size_t index : shown) {
        const ClientRecord& client = state_.clients[index];
        auto* item = new QListWidgetItem(newRentalClientRowText(client), clientList_);
        item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(index));
        item->setSizeHint(QSize(0, client.is_blacklisted ? 84 : 64));
        // Tested before the chosen client, so a blacklisted client keeps the danger colours even
        // while chosen.
        if (client.is_blacklisted) {
            item->setForeground(c.danger);
            item->setBackground(c.dangerTint);
        } else if (state_.client && state_.client->id == client.id) {
            item->setBackground(c.primaryTint);
        }
    }
    clientList_->setEnabled(!context_.busy);
    clientsEmpty_->setVisible(shown.empty());
    // Kept for sizeClientList, which also runs on a resize, when the rows are not filtered again.
    shownClients_ = shown.size();
    sizeClientList();
}

void NewRentalForm::sizeClientList() {
    // Beside the other sections the list fills its column; stacked it takes
    // the height of its rows.
    if (width() < kNewRentalFormTwoColumnWidth) {
        // setFixedHeight sets both the minimum and the maximum. The other branch therefore has to
        // lift both, or the list would stay at its stacked height after the window was widened.
        clientList_->setFixedHeight(rentalClientListHeight(shownClients_, state_.client.has_value()));
    } else {
        clientList_->setMinimumHeight(0);
        clientList_->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

// Works in two ways. The pickers are thrown away and built again, because their options and
// presence depend on the state; the promo code, the time and cost section and the deposit box are
// kept and given new values, so that a field being typed in does not lose its cursor.
void NewRentalForm::drawParameters() {
    // Choosing another client empties the promo code.
    if (auto* promo = findChild<QLineEdit*>(QStringLiteral("new-rental-promo-code")); promo != nullptr) {
        if (toStdString(promo->text()) != state_.promoCodeText) promo->setText(toQString(state_.promoCodeText));
        // Not typed into while the rental is being saved.
        promo->setEnabled(!context_.busy);
    }
    if (QLayout* old = pickers_->layout()) {
        clearNewRentalFormLayout(old, pickers_);
        delete old;
    }
    const bool enabled = !context_.busy;
    auto* layout = new QVBoxLayout(pickers_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Makes one picker. A choice is open only when the form is not busy and `on` holds, so `on`
    // carries just the rule of that picker, such as mayChooseEmployee for the responsible
    // employee.
    const auto choice = [this, enabled](const char* name, std::string label, std::string value,
                                        std::vector<ChoiceOption> options, bool on,
                                        LabeledChoiceField::ChangeCallback change) {
        auto* field = new LabeledChoiceField(std::move(label), std::move(value), std::move(options), enabled && on,
                                             std::move(change), pickers_);
        field->setObjectName(QString::fromLatin1(name));
        field->setMaximumWidth(360);
        return field;
    };
    if (!state_.form.points.empty()) {
        // No chosen point is shown as the empty key; otherwise the key is the id as text.
        const std::string value = state_.form.point ? std::to_string(state_.form.point->id) : std::string();
        layout->addWidget(choice(
            "new-rental-point", "Точка", value, rentalPointOptions(state_), true, [this](const std::string& key) {
                applyChange([&](NewRentalFormState& s) { chooseRentalPoint(s, key, context_.employees); });
            }));
    }
    // The chip is offered only with the operation of the chosen client's state.
    if (state_.clientHasClubCard ? static_cast<bool>(callbacks_.openClubCard)
                                 : static_cast<bool>(callbacks_.issueClubCard)) {
        // With a card the chip opens it, without one it issues it, and each needs its own
        // callback. A client without a card in a form that has only openClubCard sees no chip.
        auto* chip = makeAppButton(state_.clientHasClubCard ? QStringLiteral("Клубная карта активна")
                                                            : QStringLiteral("Оформить клубную карту"),
                                   QStringLiteral("new-rental-club-card"),
                                   state_.clientHasClubCard ? AppButtonLook::tonal : AppButtonLook::outlined, pickers_);
        // A role that may not issue cards sees the lock on the chip it cannot press.
        setAppButtonIcon(chip, context_.mayManageClubCards ? appCardIcon() : appLockIcon(),
                         state_.clientHasClubCard ? AppButtonLook::tonal : AppButtonLook::outlined);
        chip->setProperty("iconName", context_.mayManageClubCards ? QStringLiteral("card") : QStringLiteral("lock"));
        // clubCardBusy is set both by the chip's own action and by the card check after a client
        // is chosen, so the chip is locked during either.
        chip->setEnabled(enabled && !state_.clubCardBusy && context_.mayManageClubCards);
        connect(chip, &QPushButton::clicked, this, [this] { static_cast<void>(runClubCardChipAction()); });
        layout->addWidget(chip, 0, Qt::AlignLeft);
    }
    if (context_.mayManageClubCards) {
        // A toggle that changes only the form's discount flag, not the client's card. Choosing
        // another card record for the client resets the flag to match has_card.
        auto* discount = makeAppButton(state_.clubCardDiscount ? QStringLiteral("Скидка по карте применена")
                                                               : QStringLiteral("Скидка по карте выключена"),
                                       QStringLiteral("new-rental-card-discount"), AppButtonLook::tonal, pickers_);
        discount->setEnabled(enabled && state_.client.has_value());
        connect(discount, &QPushButton::clicked, this,
                [this] { applyChange([](NewRentalFormState& s) { s.clubCardDiscount = !s.clubCardDiscount; }); });
        layout->addWidget(discount, 0, Qt::AlignLeft);
    }
    std::vector<QWidget*> row;
    const std::string employee = state_.employeeId ? std::to_string(*state_.employeeId) : std::string();
    row.push_back(choice("new-rental-responsible", "Ответственный сотрудник", employee,
                         responsibleEmployeeOptions(state_, context_.employees), context_.mayChooseEmployee,
                         [this](const std::string& key) {
                             applyChange([&key](NewRentalFormState& s) {
                                 // An empty key means no employee. std::stoll throws on text that
                                 // does not start with a number, so the option keys have to be ids
                                 // or empty.
                                 s.employeeId = key.empty() ? std::nullopt : std::optional(std::stoll(key));
                             });
                         }));
    const Instant now = clock_.now().toLocal();
    row.push_back(choice("new-rental-tariff", "Тариф", state_.form.tariffKind, rentalTariffOptions(state_), true,
                         [this, now](const std::string& key) {
                             applyChange([&](NewRentalFormState& s) { chooseRentalTariff(s, key, now); });
                         }));
    layout->addWidget(new FormFieldRow(row, pickers_));
    layout->addWidget(choice("new-rental-payment", "Оплата",
                             rentalPaymentChoiceKey(state_.paymentStatus, state_.paymentMethod),
                             rentalPaymentChoiceOptions(), true, [this](const std::string& key) {
                                 applyChange([&key](NewRentalFormState& s) { applyRentalPaymentChoice(s, key); });
                             }));

    // Time and cost.
    const bool fixed = isFixedSupSelection(state_);
    TimeAndCostValues values;
    values.start = state_.form.start;
    values.startEnabled = enabled;
    values.finish = state_.form.end;
    values.finishEnabled = enabled && !fixed;
    values.minutes = newRentalDurationMinutes(state_);
    // The wheel counts in days for a whole-day tariff and otherwise in hours, decided from the
    // items together with the tariff kind and not from the tariff alone.
    values.wheelMode = isWholeDayTariff(state_.form.selectedItems, state_.form.tariffKind) ? "daily" : "hourly";
    values.wheelEnabled = enabled && !fixed;
    values.total = newRentalTotal(state_);
    values.count = state_.form.selectedItems.size();
    values.durationLabel = rentalDurationLabel(state_);
    TimeAndCostCallbacks callbacks;
    callbacks.startChanged = [this](Instant time) {
        applyChange([&time](NewRentalFormState& s) { changeRentalStart(s, time); });
    };
    callbacks.finishChanged = [this](Instant time) {
        applyChange([&time](NewRentalFormState& s) { changeRentalEnd(s, time); });
    };
    callbacks.durationChanged = [this](std::int64_t delta) {
        applyChange([delta](NewRentalFormState& s) { stepRentalDuration(s, delta); });
    };
    // Values and callbacks are handed over together on each redraw. The callbacks capture the form
    // by plain pointer, which holds because terms_ is a descendant of the form and is destroyed
    // with it.
    terms_->setValues(values, std::move(callbacks));

    // Deposit.
    auto* taken = deposit_->findChild<QCheckBox*>(QStringLiteral("new-rental-deposit-taken"));
    // Without this, setChecked would emit toggled on a difference, and its handler would change
    // the state and ask for one more redraw. The blocker lasts to the end of the function.
    const QSignalBlocker blocker(taken);
    taken->setChecked(state_.depositTaken);
    taken->setEnabled(enabled);
    auto* amount = deposit_->findChild<QLineEdit*>(QStringLiteral("new-rental-deposit-amount"));
    // The same guard as for the search text: an equal text is not written, so the cursor stays
    // where the user is typing.
    if (toStdString(amount->text()) != state_.depositAmountText) amount->setText(toQString(state_.depositAmountText));
    deposit_->findChild<QWidget*>(QStringLiteral("new-rental-deposit-amount-row"))
        ->parentWidget()
        ->setVisible(state_.depositTaken);
    amount->setEnabled(enabled);
    showFieldRefusal(deposit_->findChild<QLabel*>(QStringLiteral("new-rental-deposit-amount-error")),
                     newRentalDepositRefusal(state_));
    auto* method = deposit_->findChild<LabeledChoiceField*>(QStringLiteral("new-rental-deposit-method"));
    method->setValues(state_.depositMethod, newRentalDepositMethods(), enabled);
    method->setVisible(state_.depositTaken);
    deposit_->findChild<QLabel*>(QStringLiteral("new-rental-deposit-note"))->setVisible(state_.depositTaken);
}

// Rebuilds the item section from the state: the controls, the note of the automatic pick, then a
// hint or one tile for each item. Nothing typed lives here, so replacing it all loses only the
// focus, which redraw restores.
void NewRentalForm::drawItems() {
    if (QLayout* old = itemsContent_->layout()) {
        clearNewRentalFormLayout(old, itemsContent_);
        delete old;
    }
    const AppColors& c = currentAppColors();
    const std::vector<InventoryItemRecord>& items = state_.form.selectedItems;
    itemsHeader_->setText(QStringLiteral("выбрано %1").arg(items.size()));
    auto* layout = new QVBoxLayout(itemsContent_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const bool enabled = !context_.busy;
    // A point matters only where there are points to choose from. No points counts as settled; two
    // points with none chosen does not, and the item choice stays disabled. drawFooter repeats the
    // test for its button, and openRentalItemPicker for the call itself.
    const bool pointSettled = state_.form.points.empty() || state_.form.point.has_value();

    auto* controls = new QHBoxLayout();
    if (callbacks_.pickItems) {
        auto* choose = makeAppButton(QStringLiteral("Выбрать велосипеды"), QStringLiteral("new-rental-items-choose"),
                                     AppButtonLook::tonal, itemsContent_);
        choose->setEnabled(enabled && pointSettled);
        connect(choose, &QPushButton::clicked, this, [this] { static_cast<void>(openRentalItemPicker()); });
        controls->addWidget(choose);
    }
    if (callbacks_.pickEquipment && offersEquipmentForSelection(state_.form)) {
        auto* extras = makeAppButton(QStringLiteral("Допоборудование"), QStringLiteral("new-rental-items-equipment"),
                                     AppButtonLook::tonal, itemsContent_);
        extras->setEnabled(enabled);
        connect(extras, &QPushButton::clicked, this, [this] { static_cast<void>(openEquipmentPickerForRental()); });
        controls->addWidget(extras);
    }
    auto* reset = makeAppButton(QStringLiteral("Сброс выбора"), QStringLiteral("new-rental-items-clear"),
                                AppButtonLook::text, itemsContent_);
    reset->setEnabled(enabled && !items.empty());
    connect(reset, &QPushButton::clicked, this,
            [this] { applyChange([](NewRentalFormState& s) { clearRentalItems(s); }); });
    controls->addWidget(reset);
    controls->addStretch(1);
    const QString summary =
        items.empty()
            ? QStringLiteral("Не выбрано")
            : QStringLiteral("%1 шт. · %2").arg(items.size()).arg(toQString(formatRublesExact(newRentalTotal(state_))));
    controls->addWidget(newRentalFormText(summary, 13, 700, c.text, itemsContent_));
    layout->addLayout(controls);

    if (state_.form.autoPickNote) {
        // The note is shown in the accent colour when the automatic pick was applied, and in the
        // warning colour when it was not.
        auto* notice = newRentalFormText(toQString(*state_.form.autoPickNote), 13, 500,
                                         state_.form.autoPickApplied ? c.primaryStrong : c.warning, itemsContent_);
        notice->setObjectName(QStringLiteral("new-rental-auto-pick-notice"));
        notice->setWordWrap(true);
        layout->addWidget(notice);
    }
    if (items.empty()) {
        auto* hint = newRentalFormText(QStringLiteral("Список велосипедов открывается отдельным окном. Можно выбрать "
                                                      "несколько велосипедов для одной выдачи."),
                                       13, 500, c.textMuted, itemsContent_);
        hint->setWordWrap(true);
        layout->addWidget(hint);
        layout->addStretch(1);
        return;
    }
    const std::int64_t minutes = newRentalDurationMinutes(state_);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const InventoryItemRecord item = items[i];
        auto* tile = new QWidget(itemsContent_);
        tile->setObjectName(QStringLiteral("new-rental-item-%1").arg(i));
        tile->setAttribute(Qt::WA_StyledBackground, true);
        // The tile number is part of the style's selector, so the border applies to the tile and
        // not to the labels and button inside it.
        tile->setStyleSheet(QStringLiteral("#new-rental-item-%1 { border: 1px solid %2; border-radius: 10px; }")
                                .arg(i)
                                .arg(c.border.name()));
        auto* row = new QHBoxLayout(tile);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(newRentalFormText(
            toQString(trimText(item.name).empty() ? std::string("Без названия") : item.name), 14, 700, c.text, tile));
        auto* details = newRentalFormText(toQString(issuedItemDetails(item)), 12, 500, c.textMuted, tile);
        details->setWordWrap(true);
        texts->addWidget(details);
        row->addLayout(texts, 1);
        std::optional<Money> price;
        // A price that cannot be computed leaves this tile without one; the tile itself and the
        // others are still drawn. A missing client is passed as a null pointer.
        try {
            price = computeRentalItemPrice(state_.client ? &*state_.client : nullptr, minutes, item,
                                           state_.form.tariffKind, state_.clubCardDiscount);
        } catch (const std::exception&) {
        }
        if (price) row->addWidget(newRentalFormText(toQString(formatRublesExact(*price)), 14, 700, c.text, tile));
        const AvailabilityChip chip = issuedItemAvailability(item);
        const QColor tone = chip.tone == AvailabilityTone::danger    ? c.danger
                            : chip.tone == AvailabilityTone::warning ? c.warning
                                                                     : c.textSecondary;
        row->addWidget(newRentalFormText(toQString(chip.text), 12, 700, tone, tile));
        auto* remove = makeAppIconButton(QStringLiteral("✕"), QStringLiteral("Убрать из выдачи"),
                                         QStringLiteral("new-rental-item-remove-%1").arg(i), AppButtonLook::text, tile);
        remove->setEnabled(enabled);
        // The button keeps its own copy of the record. The handler changes the vector that `items`
        // refers to, so a captured reference would point into storage that is being altered.
        connect(remove, &QToolButton::clicked, this,
                [this, item] { applyChange([&item](NewRentalFormState& s) { removeRentalItem(s, item); }); });
        row->addWidget(remove);
        layout->addWidget(tile);
    }
    layout->addStretch(1);
}

void NewRentalForm::drawFooter() {
    // Undoes the hiding in drawTariffProblem, once the selection passes the equipment rule again.
    footerStatus_->parentWidget()->parentWidget()->show();
    const AppColors& c = currentAppColors();
    const bool chosen = state_.client && !state_.form.selectedItems.empty();
    footerStatus_->setText(toQString(newRentalFooterStatus(state_)));
    // With a client and items the status is set large in the accent colour; until then it is
    // small, muted text. The style is replaced whole, so both cases give size, weight and colour.
    footerStatus_->setStyleSheet(
        chosen ? QStringLiteral("font-size: 22px; font-weight: 800; color: %1;").arg(c.primary.name())
               : QStringLiteral("font-size: 14px; font-weight: 600; color: %1;").arg(c.textMuted.name()));
    const bool pointSettled = state_.form.points.empty() || state_.form.point.has_value();
    chooseItems_->setText(state_.form.selectedItems.empty() ? QStringLiteral("Выбрать велосипеды")
                                                            : QStringLiteral("Сменить велосипеды"));
    chooseItems_->setVisible(static_cast<bool>(callbacks_.pickItems));
    chooseItems_->setEnabled(!context_.busy && pointSettled);
    // Locked by the form's own saving and not by context_.busy, unlike most controls here, so it
    // stays usable while something else is busy.
    cancel_->setEnabled(!state_.saving);
    issue_->setVisible(static_cast<bool>(callbacks_.submit));
    issue_->setEnabled(canSubmitNewRental(state_, context_));
    issue_->setText(state_.saving ? QStringLiteral("Сохраняем…") : QStringLiteral("Выдать"));
}

void NewRentalForm::arrangeBody(int width) {
    // At exactly 980 the columns stand side by side. sizeClientList tests for less than the same
    // width, so the two agree at the limit.
    columns_->setDirection(width >= kNewRentalFormTwoColumnWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void NewRentalForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The direction is set before the list is sized, since the list height depends on whether the
    // sections are stacked.
    arrangeBody(event->size().width());
    sizeClientList();
}

void NewRentalForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // The tariff problem is left without a question, the same as by its own close action. In
        // the normal form Escape asks first. Handling the key here keeps QDialog from calling
        // reject() for it.
        if (problem_->isVisible()) {
            done(QDialog::Rejected);
        } else {
            static_cast<void>(confirmCloseNewRentalForm());
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

// The one way the dialog ends. closed_ is set before QDialog::done, because that emits finished,
// and code resumed by the signal must already see the form as closed. The object stays alive until
// showNewRentalForm deletes it, which is why the coroutines test closed_ as well as their guard.
void NewRentalForm::done(int result) {
    closed_ = true;
    QDialog::done(result);
}

// QDialog sends a window close through reject(). The base version is not called, so the dialog
// stays open until the question is answered and done() runs.
void NewRentalForm::reject() {
    // The window's back action asks first, like Escape.
    static_cast<void>(confirmCloseNewRentalForm());
}

void NewRentalForm::showToast(const QString& text) {
    toast_->setText(text);
    toast_->show();
    // The delayed call holds the label by a QPointer, so it does nothing if the form has gone
    // before the four seconds are over.
    QPointer<QLabel> toast(toast_);
    toastTimer_ = ScheduledCall(clock_, std::chrono::seconds(4), [toast] {
        if (toast) toast->hide();
    });
}

// The form as the target of a chosen client's photo rows.
class NewRentalFormPhotoRows final : public ClientPhotoFormTarget {
public:
    // The remaining methods use form_ without a test, so formOpen() has to be asked first, and
    // again after each wait. The class holds no rows of its own: it reads them from the form's
    // state and writes them through applyChange, which redraws.
    explicit NewRentalFormPhotoRows(QPointer<NewRentalForm> form) : form_(std::move(form)) {}
    bool formOpen() override { return !form_.isNull() && !form_->closed_; }
    std::vector<ClientPhotoOutboxRow> formPhotoRows() override { return form_->state_.clientPhotos; }
    void setFormPhotoRows(std::vector<ClientPhotoOutboxRow> rows) override {
        form_->applyChange([&rows](NewRentalFormState& s) { s.clientPhotos = std::move(rows); });
    }
    std::optional<std::int64_t> photosLoadingClientId() override { return form_->state_.photosLoadingClientId; }
    void setPhotosLoadingClientId(std::optional<std::int64_t> clientId) override {
        form_->applyChange([clientId](NewRentalFormState& s) { s.photosLoadingClientId = clientId; });
    }

private:
    QPointer<NewRentalForm> form_;
};

namespace {

// The chosen client's rows into the form; a failure (already logged by the
// loader) leaves the form's rows as they are.
QCoro::Task<void> loadRentalClientPhotos(
    std::shared_ptr<ClientPhotoFormTarget> form,
    std::function<QCoro::Task<std::vector<ClientPhotoOutboxRow>>(ClientRecord)> load, ClientRecord client) {
    const std::int64_t clientId = client.id;
    // The loader interface passes an id, but the form's callback wants the whole record. The id is
    // ignored and the captured client is used, which is the one whose id goes to
    // loadSelectedClientPhotos below.
    ClientPhotoRowsLoader rows = [load, client](std::int64_t) { return load(client); };
    try {
        co_await loadSelectedClientPhotos(std::move(form), clientId, std::move(rows));
    } catch (const std::exception&) {
        // The rows the form opened with stay.
    }
}

}  // namespace

// The choice is written first, since the tasks started after it compare their client with the
// chosen one. The photo rows, the promo code and the checks then run side by side, and none waits
// for another.
void NewRentalForm::selectRentalClient(const ClientRecord& client) {
    applyChange([&client](NewRentalFormState& s) { chooseRentalClient(s, client); });
    if (callbacks_.loadClientPhotoRows) {
        static_cast<void>(loadRentalClientPhotos(std::make_shared<NewRentalFormPhotoRows>(self()),
                                                 callbacks_.loadClientPhotoRows, client));
    }
    static_cast<void>(prefillRentalPromoCode(client));
    static_cast<void>(runClientFollowUp(client));
}

QCoro::Task<void> NewRentalForm::prefillRentalPromoCode(ClientRecord client) {
    if (!context_.promotionsEnabled || !callbacks_.fetchClientCode) co_return;
    QPointer<NewRentalForm> guard(this);
    const std::int64_t clientId = client.id;
    // Called when the field is needed, so the answer fits that moment. If client 5 was chosen when
    // the lookup began and client 9 is chosen when the code arrives, it returns nullptr and the
    // code for 5 has no field to go into. A closed or deleted form gives the same.
    PromoCodeFieldAccess field = [guard, clientId]() -> std::string* {
        if (guard.isNull() || guard->closed_ || !guard->state_.client || guard->state_.client->id != clientId)
            return nullptr;
        return &guard->state_.promoCodeText;
    };
    ClientPromoCodeLookup lookup{true, callbacks_.fetchClientCode};
    const bool filled = co_await prefillBookingIssuePromoCode(std::move(lookup), std::move(client), std::move(field));
    // The code was written straight into the state through the pointer above, bypassing
    // applyChange. The empty change is there for its redraw, which copies the code into the field.
    if (filled && !guard.isNull()) applyChange([](NewRentalFormState&) {});
}

// Runs the checks of a chosen client one after the other and then the extras prompt, so that their
// dialogs do not open over each other. The prompt is skipped when the form closed or another
// client was chosen meanwhile; that choice has started its own follow-up.
QCoro::Task<void> NewRentalForm::runClientFollowUp(ClientRecord client) {
    const bool photo = context_.photoCheckOnChoice && static_cast<bool>(callbacks_.clientPhotoImage);
    const bool card = static_cast<bool>(callbacks_.checkClubCardAccess);
    // A local share of the checks object, because checks_ itself is gone if the form is destroyed
    // during the wait. The test after the wait can then still use it.
    const std::shared_ptr<NewRentalClientChecks> checks = checks_;
    QPointer<NewRentalForm> self(this);
    if (photo || card) co_await afterRentalClientChosen(checks, client, photo, card);
    if (self.isNull() || !isStillChosenRentalClient(*checks, client)) co_return;
    co_await promptEquipmentForRentalItems();
}

// Returns quietly when there is nothing to ask, so callers need no tests of their own. It is
// reached when the form opens, after a client's checks and after items were picked;
// promptedItemKeys carries across those calls which items were dealt with.
QCoro::Task<void> NewRentalForm::promptEquipmentForRentalItems() {
    if (closed_ || !isVisible() || !callbacks_.pickEquipment || !currentCategoryRegistry()) co_return;
    if (takeItemsNeedingEquipmentPrompt(state_.form, state_.promptedItemKeys).empty()) co_return;
    co_await openEquipmentPickerForRental();
}

QCoro::Task<void> NewRentalForm::openEquipmentPickerForRental() {
    const std::optional<InventoryCategoryCatalog> registry = currentCategoryRegistry();
    if (!callbacks_.pickEquipment || !registry) co_return;
    EquipmentPickerInput input;
    input.mainItems = equipmentPromptMainItems(state_.form);
    // Extras belong to main items, so with none selected the picker does not open.
    if (input.mainItems.empty()) co_return;
    input.candidates = equipmentCandidates(state_.form);
    for (const InventoryItemRecord& item : state_.form.selectedItems)
        if (isEquipmentItem(item)) input.currentExtras.push_back(item);
    input.catalog = *registry;
    // The picker calls the two functions below while it is open, possibly after the form has
    // changed or gone. They therefore work on copies of the values, the client and the discount
    // flag, and availability and prices stay consistent with the moment of opening.
    const NewRentalFormValues form = state_.form;
    input.available = [form](const InventoryItemRecord& item) { return bikeAvailableInForm(form, item); };
    const std::optional<ClientRecord> client = state_.client;
    const bool club = state_.clubCardDiscount;
    input.price = [form, client, club](const InventoryItemRecord& item) {
        return equipmentCandidatePrice(form, client ? &*client : nullptr, club, item);
    };
    QPointer<NewRentalForm> guard(this);
    // Copied so that the function object outlives the form while the picker is open.
    const auto pick = callbacks_.pickEquipment;
    const std::optional<std::vector<InventoryItemRecord>> chosen = co_await pick(this, std::move(input));
    // The order matters: closed_ is a member and may be read only once the guard shows the form
    // still exists. An empty optional means no answer and keeps the extras as they are, whereas an
    // empty vector is a choice and is applied.
    if (guard.isNull() || closed_ || !chosen) co_return;
    applyChange([&chosen](NewRentalFormState& s) { applyEquipmentPickerResult(s, *chosen); });
}

QCoro::Task<void> NewRentalForm::addClientFromRentalForm() {
    if (!callbacks_.addClient || context_.busy || closed_) co_return;
    QPointer<NewRentalForm> guard(this);
    const auto road = callbacks_.addClient;
    // The point's external id with blanks trimmed, or an empty string when no point is chosen or
    // it has no such id.
    const std::string pointId =
        state_.form.point ? trimText(state_.form.point->external_id.value_or(std::string())) : std::string();
    const std::optional<CreatedFormClient> created = co_await road(this, pointId);
    if (guard.isNull() || closed_ || !created) co_return;
    applyChange(
        [&created](NewRentalFormState& s) { adoptCreatedRentalClient(s, created->client, created->promoCode); });
    // The list changed in place: its search texts are prepared again.
    preparedClients_.clear();
    // A created client gets just the photo check here, not the card check and extras prompt of
    // runClientFollowUp.
    if (!context_.photoCheckOnChoice || !callbacks_.clientPhotoImage) co_return;
    const std::shared_ptr<NewRentalClientChecks> checks = checks_;
    // Taken before the wait, since callbacks_ goes with the form and a failure is logged even
    // then.
    const FailureLogLine logAfterAwait = callbacks_.log;
    std::string failure;
    try {
        static_cast<void>(
            co_await confirmClientIdentityByPhoto(checks.get(), created->client, created->passportPhotoFile));
    } catch (const std::exception& error) {
        failure = personRefusalShown(error, "new rental: client photo check failed:", logAfterAwait);
    }
    // C++ does not allow co_await inside a catch block, so the handler only stores the text and
    // the notice is shown from here. An empty text means that nothing failed.
    if (failure.empty() || guard.isNull() || closed_ || !callbacks_.showNotice) co_return;
    co_await callbacks_.showNotice(this, "Клиент не создан", failure, "ОК");
}

QCoro::Task<void> NewRentalForm::openRentalItemPicker() {
    if (!callbacks_.pickItems || context_.busy) co_return;
    // Availability is judged for a point, so where points exist one must be chosen first. The
    // buttons are disabled in this case too, but a click can arrive before the redraw.
    if (!state_.form.points.empty() && !state_.form.point) co_return;
    QPointer<NewRentalForm> guard(this);
    InventoryMultiPickerInput request;
    // Extras are left out of the units and, below, out of the initial selection. They are chosen
    // in the equipment picker, which follows through the prompt at the end.
    for (const InventoryItemRecord& item : bikesAtFormPoint(state_.form))
        if (!isEquipmentItem(item)) request.units.push_back(item);
    request.rentals = state_.form.rentals;
    for (const InventoryItemRecord& item : state_.form.selectedItems)
        if (!isEquipmentItem(item)) request.initialSelection.push_back(item);
    request.start = state_.form.start;
    request.end = state_.form.end;
    request.durationMinutes = newRentalDurationMinutes(state_);
    request.tariffKind = state_.form.tariffKind;
    request.client = state_.client;
    request.clubCardApplied = state_.clubCardDiscount;
    request.busy = context_.busy;
    request.tariffLine = itemTariffSummary;
    const std::optional<std::vector<InventoryItemRecord>> chosen = co_await callbacks_.pickItems(this, request);
    // No answer leaves the selection untouched and also skips the extras prompt.
    if (guard.isNull() || !chosen) co_return;
    applyChange([&chosen](NewRentalFormState& s) { applyPickedRentalItems(s, *chosen); });
    co_await promptEquipmentForRentalItems();
}

QCoro::Task<void> NewRentalForm::runClubCardChipAction() {
    // Tested before the busy state, so pressing the chip without a client still gets an
    // explanation.
    if (!state_.client) {
        showToast(QStringLiteral("Сначала выберите или добавьте клиента"));
        co_return;
    }
    if (context_.busy || state_.clubCardBusy) co_return;
    const auto& action = state_.clientHasClubCard ? callbacks_.openClubCard : callbacks_.issueClubCard;
    if (!action) co_return;
    QPointer<NewRentalForm> guard(this);
    // Set before the wait. A second press that arrives before the redraw disables the chip is then
    // stopped by the test above.
    applyChange([](NewRentalFormState& s) { s.clubCardBusy = true; });
    std::optional<ClientRecord> updated;
    const FailureLogLine logAfterAwait = callbacks_.log;
    std::string failure;
    try {
        updated = co_await action(*state_.client);
    } catch (const std::exception& error) {
        failure = personRefusalShown(error, "new rental: club card action failed:", logAfterAwait);
    }
    if (guard.isNull()) co_return;
    if (!failure.empty()) showToast(QStringLiteral("Клубная карта: ") + toQString(failure));
    // Runs after success, failure and an empty answer alike, so the chip does not stay locked. The
    // record, the card flag, the discount and the list entry change together, and only when an
    // updated client came back.
    applyChange([&updated](NewRentalFormState& s) {
        if (updated) {
            s.client = *updated;
            s.clientHasClubCard = updated->has_card;
            s.clubCardDiscount = updated->has_card;
            for (ClientRecord& entry : s.clients)
                if (entry.id == updated->id) entry = *updated;
        }
        s.clubCardBusy = false;
    });
}

// Passes a chain of gates before anything is submitted: missing fields, the blacklist,
// canSubmitNewRental and the photo check. The first two explain themselves in a notice, so they
// stand before the general test, which returns without a word.
QCoro::Task<void> NewRentalForm::submitNewRentalForm() {
    QPointer<NewRentalForm> guard(this);
    const std::vector<std::string> missing = missingRentalFields(state_);
    // The client is tested on its own because the code below dereferences it, whatever the list of
    // missing fields says.
    if (!state_.client || !missing.empty()) {
        if (callbacks_.showNotice)
            co_await callbacks_.showNotice(this, "Не все данные заполнены", missingRentalFieldsText(missing), "ОК");
        co_return;
    }
    if (state_.client->is_blacklisted) {
        if (callbacks_.showNotice)
            co_await callbacks_.showNotice(this, "Прокат запрещён", blacklistRefusalText(*state_.client), "Понятно");
        co_return;
    }
    if (!canSubmitNewRental(state_, context_) || !callbacks_.submit) co_return;
    // "Сверка клиента" before issuing, unless this client's photo was
    // confirmed already; a photo that cannot be loaded stops the issue.
    if (context_.photoCheckBeforeIssue && callbacks_.clientPhotoImage &&
        state_.photoConfirmedClientKey != std::optional<std::string>(clientPhotoKey(*state_.client))) {
        // A copy of the client the question is about. After the wait it is compared with the
        // chosen one, so a confirmation given for one client is not used to issue to another.
        const ClientRecord client = *state_.client;
        const std::shared_ptr<NewRentalClientChecks> checks = checks_;
        const FailureLogLine logAfterAwait = callbacks_.log;
        bool confirmed = false;
        std::string failure;
        try {
            confirmed = co_await confirmClientIdentityByPhoto(checks.get(), client);
        } catch (const std::exception& error) {
            failure = personRefusalShown(error, "new rental: client photo not loaded:", logAfterAwait);
        }
        if (guard.isNull() || !isStillChosenRentalClient(*checks, client)) co_return;
        if (!failure.empty()) showToast(QStringLiteral("Не удалось загрузить фото клиента: ") + toQString(failure));
        // A "no" and a failed load both end here, the second after its toast. Issuing goes on only
        // with a confirmed photo.
        if (!confirmed) co_return;
    }
    // Built after the photo question, so the time is that of the actual submission. It is a
    // separate object, and changes made in the form while saving do not reach it.
    const NewRentalSubmission submission = newRentalSubmissionPressedAt(state_, clock_.now().toLocal());
    state_.saving = true;
    // Drawn at once instead of through scheduleRedraw, so the button is already locked and reads
    // "Сохраняем…" when the submit callback starts.
    redraw();
    bool created = false;
    std::exception_ptr failure;
    try {
        created = co_await callbacks_.submit(submission);
    } catch (...) {
        // The exception is kept and thrown again below, after the form has been unlocked. Throwing
        // it on from here would leave the form in the saving state.
        failure = std::current_exception();
    }
    // With the form gone no member may be touched, so the failure is passed on and nothing is
    // reset.
    if (guard.isNull()) {
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    // Applies to a refusal without an exception whose reservation was released. In the other cases
    // both ids stay, so pressing the button again repeats the same attempt.
    if (!created && !failure && callbacks_.promoReservationReleased &&
        callbacks_.promoReservationReleased(state_.attemptId)) {
        // The creation refuses a rental id whose reservation was released.
        state_.attemptId = generateUuidV4();
        state_.secondAttemptId = generateUuidV4();
    }
    state_.saving = false;
    if (created) {
        // Calls done directly, so a created rental closes the form without the discard question.
        done(QDialog::Accepted);
        co_return;
    }
    redraw();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> NewRentalForm::confirmCloseNewRentalForm() {
    QPointer<NewRentalForm> guard(this);
    // Without a confirmDiscard callback there is nobody to ask, and the form closes.
    bool close = true;
    if (callbacks_.confirmDiscard) close = co_await callbacks_.confirmDiscard(this);
    // Closed on the loop's next turn: not from inside the question's own
    // signal, whose waiters are still being resumed.
    if (close && !guard.isNull()) QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
}

QCoro::Task<void> showNewRentalForm(QPointer<QWidget> context, NewRentalFormInitialState initial,
                                    NewRentalFormContext formContext, NewRentalFormCallbacks callbacks, Clock* clock,
                                    WheelStepping::Tick tick, QPointer<NewRentalForm>* shown) {
    if (context.isNull()) co_return;
    QWidget* window = context->window();
    QPointer<NewRentalForm> form = new NewRentalForm(std::move(initial), std::move(formContext), std::move(callbacks),
                                                     *clock, std::move(tick), window);
    const QSize space = window->size();
    // The form keeps 48 less than the window in each direction, within fixed limits. A 1400 by 900
    // window gives 1320 by 852, the width cut to its maximum; a 600 by 500 window gives the
    // minimum of 640 by 560, larger than the window itself.
    form->resize(std::min(kNewRentalFormMaxWidth, std::max(640, space.width() - 48)),
                 std::min(kNewRentalFormMaxHeight, std::max(560, space.height() - 48)));
    // Filled before the dialog opens, so the caller can reach the form while this coroutine waits.
    if (shown != nullptr) *shown = form;
    // open() returns at once, unlike exec(), and the wait below is what holds this coroutine until
    // done() emits finished.
    form->open();
    co_await qCoro(form.data(), &QDialog::finished);
    // The pointer is tested because the form is a child of the window and may have been destroyed
    // with it. deleteLater is used since the finished signal, sent from the form's own done(), may
    // still be on the call stack.
    if (form) form->deleteLater();
}

}  // namespace nurv
