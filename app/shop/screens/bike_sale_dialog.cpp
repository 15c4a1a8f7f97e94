/*
 * Builds the bike sale form once and afterwards repaints it from a shared BikeSaleDialogState. The
 * controls' handlers write typed text into that state or call the sale rule functions on it, while
 * refresh() asks buildBikeSaleView for the derived figures, lists and refusals and pushes them
 * into the widgets. The combos and fields are kept between repaints; the mode switch and the
 * accessory rows are thrown away and rebuilt. showBikeSaleDialog hands the dialog frame a maker, a
 * refresher and the addresses of the state's mounted, close and redraw members, so the state has
 * to outlive the frame.
 */
#include "shop/screens/bike_sale_dialog.h"

#include "cache/goods/part_categories.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "shop/screens/sale_dialog_parts.h"
#include "shop/screens/shop_view_style.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/controls/segmented_choice.h"
#include "ui/fields/client_picker_field.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

// Width of the content; showBikeSaleDialog adds 28 to it before fitting the frame to the parent.
constexpr int kBikeSaleWidth = 640;
// Height at which the accessory list stops growing and scrolls instead.
constexpr int kExtrasMaxHeight = 250;

QString newBikeLabel(const PartStockRecord& item) {
    return QString::fromStdString(item.name + " · " + std::to_string(item.quantity) + " шт. · " +
                                  formatRublesExact(item.selling_price));
}

// A size that is blank after trimming is dropped together with its separator, so the label reads
// "name · point" instead of showing an empty middle part.
QString usedBikeLabel(const InventoryItemRecord& bike) {
    std::string label = bike.name;
    if (!trimText(bike.size).empty()) label += " · " + bike.size;
    return QString::fromStdString(label + " · " + bike.point_name);
}

// The redraw callback may be unset; the edit then just stays in the state and shows at the next
// refresh.
void redrawLater(BikeSaleDialogState* state) {
    if (state->redraw) state->redraw();
}

}  // namespace

// The row is a throwaway picture of one quantity: the handlers change the state and the row does
// not update its own tick, number or buttons. They copy the item because the reference points into
// the view local to refresh(), which is gone by the time anyone clicks.
QWidget* buildBikeSaleAccessoryRow(BikeSaleDialogState& state, const PartStockRecord& item, bool busy,
                                   QWidget* parent) {
    const QString id = QString::number(item.id);
    // An accessory without an entry in the map counts as zero pieces.
    const auto found = state.quantities.find(item.id);
    const std::int64_t q = found == state.quantities.end() ? 0 : found->second;
    BikeSaleDialogState* s = &state;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("bike-sale-extra:") + id);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 4, 6, 4);
    auto* tick = new QCheckBox(row);
    tick->setObjectName(QStringLiteral("bike-sale-extra-tick:") + id);
    // The tick follows the quantity and has no state of its own: stepping down from 1 to 0 gives
    // an unticked row at the next rebuild.
    tick->setChecked(q > 0);
    tick->setEnabled(!busy);
    // clicked comes from the user's click and not from setChecked, so drawing a ticked row does
    // not count as choosing the accessory.
    QObject::connect(tick, &QCheckBox::clicked, row,
                     [s, item](bool checked) { setBikeSaleExtraTicked(*s, item, checked); });
    line->addWidget(tick);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto* name = shopBoldLabel(QString::fromStdString(item.name), row);
    texts->addWidget(name);
    auto* detail = new QLabel(
        QString::fromStdString(partDisplayCategory(item) + " · остаток " + std::to_string(item.quantity) + " шт."),
        row);
    detail->setStyleSheet(QStringLiteral("color: %1;").arg(shopRgba(currentAppColors().textSecondary)));
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    line->addWidget(new QLabel(saleRubles(item.selling_price), row));
    auto* minus = makeAppIconButton(QStringLiteral("−"), QStringLiteral("Уменьшить"),
                                    QStringLiteral("bike-sale-extra-decrease:") + id, AppButtonLook::outlined, row);
    minus->setEnabled(!busy && q > 0);
    QObject::connect(minus, &QToolButton::clicked, row, [s, item] { stepBikeSaleExtra(*s, item, -1); });
    line->addWidget(minus);
    auto* quantity = new QLabel(QString::number(q), row);
    quantity->setObjectName(QStringLiteral("bike-sale-extra-quantity:") + id);
    quantity->setAlignment(Qt::AlignCenter);
    quantity->setMinimumWidth(24);
    line->addWidget(quantity);
    auto* plus = makeAppIconButton(QStringLiteral("+"), QStringLiteral("Добавить"),
                                   QStringLiteral("bike-sale-extra-increase:") + id, AppButtonLook::outlined, row);
    // The stock caps the quantity. With 2 in stock, a row at 1 has both step buttons enabled, and
    // at 2 only the decrease button; at 0 only the increase button is left.
    plus->setEnabled(!busy && q < item.quantity);
    QObject::connect(plus, &QToolButton::clicked, row, [s, item] { stepBikeSaleExtra(*s, item, 1); });
    line->addWidget(plus);
    return row;
}

