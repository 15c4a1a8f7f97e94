/*
 * Takes the correction or cancellation of a shop sale from its dialog to the correctSale callback.
 * openShopSaleCorrection puts the editable state and an empty result cell behind shared pointers,
 * shows ShopSaleCorrectionDialog over them, and goes on only if the dialog has filled the cell.
 * The controls write edits into the state, and rebuild() makes the variable part of the form anew
 * from it, so a value kept only in a widget there would be lost. New lines come from
 * SaleCorrectionPartPicker, a second dialog that hands back its choice through a cell of its own.
 */
#include "shop/screens/shop_sale_correction_dialog.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/server_rejection.h"
#include "core/text/money_format.h"
#include "shop/screens/shop_view_style.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/kit/layout_clearing.h"
#include "ui/theme/app_colors.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

constexpr int kMessageMillis = 4000;
// Counted in QString units of UTF-16, so a character outside the basic plane, such as an emoji,
// takes two.
constexpr int kReasonLimit = 500;

QLabel* strongLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

// Push buttons inside a QDialog are auto-default, so Enter in a one-line field could press one of
// them. Both flags are cleared to keep Enter from confirming or closing the form.
QPushButton* dialogButton(const QString& text, const QString& key, AppButtonLook look, QWidget* parent) {
    QPushButton* button = makeAppButton(text, key, look, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The label is what the user sees; the code travels as item data and is what the handlers read
// back. If no choice has the given code, the combo shows its first item while the caller's value
// stays different, so the caller has to bring the two together.
QComboBox* methodCombo(const QString& key, const std::vector<PaymentMethodChoice>& choices, const std::string& value,
                       QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(key);
    for (const PaymentMethodChoice& choice : choices) {
        combo->addItem(toQString(choice.label), toQString(choice.code));
        if (choice.code == value) combo->setCurrentIndex(combo->count() - 1);
    }
    return combo;
}

}  // namespace

// Only body_ is refilled by rebuild(). The reason field, the message line and the buttons are made
// once here, outside it, so they keep their text and cursor when the lines of the sale change.
ShopSaleCorrectionDialog::ShopSaleCorrectionDialog(std::shared_ptr<ShopSaleCorrectionState> state,
                                                   std::string goodsText, PaymentMethodCatalog paymentMethods,
                                                   std::function<void()> addPart,
                                                   std::shared_ptr<std::optional<ShopSaleCorrectionResult>> result,
                                                   QWidget* parent)
    : QWidget(parent),
      state_(std::move(state)),
      goodsText_(std::move(goodsText)),
      paymentMethods_(std::move(paymentMethods)),
      addPart_(std::move(addPart)),
      result_(std::move(result)) {
    setObjectName(state_->isCancel ? QStringLiteral("shop-sale-cancel-dialog")
                                   : QStringLiteral("shop-sale-correction-dialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    body_ = new QVBoxLayout();
    column->addLayout(body_);

    column->addWidget(new QLabel(QStringLiteral("Причина (обязательно)"), this));
    auto* reason = new QPlainTextEdit(this);
    reason->setObjectName(QStringLiteral("shop-sale-correction-reason"));
    // Room for two to four lines of text: with a line spacing of 18 pixels the field is between 48
    // and 84 pixels high.
    const int line = reason->fontMetrics().lineSpacing();
    reason->setMinimumHeight(line * 2 + 12);
    reason->setMaximumHeight(line * 4 + 12);
    reason->setPlainText(toQString(state_->reasonField));
    QObject::connect(reason, &QPlainTextEdit::textChanged, this, [this, reason] {
        QString text = reason->toPlainText();
        if (text.size() > kReasonLimit) {
            text.truncate(kReasonLimit);
            // setPlainText would emit textChanged and enter this handler again, so signals are
            // blocked while the shortened text goes in. It also puts the cursor at the start,
            // hence the move to the end. A paste that makes 510 units leaves the first 500 in both
            // the field and the state.
            const QSignalBlocker blocker(reason);
            reason->setPlainText(text);
            reason->moveCursor(QTextCursor::End);
        }
        state_->reasonField = text.toStdString();
    });
    column->addWidget(reason);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("shop-sale-correction-message"));
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(shopRgba(currentAppColors().danger)));
    message_->hide();
    column->addWidget(message_);

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    QPushButton* back =
        dialogButton(QStringLiteral("Отмена"), QStringLiteral("shop-sale-correction-back"), AppButtonLook::text, this);
    QObject::connect(back, &QPushButton::clicked, this, [this] {
        // This widget is only the body of a dialog, so the dialog is looked up at the click, when
        // the body already sits inside it. Rejecting leaves the result cell empty, which the
        // opener reads as no change.
        if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->reject();
    });
    QPushButton* confirm =
        state_->isCancel ? dialogButton(QStringLiteral("Отменить продажу"), QStringLiteral("confirm-shop-sale-cancel"),
                                        AppButtonLook::danger, this)
                         : dialogButton(QStringLiteral("Сохранить"), QStringLiteral("confirm-shop-sale-correction"),
                                        AppButtonLook::filled, this);
    QObject::connect(confirm, &QPushButton::clicked, this, [this] {
        // A total that does not read is refused under its field, not taken.
        if (!showFieldRefusal(totalRefusal_, shopSaleCorrectionAmountRefusal(state_->isCancel, state_->amountField)))
            return;
        // The answer carries either a result or a message. Without a result the dialog stays open
        // with everything typed so far.
        ShopSaleCorrectionConfirmation answer = confirmShopSaleCorrection(*state_);
        if (!answer.result) {
            showMessage(answer.message);
            return;
        }
        *result_ = std::move(answer.result);
        // The cell is filled before the dialog closes, because the opener looks at it as soon as
        // the wait for the dialog ends.
        if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->accept();
    });
    actions->addWidget(back);
    actions->addWidget(confirm);
    column->addLayout(actions);
    rebuild();
}

// The timer hides the line only if it still shows the text it was started for. With one message at
// 0 s and a different one at 3 s, the first timer fires at 4 s, finds other text and does nothing;
// the second hides the line at 7 s.
void ShopSaleCorrectionDialog::showMessage(const std::string& text) {
    message_->setText(toQString(text));
    message_->show();
    QPointer<QLabel> shown(message_);
    const QString current = message_->text();
    QTimer::singleShot(kMessageMillis, message_, [shown, current] {
        if (shown && shown->text() == current) shown->hide();
    });
}

// Runs after the picker has closed, not from a click on a widget in body_, so it can rebuild at
// once where the plus and minus buttons have to wait.
void ShopSaleCorrectionDialog::addPicked(const PartStockRecord& part) {
    addCorrectionPart(*state_, part);
    rebuild();
}

// Builds the form from state_ alone, so state_ must be up to date before a call. A cancellation
// gets the warning and the refund method and returns early; the seller, the lines, the total and
// its refusal line exist only for a correction.
void ShopSaleCorrectionDialog::rebuild() {
    clearLayoutWidgets(body_);
    ShopSaleCorrectionState& state = *state_;
    body_->addWidget(strongLabel(toQString(goodsText_), this));
    if (state.isCancel) {
        auto* warning = new QLabel(
            QStringLiteral("Товар вернётся на остаток, проданный велосипед снова станет доступен, а списанные бонусы "
                           "вернутся клиенту."),
            this);
        warning->setWordWrap(true);
        warning->setStyleSheet(QStringLiteral("color: %1;").arg(shopRgba(currentAppColors().warning)));
        body_->addWidget(warning);
        body_->addWidget(new QLabel(QStringLiteral("Способ возврата"), this));
        const std::vector<PaymentMethodChoice> choices = cancellationRefundChoices(paymentMethods_, state.sale);
        // A refund method that is among the choices is kept. Otherwise the first choice is written
        // into the state, so that it agrees with the item the combo will show. An empty list
        // leaves the state alone.
        if (std::none_of(choices.begin(), choices.end(),
                         [&state](const PaymentMethodChoice& c) { return c.code == state.paymentMethod; }) &&
            !choices.empty())
            state.paymentMethod = choices.front().code;
        QComboBox* refund =
            methodCombo(QStringLiteral("shop-sale-cancel-refund-method"), choices, state.paymentMethod, this);
        // activated comes only from the user's own choice, not from setCurrentIndex, so filling
        // the combo never writes to the state.
        QObject::connect(refund, &QComboBox::activated, this, [this, refund](int at) {
            state_->paymentMethod = refund->itemData(at).toString().toStdString();
        });
        body_->addWidget(refund);
        return;
    }
    body_->addWidget(new QLabel(QStringLiteral("Продавец"), this));
    auto* seller = new QComboBox(this);
    seller->setObjectName(QStringLiteral("shop-sale-correction-seller"));
    // Employees are added in order with none left out, so an item's position is also its index in
    // state.employees; the handler below relies on that.
    for (std::size_t i = 0; i < state.employees.size(); ++i) {
        seller->addItem(toQString(state.employees[i].name), static_cast<qulonglong>(i));
        if (state.seller && state.employees[i].id == state.seller->id) seller->setCurrentIndex(static_cast<int>(i));
    }
    QObject::connect(seller, &QComboBox::activated, this, [this](int at) {
        if (at >= 0 && static_cast<std::size_t>(at) < state_->employees.size())
            state_->seller = state_->employees[static_cast<std::size_t>(at)];
    });
    body_->addWidget(seller);
    body_->addWidget(strongLabel(QStringLiteral("Состав продажи"), this));
    for (const auto& [id, quantity] : state.currentQuantities) {
        // An entry at zero or below gets no row, but it is not removed from currentQuantities
        // here.
        if (quantity <= 0) continue;
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("shop-sale-part:") + toQString(id));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout();
        QLabel* name = strongLabel(toQString(correctionLineTitle(state, id)), row);
        name->setObjectName(QStringLiteral("shop-sale-part-title:") + toQString(id));
        texts->addWidget(name);
        texts->addWidget(new QLabel(toQString(correctionLineSubtitle(state, id)), row));
        line->addLayout(texts, 1);
        QPushButton* minus = dialogButton(QStringLiteral("−"), QStringLiteral("shop-sale-part-minus:") + toQString(id),
                                          AppButtonLook::outlined, row);
        QLabel* count = strongLabel(QString::number(quantity), row);
        count->setObjectName(QStringLiteral("shop-sale-part-quantity:") + toQString(id));
        QPushButton* plus = dialogButton(QStringLiteral("+"), QStringLiteral("shop-sale-part-plus:") + toQString(id),
                                         AppButtonLook::outlined, row);
        plus->setEnabled(correctionPlusEnabled(state, id));
        // The handlers run long after this loop, when the map entry behind id may have changed or
        // gone, so they hold a copy of the key.
        const std::string key = id;
        QObject::connect(minus, &QPushButton::clicked, this, [this, key] {
            lowerCorrectionQuantity(*state_, key);
            // rebuild() clears the row whose button is still delivering this click, so it waits
            // for the next turn of the event loop. With this as context the call is dropped if the
            // dialog is destroyed first.
            QTimer::singleShot(0, this, [this] { rebuild(); });
        });
        QObject::connect(plus, &QPushButton::clicked, this, [this, key] {
            raiseCorrectionQuantity(*state_, key);
            QTimer::singleShot(0, this, [this] { rebuild(); });
        });
        line->addWidget(minus);
        line->addWidget(count);
        line->addWidget(plus);
        body_->addWidget(row);
    }
    QPushButton* add = dialogButton(QStringLiteral("+ Добавить позицию"), QStringLiteral("shop-sale-add-part"),
                                    AppButtonLook::outlined, this);
    QObject::connect(add, &QPushButton::clicked, this, [this] {
        if (addPart_) addPart_();
    });
    body_->addWidget(add, 0, Qt::AlignLeft);
    body_->addWidget(new QLabel(QStringLiteral("Новая итоговая цена"), this));
    auto* totalRow = new QHBoxLayout();
    // Filled from amountField, so a total that was already typed survives a rebuild.
    auto* total = new QLineEdit(toQString(state.amountField), this);
    total->setObjectName(QStringLiteral("shop-sale-correction-total"));
    totalRow->addWidget(total, 1);
    totalRow->addWidget(new QLabel(QStringLiteral("₽"), this));
    body_->addLayout(totalRow);
    // Made anew on each rebuild of a correction. The confirm handler reads totalRefusal_ at the
    // click, so it reaches the current line and not an earlier one.
    totalRefusal_ = makeFieldRefusalLine(QStringLiteral("shop-sale-correction-total-error"), this);
    keepFieldRefusalRoom(totalRefusal_);
    const bool isCancel = state.isCancel;
    // The same check as the one at confirmation, so the line under the field and the confirm
    // button cannot disagree about a total.
    followFieldRefusal(total, totalRefusal_, [isCancel](const std::string& typed) {
        return shopSaleCorrectionAmountRefusal(isCancel, typed);
    });
    body_->addWidget(totalRefusal_);
    const ShopSaleCorrectionMethods methods = correctionMethodChoices(state);
    auto* methodLabel = new QLabel(toQString(methods.label), this);
    methodLabel->setObjectName(QStringLiteral("shop-sale-correction-method-label"));
    body_->addWidget(methodLabel);
    QComboBox* method =
        methodCombo(QStringLiteral("shop-sale-correction-method"), methods.choices, state.paymentMethod, this);
    QObject::connect(method, &QComboBox::activated, this,
                     [this, method](int at) { state_->paymentMethod = method->itemData(at).toString().toStdString(); });
    body_->addWidget(method);
    // The method follows the amount as it is typed; the field keeps its focus.
    QObject::connect(total, &QLineEdit::textEdited, this, [this, methodLabel, method](const QString& text) {
        // Stored first, because correctionMethodChoices reads the amount from the state. The combo
        // is then refilled in place: a full rebuild would replace the very field being typed in.
        state_->amountField = text.toStdString();
        const ShopSaleCorrectionMethods next = correctionMethodChoices(*state_);
        methodLabel->setText(toQString(next.label));
        // Clearing and adding items changes the current index several times; the blocker keeps
        // those passing changes from being announced.
        const QSignalBlocker blocker(method);
        method->clear();
        for (const PaymentMethodChoice& choice : next.choices) {
            method->addItem(toQString(choice.label), toQString(choice.code));
            if (choice.code == state_->paymentMethod) method->setCurrentIndex(method->count() - 1);
        }
    });
}

