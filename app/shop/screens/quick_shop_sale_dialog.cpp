/*
 * Shows the shop's quick sale and keeps it in step with a shared state object. Controls do not
 * change each other: a handler writes to the state or calls a rule function on it, and refresh()
 * then builds a QuickSaleView and pushes it into the controls, recreating the product tiles. The
 * constructor makes the other controls once, so typed text and focus survive a redraw. While the
 * host is busy or a sale is being submitted, choosing, cancelling and selling are disabled. The
 * opening coroutine measures the parent's window once and uses that size for both the frame and
 * the content.
 */
#include "shop/screens/quick_shop_sale_dialog.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "shop/screens/quick_sale_tile.h"
#include "shop/screens/sale_dialog_parts.h"
#include "shop/screens/shop_view_style.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/fields/client_picker_field.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/theme/app_colors.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

// The tile size equals the maximum QuickSaleTile sets for itself, so the two have to change
// together.
constexpr int kTileWidth = 280;
constexpr int kTileHeight = 146;
constexpr int kTileGap = 8;

}  // namespace

QSize quickShopSaleDialogSize(QSize windowSize) {
    // A 1366 × 768 window gives 1294 × 618. One of 1920 × 1080 reaches both upper limits, 1550 ×
    // 780, and one of 640 × 480 gets both lower limits, 620 × 580.
    return {std::clamp(windowSize.width() - 72, 620, 1550), std::clamp(windowSize.height() - 150, 580, 780)};
}

QuickShopSaleDialog::QuickShopSaleDialog(std::shared_ptr<QuickShopSaleState> state, QSize windowSize, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setObjectName(QStringLiteral("quick-shop-sale-dialog"));
    const QSize size = quickShopSaleDialogSize(windowSize);
    // fillGrid() derives the list's greatest height from this. Of the 40 px taken off the width
    // below, the frame's side margins use 28, so at 1550 the minimum of 1510 fits with 12 to
    // spare.
    dialogHeight_ = size.height();
    // The frame's header takes the rest of the dialog's height.
    setMinimumSize(size.width() - 40, size.height() - 50);
    // The handlers below capture this bare pointer; it stays valid while they can fire because the
    // widget shares ownership through state_.
    QuickShopSaleState* s = state_.get();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* pickers = new QHBoxLayout();
    point_ = makeSaleCombo(
        QStringLiteral("quick-shop-sale-point"), [s](const QVariant& id) { chooseQuickSalePoint(*s, id.toLongLong()); },
        this);
    employee_ = makeSaleCombo(
        QStringLiteral("quick-shop-sale-employee"),
        [s](const QVariant& id) { chooseQuickSaleEmployee(*s, id.toLongLong()); }, this);
    pickers->addWidget(captionedField(QStringLiteral("Точка"), point_, this), 1);
    pickers->addWidget(captionedField(QStringLiteral("Сотрудник"), employee_, this), 1);
    column->addLayout(pickers);

    payment_ = makeSaleCombo(
        QStringLiteral("quick-shop-sale-payment"),
        [s](const QVariant& label) { chooseQuickSalePayment(*s, label.toString().toStdString()); }, this);
    column->addWidget(captionedField(QStringLiteral("Оплата"), payment_, this));

    // The row starts without a client; the refresh() that ends the constructor presents the one in
    // the state.
    clientRow_ = new SaleClientRow(
        QStringLiteral("shop-accessory-client-search"), QStringLiteral("quick-shop-sale"),
        QStringLiteral("quick-shop-sale-bonus-available"), state_->clients,
        [s](std::optional<ClientRecord> client) { chooseQuickSaleClient(*s, std::move(client)); },
        [s](const std::string& text) {
            // The redraw is needed on each keystroke because the refusal, the amount to pay and
            // the sell button's state all come from a freshly built view.
            s->bonusText = text;
            if (s->redraw) s->redraw();
        },
        this);
    column->addWidget(clientRow_);

    bonusNote_ = makeSaleNote(QStringLiteral("quick-shop-sale-bonus-note"), false, this);
    column->addWidget(bonusNote_);
    debtNote_ = makeSaleNote(QStringLiteral("quick-shop-sale-debt"), true, this);
    column->addWidget(debtNote_);

    auto* searchRow = new QHBoxLayout();
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("quick-shop-sale-search"));
    search_->setPlaceholderText(QStringLiteral("Название, артикул или категория"));
    search_->addAction(tintedIcon(appSearchIcon(), currentAppColors().textMuted, 16), QLineEdit::LeadingPosition);
    search_->setText(QString::fromStdString(state_->searchText));
    connect(search_, &QLineEdit::textEdited, this, [s](const QString& text) {
        s->searchText = text.toStdString();
        if (s->redraw) s->redraw();
    });
    clearSearch_ = makeAppIconButton(QStringLiteral("✕"), QStringLiteral("Очистить поиск"),
                                     QStringLiteral("quick-shop-sale-search-clear"), AppButtonLook::text, this);
    connect(clearSearch_, &QToolButton::clicked, this, [this, s] {
        // clear() does not emit textEdited, so the handler above stays silent and both the state
        // and the redraw have to be taken care of here.
        s->searchText.clear();
        search_->clear();
        if (s->redraw) s->redraw();
    });
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(clearSearch_);
    auto* searchBox = new QWidget(this);
    searchBox->setLayout(searchRow);
    searchRow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(captionedField(QStringLiteral("Поиск товара"), searchBox, this));

    auto* heading = new QLabel(QStringLiteral("Товары к продаже"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading);
    goodsArea_ = new QWidget(this);
    goodsArea_->setObjectName(QStringLiteral("quick-shop-sale-goods"));
    // Holds one item at a time, either the placeholder or the list box; fillGrid() empties and
    // refills it.
    auto* goodsLayout = new QVBoxLayout(goodsArea_);
    goodsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(goodsArea_, 1);

    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("quick-shop-sale-total"));
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont totalFont = total_->font();
    totalFont.setPointSizeF(18);
    totalFont.setWeight(QFont::Black);
    total_->setFont(totalFont);
    column->addWidget(total_);
    error_ = makeSaleErrorLine(QStringLiteral("quick-shop-sale-error"), this);
    column->addWidget(error_);

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    cancel_ =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("quick-shop-sale-cancel"), AppButtonLook::text, this);
    connect(cancel_, &QPushButton::clicked, this, [s] {
        if (s->close) s->close();
    });
    sell_ =
        makeAppButton(QStringLiteral("Продать"), QStringLiteral("quick-shop-sale-submit"), AppButtonLook::filled, this);
    setAppButtonIcon(sell_, appDoneIcon(), AppButtonLook::filled);
    // Enter in a field (the client picker's choice) never sells.
    sell_->setAutoDefault(false);
    sell_->setDefault(false);
    std::weak_ptr<QuickShopSaleState> weak = state_;
    // The weak pointer adds no owner to the state; lock() hands the sale a shared pointer for the
    // call.
    connect(sell_, &QPushButton::clicked, this, [weak] {
        if (std::shared_ptr<QuickShopSaleState> held = weak.lock()) static_cast<void>(sellFromQuickSaleDialog(held));
    });
    actions->addWidget(cancel_);
    actions->addWidget(sell_);
    column->addLayout(actions);
    refresh();
}

