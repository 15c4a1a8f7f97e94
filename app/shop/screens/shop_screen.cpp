/*
 * Shows the shop as two stacked pages, the catalogue with its cart and the sales history, under
 * shared tabs and a subtitle. The state, the inputs and the history object hold the data; handlers
 * change them first and then call rebuild(), which derives the changing widgets again. The product
 * and sale lists keep pointers into that data, so replacing the catalogue, the inputs or the
 * loaded sales must be followed by rebuild() before control returns to the event loop. Sales,
 * price editing and corrections go out through the service callbacks.
 */
#include "shop/screens/shop_screen.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "shop/screens/shop_catalog_card_grid.h"
#include "shop/screens/shop_sale_correction_dialog.h"
#include "shop/screens/shop_sale_history_list.h"
#include "shop/screens/shop_scroll_pages.h"
#include "shop/screens/shop_view_style.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/theme/app_colors.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace nurv {

namespace {

constexpr int kNoticeMillis = 4000;

// Text is decoded as UTF-8 because the captions are Cyrillic; the key becomes the object name.
// Auto-default is off so that Enter in a surrounding dialog does not press the button.
QPushButton* shopButton(const char* text, const char* key, AppButtonLook look, QWidget* parent) {
    QPushButton* button = makeAppButton(QString::fromUtf8(text), QString::fromLatin1(key), look, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// Empties a box before rebuild() fills it again. The layout gives up its items with takeAt, and
// deleting an item does not delete its widget, so the two are released separately.
void clearBox(QVBoxLayout* box) {
    while (QLayoutItem* item = box->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The widget may be the very one whose click led here, as when a tab calls selectView
            // and that calls rebuild(). Deleting it at once would destroy the sender in the middle
            // of its signal, so it is hidden now and deleted when the event loop runs again.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// The scroll area's content goes; the new one is set by the caller.
void dropScrollContent(QScrollArea* area) {
    // takeWidget passes ownership to this function. Setting new content without it would make the
    // area delete the old content at once, although a click inside that content, such as adding a
    // product to the cart, can be what started the rebuild.
    if (QWidget* old = area->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
}

QLabel* mutedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(shopRgba(currentAppColors().textSecondary)));
    return label;
}

// Equal stretches above and below keep the two texts in the middle of whatever height the panel
// gets. Callers pass no parent, since the scroll area takes the panel over.
QWidget* emptyPanel(const char* key, const char* title, const char* text, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(key));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 40, 24, 40);
    column->addStretch(1);
    QLabel* heading = shopBoldLabel(QString::fromUtf8(title), panel);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    QLabel* hint = mutedLabel(QString::fromUtf8(text), panel);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addStretch(1);
    return panel;
}

// A scroll area over the page's own background.
QScrollArea* pageScroll(const QString& key, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(key);
    // Lets the area resize its content to the viewport, which the centred empty panel relies on to
    // fill the page.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    area->viewport()->setAutoFillBackground(false);
    return area;
}

// The table layout of the catalogue: a header row and one row per product,
// the rows built a page at a time as the products' area is scrolled.
class ShopCatalogTable : public QWidget {
public:
    using Act = std::function<void(const ShopProduct&, ShopTableAction::Kind)>;
    // The products outlive the table (the screen rebuilds the table whenever
    // its catalogue changes).
    ShopCatalogTable(std::vector<const ShopProduct*> shown, bool busy, bool canEditPart, Act act, int width,
                     QScrollArea* area)
        : shown_(std::move(shown)), busy_(busy), canEditPart_(canEditPart), act_(std::move(act)) {
        setObjectName(QStringLiteral("shop-table"));
        // The width is fixed from the same helper that eventFilter asks later; a different result
        // there is what makes the screen build a new table.
        setFixedWidth(shopCatalogTableWidth(width));
        grid_ = new QGridLayout(this);
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setHorizontalSpacing(12);
        grid_->setVerticalSpacing(0);
        const std::array<const char*, 6> headers = {"Товар", "Артикул / номер", "Точка", "Остаток", "Цена", "Действие"};
        for (int column = 0; column < 6; ++column) {
            QLabel* header = shopBoldLabel(QString::fromUtf8(headers[static_cast<std::size_t>(column)]), this);
            header->setFixedHeight(kHeaderHeight);
            grid_->addWidget(header, 0, column);
            grid_->setColumnStretch(column, column == 0 ? 3 : 2);
        }
        // A page is the rows the view shows and one more.
        const int viewHeight = area != nullptr ? area->viewport()->height() : 0;
        // For a view 662 px high this is (662 - 42) / 62 + 1 = 11 rows. Without an area, or with a
        // view lower than the header, the maximum gives 0 and the page is one row, so addPage
        // still makes progress.
        pageRows_ = static_cast<std::size_t>(std::max(0, viewHeight - kHeaderHeight) / kRowHeight + 1);
        addPage();
        addPagesAsScrolled(area, this, [this] { addPage(); });
    }

private:
    // These heights serve both the page arithmetic and the fixed heights of the cells. The grid
    // has no vertical spacing or margins, so rows take up just what the arithmetic counts;
    // changing either side alone makes the page size wrong.
    static constexpr int kHeaderHeight = 42;
    static constexpr int kRowHeight = 62;

    // Row 0 is the header, so product n sits in grid row n + 1.
    void addPage() {
        if (built_ >= shown_.size()) return;
        const std::size_t end = std::min(shown_.size(), built_ + pageRows_);
        // The empty row after the last product carries the stretch that pushes the rows to the
        // top. That row is about to receive a product, so its stretch is taken away first and
        // given to the new empty row afterwards. With 11 products built, row 12 holds it; after 11
        // more, row 23 does. Left in place, it would open a gap in the middle of the table.
        grid_->setRowStretch(static_cast<int>(built_) + 1, 0);
        for (; built_ < end; ++built_) addRow(*shown_[built_], static_cast<int>(built_) + 1);
        grid_->setRowStretch(static_cast<int>(built_) + 1, 1);
    }

    void addRow(const ShopProduct& product, int row) {
        const QString key = toQString(shopProductKey(product));
        const auto cell = [&](const std::string& text, int column, int lines) {
            auto* label = new QLabel(toQString(text), this);
            label->setWordWrap(lines > 1);
            label->setFixedHeight(kRowHeight);
            label->setMaximumHeight(kRowHeight);
            label->setObjectName(QStringLiteral("shop-table-cell:%1:%2").arg(key).arg(column));
            grid_->addWidget(label, row, column);
        };
        cell(shopProductTitle(product), 0, 2);
        cell(shopTableArticleText(product), 1, 1);
        cell(shopProductPointName(product), 2, 2);
        cell(std::to_string(shopProductStock(product)) + " шт.", 3, 1);
        cell(shopTablePriceText(product), 4, 1);
        // The busy flag and the edit right are those of the moment the table was built. The table
        // does not follow later changes; the screen replaces it on rebuild().
        const ShopTableAction action = shopTableAction(product, busy_, canEditPart_);
        QPushButton* button = makeAppButton(toQString(action.label), QStringLiteral("shop-table-action:") + key,
                                            AppButtonLook::text, this);
        button->setAutoDefault(false);
        button->setEnabled(action.enabled);
        // The handler keeps its own copy of the product and the action kind decided above, so a
        // click does what the caption promised without reading the catalogue again.
        QObject::connect(button, &QPushButton::clicked, this,
                         [act = act_, product, kind = action.kind] { act(product, kind); });
        grid_->addWidget(button, row, 5, Qt::AlignLeft | Qt::AlignVCenter);
    }

    std::vector<const ShopProduct*> shown_;
    bool busy_ = false;
    bool canEditPart_ = false;
    Act act_;
    QGridLayout* grid_ = nullptr;
    // Fixed by the constructor for the life of the table and at least 1.
    std::size_t pageRows_ = 1;
    // Number of products that already have a row, and so the index of the next one to build.
    std::size_t built_ = 0;
};

}  // namespace

// The three callbacks are connected directly, without a check, so each must hold a function;
// buildCartBar sets them all. The bar is a snapshot: rebuildCatalog replaces it after a change of
// the cart or of the checkout state.
ShopCartBar::ShopCartBar(ShopCartBarInputs inputs, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("shop-cart"));
    setShopCardFrame(this, currentAppColors().surface, 1, currentAppColors().border);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    auto* text = shopBoldLabel(toQString(inputs.text), this);
    text->setObjectName(QStringLiteral("shop-cart-text"));
    row->addWidget(text, 1);
    QPushButton* items = makeAppButton(QStringLiteral("Товары (%1)").arg(inputs.quantity),
                                       QStringLiteral("shop-cart-items"), AppButtonLook::outlined, this);
    items->setAutoDefault(false);
    // The cart may be looked at and cleared while the workspace is busy, but not during a
    // checkout, which works from the cart's content. Starting a checkout needs both to be idle.
    items->setEnabled(!inputs.checkoutInProgress);
    QObject::connect(items, &QPushButton::clicked, this, inputs.onItems);
    QPushButton* clear = shopButton("Очистить", "shop-cart-clear", AppButtonLook::text, this);
    clear->setEnabled(!inputs.checkoutInProgress);
    QObject::connect(clear, &QPushButton::clicked, this, inputs.onClear);
    QPushButton* checkout =
        makeAppButton(inputs.checkoutInProgress ? QStringLiteral("Оформление…") : QStringLiteral("Перейти к оплате"),
                      QStringLiteral("shop-cart-checkout"), AppButtonLook::filled, this);
    checkout->setAutoDefault(false);
    checkout->setEnabled(!inputs.busy && !inputs.checkoutInProgress);
    QObject::connect(checkout, &QPushButton::clicked, this, inputs.onCheckout);
    row->addWidget(items);
    row->addWidget(clear);
    row->addWidget(checkout);
}

