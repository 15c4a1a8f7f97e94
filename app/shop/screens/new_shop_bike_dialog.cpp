/*
 * Builds the form for adding a new bike to stock and opens it in the shared sale dialog frame.
 * Typing goes straight from each field into the state's texts, while the point choice and the
 * submission go through functions that take the state. Results come back through refresh(), which
 * reads the state and sets the point list, the error line, the refusals and which controls are
 * enabled. The frame installs refresh() as the state's redraw callback, so code holding only the
 * state can update the view. The signal handlers capture raw pointers into the state, which stay
 * valid because the widget shares its ownership.
 */
#include "shop/screens/new_shop_bike_dialog.h"

#include "core/text/typed_decimal.h"
#include "shop/sale/quick_sale_rules.h"
#include "shop/screens/sale_dialog_parts.h"
#include "shop/screens/shop_view_style.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>
#include <iterator>
#include <string>
#include <utility>

namespace nurv {

namespace {

constexpr int kNewShopBikeWidth = 520;

// A text field bound to one of the state's texts.
QLineEdit* boundField(const QString& key, std::string* text, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(key);
    field->setText(QString::fromStdString(*text));
    // textEdited fires for typing only, not for setText(), so filling the field above does not
    // write back into the state. The lambda keeps a bare pointer, so the text has to live as long
    // as the field.
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [text](const QString& typed) { *text = typed.toStdString(); });
    return field;
}

}  // namespace

NewShopBikeDialog::NewShopBikeDialog(std::shared_ptr<NewShopBikeDialogState> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setObjectName(QStringLiteral("new-shop-bike-dialog"));
    // Inside the frame's scroll area the labels take the theme's text colour
    // from here.
    setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(shopRgba(currentAppColors().text)));
    NewShopBikeDialogState* s = state_.get();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(captionedField(QStringLiteral("Название велосипеда"),
                                     boundField(QStringLiteral("new-shop-bike-name"), &s->nameText, this), this));
    column->addWidget(captionedField(QStringLiteral("Артикул / заметка"),
                                     boundField(QStringLiteral("new-shop-bike-article"), &s->articleText, this), this));
    // The id travels as a qlonglong inside a QVariant: refresh() stores it with each item and this
    // handler reads it back.
    point_ = makeSaleCombo(
        QStringLiteral("new-shop-bike-point"), [s](const QVariant& id) { chooseNewShopBikePoint(*s, id.toLongLong()); },
        this);
    column->addWidget(captionedField(QStringLiteral("Точка"), point_, this));
    auto* numbers = new QHBoxLayout();
    // These rows, refusals, rules and refusalLines_ share one index, in the order quantity,
    // purchase price, selling price. refresh() lists the refusals in the same order, so a new
    // order has to be applied there too.
    const std::pair<QString, std::pair<QString, std::string*>> fields[] = {
        {QStringLiteral("Количество"), {QStringLiteral("new-shop-bike-quantity"), &s->quantityText}},
        {QStringLiteral("Цена закупа"), {QStringLiteral("new-shop-bike-purchase-price"), &s->purchasePriceText}},
        {QStringLiteral("Цена продажи"), {QStringLiteral("new-shop-bike-sale-price"), &s->sellingPriceText}},
    };
    const std::array<std::optional<std::string>*, 3> refusals = {&s->quantityRefusal, &s->purchasePriceRefusal,
                                                                 &s->sellingPriceRefusal};
    const std::array<FieldRefusalRule, 3> rules = {[](const std::string& typed) { return typedQuantityRefusal(typed); },
                                                   newShopBikePurchasePriceRefusal, newShopBikeSellingPriceRefusal};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const auto& [caption, field] = fields[i];
        QLineEdit* input = boundField(field.first, field.second, this);
        input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The field's refusal right under it; typed again, it follows the text.
        QLabel* line = makeFieldRefusalLine(field.first + QStringLiteral("-error"), this);
        keepFieldRefusalRoom(line);
        std::optional<std::string>* refusal = refusals[i];
        // Typing does not raise a first refusal: with none in the state this returns at once. Once
        // one is set, each edit runs the field's rule again and the line changes or clears with
        // it. The rule is copied into the lambda because the rules array ends with the
        // constructor.
        connect(input, &QLineEdit::textEdited, line, [line, refusal, rule = rules[i]](const QString& typed) {
            if (!refusal->has_value()) return;
            *refusal = rule(typed.toStdString());
            showFieldRefusal(line, *refusal);
        });
        auto* box = new QWidget(this);
        auto* stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        stack->addWidget(captionedField(caption, input, box));
        stack->addWidget(line);
        // Top alignment keeps the three inputs level when one box grows taller than the others.
        numbers->addWidget(box, 1, Qt::AlignTop);
        refusalLines_[i] = line;
    }
    column->addLayout(numbers);
    error_ = makeSaleErrorLine(QStringLiteral("new-shop-bike-error"), this);
    column->addWidget(error_);
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    cancel_ =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("new-shop-bike-cancel"), AppButtonLook::text, this);
    connect(cancel_, &QPushButton::clicked, this, [s] {
        if (s->close) s->close();
    });
    add_ =
        makeAppButton(QStringLiteral("Добавить"), QStringLiteral("new-shop-bike-submit"), AppButtonLook::filled, this);
    setAppButtonIcon(add_, appPlusIcon(), AppButtonLook::filled);
    std::weak_ptr<NewShopBikeDialogState> weak = state_;
    // The weak pointer keeps this connection from being one more owner of the state; lock() gives
    // the submission a shared pointer for the call.
    connect(add_, &QPushButton::clicked, this, [weak] {
        if (std::shared_ptr<NewShopBikeDialogState> held = weak.lock()) {
            static_cast<void>(submitNewShopBike(held));
        }
    });
    actions->addWidget(cancel_);
    actions->addWidget(add_);
    column->addLayout(actions);
    refresh();
}