// Creates the widgets and their handlers in display order; nearly all values, item lists and
// visibility come from the refresh() at the end, so a new widget needs its part there too.
BikeSaleDialog::BikeSaleDialog(std::shared_ptr<BikeSaleDialogState> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setObjectName(QStringLiteral("bike-sale-dialog"));
    // Inside the frame's scroll area the labels take the theme's text colour
    // from here.
    setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(shopRgba(currentAppColors().text)));
    // The handlers below keep this plain pointer; it stays valid because state_ holds the object
    // for as long as the dialog is in use.
    BikeSaleDialogState* s = state_.get();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // An empty holder: refresh() puts a new mode switch into its layout each time.
    modeBox_ = new QWidget(this);
    modeBox_->setObjectName(QStringLiteral("bike-sale-mode"));
    auto* modeLayout = new QVBoxLayout(modeBox_);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(modeBox_);

    auto* pickers = new QHBoxLayout();
    // Combo items carry the record id as a qlonglong in a QVariant, which is why the handlers read
    // it back with toLongLong; the items set in refresh() must keep that type.
    point_ = makeSaleCombo(
        QStringLiteral("bike-sale-point"), [s](const QVariant& id) { chooseBikeSalePoint(*s, id.toLongLong()); }, this);
    employee_ = makeSaleCombo(
        QStringLiteral("bike-sale-employee"), [s](const QVariant& id) { chooseBikeSaleEmployee(*s, id.toLongLong()); },
        this);
    pickers->addWidget(captionedField(QStringLiteral("Точка"), point_, this), 1);
    pickers->addWidget(captionedField(QStringLiteral("Сотрудник"), employee_, this), 1);
    column->addLayout(pickers);

    clientRow_ = new SaleClientRow(
        QStringLiteral("shop-bike-client-search"), QStringLiteral("bike-sale"), QStringLiteral("bike-sale-bonus-limit"),
        state_->clients, [s](std::optional<ClientRecord> client) { chooseBikeSaleClient(*s, std::move(client)); },
        [s](const std::string& text) {
            // The text is stored as typed and the redraw runs the view again, which decides
            // whether this bonus is refused and what the limit is.
            s->bonusText = text;
            redrawLater(s);
        },
        this);
    column->addWidget(clientRow_);
    debtNote_ = makeSaleNote(QStringLiteral("bike-sale-debt"), true, this);
    column->addWidget(debtNote_);

    // Both bike pickers exist from the start and refresh() shows the one that fits the mode, so
    // switching modes creates no new fields.
    newBike_ = makeSaleCombo(
        QStringLiteral("bike-sale-new-bike"), [s](const QVariant& id) { chooseSaleNewBike(*s, id.toLongLong()); },
        this);
    newBikeBox_ = captionedField(QStringLiteral("Новый велосипед со склада"), newBike_, this);
    column->addWidget(newBikeBox_);
    usedBike_ = makeSaleCombo(
        QStringLiteral("bike-sale-used-bike"), [s](const QVariant& id) { chooseSaleUsedBike(*s, id.toLongLong()); },
        this);
    usedBikeBox_ = captionedField(QStringLiteral("Старый велосипед"), usedBike_, this);
    column->addWidget(usedBikeBox_);

    auto* payRow = new QHBoxLayout();
    payment_ = makeSaleCombo(
        QStringLiteral("bike-sale-payment"),
        [s](const QVariant& label) { chooseBikeSalePayment(*s, label.toString().toStdString()); }, this);
    // The fields stand at the row's top and the price keeps its refusal's
    // room: as a refusal comes, neither the payment nor «Продать» moves.
    payRow->addWidget(captionedField(QStringLiteral("Оплата"), payment_, this), 1, Qt::AlignTop);
    // In new mode the price is a label, as it comes from the view and cannot be edited; the used
    // bike's price field below shares the same place in the row.
    fixedPrice_ = shopBoldLabel(QString(), this);
    fixedPrice_->setObjectName(QStringLiteral("bike-sale-stock-price"));
    fixedPriceBox_ = captionedField(QStringLiteral("Цена продажи (из склада)"), fixedPrice_, this);
    payRow->addWidget(fixedPriceBox_, 1, Qt::AlignTop);
    price_ = new QLineEdit(this);
    price_->setObjectName(QStringLiteral("bike-sale-price"));
    price_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    price_->setText(QString::fromStdString(state_->priceText));
    // textEdited reports typing but not setText, so the price written back by refresh() neither
    // loops into this handler nor marks the refusal as told.
    connect(price_, &QLineEdit::textEdited, this, [s](const QString& text) {
        s->priceText = text.toStdString();
        // From the first keystroke on a bad price is explained under the field; until then an
        // untouched field shows no complaint.
        s->priceRefusalTold = true;
        redrawLater(s);
    });
    priceBox_ = captionedField(QStringLiteral("Цена продажи"), price_, this);
    // The refusal line is a child of the price box, so it disappears with the box in new mode.
    priceRefusal_ = makeFieldRefusalLine(QStringLiteral("bike-sale-price-error"), priceBox_);
    keepFieldRefusalRoom(priceRefusal_);
    priceBox_->layout()->addWidget(priceRefusal_);
    payRow->addWidget(priceBox_, 1, Qt::AlignTop);
    column->addLayout(payRow);

    auto* hint = new QFrame(this);
    hint->setObjectName(QStringLiteral("bike-sale-hint"));
    hint->setStyleSheet(QStringLiteral("#bike-sale-hint { background: %1; border-radius: 8px; }")
                            .arg(shopRgba(currentAppColors().warningTint)));
    auto* hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(8, 6, 8, 6);
    hintRow->addWidget(drawnIconLabel(appInfoIcon(), currentAppColors().text, 18, hint));
    auto* hintText = new QLabel(QStringLiteral("Не забудьте предложить аксессуары к велосипеду."), hint);
    hintText->setWordWrap(true);
    hintRow->addWidget(hintText, 1);
    column->addWidget(hint);
    column->addWidget(shopBoldLabel(QStringLiteral("Аксессуары к продаже"), this));
    // Holder for the accessory list, or for the note that there is none; refresh() replaces its
    // contents.
    extras_ = new QWidget(this);
    extras_->setObjectName(QStringLiteral("bike-sale-extras"));
    auto* extrasLayout = new QVBoxLayout(extras_);
    extrasLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(extras_);

    employeeShare_ = new QLabel(this);
    employeeShare_->setObjectName(QStringLiteral("bike-sale-employee-share"));
    column->addWidget(employeeShare_);
    extrasNote_ = new QLabel(this);
    extrasNote_->setObjectName(QStringLiteral("bike-sale-extras-note"));
    column->addWidget(extrasNote_);
    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("bike-sale-total"));
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont totalFont = total_->font();
    totalFont.setPointSizeF(18);
    totalFont.setBold(true);
    total_->setFont(totalFont);
    column->addWidget(total_);
    error_ = makeSaleErrorLine(QStringLiteral("bike-sale-error"), this);
    column->addWidget(error_);

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    cancel_ = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("bike-sale-cancel"), AppButtonLook::text, this);
    // close is checked because it may be unset when the dialog is used without a frame.
    connect(cancel_, &QPushButton::clicked, this, [s] {
        if (s->close) s->close();
    });
    sell_ = makeAppButton(QStringLiteral("Продать"), QStringLiteral("bike-sale-submit"), AppButtonLook::filled, this);
    setAppButtonIcon(sell_, appDoneIcon(), AppButtonLook::filled);
    // Enter in a field (the client picker's choice) never sells.
    sell_->setAutoDefault(false);
    sell_->setDefault(false);
    // The button must not prolong the state's life by itself, yet a started sale needs it: locking
    // hands submitBikeSale a shared owner, and a click after the state is gone does nothing.
    std::weak_ptr<BikeSaleDialogState> weak = state_;
    connect(sell_, &QPushButton::clicked, this, [weak] {
        if (std::shared_ptr<BikeSaleDialogState> held = weak.lock()) static_cast<void>(submitBikeSale(held));
    });
    actions->addWidget(cancel_);
    actions->addWidget(sell_);
    column->addLayout(actions);
    refresh();
}

