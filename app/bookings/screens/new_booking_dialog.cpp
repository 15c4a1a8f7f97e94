/*
 * Runs the new booking form as a modal dialog around one BookingFormState. Input handlers write
 * into that state, through change() or directly, and schedule a redraw, which copies the state
 * back into the widgets, so the state and not a widget holds the truth. Closing, submitting,
 * adding a client and picking bikes are handled by outside functions that reach the dialog through
 * a shared host, which still answers once the dialog is gone. build() has to run before redraw(),
 * which fills the widgets it creates. The outcome leaves through finish(), and
 * openNewBookingDialog waits for it and hands it to the caller.
 */
#include "bookings/screens/new_booking_dialog.h"

#include "bookings/screens/booking_dialog_style.h"
#include "bookings/screens/new_booking_form_rules.h"
#include "cache/records/inventory_availability.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "rentals/operations/rules/booking_tariff_rules.h"
#include "rentals/screens/selection/tariff_check_dialog.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/fields/list_search_field.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/forms/labeled_choice_field.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The form's actions reach the dialog through this host while it exists.
class DialogFormHost final : public BookingFormHost {
public:
    explicit DialogFormHost(NewBookingDialog* dialog) : dialog_(dialog) {}
    // Callers get a reference and may write through it, so a destroyed dialog needs a real object
    // to stand in: such writes land in orphan_ and have no effect on any form.
    BookingFormState& bookingFormState() override { return dialog_.isNull() ? orphan_ : dialog_->state(); }
    const BookingFormContext& bookingFormContext() const override {
        return dialog_.isNull() ? orphanContext_ : dialog_->context();
    }
    const BookingFormDialogs& bookingFormDialogs() const override {
        return dialog_.isNull() ? orphanDialogs_ : dialog_->dialogs();
    }
    // Existing is not enough: a dialog that finish() has hidden but that is not yet deleted
    // already counts as closed.
    bool bookingFormOpen() const override { return !dialog_.isNull() && dialog_->isVisible(); }
    void redrawBookingForm() override {
        if (!dialog_.isNull()) dialog_->scheduleRedraw();
    }
    void closeNewBookingForm(std::optional<BookingFormResult> result) override {
        if (!dialog_.isNull()) dialog_->finish(std::move(result));
    }

private:
    // A QPointer, because whoever holds the shared host can outlive the dialog; it turns null when
    // the dialog is destroyed, and each method above tests it first.
    QPointer<NewBookingDialog> dialog_;
    BookingFormState orphan_;
    BookingFormContext orphanContext_;
    BookingFormDialogs orphanDialogs_;
};

// Puts a title, an optional header widget at the right and the content into a framed box. The
// style is bound to the frame's object name because QLabel is itself a QFrame: a plain QFrame rule
// would draw the border and background around each label inside too. The layouts reparent header
// and content to the frame, so the frame owns them from here on.
QWidget* card(const QString& title, QWidget* header, QWidget* content, const QString& name, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(name, colors.surface.name(), colors.border.name()));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    auto* caption = new QLabel(title, frame);
    caption->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 15px; color: %1;").arg(colors.text.name()));
    top->addWidget(caption);
    top->addStretch(1);
    if (header != nullptr) top->addWidget(header);
    column->addLayout(top);
    column->addWidget(content);
    return frame;
}

QLabel* labelled(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 12px;"));
    return label;
}

// The date fields show local time; their handlers turn the edited value back with
// Instant::fromQDateTime, so both directions have to keep to the same zone.
QDateTime shownTime(const Instant& moment) { return moment.toLocal().toQDateTime(); }

}  // namespace

// The host is created before the body runs because build() already asks it for the dialogs. For
// the same reason useBookingFormWidgetDialogs gets dialogs_ before build() decides whether to show
// the add client button. The clock is kept by reference and has to outlive the dialog.
NewBookingDialog::NewBookingDialog(BookingFormState state, BookingFormContext context, BookingFormDialogs dialogs,
                                   std::vector<EmployeeRecord> employees, Clock& clock, QWidget* parent)
    : QDialog(parent),
      state_(std::move(state)),
      context_(std::move(context)),
      dialogs_(std::move(dialogs)),
      employees_(std::move(employees)),
      clock_(clock),
      host_(std::make_shared<DialogFormHost>(this)) {
    setObjectName(QStringLiteral("new-booking-form"));
    setWindowTitle(QStringLiteral("Брони: новая бронь"));
    setModal(true);
    resize(1100, 760);
    useBookingFormWidgetDialogs(dialogs_, QPointer<QWidget>(this));
    build();
    // Called directly and not through scheduleRedraw(), so the widgets are filled, or the tariff
    // check stands in their place, before the dialog is first shown.
    redraw();
}

