/*
 * Builds the repair form once and then refills it from a single set of inputs. The constructor
 * stores inputs and callbacks, build() makes the widgets and connects them, and apply() writes
 * inputs_ into them; setInputs() replaces inputs_ and runs apply() again. User edits travel the
 * other way: handlers report them through callbacks_ and leave inputs_ as it is, so the owner
 * answers with fresh inputs. The free functions at the top turn a repair or client into the texts
 * that apply() shows. resizeEvent() and placeCards() move the same four cards between one and two
 * columns without rebuilding them.
 */
#include "repairs/screens/editor/repair_editor_view.h"

#include "cache/records/repair_order_open.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "repairs/operations/editor/repair_editor_texts.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "repairs/screens/editor/repair_date_dialog.h"
#include "repairs/screens/editor/repair_lines_blocks.h"
#include "ui/callbacks/repair_editor_handlers.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace nurv {

namespace {

// Compared in resizeEvent() with the width of the whole view, so the scroll bar's share counts
// too.
constexpr int kRepairEditorTwoColumnWidth = 640;
// The least height of the view itself; a taller form scrolls inside it.
constexpr int kRepairEditorMinHeight = 560;

// Word wrap lets long notices and hints grow downwards instead of forcing the form wider.
QLabel* repairEditorText(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

// A titled card: the title band over the body, in a rounded bordered box.
QWidget* repairEditorCard(const QString& title, const QString& key, QVBoxLayout*& body, QWidget* parent) {
    // The body parameter is a reference to the caller's pointer: on return it holds the new card's
    // layout, with the title already as its first row.
    const AppColors& c = currentAppColors();
    auto* card = new QFrame(parent);
    card->setObjectName(key);
    // The key is both the object name and the selector. A plain QFrame rule would also put a
    // border round the labels inside, since QLabel is a QFrame.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 10px; background: %3; }")
                            .arg(key, c.border.name(), c.surface.name()));
    body = new QVBoxLayout(card);
    body->setSpacing(8);
    body->addWidget(
        repairEditorText(title, QStringLiteral("font-weight: 800; color: %1;").arg(c.primaryStrong.name()), card));
    return card;
}

// Adds two rows to the layout, the caption and then the field. The key becomes the object name,
// which repairEditorRefusalLine() reads later.
QLineEdit* repairEditorLine(const QString& key, const QString& caption, QVBoxLayout* into, QWidget* parent) {
    const AppColors& c = currentAppColors();
    into->addWidget(repairEditorText(caption, QStringLiteral("color: %1;").arg(c.textSecondary.name()), parent));
    auto* field = new QLineEdit(parent);
    field->setObjectName(key);
    into->addWidget(field);
    return field;
}

// The line under a field that says why what is typed there is refused.
QLabel* repairEditorRefusalLine(QLineEdit* field, QVBoxLayout* into, QWidget* parent) {
    // The name is derived from the field's, so the field must be named first:
    // "repair-editor-labour" gives "repair-editor-labour-error".
    QLabel* line = makeFieldRefusalLine(field->objectName() + QStringLiteral("-error"), parent);
    into->addWidget(line);
    return line;
}

// Sets the text unless it is what the field holds (typing keeps the cursor).
void repairEditorSetText(QLineEdit* field, const std::string& text) {
    // Equal text returns before setText(), which would put the cursor at the end. This matters
    // because apply() runs with the field's own edit coming back as input.
    const QString value = QString::fromStdString(text);
    if (field->text() == value) return;
    // Silences textChanged. The handlers in build() listen to textEdited, which setText() does not
    // emit, so a refresh is never reported as typing.
    const QSignalBlocker block(field);
    field->setText(value);
}

// No date gives an empty text; 5 March 2024 gives "05.03.2024".
QString repairEditorDateText(const std::optional<QDate>& date) {
    return date ? date->toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// The parameters are taken by value because the coroutine outlives the click that started it:
// references to inputs_ or callbacks_ could be stale by the time a date comes back.
QCoro::Task<void> repairEditorPickDate(QPointer<QWidget> view, std::optional<QDate> current,
                                       std::function<void(QDate)> picked) {
    // The view may be destroyed during this wait. The QPointer then turns null and the chosen date
    // is dropped instead of being passed to a callback whose owner may be gone too.
    const std::optional<QDate> date = co_await pickRepairDate(view, current, QDate::currentDate());
    if (date && !view.isNull() && picked) picked(*date);
}

}  // namespace

// The correction title needs both a closed repair and correction mode. An open repair keeps the
// ordinary editing title in either mode, and so does a closed one outside correction mode.
std::string repairEditorPageTitle(const std::optional<RepairRecord>& repair, bool correctionMode) {
    if (!repair) return "Новый ремонт";
    if (!isRepairOrderOpen(*repair) && correctionMode) return "Корректировка ремонта";
    return "Редактирование ремонта";
}

// The suggestion list, the search field after a choice and the comparison while typing all use
// this label, so they must keep sharing it. A client with a blank name and only a normalized phone
// 123 reads "Без имени · 123"; without a phone the separator goes too.
std::string repairClientOptionLabel(const ClientRecord& client) {
    std::string name = trimText(clientDisplayName(client));
    if (name.empty()) name = "Без имени";
    std::string phone = trimText(client.phone);
    if (phone.empty()) phone = trimText(client.phone_normalized);
    return phone.empty() ? name : name + " · " + phone;
}

// The open test comes before the correction test, so correction mode changes the notice of closed
// repairs only. A new repair has none, and apply() hides the label.
std::optional<std::string> repairEditorNotice(const std::optional<RepairRecord>& repair, bool correctionMode) {
    if (!repair) return std::nullopt;
    if (isRepairOrderOpen(*repair)) return "Заявка открыта для редактирования.";
    if (correctionMode)
        return "Суперадминистратор может исправить закрытый ремонт без возобновления. Изменения будут записаны в "
               "журнал, а касса, остатки и зарплата пересчитаются автоматически.";
    return "Закрытая заявка открыта только для просмотра. Перед изменением верните её в работу.";
}

// An empty point list counts as ready, as there is nothing to choose from. The client is required
// for a new repair only.
std::optional<std::string> repairEditorWarning(bool newRepair, bool clientChosen, bool pointsListed, bool pointChosen) {
    const bool pointReady = !pointsListed || pointChosen;
    const bool formReady = newRepair && !clientChosen ? false : pointReady;
    if (formReady) return std::nullopt;
    // The point is asked for first. A new repair with points listed and neither chosen warns about
    // the point; once that is chosen, the warning turns to the client; with both chosen it goes
    // away.
    return pointReady ? "Выберите клиента перед созданием ремонта." : "Выберите точку для ремонта.";
}

// No composition and an empty one are different answers: the first is unconfirmed, the second says
// that nothing was paid. Loading wins over both, so an older composition is not shown while a
// check runs.
std::string repairCompositionFieldText(const std::optional<std::vector<PaymentMethodAmount>>& composition,
                                       bool loading) {
    if (loading) return "Проверяем…";
    if (!composition) return "Не подтверждён";
    if (composition->empty()) return "Оплата отсутствует";
    std::vector<std::string> parts;
    for (const PaymentMethodAmount& line : *composition)
        parts.push_back(repairPaymentMethodLabel(line.payment_method) + " " + formatRublesExact(line.amount));
    // Two methods read as the label and amount of the first, " + ", then those of the second, in
    // the order of the composition.
    return joinTexts(parts, " + ");
}

// The order matters: apply() hands the clients to suggestions_ and writes to widgets that build()
// makes, so both must exist before it runs.
RepairEditorView::RepairEditorView(RepairEditorViewInputs inputs, RepairEditorViewCallbacks callbacks, Clock& clock,
                                   ClientQueryMatcher matcher, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("repair-editor-view"));
    setMinimumHeight(kRepairEditorMinHeight);
    // The callback captures this, and the view owns suggestions_. Results arrive in
    // showSuggestions().
    suggestions_ = std::make_unique<RepairClientSuggestions>(
        clock, std::move(matcher), [this](std::vector<ClientRecord> clients) { showSuggestions(std::move(clients)); });
    build();
    apply();
}