void QuickShopSaleDialog::refresh() {
    QuickShopSaleState& s = *state_;
    // One view serves the whole refresh, so the points, notes, tiles and total agree with each
    // other.
    const QuickSaleView view = buildQuickSaleView(s);
    // A confirmed sale holds the busy guard from its first step on.
    const bool busy = (s.host != nullptr && s.host->busy()) || s.submitting;

    // The items are replaced on each refresh and the choice is restored by its value, so a chosen
    // point that is no longer listed shows as no selection.
    setSaleComboItems(point_, salePointItems(view.points),
                      s.point ? QVariant::fromValue<qlonglong>(s.point->id) : QVariant());
    setSaleComboItems(employee_, saleEmployeeItems(s.scope.employees),
                      s.employee ? QVariant::fromValue<qlonglong>(s.employee->id) : QVariant());
    setSaleComboItems(payment_, salePaymentItems(), QString::fromStdString(s.paymentLabel));
    for (QWidget* control : {static_cast<QWidget*>(point_), static_cast<QWidget*>(employee_),
                             static_cast<QWidget*>(payment_), static_cast<QWidget*>(cancel_)}) {
        control->setEnabled(!busy);
    }
    // Without a client a default Money takes the place of the balance, so the note still has a
    // text.
    clientRow_->present(s.client, busy, s.bonusText, view.clubCardClient, view.bonusRefusal,
                        QStringLiteral("Доступно ") + saleRubles(s.client ? s.client->bonus_balance : Money()));
    bonusNote_->setVisible(s.client.has_value());
    bonusNote_->setText(QStringLiteral("Бонусами можно оплатить аксессуары: до ") + saleRubles(view.bonusLimit) +
                        QStringLiteral(". Остаток оплачивается выбранным способом."));
    debtNote_->setVisible(view.debt.isPositive());
    debtNote_->setText(QStringLiteral("К оплате автоматически добавлен долг клиента: ") + saleRubles(view.debt));
    const QString searchText = QString::fromStdString(s.searchText);
    // Written only when it differs: during typing the field already holds this text, and setText()
    // would send the cursor to the end.
    if (search_->text() != searchText) search_->setText(searchText);
    // A search of nothing but spaces counts as empty here and leaves the button hidden.
    clearSearch_->setVisible(!trimText(s.searchText).empty());

    fillGrid(view);
    // A refused bonus gives no sum to pay.
    total_->setText(QStringLiteral("Итого: ") + (view.bonusRefusal ? QStringLiteral("—") : saleRubles(view.toPay)));
    setSaleErrorLine(error_, s.error);
    // A refused bonus blocks the sale as well, in line with the dash shown as the total.
    sell_->setEnabled(!busy && !s.submitting && !view.bonusRefusal);
}

