/*
 * Shows the parts list with its toolbar, header, rows and row menu, and turns clicks into calls of
 * the callbacks in the current PartsListScreen. setScreen() swaps that screen whole, while
 * change() edits the view's own filter and sort choices; both end in refresh(), which brings the
 * widgets in line. Handlers look the screen up when they fire, and those that run a callback hold
 * a shared pointer to it, so a setScreen() made meanwhile can't destroy the running function.
 */
#include "stock/screens/list/parts_list_screen.h"

#include "cache/goods/part_categories.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "ui/controls/app_icons.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_row.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/section_toolbar.h"
#include "ui/kit/windows_table_header.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_action_item.h"
#include "ui/toolbar/toolbar_caption.h"
#include "ui/toolbar/toolbar_dropdown.h"
#include "ui/toolbar/toolbar_search_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The values are page indexes in body_, so they must follow the order of its addWidget() calls in
// the constructor.
enum PartsBodyPage { partsListPage = 0, partsEmptyPage = 1, partsNoMatchPage = 2 };

constexpr const char* kPartsTableId = "stock_parts";
// Pixels of the header's trailing area: at 599 its three buttons show icons only, at 600 icon and
// text.
constexpr int kCompactTrailingWidth = 600;

QString partText(const std::string& text) { return QString::fromStdString(text); }

// Each entry holds a title, a flex weight and a sort key. The order and the weights 4, 2, 3, 2, 2,
// 2, 2 have to match the cells pushed by partRow(), or values would not stand under their titles.
std::vector<WindowsTableColumn> partTableColumns() {
    return {{QStringLiteral("Название"), 4, QStringLiteral("name")},
            {QStringLiteral("Артикул"), 2, QStringLiteral("sku")},
            {QStringLiteral("Категория"), 3, QStringLiteral("category")},
            {QStringLiteral("Точка"), 2, QStringLiteral("point")},
            {QStringLiteral("Остаток"), 2, QStringLiteral("quantity")},
            {QStringLiteral("Закупка"), 2, QStringLiteral("purchase")},
            {QStringLiteral("Продажа"), 2, QStringLiteral("selling")}};
}

// A check box drawn as an icon: empty, or ticked.
QIcon checkBoxIcon(bool ticked, const QColor& color) {
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 3));
    p.drawRoundedRect(QRectF(5, 5, 26, 26), 5, 5);
    if (ticked) {
        p.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(11, 18), QPointF(16, 24), QPointF(26, 12)}));
    }
    return QIcon(pixmap);
}

// Zero and negative amounts both become a dash; only a positive price is formatted.
QString priceText(Money value) { return value.isPositive() ? partText(formatRublesExact(value)) : QStringLiteral("-"); }

bool isPending(const PartStockRecord& part) { return !part.local_state.empty(); }

using ScreenSource = std::function<std::shared_ptr<const PartsListScreen>()>;

// Takes the ids handed out by partRowActions(); an unknown id or an unset callback does nothing.
// It checks neither rights nor busy, so the caller must first find the entry enabled.
void runRowAction(const PartsListScreen& screen, const QString& id, const PartStockRecord& part) {
    if (id == QLatin1String("new") && screen.onNew) screen.onNew();
    if (id == QLatin1String("open") && screen.onOpen) screen.onOpen(part);
    if (id == QLatin1String("write_off") && screen.onWriteOff) screen.onWriteOff(part);
    if (id == QLatin1String("receive") && screen.onReceive) screen.onReceive(part);
    if (id == QLatin1String("transfer") && screen.onTransfer) screen.onTransfer(part);
    if (id == QLatin1String("delete") && screen.onDelete) screen.onDelete(part);
    if (id == QLatin1String("refresh") && screen.onRefresh) screen.onRefresh();
}