NewBookingDialog::~NewBookingDialog() = default;

void NewBookingDialog::build() {
    const AppColors& colors = currentAppColors();
    // A window of its own: the active theme first, the form's own rules after.
    applyActiveTheme(this);
    // setStyleSheet replaces the whole sheet, so the form's rules are appended to the one already
    // set. Coming later, they win over theme rules of equal specificity.
    setStyleSheet(styleSheet() + bookingDialogStyle(QStringLiteral("new-booking-form")));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 14, 18, 14);
    // Holds the form page for the dialog's whole life and, while the tariff check refuses, a
    // second page that redraw() adds and removes.
    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_);

    formPage_ = new QWidget(pages_);
    auto* page = new QVBoxLayout(formPage_);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(10);
    // The zero timer lets the click handler return before the confirmation starts. With this as
    // its context, the timer is dropped if the dialog is destroyed first. The lambda holds its own
    // copy of the shared host, so it doesn't read a member of the dialog when it runs.
    const auto closeRule = [this] {
        QTimer::singleShot(0, this, [host = host_] { static_cast<void>(confirmCloseBookingForm(host)); });
    };
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Брони: новая бронь"), formPage_);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800; color: %1;").arg(colors.text.name()));
    auto* close =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("new-booking-close"), AppButtonLook::text, formPage_);
    connect(close, &QPushButton::clicked, this, closeRule);
    head->addWidget(title);
    head->addStretch(1);
    head->addWidget(close);
    page->addLayout(head);

    auto* scroll = new QScrollArea(formPage_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("new-booking-body"));
    // The gap between the columns shows the form's own background.
    scroll->setObjectName(QStringLiteral("new-booking-scroll"));
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea#new-booking-scroll, QWidget#new-booking-body { background: transparent; }"));
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(12);
    scroll->setWidget(body);
    page->addWidget(scroll, 1);

    // Client.
    auto* clientBox = new QWidget(body);
    auto* clientColumn = new QVBoxLayout(clientBox);
    clientColumn->setContentsMargins(0, 0, 0, 0);
    clientSearch_ = new QLineEdit(clientBox);
    clientSearch_->setObjectName(QStringLiteral("new-booking-client-search"));
    clientSearch_->setPlaceholderText(QStringLiteral("Поиск по телефону или ФИО"));
    const auto onSearch = [this](const QString& text) {
        change([&](BookingFormState& s) { changeBookingClientSearch(s, toStdString(text)); });
    };
    auto* search = new ListSearchField(clientSearch_, onSearch, onSearch, clock_, clientBox);
    auto* addClient = makeAppButton(QStringLiteral("Добавить клиента"), QStringLiteral("new-booking-add-client"),
                                    AppButtonLook::tonal, clientBox);
    connect(addClient, &QPushButton::clicked, this, [this] {
        QTimer::singleShot(0, this, [host = host_] { static_cast<void>(addClientFromBookingForm(host)); });
    });
    // Offered only when the clients section's dialogs are there to run it.
    const BookingFormDialogs& dialogs = host_->bookingFormDialogs();
    // Either createClient alone is enough, or all three of the other functions together: with two
    // of the three set the button stays hidden. This is decided once, here, and redraw() does not
    // revisit it.
    addClient->setVisible(
        static_cast<bool>(dialogs.createClient) ||
        (dialogs.pickReferralSource && dialogs.openNewClientDialog && dialogs.saveClientAndActivateClubCard));
    clientList_ = new QListWidget(clientBox);
    clientList_->setObjectName(QStringLiteral("new-booking-client-list"));
    clientList_->setMinimumHeight(260);
    // The row number is the only link from a list item to its client, so the list is computed
    // again with bookingClientList, the same call that redrawClients() fills the rows from. Both
    // have to keep the same order. The range check covers a click that arrives when the state has
    // already changed to a shorter list but the redraw is still pending.
    connect(clientList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int index = clientList_->row(item);
        const std::vector<ClientRecord> shown = bookingClientList(state_);
        if (context_.busy || index < 0 || index >= static_cast<int>(shown.size())) return;
        const ClientRecord chosen = shown[static_cast<std::size_t>(index)];
        change([&](BookingFormState& s) { chooseBookingClient(s, chosen); });
    });
    clientEmpty_ =
        new QLabel(QStringLiteral("Клиенты не найдены\nИзмените поиск или добавьте клиента прямо здесь."), clientBox);
    clientEmpty_->setObjectName(QStringLiteral("new-booking-clients-empty"));
    clientEmpty_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    clientColumn->addWidget(search);
    clientColumn->addWidget(addClient);
    clientColumn->addWidget(clientList_, 1);
    clientColumn->addWidget(clientEmpty_);
    clientChip_ = new QLabel(body);
    clientChip_->setObjectName(QStringLiteral("new-booking-client-chip"));
    clientChip_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 2px 8px;")
                                   .arg(colors.primaryTint.name(), colors.primary.name()));
    // The stretch factors 4 here and 6 for the right column share the width: of 1000 free pixels
    // the client card gets about 400, as far as the minimum sizes allow.
    columns->addWidget(
        card(QStringLiteral("Клиент"), clientChip_, clientBox, QStringLiteral("new-booking-client-card"), body), 4);

    auto* right = new QVBoxLayout;
    right->setSpacing(12);
    // Parameters.
    auto* params = new QWidget(body);
    auto* grid = new QVBoxLayout(params);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* pickers = new QHBoxLayout;
    // The choice field works with strings, so an empty string stands for "no employee" in both
    // directions.
    employee_ = new LabeledChoiceField(
        "Ответственный сотрудник", state_.employeeId ? std::to_string(*state_.employeeId) : std::string(),
        bookingEmployeeOptions(employees_), true,
        [this](const std::string& value) {
            change([&](BookingFormState& s) {
                if (value.empty()) {
                    s.employeeId.reset();
                } else {
                    // std::stoll throws on text that is not a number, so each non-empty option
                    // value from bookingEmployeeOptions has to be a decimal id: "12" becomes 12.
                    s.employeeId = std::stoll(value);
                }
            });
        },
        params);
    employee_->setObjectName(QStringLiteral("new-booking-employee"));
    // The tariff goes through selectBookingTariff and not straight into tariffKind, unlike the
    // payment method below, which is a plain assignment.
    tariff_ = new LabeledChoiceField(
        "Тариф", state_.tariffKind, bookingTariffOptions(state_), true,
        [this](const std::string& value) { change([&](BookingFormState& s) { selectBookingTariff(s, value); }); },
        params);
    tariff_->setObjectName(QStringLiteral("new-booking-tariff"));
    payment_ = new LabeledChoiceField(
        "Оплата", state_.prepaymentMethod, bookingPrepaymentOptions(), true,
        [this](const std::string& value) { change([&](BookingFormState& s) { s.prepaymentMethod = value; }); }, params);
    payment_->setObjectName(QStringLiteral("new-booking-payment"));
    // The employee's full name has a row of its own: beside the tariff and
    // the payment it was cut.
    grid->addWidget(employee_);
    pickers->addWidget(tariff_);
    pickers->addWidget(payment_);
    grid->addLayout(pickers);
    auto* times = new QHBoxLayout;
    start_ = new QDateTimeEdit(params);
    start_->setObjectName(QStringLiteral("new-booking-start"));
    start_->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    finish_ = new QDateTimeEdit(params);
    finish_->setObjectName(QStringLiteral("new-booking-finish"));
    finish_->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    // editingFinished also fires when the field merely loses focus. Comparing with the state first
    // keeps such a visit from running changeBookingStart and a redraw for an unchanged time; the
    // finish field does the same.
    connect(start_, &QDateTimeEdit::editingFinished, this, [this] {
        const Instant chosen = Instant::fromQDateTime(start_->dateTime());
        if (chosen != state_.start) change([&](BookingFormState& s) { changeBookingStart(s, chosen); });
    });
    connect(finish_, &QDateTimeEdit::editingFinished, this, [this] {
        const Instant chosen = Instant::fromQDateTime(finish_->dateTime());
        if (chosen != state_.end) change([&](BookingFormState& s) { changeBookingFinish(s, chosen); });
    });
    auto* startBox = new QVBoxLayout;
    startBox->addWidget(labelled(QStringLiteral("Старт"), params));
    startBox->addWidget(start_);
    auto* finishBox = new QVBoxLayout;
    finishBox->addWidget(labelled(QStringLiteral("Финиш"), params));
    finishBox->addWidget(finish_);
    times->addLayout(startBox);
    times->addLayout(finishBox);
    grid->addLayout(times);
    auto* stepper = new QHBoxLayout;
    shorter_ = makeAppButton(QStringLiteral("−"), QStringLiteral("new-booking-duration-down"), AppButtonLook::outlined,
                             params);
    longer_ =
        makeAppButton(QStringLiteral("+"), QStringLiteral("new-booking-duration-up"), AppButtonLook::outlined, params);
    duration_ = new QLabel(params);
    duration_->setObjectName(QStringLiteral("new-booking-duration"));
    // The step is read from the state at the moment of the click, before the change is applied,
    // and not fixed when the button is built. Both buttons share the step and differ in its sign.
    connect(shorter_, &QPushButton::clicked, this,
            [this] { change([](BookingFormState& s) { changeBookingDuration(s, -bookingDurationStep(s)); }); });
    connect(longer_, &QPushButton::clicked, this,
            [this] { change([](BookingFormState& s) { changeBookingDuration(s, bookingDurationStep(s)); }); });
    price_ = new QLabel(params);
    price_->setObjectName(QStringLiteral("new-booking-price"));
    price_->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 16px; color: %1;").arg(colors.text.name()));
    stepper->addWidget(shorter_);
    stepper->addWidget(duration_);
    stepper->addWidget(longer_);
    stepper->addStretch(1);
    stepper->addWidget(price_);
    grid->addLayout(stepper);
    auto* texts = new QHBoxLayout;
    prepayment_ = new QLineEdit(toQString(state_.prepaymentText), params);
    prepayment_->setObjectName(QStringLiteral("new-booking-prepayment"));
    // This is a hint for on-screen keyboards and does not stop other characters from a physical
    // one, so the text still needs the refusal line below.
    prepayment_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited reports typing by the user but not setText, so the text that redraw() writes back
    // does not come round to this handler again. The raw text is stored as typed, even when it is
    // not a valid amount; redraw() derives the refusal and the sum from it.
    connect(prepayment_, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.prepaymentText = toStdString(text);
        scheduleRedraw();
    });
    comment_ = new QLineEdit(toQString(state_.commentText), params);
    comment_->setObjectName(QStringLiteral("new-booking-comment"));
    connect(comment_, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.commentText = toStdString(text);
        scheduleRedraw();
    });
    auto* prepaymentBox = new QVBoxLayout;
    prepaymentBox->addWidget(labelled(QStringLiteral("Предоплата"), params));
    prepaymentBox->addWidget(prepayment_);
    prepaymentError_ = makeFieldRefusalLine(QStringLiteral("new-booking-prepayment-error"), params);
    prepaymentBox->addWidget(prepaymentError_);
    auto* commentBox = new QVBoxLayout;
    commentBox->addWidget(labelled(QStringLiteral("Комментарий"), params));
    commentBox->addWidget(comment_);
    texts->addLayout(prepaymentBox, 1);
    texts->addLayout(commentBox, 2);
    grid->addLayout(texts);
    right->addWidget(
        card(QStringLiteral("Параметры брони"), nullptr, params, QStringLiteral("new-booking-params-card"), body));

    // Bikes.
    auto* bikes = new QWidget(body);
    auto* bikesColumn = new QVBoxLayout(bikes);
    bikesColumn->setContentsMargins(0, 0, 0, 0);
    auto* bikeButtons = new QHBoxLayout;
    chooseBikes_ = makeAppButton(QStringLiteral("Выбрать велосипед"), QStringLiteral("new-booking-choose-bikes"),
                                 AppButtonLook::tonal, bikes);
    connect(chooseBikes_, &QPushButton::clicked, this, [this] {
        QTimer::singleShot(0, this, [host = host_] { static_cast<void>(openBookingItemPicker(host)); });
    });
    resetBikes_ = makeAppButton(QStringLiteral("Сброс выбора"), QStringLiteral("new-booking-reset-bikes"),
                                AppButtonLook::outlined, bikes);
    // Drops the chosen bikes and leaves the client, times and texts as they are.
    connect(resetBikes_, &QPushButton::clicked, this, [this] { change([](BookingFormState& s) { s.items.clear(); }); });
    bikesSummary_ = new QLabel(bikes);
    bikesSummary_->setObjectName(QStringLiteral("new-booking-bikes-summary"));
    bikeButtons->addWidget(chooseBikes_);
    bikeButtons->addWidget(resetBikes_);
    bikeButtons->addStretch(1);
    bikeButtons->addWidget(bikesSummary_);
    bikesColumn->addLayout(bikeButtons);
    bikeRowsBox_ = new QWidget(bikes);
    bikeRows_ = new QVBoxLayout(bikeRowsBox_);
    bikeRows_->setContentsMargins(0, 0, 0, 0);
    bikesColumn->addWidget(bikeRowsBox_);
    bikesHeader_ = new QLabel(body);
    bikesHeader_->setObjectName(QStringLiteral("new-booking-bikes-count"));
    right->addWidget(
        card(QStringLiteral("Велосипеды"), bikesHeader_, bikes, QStringLiteral("new-booking-bikes-card"), body));
    right->addStretch(1);
    columns->addLayout(right, 6);

    // Footer.
    auto* foot = new QHBoxLayout;
    footer_ = new QLabel(formPage_);
    footer_->setObjectName(QStringLiteral("new-booking-footer-status"));
    footer_->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(colors.text.name()));
    auto* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("new-booking-cancel"),
                                 AppButtonLook::outlined, formPage_);
    connect(cancel, &QPushButton::clicked, this, closeRule);
    create_ = makeAppButton(QStringLiteral("Создать бронь"), QStringLiteral("new-booking-create"),
                            AppButtonLook::filled, formPage_);
    connect(create_, &QPushButton::clicked, this,
            [this] { QTimer::singleShot(0, this, [host = host_] { static_cast<void>(submitBookingForm(host)); }); });
    foot->addWidget(footer_, 1);
    foot->addWidget(cancel);
    foot->addWidget(create_);
    page->addLayout(foot);
    pages_->addWidget(formPage_);
}