// Lays out one state of the cart; the dialog frame makes a new one after a change. The parts come
// from the list taken when the dialog was opened, the quantities from the live cart. The list
// therefore fixes the order and the largest set of rows.
ShopCartDialog::ShopCartDialog(QPointer<ShopScreen> self, std::vector<PartStockRecord> taken,
                               std::function<void()> rebuild, QWidget* parent)
    : QWidget(parent) {
    QWidget* body = this;
    body->setObjectName(QStringLiteral("shop-cart-dialog"));
    body->setMinimumSize(480, 300);
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(16, 12, 16, 12);
    for (const PartStockRecord& part : taken) {
        // The frame can ask for new content after the screen has gone; the dialog then has no rows
        // instead of reading a destroyed state.
        if (!self) break;
        const auto found = self->state().cart.find(part.id);
        // A part reduced until it left the cart loses its row here. It stays in the taken list, so
        // it would show again if it came back into the cart.
        if (found == self->state().cart.end()) continue;
        auto* line = new QWidget(body);
        line->setObjectName(QStringLiteral("shop-cart-row:%1").arg(part.id));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout();
        texts->addWidget(shopBoldLabel(toQString(part.name), line));
        QLabel* detail = mutedLabel(toQString(shopCartLineText(found->second, part)), line);
        detail->setObjectName(QStringLiteral("shop-cart-line:%1").arg(part.id));
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        QPushButton* minus = makeAppButton(QStringLiteral("−"), QStringLiteral("shop-cart-minus:%1").arg(part.id),
                                           AppButtonLook::outlined, line);
        minus->setToolTip(QStringLiteral("Уменьшить количество"));
        QPushButton* plus = makeAppButton(QStringLiteral("+"), QStringLiteral("shop-cart-plus:%1").arg(part.id),
                                          AppButtonLook::outlined, line);
        plus->setToolTip(QStringLiteral("Увеличить количество"));
        const std::int64_t id = part.id;
        // The handlers capture the guarded screen and values, not this widget, because the rebuild
        // replaces the widget along with its buttons.
        QObject::connect(minus, &QPushButton::clicked, line, [self, id, rebuild] {
            if (!self) return;
            self->removeOneFromCart(id);
            // Waits for the event loop, because rebuilding inside the click would replace the
            // button that is still sending it. With the screen as context, the pending call is
            // dropped if the screen is destroyed first.
            QTimer::singleShot(0, self.data(), rebuild);
        });
        QObject::connect(plus, &QPushButton::clicked, line, [self, part, rebuild] {
            if (!self) return;
            self->addToCart(part);
            QTimer::singleShot(0, self.data(), rebuild);
        });
        row->addWidget(minus);
        row->addWidget(plus);
        rows->addWidget(line);
    }
    rows->addStretch(1);
}