// Fills the row from the given screen but hands its handlers `current`, because a row can outlive
// that screen. `current` returns the newest screen, or null once the view is gone. The part is
// copied into the handlers, so replacing the list doesn't affect them.
DataListRow partRow(const PartsListScreen& screen, const PartStockRecord& part, const ScreenSource& current) {
    const AppColors& colors = currentAppColors();
    const bool pending = isPending(part);
    DataListRow row;
    row.key = QStringLiteral("part-row-") + QString::number(part.id);
    row.tableKey = QString::fromLatin1(kPartsTableId);
    row.selected = isSelectedPartRow(screen.selectedPart, part);
    row.selectedBackground = colors.primaryTint;
    // Pending wins over the stock level. Otherwise quantity 2 gets the receipt icon, while 1 and 0
    // get the warning.
    row.leading = pending             ? rentalGlyphIcon(RentalGlyph::clock, colors.warning)
                  : part.quantity > 1 ? rentalGlyphIcon(RentalGlyph::receipt, colors.primary)
                                      : rentalGlyphIcon(RentalGlyph::warning, colors.warning);
    const QString name = trimText(part.name).empty() ? QStringLiteral("Без названия") : partText(part.name);
    row.title = name;
    DataListCell title;
    title.content = cellTitleSubtitle(name, pending ? QStringLiteral("ожидает синхронизации") : QString());
    title.flex = 4;
    title.maxLines = 2;
    row.cells.push_back(title);
    const auto textCell = [&row](const QString& text, int flex) {
        DataListCell cell;
        cell.content.text = text;
        cell.flex = flex;
        row.cells.push_back(cell);
    };
    textCell(trimText(part.sku).empty() ? QStringLiteral("-") : partText(part.sku), 2);
    textCell(partText(partDisplayCategory(part)), 3);
    textCell(trimText(part.point_name).empty() ? QStringLiteral("-") : partText(part.point_name), 2);
    DataListCell quantity;
    // A pending part shows the queue word instead of its number and gets no accent, even at
    // quantity 5. For other parts the accent starts at 2, the same limit as for the leading icon.
    const QString amount = pending ? QStringLiteral("очередь") : QString::number(part.quantity);
    quantity.content.text = amount;
    RowValueChip chip{amount};
    chip.accent = !pending && part.quantity >= 2;
    quantity.content.chip = chip;
    quantity.flex = 2;
    row.cells.push_back(quantity);
    textCell(priceText(part.purchase_price), 2);
    textCell(priceText(part.selling_price), 2);
    row.onTap = [current, part] {
        if (const auto s = current(); s && !s->busy && s->onSelect) s->onSelect(part);
    };
    row.onDoubleTap = [current, part] {
        if (const auto s = current(); s && !s->busy && s->canOpenFromRow && s->onOpen) s->onOpen(part);
    };
    for (const PartRowActionEntry& entry : partRowActions(screen, part)) {
        RowContextAction action;
        action.id = partText(entry.id);
        action.label = partText(entry.label);
        action.enabled = entry.enabled;
        action.destructive = entry.destructive;
        row.contextActions.push_back(action);
    }
    // The actions are worked out again from the current screen, and the id runs only if it is
    // still listed and enabled there. A write-off offered before the screen turned busy is thus
    // refused.
    row.onContextAction = [current, part](const QString& id) {
        const auto s = current();
        if (!s) return;
        for (const PartRowActionEntry& entry : partRowActions(*s, part))
            if (partText(entry.id) == id && entry.enabled) runRowAction(*s, id, part);
    };
    return row;
}

// Created without a parent; the layout it is added to gives it one. The label is also the tooltip,
// so the button stays readable when applyTrailingWidth() leaves only the icon.
QToolButton* trailingButton(const QString& label, const QString& name, const QIcon& icon,
                            std::function<void()> onPressed) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(label);
    button->setToolTip(label);
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QToolButton::clicked, button, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
    return button;
}

}  // namespace

// A missing right leaves an entry out, while the state of the screen or part only disables it.
// With all rights, an idle screen and quantity 0, write_off and transfer are listed but disabled,
// and receive stays enabled. The last flag marks an entry destructive, which only delete is.
std::vector<PartRowActionEntry> partRowActions(const PartsListScreen& screen, const PartStockRecord& part) {
    const bool idle = !screen.busy;
    std::vector<PartRowActionEntry> actions;
    if (screen.canCreate) actions.push_back({"new", "Новая запчасть", true, false});
    actions.push_back({"open", "Открыть запчасть", true, false});
    if (screen.canWriteOff) actions.push_back({"write_off", "Списать запчасть", idle && part.quantity > 0, false});
    if (screen.canReceive) actions.push_back({"receive", "Внести на остатки", idle, false});
    if (screen.canTransfer)
        actions.push_back({"transfer", "Переместить на другую точку", idle && part.quantity > 0, false});
    if (screen.canDelete) actions.push_back({"delete", "Удалить запчасть", idle, true});
    actions.push_back({"refresh", "Обновить", true, false});
    return actions;
}