// The choice leaves through picked_, which is written just before the dialog is accepted.
// Cancelling leaves it as it was.
SaleCorrectionPartPicker::SaleCorrectionPartPicker(std::string salePointName,
                                                   std::shared_ptr<const GoodsSearchIndex> index,
                                                   std::shared_ptr<std::optional<PartStockRecord>> picked,
                                                   QWidget* parent)
    : QWidget(parent), salePointName_(std::move(salePointName)), index_(std::move(index)), picked_(std::move(picked)) {
    setObjectName(QStringLiteral("sale-correction-part-picker"));
    setMinimumHeight(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    auto* search = new QLineEdit(this);
    search->setObjectName(QStringLiteral("shop-sale-part-search"));
    search->setPlaceholderText(QStringLiteral("Название или артикул"));
    search->addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QLineEdit::LeadingPosition);
    column->addWidget(search);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroll);
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(list);
    // QScrollArea::setWidget turns the widget's background filling on, so it can be turned off
    // only after that call.
    list->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    QPushButton* back =
        dialogButton(QStringLiteral("Отмена"), QStringLiteral("shop-sale-part-cancel"), AppButtonLook::text, this);
    QObject::connect(back, &QPushButton::clicked, this, [this] {
        if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->reject();
    });
    actions->addWidget(back);
    column->addLayout(actions);
    QObject::connect(search, &QLineEdit::textChanged, this, [this](const QString& text) { fill(text.toStdString()); });
    // The first list is filled by hand, since textChanged does not fire until the text changes.
    fill(std::string());
    // The picker is not yet inside a shown dialog while it is being constructed, so the focus is
    // asked for on a later turn of the event loop.
    QTimer::singleShot(0, search, [search] { search->setFocus(); });
}