// The order matters. The history object must exist before the first rebuild(), which reads it, and
// the stored preferences must be in the state before the filters are applied. The page is built
// before the search text is set, because building it creates the field.
ShopScreen::ShopScreen(ShopScreenInputs inputs, ShopScreenServices services, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), services_(std::move(services)) {
    setObjectName(QStringLiteral("shop_screen"));
    const Clock& clock = services_.clock != nullptr ? *services_.clock : Clock::system();
    history_ = std::make_unique<ShopSalesHistory>(services_.historyLoader, clock);
    // The history starts with today as both ends of the period. Nothing is loaded yet; that waits
    // until the history is first opened.
    history_->periodFrom = history_->periodTo = formatDateDayMonthYear(clock.now().toLocal());
    // Links the history object to the display: a load reports its changes through this signal, and
    // the page follows by rebuilding, so the loading code needs no access to the widgets.
    QObject::connect(history_.get(), &ShopSalesHistory::changed, this, [this] { rebuild(); });
    if (services_.preferences != nullptr) {
        try {
            services_.preferences->loadUserViewPreferences({"shop.search", "shop.section", "shop.category"});
        } catch (...) {
            // The defaults stay when the stored values cannot be read.
        }
        applyShopPreferences(state_, services_.preferences->readUserViewPreference("shop.search"),
                             services_.preferences->readUserViewPreference("shop.section"),
                             services_.preferences->readUserViewPreference("shop.category"));
    }

    buildShopPage();
    catalog_ = buildShopCatalog(inputs_.workspace.parts, inputs_.workspace.bikes);
    index_ = buildShopSearchIndex(inputs_.workspace.parts);
    {
        // Without the blocker, setting the text would run the field's handler, which rebuilds and
        // writes the preferences that have just been read. The rebuild below covers it once.
        const QSignalBlocker blocker(search_);
        search_->setText(toQString(state_.search));
    }
    rebuild();
}

ShopScreen::~ShopScreen() = default;

// Makes the lasting frame of the screen. Parts that change as a whole (tabs, chips, cart bar) get
// an empty box here, which rebuild() clears and fills; fields and combo boxes are made once and
// updated in place, so typing in the search field keeps its focus and cursor.
void ShopScreen::buildShopPage() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Магазин"), this);
    title->setObjectName(QStringLiteral("shop-title"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* switchRow = new QHBoxLayout();
    viewTabsBox_ = new QVBoxLayout();
    switchRow->addLayout(viewTabsBox_);
    subtitle_ = mutedLabel(QString(), this);
    subtitle_->setObjectName(QStringLiteral("shop-subtitle"));
    subtitle_->setWordWrap(false);
    switchRow->addWidget(subtitle_, 1);
    column->addLayout(switchRow);

    pages_ = new QStackedWidget(this);
    auto* catalogPage = new QWidget(pages_);
    auto* catalogColumn = new QVBoxLayout(catalogPage);
    catalogColumn->setContentsMargins(0, 0, 0, 0);
    catalogColumn->setSpacing(8);
    catalogColumn->addWidget(buildCatalogToolbar());
    tabsBox_ = new QVBoxLayout();
    catalogColumn->addLayout(tabsBox_);
    catalogColumn->addWidget(buildFilterRow());
    products_ = pageScroll(QStringLiteral("shop-products"), catalogPage);
    // The viewport is watched, not the area, because its width is what the cards and the table
    // have to fit: it excludes the scroll bar.
    products_->viewport()->installEventFilter(this);
    catalogColumn->addWidget(products_, 1);
    cartBox_ = new QVBoxLayout();
    catalogColumn->addLayout(cartBox_);
    pages_->addWidget(catalogPage);

    // The history's page is filled when it is first shown.
    historyPage_ = new QWidget(pages_);
    pages_->addWidget(historyPage_);
    column->addWidget(pages_, 1);

    const AppColors& colors = currentAppColors();
    // Not added to a layout, so that it floats above the page without moving it. For this reason
    // notice() and resizeEvent() have to place it by hand.
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("shop-notice"));
    notice_->setWordWrap(true);
    notice_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 10px; }")
                               .arg(shopRgba(colors.titleBarBackground), shopRgba(colors.onPrimary)));
    notice_->hide();
}

// Runs once, from the first rebuild() that shows the history. The list pointer, set near the end,
// doubles as the mark that the page exists.
void ShopScreen::buildHistoryPage() {
    auto* historyColumn = new QVBoxLayout(historyPage_);
    historyColumn->setContentsMargins(0, 0, 0, 0);
    historyColumn->setSpacing(8);
    historyColumn->addWidget(buildHistoryToolbar());
    {
        // The blocker is essential here: the field's handler calls rebuild(), and as the list
        // pointer is still null, that would start building this page a second time inside the
        // first.
        const QSignalBlocker blocker(historySearchField_);
        historySearchField_->setText(toQString(historySearch_));
    }
    historyError_ = shopBoldLabel(QString(), historyPage_);
    historyError_->setObjectName(QStringLiteral("shop-history-error"));
    historyError_->setWordWrap(true);
    const AppColors& colors = currentAppColors();
    historyError_->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 8px; }")
            .arg(shopRgba(colors.warningTint), shopRgba(colors.text)));
    historyColumn->addWidget(historyError_);
    historyList_ = pageScroll(QStringLiteral("shop-history-scroll"), historyPage_);
    historyColumn->addWidget(historyList_, 1);
}

void ShopScreen::setInputs(ShopScreenInputs inputs) {
    // Compared before the move below, which overwrites the old key.
    const bool pointChanged = inputs.pointKey != inputs_.pointKey;
    inputs_ = std::move(inputs);
    // The catalogue and the search index are derived from the workspace and must be renewed
    // together with it. Until rebuild() has run, shown_ still points into the former catalogue, so
    // nothing may use it between these lines.
    catalog_ = buildShopCatalog(inputs_.workspace.parts, inputs_.workspace.bikes);
    index_ = buildShopSearchIndex(inputs_.workspace.parts);
    rebuild();
    // The history is reloaded for another point only while it is on screen.
    if (pointChanged && state_.view == ShopView::history) static_cast<void>(reloadHistory());
}

