/*
 * Builds one quantity row per new bike and keeps what is typed as text in a shared
 * NewBikesReceiptState, keyed by product id. Unlike the rows, which are made once in the
 * constructor, the button states and error lines are updated by refresh() after each keystroke and
 * whenever the frame asks for it. The submit button hands the state to receiveNewBikesStock, and
 * refusals found in the state's errors appear under their fields.
 */
#include "shop/screens/new_bikes_receipt_dialog.h"

#include "core/base/text.h"
#include "shop/screens/sale_dialog_parts.h"
#include "shop/screens/shop_view_style.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

constexpr int kNewBikesReceiptWidth = 520;

// The article number and the point are left out with their separators when blank, so the shortest
// line is the name and the stock, as in "name · на остатке 3 шт.".
QString bikeLine(const PartStockRecord& bike) {
    QString line = toQString(trimText(bike.name));
    if (!trimText(bike.sku).empty()) line += QStringLiteral(" · ") + toQString(trimText(bike.sku));
    line += QStringLiteral(" · на остатке ") + QString::number(bike.quantity) + QStringLiteral(" шт.");
    if (!trimText(bike.point_name).empty()) line += QStringLiteral(" · ") + toQString(trimText(bike.point_name));
    return line;
}

}  // namespace

// The bike list is used only here, so the rows and the stock they show stay as they were when the
// form was built.
NewBikesReceiptForm::NewBikesReceiptForm(std::shared_ptr<NewBikesReceiptState> state,
                                         std::vector<PartStockRecord> bikes, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setObjectName(QStringLiteral("new-bikes-receipt-form"));
    setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(shopRgba(currentAppColors().text)));
    NewBikesReceiptState* s = state_.get();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Without bikes the form still opens, with an explanation in place of the hint and no rows.
    if (bikes.empty()) {
        auto* empty = new QLabel(
            QStringLiteral("В магазине нет карточек новых велосипедов. Сначала добавьте новый велосипед."), this);
        empty->setObjectName(QStringLiteral("new-bikes-receipt-empty"));
        empty->setWordWrap(true);
        column->addWidget(empty);
    } else {
        auto* hint = new QLabel(QStringLiteral("Укажите, сколько велосипедов каждой модели поступило."), this);
        hint->setWordWrap(true);
        column->addWidget(hint);
    }
    for (const PartStockRecord& bike : bikes) {
        // This id ties together the typed quantity, its error and the error label. It has to be
        // unique in the list: two rows with one id would share a quantity, and only the later
        // label would be updated.
        const std::string id = newBikeProductId(bike);
        auto* row = new QHBoxLayout();
        auto* name = new QLabel(bikeLine(bike), this);
        name->setWordWrap(true);
        row->addWidget(name, 1);
        auto* quantity = new QLineEdit(this);
        quantity->setObjectName(QStringLiteral("new-bikes-receipt-quantity-") + toQString(id));
        quantity->setPlaceholderText(QStringLiteral("0"));
        quantity->setFixedWidth(90);
        // The hint affects on-screen keyboards and does not filter input, so the stored text may
        // be something other than a number.
        quantity->setInputMethodHints(Qt::ImhDigitsOnly);
        quantity->setAccessibleName(QStringLiteral("Количество: ") + toQString(trimText(bike.name)));
        // Text already in the state is put back when the form is built; setText does not emit
        // textEdited, so a stored error survives this.
        if (const auto typed = s->quantities.find(id); typed != s->quantities.end())
            quantity->setText(toQString(typed->second));
        QObject::connect(quantity, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            state_->quantities[id] = toStdString(text);
            // The error belonged to the previous text, so it is dropped on the first edit; the
            // other rows keep theirs.
            state_->errors.erase(id);
            refresh();
        });
        row->addWidget(quantity);
        column->addLayout(row);
        QLabel* error = makeSaleErrorLine(QStringLiteral("new-bikes-receipt-error-") + toQString(id), this);
        error->setAlignment(Qt::AlignRight);
        column->addWidget(error);
        // The labels are owned by the form as child widgets; the map just finds them by id.
        errorLines_[id] = error;
    }
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    cancel_ =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("new-bikes-receipt-cancel"), AppButtonLook::text, this);
    connect(cancel_, &QPushButton::clicked, this, [s] {
        if (s->close) s->close();
    });
    submit_ = makeAppButton(QStringLiteral("Оприходовать"), QStringLiteral("new-bikes-receipt-submit"),
                            AppButtonLook::filled, this);
    // The click handler does not own the state; locking gives the receipt operation an owner of
    // its own, and nothing starts if the state is gone.
    std::weak_ptr<NewBikesReceiptState> weak = state_;
    connect(submit_, &QPushButton::clicked, this, [weak] {
        if (std::shared_ptr<NewBikesReceiptState> held = weak.lock()) static_cast<void>(receiveNewBikesStock(held));
    });
    actions->addWidget(cancel_);
    actions->addWidget(submit_);
    column->addLayout(actions);
    refresh();
}

// Leaves the rows and their text alone, so the field being typed in keeps its focus and cursor.
void NewBikesReceiptForm::refresh() {
    const NewBikesReceiptState& s = *state_;
    cancel_->setEnabled(!s.sending);
    // Submitting needs the permission, some typed quantity and no receipt under way; with
    // permission but all fields untouched the button stays disabled.
    submit_->setEnabled(!s.sending && s.allowed && anyNewBikeQuantityTyped(s.quantities));
    // Each line is visited, including those without an error, so that a message erased from the
    // state also leaves the screen.
    for (const auto& [id, line] : errorLines_) {
        const auto error = s.errors.find(id);
        setSaleErrorLine(line, error == s.errors.end() ? std::string() : error->second);
    }
}

QCoro::Task<void> showNewBikesReceiptForm(QPointer<QWidget> parent, std::shared_ptr<NewBikesReceiptState> state,
                                          std::vector<PartStockRecord> bikes) {
    // The maker holds copies of the state pointer and the list, so it does not depend on the
    // caller's objects.
    std::function<QWidget*()> make = [state, bikes] { return new NewBikesReceiptForm(state, bikes); };
    std::function<void(QWidget*)> refresh = [](QWidget* content) {
        static_cast<NewBikesReceiptForm*>(content)->refresh();
    };
    // The frame gets addresses inside the state; this coroutine's shared pointer keeps them valid
    // until the form has closed.
    SaleDialogBinding binding{&state->shown, &state->close, &state->redraw};
    const double width = fitDialogWidth(parent.data(), kNewBikesReceiptWidth + 28);
    co_await showSaleDialogFrame(parent, QStringLiteral("Поступление новых велосипедов"), width, make, refresh, binding,
                                 true);
}

}  // namespace nurv