RepairEditorView::~RepairEditorView() = default;

// Runs once, from the constructor. Widgets are made without values here; whatever depends on the
// inputs is left to apply(), so a new field needs a line in both.
void RepairEditorView::build() {
    const AppColors& c = currentAppColors();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("repair-editor-scroll"));
    // The page follows the width of the scroll area, so wrapped labels and columns fit it rather
    // than keeping their own width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With the bar always present, the width left for the page stays the same when the content
    // grows past the visible height.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* page = new QWidget(scroll);
    // The style sheet selects the page by this name, which keeps the page background off the
    // widgets inside it.
    page->setObjectName(QStringLiteral("repair-editor-page"));
    // The fields and the line buttons take the theme's colours, also dark.
    page->setStyleSheet(
        QStringLiteral("QWidget#repair-editor-page { background: %1; }"
                       "QLineEdit, QPlainTextEdit, QComboBox, QDateEdit { background: %2; color: %3;"
                       " border: 1px solid %4; border-radius: 8px; padding: 4px 8px; }"
                       "QLineEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled { color: %5; }"
                       "QComboBox QAbstractItemView, QListWidget { background: %6; color: %3; border: 1px solid %4; }"
                       "QToolButton { background: %6; color: %3; border: 1px solid %4; border-radius: 6px;"
                       " padding: 2px 6px; }")
            .arg(c.pageBackground.name(), c.fieldFill.name(), c.text.name(), c.borderStrong.name(), c.textMuted.name(),
                 c.surface.name()));
    auto* v = new QVBoxLayout(page);
    v->setSpacing(10);
    title_ = repairEditorText(QString(),
                              QStringLiteral("font-size: 18px; font-weight: 800; color: %1;").arg(c.text.name()), page);
    title_->setObjectName(QStringLiteral("repair-editor-title"));
    v->addWidget(title_);
    notice_ = repairEditorText(QString(),
                               QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 8px;")
                                   .arg(c.isDark ? c.successTint.name() : QStringLiteral("#EAF8F3"), c.success.name()),
                               page);
    notice_->setObjectName(QStringLiteral("repair-editor-notice"));
    v->addWidget(notice_);
    warning_ = repairEditorText(QString(),
                                QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 8px;")
                                    .arg(c.warningTint.name(), c.warning.name()),
                                page);
    warning_->setObjectName(QStringLiteral("repair-editor-warning"));
    v->addWidget(warning_);

    // «Клиент».
    QVBoxLayout* body = nullptr;
    // Each card made below points body at its own layout, so the rows that follow a call go into
    // the card made last.
    clientCard_ = repairEditorCard(QStringLiteral("Клиент"), QStringLiteral("repair-editor-client-card"), body, page);
    body->addWidget(
        repairEditorText(QStringLiteral("ФИО"), QStringLiteral("color: %1;").arg(c.textSecondary.name()), clientCard_));
    clientName_ =
        repairEditorText(QString(), QStringLiteral("font-weight: 700; color: %1;").arg(c.text.name()), clientCard_);
    clientName_->setObjectName(QStringLiteral("repair-editor-client-name"));
    body->addWidget(clientName_);
    body->addWidget(repairEditorText(QStringLiteral("Телефон"),
                                     QStringLiteral("color: %1;").arg(c.textSecondary.name()), clientCard_));
    clientPhone_ =
        repairEditorText(QString(), QStringLiteral("font-weight: 700; color: %1;").arg(c.text.name()), clientCard_);
    clientPhone_->setObjectName(QStringLiteral("repair-editor-client-phone"));
    body->addWidget(clientPhone_);
    clientSearch_ = new QLineEdit(clientCard_);
    clientSearch_->setObjectName(QStringLiteral("repair-editor-client-search"));
    clientSearch_->setPlaceholderText(QStringLiteral("Поиск клиента (телефон/ФИО)"));
    body->addWidget(clientSearch_);
    // Starts hidden; showSuggestions() shows it when there are matches, and a choice hides it
    // again.
    clientList_ = new QListWidget(clientCard_);
    clientList_->setObjectName(QStringLiteral("repair-editor-client-suggestions"));
    clientList_->setMaximumHeight(200);
    clientList_->hide();
    body->addWidget(clientList_);
    addClient_ = new QPushButton(QStringLiteral("Добавить клиента"), clientCard_);
    addClient_->setObjectName(QStringLiteral("repair-editor-add-client"));
    body->addWidget(addClient_);

    // «Основное».
    mainCard_ = repairEditorCard(QStringLiteral("Основное"), QStringLiteral("repair-editor-main-card"), body, page);
    pointCaption_ =
        repairEditorText(QStringLiteral("Точка"), QStringLiteral("color: %1;").arg(c.textSecondary.name()), mainCard_);
    body->addWidget(pointCaption_);
    point_ = new QComboBox(mainCard_);
    point_->setObjectName(QStringLiteral("repair-editor-point"));
    body->addWidget(point_);
    body->addWidget(repairEditorText(QStringLiteral("Сотрудник"),
                                     QStringLiteral("color: %1;").arg(c.textSecondary.name()), mainCard_));
    employee_ = new QComboBox(mainCard_);
    employee_->setObjectName(QStringLiteral("repair-editor-employee"));
    body->addWidget(employee_);
    bike_ = repairEditorLine(QStringLiteral("repair-editor-bike"), QStringLiteral("Велосипед"), body, mainCard_);
    body->addWidget(repairEditorText(QStringLiteral("Комментарий"),
                                     QStringLiteral("color: %1;").arg(c.textSecondary.name()), mainCard_));
    comment_ = new QPlainTextEdit(mainCard_);
    comment_->setObjectName(QStringLiteral("repair-editor-comment"));
    // Room for two to four lines of text plus 12 pixels: with a line spacing of 16 the height
    // stays between 44 and 76, and longer comments scroll inside the field.
    comment_->setMinimumHeight(comment_->fontMetrics().lineSpacing() * 2 + 12);
    comment_->setMaximumHeight(comment_->fontMetrics().lineSpacing() * 4 + 12);
    body->addWidget(comment_);

    // «Работы и запчасти».
    linesCard_ = repairEditorCard(QStringLiteral("Работы и запчасти"), QStringLiteral("repair-editor-lines-card"),
                                  linesLayout_, page);

    // «Оплата и статус».
    paymentCard_ =
        repairEditorCard(QStringLiteral("Оплата и статус"), QStringLiteral("repair-editor-payment-card"), body, page);
    auto* amounts = new QHBoxLayout;
    amounts->setSpacing(10);
    auto* labourColumn = new QVBoxLayout;
    labour_ = repairEditorLine(QStringLiteral("repair-editor-labour"), QStringLiteral("Сумма за ремонт"), labourColumn,
                               paymentCard_);
    labourRefusal_ = repairEditorRefusalLine(labour_, labourColumn, paymentCard_);
    auto* partsColumn = new QVBoxLayout;
    partsAmount_ = repairEditorLine(QStringLiteral("repair-editor-parts-amount"), QStringLiteral("Сумма за запчасти"),
                                    partsColumn, paymentCard_);
    partsAmountRefusal_ = repairEditorRefusalLine(partsAmount_, partsColumn, paymentCard_);
    // A refusal line under one amount makes its column taller. The stretch takes up the difference
    // in the other, so both captions and fields stay level at the top.
    for (QVBoxLayout* column : {labourColumn, partsColumn}) column->addStretch();
    amounts->addLayout(labourColumn, 1);
    amounts->addLayout(partsColumn, 1);
    body->addLayout(amounts);
    auto* totalRow = new QHBoxLayout;
    auto* totalColumn = new QVBoxLayout;
    total_ =
        repairEditorLine(QStringLiteral("repair-editor-total"), QStringLiteral("Итого"), totalColumn, paymentCard_);
    totalRefusal_ = repairEditorRefusalLine(total_, totalColumn, paymentCard_);
    totalRow->addLayout(totalColumn, 5);
    auto* paymentColumn = new QVBoxLayout;
    // It gets no object name here, as apply() names it after the current method.
    payment_ = new QComboBox(paymentCard_);
    // Keyed by the stored words; the methods read the organisation's names.
    for (const std::string label : {"Наличные", "Карта", "Перевод"})
        payment_->addItem(QString::fromStdString(paymentMethodName(label)), QString::fromStdString(label));
    // Added apart from the loop, so its text does not go through paymentMethodName(). The text and
    // the stored word are the same here.
    payment_->addItem(QStringLiteral("Баланс"), QStringLiteral("Баланс"));
    // Shares the column with the method box: apply() shows exactly one of the two.
    compositionField_ = new QLineEdit(paymentCard_);
    compositionField_->setObjectName(QStringLiteral("repair-editor-composition-field"));
    compositionField_->setReadOnly(true);
    paymentColumn->addWidget(repairEditorText(QStringLiteral("Оплата"),
                                              QStringLiteral("color: %1;").arg(c.textSecondary.name()), paymentCard_));
    paymentColumn->addWidget(payment_);
    paymentColumn->addWidget(compositionField_);
    totalRow->addLayout(paymentColumn, 6);
    body->addLayout(totalRow);

    compositionBox_ = new QFrame(paymentCard_);
    compositionBox_->setObjectName(QStringLiteral("repair-editor-composition"));
    compositionBox_->setStyleSheet(QStringLiteral("QFrame#repair-editor-composition { border: 1px solid %1; "
                                                  "border-radius: 8px; }")
                                       .arg(c.border.name()));
    auto* cv = new QVBoxLayout(compositionBox_);
    compositionText_ = repairEditorText(QString(), QStringLiteral("color: %1;").arg(c.text.name()), compositionBox_);
    cv->addWidget(compositionText_);
    auto* cb = new QHBoxLayout;
    synchronise_ = new QPushButton(QStringLiteral("Синхронизировать"), compositionBox_);
    synchronise_->setObjectName(QStringLiteral("repair-editor-sync-composition"));
    changeComposition_ = new QPushButton(QStringLiteral("Изменить состав оплаты"), compositionBox_);
    changeComposition_->setObjectName(QStringLiteral("repair-editor-change-composition"));
    cb->addWidget(synchronise_);
    cb->addWidget(changeComposition_);
    cb->addStretch();
    cv->addLayout(cb);
    body->addWidget(compositionBox_);

    // A wrapper, so that apply() hides the caption, the field, its refusal and the hint together.
    paidBlock_ = new QWidget(paymentCard_);
    auto* pv = new QVBoxLayout(paidBlock_);
    pv->setContentsMargins(0, 0, 0, 0);
    paid_ =
        repairEditorLine(QStringLiteral("repair-editor-paid"), QStringLiteral("Оплачено, ₽"), pv, paidBlock_);
    paidRefusal_ = repairEditorRefusalLine(paid_, pv, paidBlock_);
    pv->addWidget(repairEditorText(QStringLiteral("Суперадминистратор задаёт фактически оплаченную сумму. Возврат или "
                                                  "доплата и статус оплаты рассчитаются автоматически."),
                                   QStringLiteral("color: %1; font-size: 11px;").arg(c.textMuted.name()), paidBlock_));
    body->addWidget(paidBlock_);

    auto* status = new QHBoxLayout;
    statusUnpaid_ = new QPushButton(QStringLiteral("Не оплачен"), paymentCard_);
    statusUnpaid_->setObjectName(QStringLiteral("repair-editor-status-unpaid"));
    statusPaid_ = new QPushButton(QStringLiteral("Оплачен"), paymentCard_);
    statusPaid_->setObjectName(QStringLiteral("repair-editor-status-paid"));
    // These two show the status and are not for pressing. A checkable button would toggle on a
    // click or a key, so both mouse and focus are turned off and apply() alone sets the checks.
    for (QPushButton* b : {statusUnpaid_, statusPaid_}) {
        b->setCheckable(true);
        b->setAttribute(Qt::WA_TransparentForMouseEvents);
        b->setFocusPolicy(Qt::NoFocus);
        status->addWidget(b);
    }
    status->addStretch();
    body->addLayout(status);
    acceptedDate_ = new QPushButton(paymentCard_);
    acceptedDate_->setObjectName(QStringLiteral("repair-editor-accepted-date"));
    body->addWidget(acceptedDate_);
    issueDate_ = new QPushButton(paymentCard_);
    issueDate_->setObjectName(QStringLiteral("repair-editor-issue-date"));
    body->addWidget(issueDate_);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(12);
    // Walks over the addresses of the two members so that the loop can assign them. The equal
    // stretch of 1 gives both columns the same share of the width.
    for (QVBoxLayout** column : {&leftColumn_, &rightColumn_}) {
        *column = new QVBoxLayout;
        (*column)->setSpacing(12);
        columns->addLayout(*column, 1);
    }
    v->addLayout(columns);
    v->addStretch();
    scroll->setWidget(page);
    outer->addWidget(scroll);
    // Needs the four cards and both columns, so it comes after all of them. The first resize event
    // then corrects the arrangement if the width asks for the other one.
    placeCards();

    // textEdited comes from the user's typing only, so filling in a chosen client's label below
    // does not undo that choice. Typing anything that differs from the label drops the client
    // first and then feeds the suggestions. apply() never writes to this field, so the typed text
    // survives a refresh.
    connect(clientSearch_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (inputs_.selectedClient && text.toStdString() != repairClientOptionLabel(*inputs_.selectedClient) &&
            callbacks_.clearRepairClient)
            callbacks_.clearRepairClient();
        suggestions_->textChanged(text.toStdString());
    });
    // Rows match shownSuggestions_ by index, since showSuggestions() fills the list in the same
    // order.
    connect(clientList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = clientList_->row(item);
        if (row < 0 || row >= static_cast<int>(shownSuggestions_.size())) return;
        // A copy, because the callback below may bring new suggestions and replace the vector
        // while the client is still in use.
        const ClientRecord client = shownSuggestions_[static_cast<std::size_t>(row)];
        clientList_->hide();
        {
            const QSignalBlocker block(clientSearch_);
            clientSearch_->setText(QString::fromStdString(repairClientOptionLabel(client)));
        }
        if (callbacks_.chooseRepairClient) callbacks_.chooseRepairClient(client);
    });
    connect(addClient_, &QPushButton::clicked, this, [this] {
        if (callbacks_.createRepairClient) callbacks_.createRepairClient();
    });
    // activated fires on the user's choice, not when apply() refills the box. The item data is the
    // point's id as text; the first item holds no number, so choosing it reports that no point is
    // chosen.
    connect(point_, &QComboBox::activated, this, [this](int index) {
        const QString value = point_->itemData(index).toString();
        std::optional<RentalPoint> chosen;
        bool ok = false;
        const qlonglong id = value.toLongLong(&ok);
        if (ok)
            for (const RentalPoint& p : inputs_.points)
                if (p.id == id) chosen = p;
        if (callbacks_.changeRepairPoint) callbacks_.changeRepairPoint(chosen);
    });
    // Passes on the id alone, unlike the point handler, which looks up the whole record. The first
    // item, "Не выбран", reports no employee.
    connect(employee_, &QComboBox::activated, this, [this](int index) {
        bool ok = false;
        const qlonglong id = employee_->itemData(index).toString().toLongLong(&ok);
        if (callbacks_.changeRepairEmployee)
            callbacks_.changeRepairEmployee(ok ? std::optional<std::int64_t>(id) : std::nullopt);
    });
    connect(bike_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (callbacks_.changeBike) callbacks_.changeBike(text.toStdString());
    });
    // QPlainTextEdit has no signal for user edits alone, and textChanged also fires on changes
    // made by code. Comparing with inputs_.comment keeps text that merely repeats the inputs from
    // being reported.
    connect(comment_, &QPlainTextEdit::textChanged, this, [this] {
        const std::string text = comment_->toPlainText().toStdString();
        if (text != inputs_.comment && callbacks_.changeComment) callbacks_.changeComment(text);
    });
    // The inner handler captures which by value, since this helper and its arguments are gone once
    // build() returns. The text is passed on as typed, without parsing; a refusal comes back
    // through the inputs.
    const auto amount = [this](QLineEdit* field, RepairAmountField which) {
        connect(field, &QLineEdit::textEdited, this, [this, which](const QString& text) {
            if (callbacks_.amountEdited) callbacks_.amountEdited(which, text.toStdString());
        });
    };
    amount(labour_, RepairAmountField::labour);
    amount(partsAmount_, RepairAmountField::parts);
    amount(total_, RepairAmountField::total);
    connect(paid_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (callbacks_.paidEdited) callbacks_.paidEdited(text.toStdString());
    });
    // Reports the stored word from the item data, not the name on screen, which may be the
    // organisation's own. It is normalized in the same way as in apply(), so the two sides compare
    // alike.
    connect(payment_, &QComboBox::activated, this, [this](int index) {
        const std::string label = payment_->itemData(index).toString().toStdString();
        if (!label.empty() && callbacks_.changeRepairPaymentMethod)
            callbacks_.changeRepairPaymentMethod(normalizePaymentMethodLabel(label));
    });
    connect(synchronise_, &QPushButton::clicked, this, [this] {
        if (callbacks_.syncRepairPaymentComposition) callbacks_.syncRepairPaymentComposition();
    });
    connect(changeComposition_, &QPushButton::clicked, this, [this] {
        if (callbacks_.editRepairPaymentComposition) callbacks_.editRepairPaymentComposition();
    });
    // inputs_ is read at the click, so the picker opens with the latest date. Dropping the
    // returned task does not stop the coroutine; it runs on until the picker answers.
    connect(acceptedDate_, &QPushButton::clicked, this, [this] {
        static_cast<void>(
            repairEditorPickDate(QPointer<QWidget>(this), inputs_.acceptedDate, callbacks_.changeRepairAcceptedDate));
    });
    connect(issueDate_, &QPushButton::clicked, this, [this] {
        static_cast<void>(
            repairEditorPickDate(QPointer<QWidget>(this), inputs_.issueDate, callbacks_.changeRepairIssueDate));
    });
}