// Brings the widgets in line with the state. The view is computed once at the top, so the price,
// limits, totals and refusals shown in one pass belong together; any code that changes the state
// has to lead back here for the change to appear.
void BikeSaleDialog::refresh() {
    BikeSaleDialogState& s = *state_;
    const BikeSaleView view = buildBikeSaleView(s);
    // A confirmed sale holds the busy guard from its first step on.
    const bool busy = (s.host != nullptr && s.host->busy()) || s.submitting;
    // Any kind other than "new" is shown as the used bike mode.
    const bool newMode = s.kind == "new";
    BikeSaleDialogState* raw = state_.get();

    // The switch gets its selection and busy flag at construction, so a change of either needs a
    // new one; the old one is cleared first to avoid two switches side by side.
    QLayout* modeLayout = modeBox_->layout();
    clearSaleLayout(modeLayout);
    modeLayout->addWidget(new SegmentedChoice(
        {{QStringLiteral("new"), QStringLiteral("Новый")},
         {QStringLiteral("old"), QStringLiteral("Старый из инвентаря")}},
        QString::fromStdString(s.kind), busy,
        [raw](const QString& mode) { chooseBikeSaleMode(*raw, mode.toStdString()); }, modeBox_));

    // An invalid QVariant stands for no selection here and in the combos below.
    setSaleComboItems(point_, salePointItems(view.points),
                      s.point ? QVariant::fromValue<qlonglong>(s.point->id) : QVariant());
    setSaleComboItems(employee_, saleEmployeeItems(s.scope.employees),
                      s.employee ? QVariant::fromValue<qlonglong>(s.employee->id) : QVariant());
    // The bonus part is decided by the view: whether the client has a club card, why the typed
    // bonus is refused and the upper limit shown as a hint.
    clientRow_->present(s.client, busy, s.bonusText, view.clubCardClient, view.bonusRefusal,
                        QStringLiteral("До ") + saleRubles(view.bonusLimit));
    // The note shows only for a debt above zero; its text is set either way.
    debtNote_->setVisible(view.debt.isPositive());
    debtNote_->setText(QStringLiteral("К оплате автоматически добавлен долг клиента: ") + saleRubles(view.debt));

    SaleComboItems newItems;
    for (const PartStockRecord& item : view.newBikes) {
        newItems.emplace_back(newBikeLabel(item), QVariant::fromValue<qlonglong>(item.id));
    }
    setSaleComboItems(newBike_, newItems, s.newBike ? QVariant::fromValue<qlonglong>(s.newBike->id) : QVariant());
    SaleComboItems usedItems;
    for (const InventoryItemRecord& bike : view.usedBikes) {
        usedItems.emplace_back(usedBikeLabel(bike), QVariant::fromValue<qlonglong>(bike.id));
    }
    setSaleComboItems(usedBike_, usedItems, s.usedBike ? QVariant::fromValue<qlonglong>(s.usedBike->id) : QVariant());
    // The two boxes take opposite flags, so exactly one bike picker is shown; the price boxes
    // below follow the same rule.
    newBikeBox_->setVisible(newMode);
    usedBikeBox_->setVisible(!newMode);
    setSaleComboItems(payment_, salePaymentItems(), QString::fromStdString(s.paymentLabel));
    fixedPrice_->setText(saleRubles(view.price));
    fixedPriceBox_->setVisible(newMode);
    priceBox_->setVisible(!newMode);
    const QString priceText = QString::fromStdString(s.priceText);
    // setText moves the cursor to the end, so it is skipped when the field already holds the text.
    // Typing a digit into the middle of 12000 stores the new text first, the comparison finds it
    // equal and the cursor stays put.
    if (price_->text() != priceText) price_->setText(priceText);
    // The mode switch, client row and accessory rows receive the busy flag when they are presented
    // or built; these persistent controls need it set here. Cancel is among them, so that button
    // cannot close the dialog while a sale is running.
    for (QWidget* control :
         {static_cast<QWidget*>(point_), static_cast<QWidget*>(employee_), static_cast<QWidget*>(newBike_),
          static_cast<QWidget*>(usedBike_), static_cast<QWidget*>(payment_), static_cast<QWidget*>(cancel_)}) {
        control->setEnabled(!busy);
    }

    QLayout* extrasLayout = extras_->layout();
    // The rows are rebuilt on each pass, since the point, the stock or a quantity may have
    // changed.
    clearSaleLayout(extrasLayout);
    if (view.extras.empty()) {
        auto* none = new QLabel(QStringLiteral("На выбранной точке нет аксессуаров на остатке."), extras_);
        none->setObjectName(QStringLiteral("bike-sale-no-extras"));
        extrasLayout->addWidget(none);
    } else {
        QScrollArea* box = makeSaleListBox(QStringLiteral("bike-sale-extras-box"), extras_);
        auto* list = new QWidget(box);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (std::size_t i = 0; i < view.extras.size(); ++i) {
            // Dividers go between rows: three accessories get two.
            if (i > 0) {
                auto* divider = new QFrame(list);
                divider->setFrameShape(QFrame::HLine);
                divider->setStyleSheet(QStringLiteral("color: %1;").arg(shopRgba(currentAppColors().border)));
                rows->addWidget(divider);
            }
            rows->addWidget(buildBikeSaleAccessoryRow(s, view.extras[i], busy, list));
        }
        box->setWidget(list);
        // QScrollArea::setWidget turns the widget's background filling on, so it has to be turned
        // off after that call; before it the setting would be lost.
        list->setAutoFillBackground(false);
        box->setMaximumHeight(kExtrasMaxHeight);
        // A short list gets its full height plus 4, a long one is held at the cap: a hint of 96
        // gives a minimum of 100, a hint of 400 gives 250 and scrolls.
        box->setMinimumHeight(std::min(kExtrasMaxHeight, list->sizeHint().height() + 4));
        extrasLayout->addWidget(box);
    }

    // A refused price or bonus gives no figure: the total and the share wait
    // for it.
    const std::optional<std::string> priceRefusal = s.priceRefusalTold ? view.priceRefusal : std::nullopt;
    showFieldRefusal(priceRefusal_, priceRefusal);
    // This takes the view's refusal, not the told one. An untouched bad price therefore shows
    // dashes for the share and the total with no message under the field.
    const bool refused = view.priceRefusal || view.bonusRefusal;
    const auto figure = [refused](Money amount) { return refused ? QStringLiteral("—") : saleRubles(amount); };
    // The percentages are plain caption text; the amount comes from the view, so a changed rate
    // has to be changed in the sale rules as well as here.
    employeeShare_->setText((newMode ? QStringLiteral("В зарплату сотруднику пойдет 5%: ")
                                     : QStringLiteral("В зарплату сотруднику пойдет 10%: ")) +
                            figure(view.employeeBonus));
    // The accessories' sum is shown even when the bike's price is refused, because it does not go
    // through figure().
    extrasNote_->setVisible(view.extrasTotal.isPositive());
    extrasNote_->setText(QStringLiteral("Аксессуары: ") + saleRubles(view.extrasTotal) +
                         QStringLiteral(" · пойдут в обычный бонус запчастей."));
    total_->setText(QStringLiteral("Итого: ") + figure(view.total));
    setSaleErrorLine(error_, s.error);
    // A price not yet told refused leaves «Продать» to tell it.
    sell_->setEnabled(!busy && !s.submitting && !priceRefusal && !view.bonusRefusal);
}