// screen_ starts as an empty screen, not null, so it can be read before the first setScreen().
// Stored choices go into state_ before the widgets exist, and the refresh() at the end shows them;
// it must stay last because it uses the widgets made here.
PartsListView::PartsListView(UiPreferenceStore& store, Clock& clock, QWidget* parent)
    : QWidget(parent), store_(store), clock_(clock), screen_(std::make_shared<const PartsListScreen>()) {
    if (store_.boundUser()) {
        const std::vector<std::string> names = {"parts.search", "parts.category", "parts.hide_zero", "parts.sort.key",
                                                "parts.sort.asc"};
        store_.loadUserViewPreferences(names);
        std::map<std::string, std::string> stored;
        for (const std::string& name : names)
            if (const std::optional<std::string> value = store_.readUserViewPreference(name)) stored[name] = *value;
        applyPartsListPreferences(state_, stored);
    }
    setObjectName(QStringLiteral("parts_list_screen"));
    const AppColors& colors = currentAppColors();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Запчасти"));
    title->setObjectName(QStringLiteral("parts_title"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(colors.text.name()));
    titleRow->addWidget(title);
    titleRow->addSpacing(12);
    trailing_ = new QWidget;
    trailing_->setObjectName(QStringLiteral("parts_header_actions"));
    auto* trailingRow = new QHBoxLayout(trailing_);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(6);
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("parts_summary"));
    summary_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textMuted.name()));
    trailingRow->addWidget(summary_, 1);
    // Wraps a callback that takes no arguments. The member pointer is resolved on each click, so a
    // button made once follows every later screen. A busy screen or an unset callback makes the
    // click do nothing.
    const auto guarded = [this](std::function<void()> PartsListScreen::*member) {
        return [this, member] {
            const auto screen = screen_;
            if (!screen->busy && (*screen).*member) ((*screen).*member)();
        };
    };
    history_ =
        trailingButton(QStringLiteral("История"), QStringLiteral("parts_history"),
                       rentalGlyphIcon(RentalGlyph::history, colors.primary), guarded(&PartsListScreen::onHistory));
    import_ = trailingButton(QStringLiteral("Импорт из Галеон"), QStringLiteral("parts_import"),
                             tintedIcon(appDownloadIcon(), colors.primary, 20), guarded(&PartsListScreen::onImport));
    refresh_ = trailingButton(QStringLiteral("Обновить"), QStringLiteral("parts_refresh"),
                              tintedIcon(appRefreshIcon(), colors.primary, 20), guarded(&PartsListScreen::onRefresh));
    trailingRow->addWidget(history_);
    trailingRow->addWidget(import_);
    trailingRow->addWidget(refresh_);
    titleRow->addWidget(trailing_, 1);
    layout->addLayout(titleRow);

    newPart_ = new ToolbarActionItem({QStringLiteral("Новая запчасть"), guarded(&PartsListScreen::onNew),
                                      rentalGlyphIcon(RentalGlyph::add, colors.onPrimary), false, false, true});
    newPart_->setObjectName(QStringLiteral("parts_new"));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("parts_search"));
    searchField_ = new ToolbarSearchField({search_, QStringLiteral("Название или артикул (код товара)"), true, 260,
                                           [this](const QString& text) {
                                               const std::string typed = toStdString(text);
                                               // Text already in state_ ends here, so what
                                               // refresh() writes into the field can't start
                                               // another save and refresh.
                                               if (typed == state_.searchText) return;
                                               change([&](PartsListScreenState& s) { s.searchText = typed; });
                                           }},
                                          clock_);
    auto* categoryItem = new QWidget;
    categorySlot_ = new QVBoxLayout(categoryItem);
    categorySlot_->setContentsMargins(0, 0, 0, 0);
    zeroToggle_ = new ToolbarActionItem({QStringLiteral("Скрыть нулевые"),
                                         [this] {
                                             if (screen_->busy) return;
                                             change([](PartsListScreenState& s) { s.hideZero = !s.hideZero; });
                                         },
                                         checkBoxIcon(false, colors.primary)});
    zeroToggle_->setObjectName(QStringLiteral("parts_hide_zero"));
    reset_ = new ToolbarActionItem({QStringLiteral("Сброс фильтров"),
                                    [this] {
                                        if (screen_->busy) return;
                                        change([](PartsListScreenState& s) { resetPartsListFilters(s); });
                                    },
                                    rentalGlyphIcon(RentalGlyph::filterOff, colors.primary)});
    reset_->setObjectName(QStringLiteral("parts_reset"));
    // Like `guarded`, for callbacks that need a part. It has no busy check of its own because
    // selectedVisible() returns nothing while the screen is busy.
    const auto withSelected = [this](PartAction PartsListScreen::*member) {
        return [this, member] {
            const auto screen = screen_;
            if (const auto part = selectedVisible(); part && (*screen).*member) ((*screen).*member)(*part);
        };
    };
    open_ = new ToolbarActionItem({QStringLiteral("Открыть запчасть"), withSelected(&PartsListScreen::onOpen)});
    open_->setObjectName(QStringLiteral("parts_open"));
    writeOff_ = new ToolbarActionItem({QStringLiteral("Списать"), withSelected(&PartsListScreen::onWriteOff)});
    writeOff_->setObjectName(QStringLiteral("parts_write_off"));
    // The toolbar passes no part for receipt or transfer, even when one is selected; the row menu
    // passes the part of its row.
    receive_ = new ToolbarActionItem({QStringLiteral("Внести на остатки"),
                                      [this] {
                                          const auto screen = screen_;
                                          if (!screen->busy && screen->onReceive) screen->onReceive(std::nullopt);
                                      },
                                      rentalGlyphIcon(RentalGlyph::add, colors.primary)});
    receive_->setObjectName(QStringLiteral("parts_receive"));
    transfer_ = new ToolbarActionItem({QStringLiteral("Переместить на другую точку"),
                                       [this] {
                                           const auto screen = screen_;
                                           if (!screen->busy && screen->onTransfer) screen->onTransfer(std::nullopt);
                                       },
                                       rentalGlyphIcon(RentalGlyph::swapArrows, colors.primary)});
    transfer_->setObjectName(QStringLiteral("parts_transfer"));
    delete_ = new ToolbarActionItem(
        {QStringLiteral("Удалить запчасть"), withSelected(&PartsListScreen::onDelete), QIcon(), false, true});
    delete_->setObjectName(QStringLiteral("parts_delete"));
    auto* toolbar =
        new SectionToolbar({newPart_, new ToolbarDivider, new ToolbarLabeledItem(QStringLiteral("Поиск"), searchField_),
                            new ToolbarLabeledItem(QStringLiteral("Категория"), categoryItem), zeroToggle_, reset_,
                            open_, writeOff_, receive_, transfer_, delete_},
                           QStringLiteral("stock_parts_toolbar"));
    toolbar->setObjectName(QStringLiteral("stock_parts_toolbar"));
    layout->addWidget(toolbar);

    body_ = new QStackedWidget;
    auto* listPage = new QWidget;
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    headerSlot_ = new QVBoxLayout;
    listLayout->addLayout(headerSlot_);
    list_ = new DataListView;
    list_->setObjectName(QStringLiteral("parts_list"));
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    listLayout->addWidget(list_, 1);
    body_->addWidget(listPage);
    auto* empty = new QLabel(QStringLiteral("Запчасти еще не загружены"));
    empty->setObjectName(QStringLiteral("parts_empty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textMuted.name()));
    body_->addWidget(empty);
    auto* noMatch = new QWidget;
    noMatch->setObjectName(QStringLiteral("parts_no_match"));
    body_->addWidget(noMatch);
    layout->addWidget(body_, 1);
    refresh();
}

// state_ is not touched, so search, filters and sorting survive the arrival of new data.
void PartsListView::setScreen(PartsListScreen screen) {
    screen_ = std::make_shared<const PartsListScreen>(std::move(screen));
    refresh();
}

// Edits of state_ after construction pass through here. Each one saves the whole set of choices,
// not just the changed one; without a bound user they last only as long as the view.
void PartsListView::change(const std::function<void(PartsListScreenState&)>& edit) {
    edit(state_);
    if (store_.boundUser()) store_.saveUserViewPreferences(partsListPreferenceValues(state_));
    refresh();
}

// Looks for the selection among the visible rows and returns a copy of the record from the current
// list, not screen_->selectedPart itself. A selection hidden by a filter, a missing list or a busy
// screen gives nothing, so refresh() disables open, write-off and delete.
std::optional<PartStockRecord> PartsListView::selectedVisible() const {
    if (!screen_->selectedPart || !screen_->parts || screen_->busy) return std::nullopt;
    for (const std::size_t i : visible_)
        if (isSelectedPartRow(screen_->selectedPart, (*screen_->parts)[i])) return (*screen_->parts)[i];
    return std::nullopt;
}

// Copies the records in the order shown. refresh() fills visible_ from an empty list when parts is
// null, so the pointer is followed only when it is set.
std::vector<PartStockRecord> PartsListView::visibleParts() const {
    std::vector<PartStockRecord> out;
    for (const std::size_t i : visible_) out.push_back((*screen_->parts)[i]);
    return out;
}

void PartsListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyTrailingWidth();
}