// Carries filters, cart, period and loaded sales from one screen to another. The workspace, the
// catalogue and the services stay this screen's own, and the closing rebuild() applies the taken
// state to them.
void ShopScreen::adoptStateFrom(const ShopScreen& other) {
    state_ = other.state_;
    // A checkout under way belongs to the other screen, and its coroutine resets the flag there.
    // Copied as true, the flag would stay set here and keep the cart locked.
    state_.checkoutInProgress = false;
    historySearch_ = other.historySearch_;
    history_->periodFrom = other.history_->periodFrom;
    history_->periodTo = other.history_->periodTo;
    history_->salesHistory = other.history_->salesHistory;
    history_->salesHistoryLoaded = other.history_->salesHistoryLoaded;
    history_->salesHistoryMessage = other.history_->salesHistoryMessage;
    {
        const QSignalBlocker blocker(search_);
        search_->setText(toQString(state_.search));
    }
    // A history page already filled shows what was taken over; one filled
    // later starts from it.
    if (historySearchField_ != nullptr) {
        // Only the search field needs the blocker. The date fields react to editingFinished, which
        // setText does not emit, so filling them starts no load.
        const QSignalBlocker blocker(historySearchField_);
        historySearchField_->setText(toQString(historySearch_));
        dateFrom_->setText(toQString(history_->periodFrom));
        dateTo_->setText(toQString(history_->periodTo));
    }
    rebuild();
}

// Service callbacks are tested at the click, so a missing one leaves a button without effect.
// Receiving bikes is the exception: its button is hidden when no callback was given.
QWidget* ShopScreen::buildCatalogToolbar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("shop_toolbar"));
    auto* lines = new QVBoxLayout(bar);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    auto* second = new QHBoxLayout();
    second->setSpacing(8);
    lines->addLayout(row);
    lines->addLayout(second);
    QPushButton* sellBike = shopButton("Продать велосипед", "shop-sell-bike", AppButtonLook::filled, bar);
    QObject::connect(sellBike, &QPushButton::clicked, this, [this] {
        if (services_.startBikeSale) services_.startBikeSale(std::nullopt, std::nullopt, std::nullopt);
    });
    QPushButton* sellGoods = shopButton("Продать товар", "shop-sell-goods", AppButtonLook::outlined, bar);
    QObject::connect(sellGoods, &QPushButton::clicked, this, [this] {
        if (services_.sellGoods) services_.sellGoods();
    });
    QPushButton* addBike = shopButton("Добавить новый велосипед", "shop-add-bike", AppButtonLook::outlined, bar);
    QObject::connect(addBike, &QPushButton::clicked, this, [this] {
        if (services_.addNewBike) services_.addNewBike();
    });
    QPushButton* receiveBikes =
        shopButton("Поступление велосипедов", "shop-receive-bikes", AppButtonLook::outlined, bar);
    QObject::connect(receiveBikes, &QPushButton::clicked, this, [this] {
        if (services_.receiveNewBikes) services_.receiveNewBikes();
    });
    receiveBikes->setVisible(static_cast<bool>(services_.receiveNewBikes));
    auto* separator = new QFrame(bar);
    separator->setFrameShape(QFrame::VLine);
    search_ = new QLineEdit(bar);
    search_->setObjectName(QStringLiteral("shop-search"));
    search_->setPlaceholderText(QStringLiteral("Название, артикул, инв. номер"));
    search_->setAccessibleName(QStringLiteral("Поиск"));
    search_->setFixedWidth(310);
    // Runs on each change of the text, so the list narrows while typing. The state is updated
    // first because rebuild() filters by it.
    QObject::connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        state_.search = text.toStdString();
        rebuild();
        savePreferences();
    });
    category_ = new QComboBox(bar);
    category_->setMinimumWidth(220);
    category_->setObjectName(QStringLiteral("shop-category"));
    category_->setAccessibleName(QStringLiteral("Категория"));
    // The activated signal comes from a choice by the user, not from setting the index in code, so
    // fillCombo cannot set this off. The item data is stored, not the caption: «Все» has empty
    // data and so yields an empty category.
    QObject::connect(category_, &QComboBox::activated, this, [this](int at) {
        state_.category = category_->itemData(at).toString().toStdString();
        rebuild();
        savePreferences();
    });
    QPushButton* reset = shopButton("Сброс", "shop-reset", AppButtonLook::text, bar);
    QObject::connect(reset, &QPushButton::clicked, this, [this] {
        resetShopFilters(state_);
        {
            // Clearing the field would otherwise rebuild and save through its own handler, and
            // then both would be repeated below.
            const QSignalBlocker blocker(search_);
            search_->clear();
        }
        rebuild();
        savePreferences();
    });
    QPushButton* refresh = shopButton("Обновить", "shop-refresh", AppButtonLook::text, bar);
    QObject::connect(refresh, &QPushButton::clicked, this, [this] {
        if (services_.refresh) services_.refresh();
    });
    row->addWidget(sellBike);
    row->addWidget(sellGoods);
    row->addWidget(addBike);
    row->addWidget(receiveBikes);
    row->addWidget(separator);
    row->addWidget(refresh);
    row->addStretch(1);
    second->addWidget(new QLabel(QStringLiteral("Поиск"), bar));
    second->addWidget(search_);
    second->addWidget(new QLabel(QStringLiteral("Категория"), bar));
    second->addWidget(category_);
    second->addWidget(reset);
    second->addStretch(1);
    // Assigns the whole list, while buildFilterRow appends to it. The toolbar must therefore be
    // built before the filter row, or the filter boxes would drop out of the controls that are
    // disabled while busy.
    catalogControls_ = {sellBike, sellGoods, addBike, receiveBikes, search_, category_, reset, refresh};
    return bar;
}