// Replaces the inputs as a whole: a field the caller leaves out falls back to its default rather
// than keeping the old value.
void RepairEditorView::setInputs(RepairEditorViewInputs inputs) {
    inputs_ = std::move(inputs);
    apply();
}

// The vector is kept because the click handler looks the client up by row. It must change together
// with the list; an empty result hides the list.
void RepairEditorView::showSuggestions(std::vector<ClientRecord> clients) {
    shownSuggestions_ = std::move(clients);
    clientList_->clear();
    for (const ClientRecord& client : shownSuggestions_)
        clientList_->addItem(QString::fromStdString(repairClientOptionLabel(client)));
    clientList_->setVisible(!shownSuggestions_.empty());
}

// Writes the whole form from inputs_, whatever changed, so it must be harmless to repeat: text
// fields are skipped when equal, and boxes are refilled with their signals blocked.
void RepairEditorView::apply() {
    const RepairEditorViewInputs& in = inputs_;
    const bool newRepair = !in.repair;
    const bool locked = in.locked;
    // A full lock implies the money lock, but not the reverse. Under the money lock alone, the
    // point, bike and comment stay editable while the amounts, the method and the work and part
    // lines do not.
    const bool moneyLocked = locked || in.moneyLocked;
    title_->setText(QString::fromStdString(repairEditorPageTitle(in.repair, in.correctionMode)));
    const std::optional<std::string> notice = repairEditorNotice(in.repair, in.correctionMode);
    notice_->setVisible(notice.has_value());
    notice_->setText(QString::fromStdString(notice.value_or(std::string())));
    const std::optional<std::string> warning =
        repairEditorWarning(newRepair, in.selectedClient.has_value(), !in.points.empty(), in.selectedPoint.has_value());
    warning_->setVisible(warning.has_value());
    warning_->setText(QString::fromStdString(warning.value_or(std::string())));

    // Client.
    std::string name;
    std::string phone;
    // A saved repair shows the name and phone stored in its own record, even if a client is
    // selected. The selected client counts only while the repair is new.
    if (in.repair) {
        name = trimText(in.repair->client_name).empty() ? "не указан" : in.repair->client_name;
        phone = in.repair->client_phone;
    } else if (in.selectedClient) {
        name = trimText(clientDisplayName(*in.selectedClient));
        if (name.empty()) name = "не выбран";
        phone =
            trimText(in.selectedClient->phone).empty() ? in.selectedClient->phone_normalized : in.selectedClient->phone;
    } else {
        name = "не выбран";
    }
    clientName_->setText(QString::fromStdString(name));
    clientPhone_->setText(QString::fromStdString(trimText(phone).empty() ? std::string("—") : phone));
    clientSearch_->setVisible(newRepair);
    // Offered only where the new-client flow is bound.
    addClient_->setVisible(newRepair && static_cast<bool>(callbacks_.createRepairClient));
    // Only hides. For a new repair, showSuggestions() decides whether the list is visible, and a
    // refresh must not close it while the user types.
    if (!newRepair) clientList_->hide();
    clientSearch_->setEnabled(!locked);
    addClient_->setEnabled(!locked);
    suggestions_->setClients(in.clients);

    // Point and employee.
    {
        const QSignalBlocker block(point_);
        point_->clear();
        point_->addItem(QStringLiteral("Выберите точку"), QString());
        for (const RentalPoint& p : in.points) point_->addItem(QString::fromStdString(p.name), QString::number(p.id));
        // The placeholder is row 0, so points 7 and 9 sit at rows 1 and 2. Selected point 9 gives
        // 2; a selected point 12 is not found, gives -1, and the placeholder is shown.
        const int at = in.selectedPoint ? point_->findData(QString::number(in.selectedPoint->id)) : 0;
        point_->setCurrentIndex(at < 0 ? 0 : at);
    }
    // Without points the box and its caption go away, in line with repairEditorWarning(), which
    // then asks for no point.
    point_->setVisible(!in.points.empty());
    pointCaption_->setVisible(!in.points.empty());
    point_->setEnabled(!locked);
    {
        const QSignalBlocker block(employee_);
        employee_->clear();
        employee_->addItem(QStringLiteral("Не выбран"), QString());
        for (const EmployeeRecord& e : in.employees)
            employee_->addItem(QString::fromStdString(e.name), QString::number(e.id));
        // The same fallback as for the point: an employee who is not in the list shows as "Не
        // выбран", while inputs_ keeps the id.
        const int at = in.selectedEmployee ? employee_->findData(QString::number(*in.selectedEmployee)) : 0;
        employee_->setCurrentIndex(at < 0 ? 0 : at);
    }
    employee_->setEnabled(!locked && in.mayCreateOrEdit && in.masterChoosable);
    repairEditorSetText(bike_, in.bike);
    bike_->setEnabled(!locked);
    // setPlainText() resets the cursor and the undo history, so it runs only when the text
    // differs.
    if (comment_->toPlainText().toStdString() != in.comment) {
        const QSignalBlocker block(comment_);
        comment_->setPlainText(QString::fromStdString(in.comment));
    }
    comment_->setEnabled(!locked);

    // Works and parts.
    if (lines_ != nullptr) {
        // Out of the tree at once (a button of it may be the one that asked
        // for this), deleted once its events are done.
        linesLayout_->removeWidget(lines_);
        lines_->hide();
        lines_->setParent(nullptr);
        // With no parent left to delete the old block, this call is what frees it.
        lines_->deleteLater();
    }
    // The lines follow the money lock, not only the full one, because changing them changes
    // amounts.
    RepairLinesBlockInputs blocks;
    blocks.services = in.services;
    blocks.serviceQuantities = in.serviceQuantities;
    blocks.parts = in.parts;
    blocks.partQuantities = in.partQuantities;
    blocks.readOnly = moneyLocked;
    blocks.pickServices = callbacks_.pickServices;
    blocks.pickParts = callbacks_.pickParts;
    blocks.setRepairServiceQuantity = callbacks_.setRepairServiceQuantity;
    blocks.setRepairPartQuantity = callbacks_.setRepairPartQuantity;
    // A new widget after each refresh, so a pointer to the old block or to anything inside it must
    // not be kept.
    lines_ = buildRepairLinesBlocks(blocks, linesCard_);
    linesLayout_->addWidget(lines_);

    // Payment.
    repairEditorSetText(labour_, in.labour);
    repairEditorSetText(partsAmount_, in.partsAmount);
    repairEditorSetText(total_, in.total);
    for (QLineEdit* field : {labour_, partsAmount_, total_}) field->setEnabled(!moneyLocked);
    showFieldRefusal(labourRefusal_, in.refusals.labour);
    showFieldRefusal(partsAmountRefusal_, in.refusals.parts);
    showFieldRefusal(totalRefusal_, in.refusals.total);
    // The refusal depends on the paid amount being given, as the block around it does; without one
    // it is cleared.
    showFieldRefusal(paidRefusal_, in.paid ? in.refusals.paid : std::nullopt);
    // Needs a saved repair, a super administrator and available composition actions together.
    // Otherwise the plain method box is shown.
    const bool compositionShown = in.repair && in.superAdministrator && in.compositionActions;
    const std::string label = normalizePaymentMethodLabel(in.paymentMethod);
    // The object name changes with the method, so finding this box by name means knowing the
    // current label.
    payment_->setObjectName(QString::fromStdString("repair-payment-" + label));
    {
        const QSignalBlocker block(payment_);
        // A label that is not among the items shows the first one, "Наличные". This changes the
        // display only; nothing is reported.
        const int at = payment_->findData(QString::fromStdString(label));
        payment_->setCurrentIndex(at < 0 ? 0 : at);
    }
    payment_->setVisible(!compositionShown);
    payment_->setEnabled(!moneyLocked);
    compositionField_->setVisible(compositionShown);
    compositionField_->setText(
        QString::fromStdString(repairCompositionFieldText(in.composition, in.compositionLoading)));
    compositionBox_->setVisible(compositionShown);
    compositionText_->setText(QString::fromStdString(in.compositionProblem.value_or(
        "Распределение оплаты подтверждено. Сумма способов должна совпадать с полем «Оплачено».")));
    // Offered only when there is a problem to settle; its text then replaces the confirming
    // sentence above.
    synchronise_->setVisible(in.compositionProblem.has_value());
    synchronise_->setEnabled(!locked && !in.compositionLoading);
    // An empty composition may be changed, an unconfirmed one may not: has_value() is true for the
    // empty list.
    changeComposition_->setEnabled(!locked && !in.compositionLoading && in.composition.has_value());
    paidBlock_->setVisible(in.paid.has_value());
    if (in.paid) repairEditorSetText(paid_, *in.paid);
    paid_->setEnabled(!moneyLocked && in.superAdministrator);
    // Any status other than "paid" counts as unpaid, so exactly one of the two buttons is checked.
    const bool paid = in.paymentStatus == "paid";
    statusPaid_->setChecked(paid);
    statusUnpaid_->setChecked(!paid);
    // Without an accepted date the button shows today's, but inputs_ is not filled in.
    acceptedDate_->setText(QStringLiteral("Дата приема: ") +
                           repairEditorDateText(in.acceptedDate.value_or(QDate::currentDate())));
    // A new repair may set its accepted date without the edit right; a saved one needs it.
    acceptedDate_->setEnabled(!locked && (newRepair || in.mayCreateOrEdit));
    issueDate_->setVisible(!newRepair);
    issueDate_->setText(in.issueDate ? QStringLiteral("Дата выдачи: ") + repairEditorDateText(in.issueDate)
                                     : QStringLiteral("Дата выдачи: не задана"));
    // The issue date can be changed only once the repair is closed. On an open one the button
    // shows the date but stays disabled.
    issueDate_->setEnabled(!locked && in.mayCreateOrEdit && in.repair && !isRepairOrderOpen(*in.repair));
}