// The dialog is created without a parent, so whoever receives it must place it in a widget that
// will own it.
QWidget* buildBikeSaleDialog(std::shared_ptr<BikeSaleDialogState> state) {
    return new BikeSaleDialog(std::move(state));
}

// The arguments are taken by value because the coroutine suspends while the dialog is open: its
// own shared pointer keeps the state alive, and the QPointer turns null if the parent is
// destroyed.
QCoro::Task<void> showBikeSaleDialog(QPointer<QWidget> parent, std::shared_ptr<BikeSaleDialogState> state) {
    std::function<QWidget*()> make = [state] { return buildBikeSaleDialog(state); };
    // The cast relies on the maker above returning a BikeSaleDialog; change the two together.
    std::function<void(QWidget*)> refresh = [](QWidget* content) { static_cast<BikeSaleDialog*>(content)->refresh(); };
    // These are addresses inside the state, valid through the wait below because this coroutine
    // still holds the state.
    SaleDialogBinding binding{&state->mounted, &state->close, &state->redraw};
    // Asks for 640 + 28 = 668, which fitDialogWidth then fits to the parent.
    const double width = fitDialogWidth(parent.data(), kBikeSaleWidth + 28);
    co_await showSaleDialogFrame(parent, QStringLiteral("Продажа велосипеда"), width, make, refresh, binding, true);
}

}  // namespace nurv