// Runs the given edit at once and defers only the redraw. That is why callers may pass lambdas
// that capture their locals by reference: the lambda is finished before this method returns.
void NewBookingDialog::change(const std::function<void(BookingFormState&)>& apply) {
    apply(state_);
    scheduleRedraw();
}

// Merges several changes into one redraw: three calls within one event start one timer. The delay
// also protects the widget whose signal is being handled. Removing a bike or clicking a client
// ends in a rebuild of those very rows, and a direct redraw would clear the client list while its
// own itemClicked is still being delivered.
void NewBookingDialog::scheduleRedraw() {
    if (redrawPending_) return;
    redrawPending_ = true;
    QPointer<NewBookingDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self.isNull()) return;
        // Cleared before the redraw, so a change made during it can schedule the next one and is
        // not lost.
        self->redrawPending_ = false;
        self->redraw();
    });
}

// Brings the widgets in line with state_ and context_. The tariff check comes first and decides
// the page: on a refusal the form page is left as it was, and it catches up in the first redraw
// without one.
void NewBookingDialog::redraw() {
    // The tariff check stands in place of the form while it refuses.
    const std::optional<std::string> refusal = equipmentRuleMessage(state_.items, state_.tariffKind);
    // The old check page is dropped on each redraw, even if the refusal persists, so its message
    // matches the current bikes and tariff. deleteLater keeps the widget alive until control is
    // back in the event loop, in case one of its handlers is still running.
    if (checkPage_ != nullptr) {
        pages_->removeWidget(checkPage_);
        checkPage_->deleteLater();
        checkPage_ = nullptr;
    }
    if (refusal) {
        // The first callback opens the bike picker so that the selection can be changed; the
        // second ends the dialog at once without a result and, unlike the form's close buttons,
        // without asking for confirmation.
        checkPage_ = buildTariffCheckDialog(
            toQString(*refusal),
            [this] { QTimer::singleShot(0, this, [host = host_] { static_cast<void>(openBookingItemPicker(host)); }); },
            [this] { finish(std::nullopt); }, pages_);
        pages_->addWidget(checkPage_);
        pages_->setCurrentWidget(checkPage_);
        return;
    }
    pages_->setCurrentWidget(formPage_);
    const bool idle = !context_.busy;
    // In this mode the finish field and both duration buttons are locked, while the start stays
    // editable.
    const bool sup = bookingSupMode(state_);
    clientChip_->setVisible(state_.client.has_value());
    if (state_.client)
        clientChip_->setText(state_.client->has_card ? QStringLiteral("Карта") : QStringLiteral("Клиент"));
    // Written only when it differs: setText moves the cursor to the end, which would disturb
    // someone typing in the middle of the text. The prepayment and comment fields below follow the
    // same rule.
    if (toStdString(clientSearch_->text()) != state_.clientSearchText)
        clientSearch_->setText(toQString(state_.clientSearchText));
    clientSearch_->setEnabled(idle);
    redrawClients();

    employee_->setValues(state_.employeeId ? std::to_string(*state_.employeeId) : std::string(),
                         bookingEmployeeOptions(employees_), idle);
    tariff_->setValues(state_.tariffKind, bookingTariffOptions(state_), idle);
    payment_->setValues(state_.prepaymentMethod, bookingPrepaymentOptions(), idle);
    // The blockers last until the method returns, so they cover setEnabled as well as setDateTime:
    // disabling a focused field takes its focus away, which can emit editingFinished and feed the
    // value back into the state.
    const QSignalBlocker startBlock(start_);
    const QSignalBlocker finishBlock(finish_);
    start_->setDateTime(shownTime(state_.start));
    finish_->setDateTime(shownTime(state_.end));
    start_->setEnabled(idle);
    finish_->setEnabled(idle && !sup);
    const std::int64_t minutes = bookingFormDurationMinutes(state_);
    const std::int64_t step = bookingDurationStep(state_);
    duration_->setText(toQString(bookingPeriodLabel(state_)));
    // Strictly greater, so that a whole step can come off and something remains: with a step of 60
    // minutes the button is off at 60 and on at 120.
    shorter_->setEnabled(idle && !sup && minutes > step);
    longer_->setEnabled(idle && !sup);
    const Money total = bookingFormTotal(state_);
    price_->setText(toQString(formatRublesExact(total) + " · " + std::to_string(state_.items.size()) + " шт. · " +
                              bookingPeriodLabel(state_)));
    if (toStdString(prepayment_->text()) != state_.prepaymentText)
        prepayment_->setText(toQString(state_.prepaymentText));
    if (toStdString(comment_->text()) != state_.commentText) comment_->setText(toQString(state_.commentText));
    prepayment_->setEnabled(idle);
    showFieldRefusal(prepaymentError_, bookingPrepaymentRefusal(state_.prepaymentText));
    comment_->setEnabled(idle);
    redrawBikes();

    // Names the first thing still to be chosen, the client before the bikes: with neither chosen
    // it asks for the client. The total appears once both are there.
    if (!state_.client) {
        footer_->setText(QStringLiteral("Выберите клиента"));
    } else if (state_.items.empty()) {
        footer_->setText(QStringLiteral("Выберите велосипеды"));
    } else {
        footer_->setText(toQString("Итого: " + formatRublesExact(total) + " · предоплата " +
                                   formatRublesExact(bookingPrepaymentAmount(state_.prepaymentText))));
    }
    // Depends on busy alone, so submitBookingForm is also called for a form without a client or
    // bikes.
    create_->setEnabled(idle);
}