void RepairEditorView::placeCards() {
    // Both columns are emptied first; otherwise the stretches from the last pass would pile up
    // with each switch. Deleting a layout item does not delete the widget it holds.
    for (QVBoxLayout* column : {leftColumn_, rightColumn_}) {
        while (QLayoutItem* item = column->takeAt(0)) delete item;  // the cards stay, reparented below
    }
    // Two equal columns from 640 wide; below, one column with the payment
    // before the works and parts.
    leftColumn_->addWidget(clientCard_);
    leftColumn_->addWidget(mainCard_);
    QVBoxLayout* rest = twoColumns_ ? rightColumn_ : leftColumn_;
    if (twoColumns_) {
        rest->addWidget(linesCard_);
        rest->addWidget(paymentCard_);
    } else {
        rest->addWidget(paymentCard_);
        rest->addWidget(linesCard_);
    }
    // Keeps the cards at the top when the columns differ in height, instead of spreading them out.
    leftColumn_->addStretch();
    if (twoColumns_) rightColumn_->addStretch();
}

void RepairEditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Going from 700 to 650 changes nothing and returns below; going on to 639 crosses the limit
    // and moves the cards once.
    const bool two = event->size().width() >= kRepairEditorTwoColumnWidth;
    if (two == twoColumns_) return;
    // Set before placeCards(), which reads it to choose the arrangement.
    twoColumns_ = two;
    placeCards();
}

}  // namespace nurv