// Replaces the whole list on each change of the search text. Without an index the list stays
// empty.
void SaleCorrectionPartPicker::fill(const std::string& query) {
    clearLayoutWidgets(rows_);
    if (index_ != nullptr) {
        for (const PartStockRecord& part : saleCorrectionPickerParts(*index_, query, salePointName_)) {
            // The object name uses the trimmed, lower-case reference, so " AB-1 " gives
            // shop-sale-add-part:ab-1. A part with no reference is still listed, with nothing
            // after the colon.
            const QString id = toQString(toLowerText(trimText(part.local_ref.value_or(""))));
            auto* row = new QPushButton(this);
            row->setObjectName(QStringLiteral("shop-sale-add-part:") + id);
            row->setText(toQString(part.name) + QStringLiteral("\n") + toQString(saleCorrectionPickerLine(part)));
            setAppButtonLook(row, AppButtonLook::outlined);
            // Extends the style sheet already on the button, so it has to follow setAppButtonLook.
            row->setStyleSheet(row->styleSheet() + QStringLiteral(" QPushButton { text-align: left; }"));
            row->setAutoDefault(false);
            // A part with no stock stays visible in the results but cannot be picked.
            row->setEnabled(part.quantity > 0);
            // The part is copied into the handler, because the loop's reference does not last
            // until the click.
            QObject::connect(row, &QPushButton::clicked, this, [this, part] {
                *picked_ = part;
                if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->accept();
            });
            rows_->addWidget(row);
        }
    }
    rows_->addStretch(1);
}