QWidget* ShopScreen::buildFilterRow() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("shop_filters"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // One lambda serves three filters: the member pointer says which string of the state the box
    // writes, and the combo's item data is its value. Unlike the category, a choice here is not
    // followed by a save.
    const auto combo = [this, bar, row](const char* label, const char* key, std::string ShopScreenState::*field) {
        row->addWidget(new QLabel(QString::fromUtf8(label), bar));
        auto* box = new QComboBox(bar);
        box->setMinimumWidth(170);
        box->setObjectName(QString::fromLatin1(key));
        box->setAccessibleName(QString::fromUtf8(label));
        QObject::connect(box, &QComboBox::activated, this, [this, box, field](int at) {
            state_.*field = box->itemData(at).toString().toStdString();
            rebuild();
        });
        row->addWidget(box);
        catalogControls_.push_back(box);
        return box;
    };
    point_ = combo("Точка", "shop-point", &ShopScreenState::point);
    stock_ = combo("Остаток", "shop-stock", &ShopScreenState::stock);
    price_ = combo("Цена", "shop-price", &ShopScreenState::price);
    // The caption is empty because rebuildCatalog sets it from the current layout. The button is
    // not among the catalogue controls, so the layout can be switched while the workspace is busy.
    layoutToggle_ = shopButton("", "shop-layout-toggle", AppButtonLook::outlined, bar);
    QObject::connect(layoutToggle_, &QPushButton::clicked, this, [this] {
        state_.tableLayout = !state_.tableLayout;
        rebuild();
    });
    row->addWidget(layoutToggle_);
    row->addStretch(1);
    return bar;
}