void PartsListView::applyTrailingWidth() {
    const bool compact = trailing_->width() < kCompactTrailingWidth;
    for (QToolButton* button : {history_, import_, refresh_})
        button->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

// visible_ has to be computed before the summary, the selection and the rows, which all read it.
// The constructor, setScreen() and change() rely on this method to repeat safely on widgets that
// already exist.
void PartsListView::refresh() {
    // Used when the screen has no list. It is static so that the reference below stays valid
    // without copying any parts.
    static const std::vector<PartStockRecord> none;
    const PartsListScreen& screen = *screen_;
    const std::vector<PartStockRecord>& parts = screen.parts ? *screen.parts : none;
    // Pointers are compared, not contents: typing or sorting keeps the same list, so its search
    // index is reused. indexedParts_ also keeps the indexed list alive, so a new list can't take
    // its address and pass for it.
    if (indexedParts_ != screen.parts) {
        indexedParts_ = screen.parts;
        index_ = partsListSearchIndex(parts);
    }
    visible_ = visiblePartIndexes(parts, index_, state_, screen.categoryChoices);
    summary_->setText(partText(partsListSummary(visible_.size(), parts.size(), screen.lowStockCount)));
    // Writes only on a difference, such as after a filter reset. QLineEdit::setText() moves the
    // cursor to the end, which would disturb typing in the middle of the text.
    if (search_->text() != partText(state_.searchText)) search_->setText(partText(state_.searchText));
    // A category that is not among the choices leaves the picker on «Все», whose value is the
    // empty string. state_.category itself stays as it was.
    const bool categoryKnown = std::find(screen.categoryChoices.begin(), screen.categoryChoices.end(),
                                         state_.category) != screen.categoryChoices.end();
    const QString shownCategory = categoryKnown ? partText(state_.category) : QString();
    // The options are given to the picker when it is made, so changed choices need a new one;
    // otherwise setting the value is enough.
    if (categoryPicker_ == nullptr || categoryOptions_ != screen.categoryChoices) {
        if (categoryPicker_ != nullptr) {
            categorySlot_->removeWidget(categoryPicker_);
            categoryPicker_->deleteLater();
        }
        categoryOptions_ = screen.categoryChoices;
        std::vector<ChoiceOption> options = {{QString(), QStringLiteral("Все")}};
        for (const std::string& name : categoryOptions_) options.push_back({partText(name), partText(name)});
        categoryPicker_ = new ListFilterDropdown(
            shownCategory, options,
            [this](const QString& value) {
                const std::string chosen = toStdString(value);
                change([&](PartsListScreenState& s) { s.category = chosen; });
            },
            true, 200);
        categoryPicker_->setObjectName(QStringLiteral("parts_category_filter"));
        categorySlot_->addWidget(categoryPicker_);
    } else {
        categoryPicker_->setValue(QVariant(shownCategory));
    }
    const AppColors& colors = currentAppColors();
    zeroToggle_->labelView()->setText(state_.hideZero ? QStringLiteral("Нулевые скрыты")
                                                      : QStringLiteral("Скрыть нулевые"));
    const bool idle = !screen.busy;
    // open_, writeOff_ and delete_ are not in this list because they also depend on the selection
    // and are set further down.
    for (QWidget* control : std::vector<QWidget*>{newPart_, searchField_, categoryPicker_, zeroToggle_, reset_,
                                                  receive_, transfer_, history_, import_, refresh_})
        control->setEnabled(idle);
    // The box drawn after the enabled look, which paints the item's own icon.
    if (auto* box = zeroToggle_->findChild<QLabel*>(QStringLiteral("toolbar-action-icon")))
        box->setPixmap(checkBoxIcon(state_.hideZero, idle ? colors.primary : colors.textMuted).pixmap(18, 18));
    // Rights hide a control, while a busy screen only disables it. Import has no flag of its own:
    // an unset onImport hides it.
    newPart_->setVisible(screen.canCreate);
    writeOff_->setVisible(screen.canWriteOff);
    receive_->setVisible(screen.canReceive);
    transfer_->setVisible(screen.canTransfer);
    delete_->setVisible(screen.canDelete);
    import_->setVisible(static_cast<bool>(screen.onImport));
    const std::optional<PartStockRecord> selected = selectedVisible();
    open_->setEnabled(selected.has_value());
    // `selected` is empty while busy, so a write-off needs an idle screen, a visible selected part
    // and a quantity of at least 1.
    writeOff_->setEnabled(selected && selected->quantity > 0);
    delete_->setEnabled(selected.has_value());

    // The sort is an option given when the header is made, so a changed sort needs a new header.
    // headerBuilt_ covers the first pass: with an empty key and ascending order the remembered
    // values already equal the state, and no header would be made.
    if (!headerBuilt_ || headerKey_ != state_.sortKey || headerAscending_ != state_.sortAscending) {
        if (header_ != nullptr) {
            headerSlot_->removeWidget(header_);
            // A sort click gets here from inside this header's own handler, so deletion has to
            // wait until control is back in the event loop.
            header_->deleteLater();
        }
        headerBuilt_ = true;
        headerKey_ = state_.sortKey;
        headerAscending_ = state_.sortAscending;
        WindowsTableHeaderOptions header;
        header.columns = partTableColumns();
        header.tableKey = kPartsTableId;
        if (!state_.sortKey.empty()) header.sortKey = partText(state_.sortKey);
        header.ascending = state_.sortAscending;
        header.onSort = [this](const QString& key) {
            // The header is not among the controls disabled above, so the click itself is refused
            // while busy.
            if (screen_->busy) return;
            const std::string column = toStdString(key);
            change([&](PartsListScreenState& s) { applyPartsSortClick(s, column); });
        };
        header_ = new WindowsTableHeader(header);
        header_->setObjectName(QStringLiteral("parts_table_header"));
        headerSlot_->addWidget(header_);
    }
    const QPointer<PartsListView> self(this);
    // Reads screen_ at the time of the call and gives null after the view is destroyed, so row
    // handlers need no bare pointer to the view.
    const ScreenSource current = [self]() -> std::shared_ptr<const PartsListScreen> {
        return self.isNull() ? nullptr : self->screen_;
    };
    std::vector<DataListRow> rows;
    rows.reserve(visible_.size());
    for (const std::size_t i : visible_) rows.push_back(partRow(screen, parts[i], current));
    list_->listModel()->setRows(std::move(rows));
    // With 0 parts the empty page shows whatever the filters are; with 12 parts and none visible
    // it is the no-match page. Both hide the table header, which belongs to the list page.
    body_->setCurrentIndex(parts.empty() ? partsEmptyPage : (visible_.empty() ? partsNoMatchPage : partsListPage));
    applyTrailingWidth();
}

}  // namespace nurv