// The cell is shared between this coroutine and the widget, so the choice can still be read when
// the dialog and its widgets are gone. Closing without a choice, or a parent that no longer
// exists, gives nullopt.
QCoro::Task<std::optional<PartStockRecord>> SaleCorrectionPartPicker::pick(
    QPointer<QWidget> parent, std::string salePointName, std::shared_ptr<const GoodsSearchIndex> index) {
    if (parent.isNull()) co_return std::nullopt;
    auto picked = std::make_shared<std::optional<PartStockRecord>>();
    DialogContentBuilder builder = [salePointName, index, picked](DialogRebuild) -> QWidget* {
        return shopDialogBody(new SaleCorrectionPartPicker(salePointName, index, picked));
    };
    ActionDialogOptions options;
    options.width = 520;
    options.maxWidth = 560;
    co_await showActionDialog(parent, builder, QStringLiteral("Добавить позицию"), options);
    co_return *picked;
}

// Takes the error as an exception_ptr because the caller has left its catch block by then: C++
// does not allow co_await inside a handler. The text is worked out before the dialog is built and
// copied into the builder.
QCoro::Task<void> showShopSaleCorrectionFailure(QPointer<QWidget> parent, bool isCancel, std::exception_ptr error) {
    if (parent.isNull()) co_return;
    const QString text = toQString(describeServerRejection(error));
    DialogContentBuilder builder = [text](DialogRebuild) -> QWidget* {
        auto* body = new QWidget();
        body->setObjectName(QStringLiteral("shop-sale-correction-failure"));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(16, 12, 16, 12);
        auto* label = new QLabel(text, body);
        label->setObjectName(QStringLiteral("shop-sale-correction-failure-text"));
        label->setWordWrap(true);
        column->addWidget(label);
        return shopDialogBody(body);
    };
    ActionDialogOptions options;
    options.footerBuilder = [](DialogRebuild, DialogClose close) -> QWidget* {
        auto* bar = new QWidget();
        auto* row = new QHBoxLayout(bar);
        row->addStretch(1);
        QPushButton* ok = dialogButton(QStringLiteral("Понятно"), QStringLiteral("shop-sale-correction-failure-ok"),
                                       AppButtonLook::filled, bar);
        QObject::connect(ok, &QPushButton::clicked, bar, [close] { close(); });
        row->addWidget(ok);
        return bar;
    };
    const QString title = isCancel ? QStringLiteral("Продажа не отменена") : QStringLiteral("Продажа не изменена");
    co_await showActionDialog(parent, builder, title, options);
}