// Rebuilds the list from the state, in the order the click handler relies on. clear() also drops
// the list's own selection, so the highlight is set again from state_.client. If the search
// filters the chosen client out, no row is highlighted, but the client stays chosen and the chip
// stays visible.
void NewBookingDialog::redrawClients() {
    const std::vector<ClientRecord> shown = bookingClientList(state_);
    clientList_->clear();
    for (const ClientRecord& client : shown) {
        const std::string name = clientDisplayName(client);
        // The normalized number is preferred, and the phone as entered is used when there is none.
        const std::string phone = client.phone_normalized.empty() ? client.phone : client.phone_normalized;
        auto* item = new QListWidgetItem(toQString((name.empty() ? std::string("Без имени") : name) + "\n" + phone +
                                                   (client.has_card ? " · карта" : "")),
                                         clientList_);
        // setSelected has an effect because the constructor above has already put the item into
        // the list. It does not emit itemClicked, so restoring the highlight does not choose the
        // client again.
        if (state_.client && state_.client->id == client.id) item->setSelected(true);
    }
    clientList_->setEnabled(!context_.busy);
    clientList_->setVisible(!shown.empty());
    clientEmpty_->setVisible(shown.empty());
}

void NewBookingDialog::redrawBikes() {
    const bool idle = !context_.busy;
    const std::size_t count = state_.items.size();
    bikesHeader_->setText(count == 0 ? QStringLiteral("не выбраны") : QStringLiteral("выбрано: %1").arg(count));
    bikesSummary_->setText(
        count == 0 ? QStringLiteral("Не выбрано")
                   : toQString(std::to_string(count) + " шт. · " + formatRublesExact(bookingFormTotal(state_))));
    chooseBikes_->setEnabled(idle);
    resetBikes_->setEnabled(idle && count > 0);
    // takeAt passes the layout item to the caller, hence the delete, but deleting it does not
    // delete the widget it wraps. The widget is hidden at once because deleteLater acts later, and
    // until then the old rows would show together with the new ones.
    while (QLayoutItem* item = bikeRows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (count == 0) {
        auto* notice = new QLabel(
            QStringLiteral("Список велосипедов открывается отдельным окном. Выберите доступный велосипед для брони."),
            bikeRowsBox_);
        notice->setWordWrap(true);
        bikeRows_->addWidget(notice);
        return;
    }
    for (const InventoryItemRecord& item : state_.items) {
        auto* row = new QWidget(bikeRowsBox_);
        row->setObjectName(QStringLiteral("new-booking-bike-%1").arg(item.id));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        // A bike that is no longer available keeps its row and is only marked, so the user can see
        // it and decide to remove it.
        auto* name = new QLabel(toQString(item.name + " · " + inventoryCategoryKeyOfItem(item) +
                                          (isInventoryItemAvailable(item) ? "" : " · недоступен")),
                                row);
        // Without this QLabel guesses the format, and a name containing something like <b> would
        // be rendered as markup instead of shown as written.
        name->setTextFormat(Qt::PlainText);
        auto* remove = makeAppButton(QStringLiteral("Убрать из брони"), QStringLiteral("new-booking-remove-bike"),
                                     AppButtonLook::text, row);
        remove->setEnabled(idle);
        // The record is captured by value: item refers into state_.items, which may change or be
        // cleared while the button exists, and a captured reference would then dangle.
        connect(remove, &QPushButton::clicked, this,
                [this, item] { change([&](BookingFormState& s) { removeBookingItem(s, item); }); });
        line->addWidget(name, 1);
        line->addWidget(remove);
        bikeRows_->addWidget(row);
    }
}

// The way out for every outcome; an empty result means the form was given up. The result is stored
// before done(), because done() emits finished and whoever waits for that may read it straight
// away. closing_ is set first too, so that a reject() arriving during the closing passes through.
void NewBookingDialog::finish(std::optional<BookingFormResult> result) {
    result_ = std::move(result);
    closing_ = true;
    done(result_ ? QDialog::Accepted : QDialog::Rejected);
}

// Escape and the window's close button arrive here. Until finish() has run, the dialog stays open
// and the user is asked first; since it is still visible when this returns, QDialog ignores the
// close event.
void NewBookingDialog::reject() {
    if (closing_) {
        QDialog::reject();
        return;
    }
    QTimer::singleShot(0, this, [host = host_] { static_cast<void>(confirmCloseBookingForm(host)); });
}

// Opens the form over the window of the given widget, or without a parent if that widget is gone.
// The clock is dereferenced at once, so it must not be null, and it has to live as long as the
// dialog.
QCoro::Task<std::optional<BookingFormResult>> openNewBookingDialog(QPointer<QWidget> context, BookingFormState state,
                                                                   BookingFormContext formContext,
                                                                   BookingFormDialogs dialogs,
                                                                   std::vector<EmployeeRecord> employees,
                                                                   Clock* clock) {
    QWidget* parent = context.isNull() ? nullptr : context->window();
    QPointer<NewBookingDialog> dialog(new NewBookingDialog(std::move(state), std::move(formContext), std::move(dialogs),
                                                           std::move(employees), *clock, parent));
    co_await runDialogUntilFinished(QPointer<QDialog>(dialog.data()));
    // The dialog can be destroyed during the wait, for example together with its parent window;
    // that counts as giving the form up.
    if (dialog.isNull()) co_return std::nullopt;
    co_return dialog->result();
}

}  // namespace nurv