QWidget* ShopScreen::buildHistoryToolbar() {
    auto* bar = new QWidget(historyPage_);
    bar->setObjectName(QStringLiteral("shop_history_toolbar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    historySearchField_ = new QLineEdit(bar);
    historySearchField_->setObjectName(QStringLiteral("shop-history-search"));
    historySearchField_->setPlaceholderText(QStringLiteral("Товар, клиент, сотрудник или сумма"));
    historySearchField_->setAccessibleName(QStringLiteral("Поиск"));
    historySearchField_->setFixedWidth(310);
    // The search works on the sales already loaded, so a rebuild is enough; the dates decide what
    // is loaded and need a reload.
    QObject::connect(historySearchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        historySearch_ = text.toStdString();
        rebuild();
    });
    // Makes a date field bound to one end of the period through the member pointer. It starts from
    // the history's present value, which may have been taken over from another screen before this
    // page was built.
    const auto dateField = [this, bar, row](const char* label, const char* key, std::string ShopSalesHistory::*field) {
        row->addWidget(new QLabel(QString::fromUtf8(label), bar));
        auto* edit = new QLineEdit(bar);
        edit->setObjectName(QString::fromLatin1(key));
        edit->setFixedWidth(110);
        edit->setText(toQString(history_.get()->*field));
        QObject::connect(edit, &QLineEdit::editingFinished, this, [this, edit, field] {
            const std::string text = edit->text().toStdString();
            // editingFinished comes on Enter and again when the field loses focus. Without the
            // comparison the same period would be loaded twice, and merely leaving the field would
            // start a load.
            if (text == history_.get()->*field) return;
            history_.get()->*field = text;
            static_cast<void>(reloadHistory());
        });
        row->addWidget(edit);
        return edit;
    };
    row->addWidget(new QLabel(QStringLiteral("Поиск"), bar));
    row->addWidget(historySearchField_);
    dateFrom_ = dateField("Дата от", "shop-history-from", &ShopSalesHistory::periodFrom);
    dateTo_ = dateField("до", "shop-history-to", &ShopSalesHistory::periodTo);
    // An empty start stands for today, and the end is today in both cases. The clock is read at
    // the click, so after midnight «Сегодня» means the new day. The fields are updated by hand,
    // since they do not follow the history's period by themselves.
    const auto setPeriod = [this](const std::string& from) {
        const Clock& clock = history_->clock();
        history_->periodFrom = from.empty() ? formatDateDayMonthYear(clock.now().toLocal()) : from;
        history_->periodTo = formatDateDayMonthYear(clock.now().toLocal());
        dateFrom_->setText(toQString(history_->periodFrom));
        dateTo_->setText(toQString(history_->periodTo));
        static_cast<void>(reloadHistory());
    };
    QPushButton* today = shopButton("Сегодня", "shop-history-today", AppButtonLook::outlined, bar);
    QObject::connect(today, &QPushButton::clicked, this, [setPeriod] { setPeriod(std::string()); });
    QPushButton* allTime = shopButton("Всё время", "shop-history-all-time", AppButtonLook::outlined, bar);
    QObject::connect(allTime, &QPushButton::clicked, this, [setPeriod] { setPeriod("01.01.2020"); });
    QPushButton* refresh = shopButton("Обновить", "shop-history-refresh", AppButtonLook::text, bar);
    // Unlike the period buttons, this one has the local data reloaded first, which can change the
    // names and points shown with the sales.
    QObject::connect(refresh, &QPushButton::clicked, this, [this] { static_cast<void>(refreshHistory()); });
    row->addWidget(today);
    row->addWidget(allTime);
    row->addWidget(refresh);
    row->addStretch(1);
    // buildSalesHistoryBody disables these while a load is running, so they cannot start a second
    // one on top of it.
    historyControls_ = {historySearchField_, dateFrom_, dateTo_, today, allTime, refresh};
    return bar;
}

// Fills a box anew on each rebuild, since the choices follow the catalogue. «Все» takes index 0
// with empty data, so with the choices A and B a value of B selects index 2, and an empty value
// stays at «Все».
void ShopScreen::fillCombo(QComboBox* combo, const std::vector<std::string>& choices, const std::string& value) {
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(QStringLiteral("Все"), QString());
    int current = 0;
    for (const std::string& choice : choices) {
        combo->addItem(toQString(choice), toQString(choice));
        if (choice == value) current = combo->count() - 1;
    }
    combo->setCurrentIndex(current);
}

// The single way to bring the widgets in line with the data. Both pages are refreshed whichever is
// in view, so switching tabs shows current content.
void ShopScreen::rebuild() {
    const bool historyShown = state_.view == ShopView::history;
    // Must come before the page is switched and the body filled, as both would otherwise meet an
    // empty page.
    if (historyShown && historyList_ == nullptr) buildHistoryPage();
    clearBox(viewTabsBox_);
    // The tabs are locked while the workspace is busy or a history load is running, so the view
    // cannot change under either.
    viewTabsBox_->addWidget(new ShopViewTabs(
        state_.view, !inputs_.busy && !history_->salesHistoryLoading, [this](ShopView view) { selectView(view); },
        this));
    pages_->setCurrentIndex(historyShown ? 1 : 0);
    rebuildCatalog();
    buildSalesHistoryBody();
}

void ShopScreen::rebuildCatalog() {
    // The category in force can differ from the one in the state, so the filter and the combo box
    // below both take the effective value; using the state in one of them could show a category
    // other than the one applied.
    const std::string category = effectiveShopCategory(catalog_, state_);
    shown_ = filterShopCatalog(catalog_, state_, category, index_);
    // Both pages share the subtitle. Each writes it only when its own view is chosen, since both
    // are rebuilt every time.
    if (state_.view == ShopView::catalog)
        subtitle_->setText(toQString(shopCatalogStatusText(shown_.size(), catalog_.size())));
    for (QWidget* control : catalogControls_) control->setEnabled(!inputs_.busy);
    fillCombo(category_, shopCategoryOptions(catalog_, state_.section), category);
    fillCombo(point_, shopPointOptions(catalog_), state_.point);
    fillCombo(stock_, {kShopStockInStock, kShopStockOutOfStock}, state_.stock);
    fillCombo(price_, {kShopPriceWith, kShopPriceWithout}, state_.price);
    layoutToggle_->setText(state_.tableLayout ? QStringLiteral("Карточки") : QStringLiteral("Таблица"));
    layoutToggle_->setToolTip(state_.tableLayout ? QStringLiteral("Показать карточки")
                                                 : QStringLiteral("Показать таблицу"));
    clearBox(tabsBox_);
    // Counts stand in the order of kShopCatalogFilters, which the chips must share. They are taken
    // over the whole catalogue, so searching or filtering does not change them. The array has five
    // places; a sixth filter needs it enlarged.
    std::array<std::size_t, 5> counts{};
    for (std::size_t i = 0; i < kShopCatalogFilters.size(); ++i)
        counts[i] = countShopSection(catalog_, kShopCatalogFilters[i]);
    tabsBox_->addWidget(new ShopCategoryChips(
        state_.section, counts, !inputs_.busy,
        [this](ShopSection section) {
            // The callback runs inside a click on the chips that rebuild() is about to replace,
            // which clearBox allows for by deleting them later.
            selectShopSection(state_, section);
            rebuild();
            savePreferences();
        },
        this));
    rebuildProducts();
    clearBox(cartBox_);
    // An empty cart has no bar, and the products get the space.
    if (!state_.cart.empty()) cartBox_->addWidget(buildCartBar());
}

void ShopScreen::rebuildProducts() {
    // Until the products' area has its first size the grid waits for it:
    // one built at the page's construction size would be built again at once.
    if (!productsSized_) return;
    dropScrollContent(products_);
    setShopScrollContent(products_, buildProducts(shown_));
}

// Builds the content for the present layout and remembers the measure it was built for, the
// table's width or the number of columns. eventFilter compares these later to tell whether a
// resize needs a new build.
QWidget* ShopScreen::buildProducts(const std::vector<const ShopProduct*>& shown) {
    if (shown.empty())
        return emptyPanel("shop-empty", "В магазине ничего не найдено", "Проверьте поиск, категорию или синхронизацию.",
                          nullptr);
    // Keeps the width positive for the column and width helpers when the viewport has none yet.
    const int width = std::max(1, products_->viewport()->width());
    if (state_.tableLayout) {
        const auto act = [this](const ShopProduct& product, ShopTableAction::Kind kind) {
            // Pricing is decided first, since a product of whatever kind may need its price set
            // before it can be sold. After that a new bike with its part record and a used bike go
            // to the sale form, and other products with a part go to the cart.
            if (kind == ShopTableAction::Kind::setPrice) {
                if (product.part && services_.editPartCard) services_.editPartCard(*product.part);
                return;
            }
            if (product.kind == ShopProductKind::newBike && product.part && services_.startBikeSale)
                services_.startBikeSale(std::string("new"), product.part, std::nullopt);
            else if (product.kind == ShopProductKind::oldBike && product.usedBike && services_.startBikeSale)
                services_.startBikeSale(std::string("old"), std::nullopt, product.usedBike);
            else if (product.part)
                addToCart(*product.part);
        };
        // The same 4 px must be taken off here, in the table's constructor call and in
        // eventFilter. If they differed, the comparison could fail on each resize and rebuild the
        // table without need.
        tableWidth_ = shopCatalogTableWidth(width - 4);
        return new ShopCatalogTable(shown, inputs_.busy, static_cast<bool>(services_.editPartCard), act, width - 4,
                                    products_);
    }
    return buildShopCatalogCardGrid(shown, width);
}

// Prepares what the tiles share: the actions, the photo services and the way to open a product
// card. The grid itself calls the tile maker when it needs a tile.
QWidget* ShopScreen::buildShopCatalogCardGrid(const std::vector<const ShopProduct*>& shown, int width) {
    gridColumns_ = shopCardGridColumns(width);
    ShopProductTileActions actions;
    actions.onSellNewBike = [this](const PartStockRecord& part) {
        if (services_.startBikeSale) services_.startBikeSale(std::string("new"), part, std::nullopt);
    };
    actions.onSellUsedBike = [this](const InventoryItemRecord& bike) {
        if (services_.startBikeSale) services_.startBikeSale(std::string("old"), std::nullopt, bike);
    };
    actions.onAddToCart = [this](const PartStockRecord& part) { addToCart(part); };
    actions.editPartCard = services_.editPartCard;
    ShopProductCardContext card;
    card.assetIndex = services_.assetIndex;
    card.photoServices = services_.photoServices;
    QPointer<ShopScreen> self(this);
    // Guarded because this callback is copied into the actions of the tiles and may be held longer
    // than the screen exists.
    card.showProductCard = [self](ShopProductCardInputs inputs) {
        if (self) static_cast<void>(showShopProductCard(QPointer<QWidget>(self.data()), std::move(inputs)));
    };
    actions.productCard = card;
    // The grid lives in the screen's products area: the screen outlives it.
    ShopCatalogCardGrid::TileMaker makeTile = [this, actions](const ShopProduct& product, QWidget* grid) {
        ShopProductTileInputs tile;
        tile.product = product;
        if (product.part) {
            // The quantity is read from the cart when the tile is made. A tile does not follow the
            // cart, which is why addToCart rebuilds after a success.
            const auto found = state_.cart.find(product.part->id);
            tile.cartQuantity = found == state_.cart.end() ? 0 : found->second;
        }
        tile.busy = inputs_.busy;
        tile.hasPartsServices = static_cast<bool>(services_.editPartCard);
        tile.photoServices = services_.photoServices;
        return new ShopProductTile(tile, actions, grid);
    };
    return new ShopCatalogCardGrid(shown, gridColumns_, std::move(makeTile), products_);
}

// Made without a parent; the box it is put into gives it one. The bar's callbacks capture this
// screen, which owns the bar.
QWidget* ShopScreen::buildCartBar() {
    ShopCartBarInputs bar;
    bar.text = shopCartBarText(state_.cart, inputs_.workspace.parts);
    bar.quantity = shopCartQuantitySum(state_.cart);
    bar.checkoutInProgress = state_.checkoutInProgress;
    bar.busy = inputs_.busy;
    bar.onItems = [this] { showCartDialog(); };
    bar.onClear = [this] {
        // Checked again at the click, so that the cart is not emptied under a running checkout.
        if (state_.checkoutInProgress) return;
        state_.cart.clear();
        rebuild();
    };
    bar.onCheckout = [this] { static_cast<void>(checkoutShopCart()); };
    return new ShopCartBar(std::move(bar));
}

// The reduction itself is left to the state helper. The dialog calls this and then rebuilds its
// own rows, as rebuild() here updates the screen alone.
void ShopScreen::removeOneFromCart(std::int64_t partId) {
    removeOneFromShopCart(state_, partId);
    rebuild();
}

// Used by the tiles, the table and the plus button of the cart dialog. The helper decides against
// the workspace's parts and the busy flag; a refusal changes nothing on screen, apart from a
// notice if the helper has a text for that result.
void ShopScreen::addToCart(const PartStockRecord& part) {
    const ShopCartAddResult result = addShopProductToCart(state_, inputs_.workspace.parts, part, inputs_.busy);
    if (result == ShopCartAddResult::added) {
        rebuild();
        return;
    }
    const std::string text = shopCartAddNotice(result);
    if (!text.empty()) notice(text);
}

// Sells the cart through the service and empties it only after the service has returned true. If
// it returns false, the cart stays without a notice; if it throws, the cart stays and a notice is
// shown.
QCoro::Task<void> ShopScreen::checkoutShopCart() {
    if (state_.checkoutInProgress || state_.cart.empty() || inputs_.busy || !services_.sellCart) co_return;
    QPointer<ShopScreen> self(this);
    // Set before the first suspension, so a second click arriving during the wait is turned away
    // by the check above, and the rebuild shows the locked bar at once.
    state_.checkoutInProgress = true;
    rebuild();
    bool saved = false;
    bool failed = false;
    try {
        // The call itself is inside the try as well, so an exception thrown before a task is
        // returned is handled like one from the wait.
        QCoro::Task<bool> sale = services_.sellCart(state_.cart);
        saved = co_await std::move(sale);
    } catch (...) {
        failed = true;
    }
    // The screen can be destroyed during the wait. Members may be touched again only after this
    // check.
    if (!self) co_return;
    if (saved) state_.cart.clear();
    if (failed) notice(kShopCartCheckFailedNotice);
    state_.checkoutInProgress = false;
    rebuild();
}

// The dialog gets a guarded pointer and its own list of parts, so it can stay open over changes of
// the workspace. Its builder runs again after each plus or minus and reads the new quantities from
// the screen.
void ShopScreen::showCartDialog() {
    if (state_.checkoutInProgress) return;
    // The rows of the parts in the cart when the bar was built.
    const std::vector<PartStockRecord> taken = shopCartParts(state_.cart, inputs_.workspace.parts);
    QPointer<ShopScreen> self(this);
    DialogContentBuilder builder = [self, taken](DialogRebuild rebuild) -> QWidget* {
        return shopDialogBody(new ShopCartDialog(self, taken, std::move(rebuild)));
    };
    ActionDialogOptions options;
    options.width = 480;
    // The footer is built apart from the rows and holds just the closing button, because changes
    // in the dialog act on the cart at once and there is nothing to confirm.
    options.footerBuilder = [](DialogRebuild, DialogClose close) -> QWidget* {
        auto* bar = new QWidget();
        auto* row = new QHBoxLayout(bar);
        row->addStretch(1);
        QPushButton* done = shopButton("Готово", "shop-cart-done", AppButtonLook::filled, bar);
        QObject::connect(done, &QPushButton::clicked, bar, [close] { close(); });
        row->addWidget(done);
        return bar;
    };
    static_cast<void>(
        showActionDialog(QPointer<QWidget>(this), builder, QStringLiteral("Корзина — ещё не оформлена"), options));
}

void ShopScreen::selectView(ShopView view) {
    // A refusal by the helper, reported as false, leaves the page as it is and avoids a needless
    // rebuild.
    if (!switchShopView(state_, view)) return;
    rebuild();
    // The history is loaded on its first opening; later visits show the sales already held until
    // the period is changed or a refresh is asked for. The page has been built by the rebuild
    // above, so the load finds it ready to show progress.
    if (view == ShopView::history && !history_->salesHistoryLoaded) static_cast<void>(reloadHistory());
}

// The local data goes first so that the history is drawn over the renewed workspace. A failure of
// that step is dropped, and the load still follows.
QCoro::Task<void> ShopScreen::refreshHistory() {
    QPointer<ShopScreen> self(this);
    if (services_.reloadLocalData) {
        std::exception_ptr failure;
        try {
            QCoro::Task<void> reload = services_.reloadLocalData();
            co_await std::move(reload);
        } catch (...) {
            // The workspace keeps its lists; the history still reloads.
            failure = std::current_exception();
        }
        static_cast<void>(failure);
    }
    // Checked after the wait, as reloading the local data may have replaced this screen.
    if (self) co_await self->reloadHistory();
}

// Passes a guarded pointer to the history object, not the screen: the object goes with the screen
// and the pointer then becomes null. The result comes back through the changed signal connected in
// the constructor.
QCoro::Task<void> ShopScreen::reloadHistory() {
    QPointer<ShopSalesHistory> history(history_.get());
    co_await loadSalesHistoryForPeriod(history);
}

// Picks one of three contents: a progress bar during a first load, a hint when no sale matches,
// otherwise the rows. During a later load the rows of the previous one stay visible while the
// controls are locked.
void ShopScreen::buildSalesHistoryBody() {
    // rebuild() calls this for the catalogue view too, when the history page may not have been
    // built yet.
    if (historyList_ == nullptr) return;
    const bool loading = history_->salesHistoryLoading;
    for (QWidget* control : historyControls_) control->setEnabled(!loading);
    std::vector<const ShopSaleHistoryEntry*> shown =
        filterSalesHistory(history_->salesHistory, historySearch_, inputs_.workspace);
    if (state_.view == ShopView::history)
        subtitle_->setText(loading ? QStringLiteral("загрузка истории…")
                                   : QStringLiteral("продаж %1").arg(static_cast<qulonglong>(shown.size())));
    historyError_->setText(toQString(history_->salesHistoryMessage));
    historyError_->setVisible(!history_->salesHistoryMessage.empty());
    // Must come before a new list is made: the list puts itself into the area ahead of its first
    // rows only if the area is empty.
    dropScrollContent(historyList_);
    if (loading && !history_->salesHistoryLoaded) {
        auto* progress = new QProgressBar();
        progress->setObjectName(QStringLiteral("shop-history-progress"));
        // A range from 0 to 0 makes the bar show activity without a percentage, as the length of
        // the load is not known.
        progress->setRange(0, 0);
        setShopScrollContent(historyList_, progress);
        return;
    }
    if (shown.empty()) {
        setShopScrollContent(
            historyList_,
            emptyPanel("shop-history-empty", "Продаж за выбранный период нет",
                       "Измени даты или проверь синхронизацию. Офлайн-продажи появятся здесь сразу.", nullptr));
        return;
    }
    ShopSaleRowHandlers handlers;
    // The rows' texts and actions are derived from these handlers when a page is built, so a
    // change of rights reaches the rows through a rebuild.
    handlers.administrator = inputs_.administrator;
    handlers.openCorrection = [this](const ShopSaleJournalEntry& sale, bool cancel) { openCorrection(sale, cancel); };
    handlers.reprint = services_.reprint;
    handlers.reprintApplies = services_.reprintApplies;
    auto* list = new ShopSaleHistoryList(std::move(shown), inputs_.workspace, std::move(handlers), historyList_);
    setShopScrollContent(historyList_, list);
}

// A free coroutine taking the pointer by value keeps it in its own frame. Written as a coroutine
// lambda, it would read the pointer from the lambda object, which could be gone after a
// suspension.
QCoro::Task<void> reloadHistoryOf(QPointer<ShopScreen> screen) {
    if (screen) co_await screen->reloadHistory();
}

// Gathers copies of what the dialog needs, so that it does not depend on this screen's inputs
// while it is open. The right is checked here again and not left to the row's buttons alone.
void ShopScreen::openCorrection(const ShopSaleJournalEntry& sale, bool cancel) {
    if (!inputs_.administrator) return;
    ShopSaleCorrectionContext context;
    context.parts = inputs_.workspace.parts;
    context.employees = inputs_.workspace.employees;
    context.salePointName = shopSalePointName(sale, inputs_.workspace);
    context.goodsText = shopSaleGoodsText(sale, inputs_.workspace);
    context.paymentMethods = inputs_.paymentMethods;
    context.correctSale = services_.correctSale;
    // The service's reload is preferred because it is not tied to this screen. The fallback
    // reloads this screen's history and does nothing if the screen has been destroyed by then.
    if (services_.reloadShownHistory) {
        context.afterSuccess = services_.reloadShownHistory;
    } else {
        QPointer<ShopScreen> self(this);
        context.afterSuccess = [self] { return reloadHistoryOf(self); };
    }
    // The window outlives a page built anew while the dialog is open.
    static_cast<void>(openShopSaleCorrection(QPointer<QWidget>(window()), sale, cancel, std::move(context)));
}

void ShopScreen::savePreferences() {
    if (services_.preferences == nullptr) return;
    try {
        saveShopPreferences(*services_.preferences, state_);
    } catch (...) {
        // A preference that could not be written is kept in memory.
    }
}

// Shows a message over the bottom of the page for the time set above. A new message replaces the
// one on display.
void ShopScreen::notice(const std::string& text) {
    notice_->setText(toQString(text));
    notice_->adjustSize();
    const int width = std::max(100, this->width() - 24);
    // The width is fixed before the second size adjustment, since the height of wrapped text
    // depends on it.
    notice_->setFixedWidth(width);
    notice_->adjustSize();
    // In a screen 700 px high a notice of 40 px is placed at 700 - 100 - 40 = 560, which leaves
    // 100 px free beneath it. In a very low screen it stops at 12 px from the top.
    notice_->move(12, std::max(12, height() - 100 - notice_->height()));
    notice_->show();
    notice_->raise();
    QPointer<QLabel> shown(notice_);
    const QString current = notice_->text();
    // The text is compared so that the timer of an earlier message does not hide a different one
    // that has replaced it.
    QTimer::singleShot(kNoticeMillis, notice_, [shown, current] {
        if (shown && shown->text() == current) shown->hide();
    });
}

void ShopScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The pointer is tested because a resize can arrive before buildShopPage has made the label. A
    // hidden notice needs no move, as notice() places it anew.
    if (notice_ != nullptr && notice_->isVisible()) notice_->move(12, std::max(12, height() - 100 - notice_->height()));
}

bool ShopScreen::eventFilter(QObject* watched, QEvent* event) {
    // The products are built at the area's first size; then the grid's
    // columns and the table's width follow its width.
    if (products_ != nullptr && watched == products_->viewport() && event->type() == QEvent::Resize) {
        const int width = products_->viewport()->width();
        const bool first = !productsSized_;
        productsSized_ = true;
        // The first size has to be handled apart, because rebuildProducts did nothing until now
        // and there is no earlier measure to compare with. Afterwards a change of width that
        // leaves the column count or the table width the same costs no rebuild.
        if (first || (!state_.tableLayout && shopCardGridColumns(width) != gridColumns_) ||
            (state_.tableLayout && shopCatalogTableWidth(width - 4) != tableWidth_))
            QTimer::singleShot(0, this, [this] { rebuildProducts(); });
    }
    // The event is only observed; the base class's answer is returned so that the viewport still
    // receives its resize.
    return QWidget::eventFilter(watched, event);
}

}  // namespace nurv