// Rebuilds the goods area from nothing, with three outcomes: a placeholder when no goods are
// available, an empty box when goods exist but none are to be shown, and otherwise a grid of
// tiles.
void QuickShopSaleDialog::fillGrid(const QuickSaleView& view) {
    QLayout* area = goodsArea_->layout();
    clearSaleLayout(area);
    if (view.available->empty()) {
        auto* empty = new EmptyStatePlaceholder(QIcon(), QStringLiteral("Товаров на остатке нет"),
                                                QStringLiteral("Проверьте точку, цены и синхронизацию."), goodsArea_);
        empty->setObjectName(QStringLiteral("quick-shop-sale-empty"));
        area->addWidget(empty);
        return;
    }
    QScrollArea* box = makeSaleListBox(QStringLiteral("quick-shop-sale-box"), goodsArea_);
    // A dialog 580 high gives the list at most 324 px and one 780 high gives it 436, as the cast
    // drops the fraction.
    box->setMaximumHeight(std::min(static_cast<int>(0.56 * dialogHeight_), 440));
    // One row of tiles with its padding: 146 + 2 × 8 + 4 = 166.
    box->setMinimumHeight(kTileHeight + 2 * kTileGap + 4);
    area->addWidget(box);
    if (view.shown.empty()) return;
    auto* grid = new QWidget(box);
    grid->setObjectName(QStringLiteral("quick-shop-sale-grid"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(kTileGap, kTileGap, kTileGap, kTileGap);
    layout->setSpacing(kTileGap);
    // Before the first layout pass goodsArea_ does not have its final width, so the dialog's
    // minimum width serves as the floor.
    const int width = std::max(minimumWidth(), goodsArea_->width()) - 2 * kTileGap;
    // n tiles need n × 280 + (n − 1) × 8, so one added gap turns this into a division by 288. A
    // minimum width of 1510 leaves 1494, and 1502 / 288 gives 5 columns; 580 leaves 564, and 572 /
    // 288 gives 1. The floor of 1 also keeps the division and remainder below from a zero divisor.
    const int columns = std::max(1, (width + kTileGap) / (kTileWidth + kTileGap));
    for (std::size_t index = 0; index < view.shown.size(); ++index) {
        const QuickSaleProductTile tile = buildQuickSaleProductTile(state_, view.shown, index);
        QuickSaleTileInputs inputs;
        inputs.part = tile.product;
        inputs.cartQuantity = tile.quantity;
        inputs.busy = tile.busy;
        inputs.canIncrease = tile.canAdd;
        inputs.onDecrease = tile.decrease;
        inputs.onIncrease = tile.increase;
        // From here to the end of the loop body this name hides the QuickSaleView parameter.
        auto* view = new QuickSaleTile(std::move(inputs), grid);
        // Replaces the object name the tile gave itself in its constructor.
        view->setObjectName(QString::fromStdString(tile.key));
        view->setFixedHeight(kTileHeight);
        view->setMaximumWidth(kTileWidth);
        const int at = static_cast<int>(index);
        // With 5 columns, index 6 lands in row 1, column 1.
        layout->addWidget(view, at / columns, at % columns);
    }
    // The empty row and column past the tiles take the spare space and keep the tiles packed at
    // the top left. rowCount() has to be read after the loop to name the row below the last one.
    layout->setRowStretch(layout->rowCount(), 1);
    layout->setColumnStretch(columns, 1);
    box->setWidget(grid);
    // This has to follow setWidget(), which turns the fill on.
    grid->setAutoFillBackground(false);
}

QCoro::Task<void> showQuickShopSaleDialog(QPointer<QWidget> parent, std::shared_ptr<QuickShopSaleState> state) {
    if (!parent) co_return;
    const QSize windowSize = parent->window()->size();
    const QSize size = quickShopSaleDialogSize(windowSize);
    // The size is captured by value, so the content is laid out for the same window size the
    // frame's width was taken from.
    std::function<QWidget*()> make = [state, windowSize] { return new QuickShopSaleDialog(state, windowSize); };
    std::function<void(QWidget*)> refresh = [](QWidget* content) {
        static_cast<QuickShopSaleDialog*>(content)->refresh();
    };
    SaleDialogBinding binding{&state->mounted, &state->close, &state->redraw};
    // No outer scrolling is asked for, since the list of tiles scrolls by itself.
    co_await showSaleDialogFrame(parent, QStringLiteral("Продажа из магазина"), size.width(), make, refresh, binding,
                                 false);
}

}  // namespace nurv