QCoro::Task<void> pickProductForCorrectionLine(QPointer<ShopSaleCorrectionDialog> dialog, std::string salePointName,
                                               std::shared_ptr<const GoodsSearchIndex> index) {
    if (dialog.isNull()) co_return;
    const std::optional<PartStockRecord> part =
        co_await SaleCorrectionPartPicker::pick(QPointer<QWidget>(dialog.data()), std::move(salePointName), index);
    // The correction dialog may have been closed while the picker was open, so it is checked again
    // before it is used.
    if (!part || dialog.isNull()) co_return;
    // A part whose reference is missing or blank is dropped here without a message, and the sale's
    // lines stay as they were.
    if (trimText(part->local_ref.value_or("")).empty()) co_return;
    dialog->addPicked(*part);
}

// The parameters are values so that they last across the waits. A correction goes on through the
// dialog, the correctSale call, and then either the failure dialog or afterSuccess, never both.
QCoro::Task<void> openShopSaleCorrection(QPointer<QWidget> parent, ShopSaleJournalEntry sale, bool isCancel,
                                         ShopSaleCorrectionContext context) {
    if (parent.isNull()) co_return;
    auto state = std::make_shared<ShopSaleCorrectionState>(
        shopSaleCorrectionStateOf(sale, isCancel, context.parts, context.employees));
    // Built once per dialog and shared, so opening the picker again does not index the goods a
    // second time.
    auto index = std::make_shared<const GoodsSearchIndex>(buildGoodsSearchIndex(context.parts));
    // The add-part callback has to be passed to the dialog's constructor, before a pointer to that
    // dialog exists. It holds this cell instead, which is filled right after construction, and the
    // QPointer inside turns null when the dialog is deleted.
    auto holder = std::make_shared<QPointer<ShopSaleCorrectionDialog>>();
    auto answer = std::make_shared<std::optional<ShopSaleCorrectionResult>>();
    const std::string pointName = context.salePointName;
    const std::string goodsText = context.goodsText;
    const PaymentMethodCatalog methods = context.paymentMethods;
    DialogContentBuilder builder = [state, index, holder, answer, pointName, goodsText,
                                    methods](DialogRebuild) -> QWidget* {
        auto* view = new ShopSaleCorrectionDialog(
            state, goodsText, methods,
            [holder, pointName, index] { static_cast<void>(pickProductForCorrectionLine(*holder, pointName, index)); },
            answer);
        *holder = view;
        return shopDialogBody(view);
    };
    ActionDialogOptions options;
    options.width = 560;
    options.maxWidth = 640;
    const QString title = isCancel ? QStringLiteral("Отмена продажи") : QStringLiteral("Корректировка продажи");
    co_await showActionDialog(parent, builder, title, options);
    // No result means the user backed out. If the parent has gone in the meantime, a confirmed
    // result is not sent either.
    if (!*answer || parent.isNull()) co_return;
    const ShopSaleCorrectionResult result = **answer;
    std::exception_ptr failure;
    try {
        // Thrown inside the try, so an absent callback is reported by the same failure dialog as a
        // refused correction.
        if (!context.correctSale) throw StateError("Корректировка продаж недоступна.");
        QCoro::Task<void> correction = context.correctSale(sale, result);
        co_await std::move(correction);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await showShopSaleCorrectionFailure(parent, isCancel, failure);
        co_return;
    }
    // Stands outside the try: an exception from this step reaches the caller and is not shown as a
    // failed correction, since the correction itself has already gone through.
    if (context.afterSuccess) co_await context.afterSuccess();
}

}  // namespace nurv