// The text fields are left alone here: they were filled once in the constructor and already hold
// the newest typing, so a redraw cannot move the cursor.
void NewShopBikeDialog::refresh() {
    NewShopBikeDialogState& s = *state_;
    const bool busy = s.host != nullptr && s.host->busy();
    // With no point chosen, the invalid QVariant leaves the combo without a selection.
    setSaleComboItems(point_, salePointItems(pointsInUserScope(s.scope)),
                      s.point ? QVariant::fromValue<qlonglong>(s.point->id) : QVariant());
    point_->setEnabled(!busy);
    cancel_->setEnabled(!busy);
    add_->setEnabled(!busy);
    setSaleErrorLine(error_, s.error);
    const std::array<const std::optional<std::string>*, 3> refusals = {&s.quantityRefusal, &s.purchasePriceRefusal,
                                                                       &s.sellingPriceRefusal};
    for (std::size_t i = 0; i < refusals.size(); ++i) showFieldRefusal(refusalLines_[i], *refusals[i]);
}

QWidget* buildNewShopBikeDialog(std::shared_ptr<NewShopBikeDialogState> state) {
    return new NewShopBikeDialog(std::move(state));
}

QCoro::Task<void> showNewShopBikeDialog(QPointer<QWidget> parent, std::shared_ptr<NewShopBikeDialogState> state) {
    std::function<QWidget*()> make = [state] { return buildNewShopBikeDialog(state); };
    std::function<void(QWidget*)> refresh = [](QWidget* content) {
        static_cast<NewShopBikeDialog*>(content)->refresh();
    };
    // The binding points into the state, which must live until the frame is done with it. The
    // shared_ptr parameter is kept by this coroutine across the co_await and sees to that.
    SaleDialogBinding binding{&state->mounted, &state->close, &state->redraw};
    // The view's 520 plus the 14 px margins the frame puts on its left and right: 520 + 28 = 548.
    const double width = fitDialogWidth(parent.data(), kNewShopBikeWidth + 28);
    co_await showSaleDialogFrame(parent, QStringLiteral("Новый велосипед на остатки"), width, make, refresh, binding,
                                 true);
}

}  // namespace nurv
