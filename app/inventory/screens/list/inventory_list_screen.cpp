/*
 * Draws the warehouse inventory list: a filter toolbar, a table header, and a body that shows
 * either the table or a placeholder. An edited filter goes into filters_, is written to the
 * preference store and then refresh() runs, which takes a new snapshot from actions_.read into
 * data_, narrows it to rows_ and sets the widgets from both. The chosen unit is not kept here: a
 * tap passes it to actions_.onSelect, and data_.selected of the next snapshot tells which row is
 * marked. Table rows are built on demand from shared copies of the snapshot, so they do not depend
 * on members that a later refresh() overwrites.
 */
#include "inventory/screens/list/inventory_list_screen.h"

#include "cache/records/inventory_availability.h"
#include "core/base/clock.h"
#include "core/base/text.h"
#include "core/database/ui_preference_store.h"
#include "core/text/inventory_number.h"
#include "rentals/operations/rules/bike_availability.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/kit/data_list_delegate.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/kit/section_toolbar.h"
#include "ui/kit/windows_table_header.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_caption.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace nurv {

namespace {

// The key is local_ref as stored; trimming only decides whether it counts as blank. A unit with id
// 42 and a missing or all-space local_ref gets "local:42".
QString inventoryListRowKey(const InventoryItemRecord& unit) {
    return toQString(unit.local_ref && !trimText(*unit.local_ref).empty() ? *unit.local_ref
                                                                          : "local:" + std::to_string(unit.id));
}

// A check in a circle for a unit that can be given out (accent), a clock
// with a lock for one that cannot (warning).
QIcon inventoryListLeadingIcon(bool available) {
    const AppColors& colors = currentAppColors();
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = available ? colors.accent : colors.warning;
    painter.setPen(QPen(color, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (available) {
        painter.drawEllipse(QRectF(5, 5, 30, 30));
        painter.drawPolyline(QPolygonF({QPointF(13, 20.5), QPointF(18, 25.5), QPointF(27.5, 15)}));
    } else {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc starts at 40° and sweeps 290° to 330°, which leaves a 70° gap on the right where
        // the lock's shackle is drawn.
        painter.drawArc(QRectF(4, 4, 26, 26), 40 * 16, 290 * 16);
        painter.drawLine(QPointF(17, 10), QPointF(17, 17));
        painter.drawLine(QPointF(17, 17), QPointF(21, 20));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(23, 25, 13, 10), 2, 2);
        painter.setPen(QPen(color, 2.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(25.5, 19, 8, 10), 0, 180 * 16);
    }
    return QIcon(pixmap);
}

// The icons every row of one rebuild shares: made once, not per row (the
// check is the drawn one, in the menu's secondary text colour).
struct InventoryListRowIcons {
    QIcon available;
    QIcon unavailable;
    QIcon check;
};

// The colours are read at the call, so icons made by a later rebuild follow the theme current at
// that time.
InventoryListRowIcons inventoryListRowIcons() {
    return {inventoryListLeadingIcon(true), inventoryListLeadingIcon(false),
            tintedIcon(appDoneIcon(), currentAppColors().textSecondary, 18)};
}

// Turns one entry of the list rules into the kit's menu entry and calls itself for the submenu, so
// nesting of any depth is carried over. Only the icon name "check" is turned into a picture; an
// entry with another name gets no icon.
RowContextAction inventoryListMenuEntry(const InventoryRowAction& action, const QIcon& check) {
    RowContextAction entry;
    entry.id = toQString(action.id);
    entry.label = toQString(action.label);
    entry.enabled = action.enabled;
    entry.destructive = action.destructive;
    entry.dividerBefore = action.dividerBefore;
    entry.emphasised = action.highlighted;
    if (action.icon == "check") entry.icon = check;
    for (const InventoryRowAction& nested : action.nested)
        entry.nested.push_back(inventoryListMenuEntry(nested, check));
    return entry;
}

}  // namespace

// The order here is a contract: refresh() pushes a row's cells in the same order and matches them
// to these columns by index. A column added, removed or moved here needs the same change there,
// and the category column is addressed below as index 2.
std::vector<WindowsTableColumn> inventoryTableColumns(const std::vector<std::string>& categories, const QFont& font) {
    std::vector<WindowsTableColumn> columns = {
        {QStringLiteral("Позиция"), 4}, {QStringLiteral("Инв. №"), 2},           {QStringLiteral("Категория"), 2},
        {QStringLiteral("Рост"), 2},    {QStringLiteral("Последний клиент"), 3}, {QStringLiteral("Точка"), 2},
        {QStringLiteral("Статус"), 2}};
    // Measures a name together with the child seat line, because a category cell may carry that
    // line under the name and must not be cut when it does.
    const auto width = [&font](const QString& name) {
        return dataListCellWidth(cellTitleSubtitle(name, QStringLiteral("детское кресло")), font);
    };
    // Starts from a fixed name so that the column has a sensible width even when no categories are
    // known, as in the constructor's call.
    int category = width(QStringLiteral("Электровелосипеды"));
    for (const std::string& name : categories) category = std::max(category, width(toQString(name)));
    for (WindowsTableColumn& column : columns) column.minimumWidth = windowsTableHeadingWidth(column, false);
    // The cap applies to the names, not to the heading. If the cap were 200, a name 260 wide would
    // give 200, while a heading 210 wide would still get its 210.
    columns[2].minimumWidth = std::max(columns[2].minimumWidth, std::min(category, kInventoryCategoryColumnMostWidth));
    return columns;
}

// Builds the widgets first, then connects them, then restores the filters and fills the list.
// refresh() touches nearly all of these widgets, so it can only run once they exist.
InventoryListScreen::InventoryListScreen(InventoryListActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("inventory_list_screen"));
    const AppColors& colors = currentAppColors();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    auto* title = new QLabel(QString::fromUtf8(kInventoryListTitle), this);
    title->setObjectName(QStringLiteral("inventory-title"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("inventory-counter"));
    counter_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    column->addWidget(counter_);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("inventory-search"));
    search_->setPlaceholderText(QStringLiteral("Инвентарный номер или название"));
    search_->setToolTip(QStringLiteral("Поиск"));
    search_->setFixedWidth(260);
    search_->setMinimumHeight(34);
    status_ = new QComboBox(this);
    status_->setObjectName(QStringLiteral("inventory-status"));
    status_->setToolTip(QStringLiteral("Статус"));
    status_->setFixedWidth(170);
    status_->setMinimumHeight(34);
    for (const StatusOption& option : inventoryStatusFilterOptions())
        status_->addItem(toQString(option.label), toQString(option.value));
    category_ = new QComboBox(this);
    category_->setObjectName(QStringLiteral("inventory-category"));
    category_->setToolTip(QStringLiteral("Категория"));
    category_->setMinimumWidth(170);
    category_->setMinimumHeight(34);
    reset_ =
        makeAppButton(QStringLiteral("Сброс фильтров"), QStringLiteral("inventory-reset"), AppButtonLook::text, this);
    std::vector<QWidget*> items = {search_, status_, category_, reset_, new ToolbarDivider};
    // A button is made only when its operation has a handler. Code further down therefore tests
    // the button pointer before using it, and the click handlers may call the operation without
    // testing it again.
    if (actions_.row.onAdd) {
        add_ = makeAppButton(QStringLiteral("Добавить инвентарь"), QStringLiteral("inventory-add"),
                             AppButtonLook::filled, this);
        items.push_back(add_);
    }
    if (actions_.row.onOpen) {
        open_ = makeAppButton(QStringLiteral("Открыть карточку"), QStringLiteral("inventory-open"),
                              AppButtonLook::outlined, this);
        items.push_back(open_);
    }
    if (actions_.row.onDelete) {
        delete_ = makeAppButton(QStringLiteral("Удалить карточку"), QStringLiteral("inventory-delete"),
                                AppButtonLook::danger, this);
        items.push_back(delete_);
    }
    if (actions_.row.onMoveToPoint) {
        move_ = makeAppButton(QStringLiteral("Переместить на другую точку"), QStringLiteral("inventory-move"),
                              AppButtonLook::outlined, this);
        items.push_back(move_);
    }
    if (actions_.row.onTransferIdentity) {
        transfer_ = makeAppButton(QStringLiteral("Перенести номер и QR"), QStringLiteral("inventory-transfer-identity"),
                                  AppButtonLook::outlined, this);
        items.push_back(transfer_);
    }
    if (actions_.row.onHistory) {
        history_ = makeAppButton(QStringLiteral("История"), QStringLiteral("inventory-history"),
                                 AppButtonLook::outlined, this);
        items.push_back(history_);
    }
    if (actions_.row.onRefresh) {
        refresh_ = makeAppButton(QStringLiteral("Обновить"), QStringLiteral("inventory-refresh"),
                                 AppButtonLook::outlined, this);
        items.push_back(refresh_);
    }
    column->addWidget(new SectionToolbar(std::move(items), QStringLiteral("inventory_toolbar"), this));

    WindowsTableHeaderOptions header;
    // No units have been read yet, so the header starts with the widths for an empty category
    // list; refresh() sets the final ones once there are rows to show.
    header.columns = inventoryTableColumns({}, font());
    header.height = 40;
    header.tableKey = "inventory";
    header_ = new WindowsTableHeader(std::move(header), this);
    header_->setObjectName(QStringLiteral("inventory-header"));
    column->addWidget(header_);

    auto* body = new QWidget(this);
    stack_ = new QStackedLayout(body);
    table_ = new DataListView(body);
    table_->setObjectName(QStringLiteral("inventory-table"));
    // Every row is a dense one of the same height: the list sizes them all
    // from the first and builds only the rows it draws.
    table_->setUniformItemSizes(true);
    stack_->addWidget(table_);
    placeholderBox_ = new QWidget(body);
    new QVBoxLayout(placeholderBox_);
    stack_->addWidget(placeholderBox_);
    column->addWidget(body, 1);

    // textEdited fires for the user's typing only, not for setText, so refresh() can write the
    // field without coming back here.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        filters_.searchText = text.toStdString();
        saveInventoryListFilters();
        refresh();
    });
    // activated fires only when the user picks an entry, so setting the index from refresh() does
    // not save the filters again.
    connect(status_, &QComboBox::activated, this, [this](int index) {
        // The filter takes the item's data, the status value; the label is only what the user
        // reads.
        filters_.statusFilter = status_->itemData(index).toString().toStdString();
        saveInventoryListFilters();
        refresh();
    });
    connect(category_, &QComboBox::activated, this, [this](int index) {
        filters_.categoryFilter = category_->itemData(index).toString().toStdString();
        saveInventoryListFilters();
        refresh();
    });
    // Clears all three filters, including a status the workspace asked for, and stores the empty
    // values so that they are what the next start restores. The widgets are not touched here,
    // since refresh() sets them from filters_.
    connect(reset_, &QPushButton::clicked, this, [this] {
        filters_ = InventoryListFilters{};
        saveInventoryListFilters();
        refresh();
    });
    if (add_ != nullptr) connect(add_, &QPushButton::clicked, this, [this] { actions_.row.onAdd(); });
    // Connects a button that acts on the chosen unit. The unit is looked up at the click, not at
    // the connection, so the handler gets the record of the latest refresh; with no chosen unit
    // among the shown rows the click does nothing.
    const auto withSelected = [this](QPushButton* button, std::function<void(const InventoryItemRecord&)> handler) {
        if (button == nullptr) return;
        connect(button, &QPushButton::clicked, this, [this, handler] {
            if (const std::optional<InventoryItemRecord> unit = selectedRow()) handler(*unit);
        });
    };
    withSelected(open_, actions_.row.onOpen);
    withSelected(delete_, actions_.row.onDelete);
    withSelected(move_, actions_.row.onMoveToPoint);
    withSelected(transfer_, actions_.row.onTransferIdentity);
    if (history_ != nullptr) connect(history_, &QPushButton::clicked, this, [this] { actions_.row.onHistory(); });
    if (refresh_ != nullptr) connect(refresh_, &QPushButton::clicked, this, [this] { actions_.row.onRefresh(); });

    // The filters must be in place before the first refresh(), which would otherwise show the list
    // unfiltered.
    restoreInventoryListFilters();
    refresh();
}

// Fills filters_ from the stored preferences without touching the widgets; the refresh() that
// follows shows the result.
void InventoryListScreen::restoreInventoryListFilters() {
    // Set before the early return, so a requested status also holds when there is no store or no
    // bound user.
    filters_.statusFilter = actions_.initialStatusFilter;
    UiPreferenceStore* store = actions_.preferences;
    if (store == nullptr || !store->boundUser()) return;
    // Asks for the three keys in one call ahead of the single reads below.
    store->loadUserViewPreferences(
        {kInventorySearchPreference, kInventoryStatusPreference, kInventoryCategoryPreference});
    filters_.searchText = store->readUserViewPreference(kInventorySearchPreference).value_or(std::string());
    // A status the workspace asked for wins over the stored one.
    if (actions_.initialStatusFilter.empty()) {
        if (std::optional<std::string> status = store->readUserViewPreference(kInventoryStatusPreference))
            filters_.statusFilter = *status;
    }
    // The stored name may belong to a category that no unit has now; rebuildCategories() deals
    // with that when it sets the combo box.
    filters_.categoryFilter = store->readUserViewPreference(kInventoryCategoryPreference).value_or(std::string());
}

// Writes the three filters together, whichever of them changed. A status that came from the
// workspace is thus stored too as soon as the user edits the search or the category. Without a
// store or a bound user the filters last only as long as the screen.
void InventoryListScreen::saveInventoryListFilters() {
    UiPreferenceStore* store = actions_.preferences;
    if (store == nullptr || !store->boundUser()) return;
    store->saveUserViewPreferences({{kInventorySearchPreference, filters_.searchText},
                                    {kInventoryStatusPreference, filters_.statusFilter},
                                    {kInventoryCategoryPreference, filters_.categoryFilter}});
}

// Fills the category box again from the current units, since a new snapshot may bring or drop
// categories. filters_.categoryFilter itself stays as it is, so a stored category is selected
// again once a unit has it.
void InventoryListScreen::rebuildCategories() {
    // Clearing and refilling moves the current index several times; the blocker keeps these steps
    // from being signalled as changes.
    const QSignalBlocker blocker(category_);
    category_->clear();
    category_->addItem(QStringLiteral("Все категории"), QString());
    for (const std::string& name : inventoryCategoryOptions(data_.units))
        category_->addItem(toQString(name), toQString(name));
    // A stored category no unit has any more shows as all categories.
    const int index =
        category_->findData(toQString(effectiveInventoryCategoryFilter(data_.units, filters_.categoryFilter)));
    category_->setCurrentIndex(index < 0 ? 0 : index);
}

// Looks for the chosen unit among the shown rows, not among all units: when a filter hides it, the
// result is empty and the buttons that need a unit go grey. The returned record is the one from
// rows_, not the copy in data_.selected. rows_ must be up to date before the call.
std::optional<InventoryItemRecord> InventoryListScreen::selectedRow() const {
    if (!data_.selected) return std::nullopt;
    for (const InventoryItemRecord& unit : rows_)
        if (isSameBike(*data_.selected, unit)) return unit;
    return std::nullopt;
}

void InventoryListScreen::selectRow(const InventoryItemRecord& unit) {
    // The screen keeps no selection of its own, so the row is marked only if the receiver makes
    // the next actions_.read return this unit as selected. The queued call below is bound to this
    // screen and is dropped if the screen is destroyed first.
    if (actions_.onSelect) actions_.onSelect(unit);
    // The chosen row shows selected and the unit's buttons follow it. After
    // the tap: the refresh replaces the row whose handler runs now.
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

// Brings the whole screen in line with a new snapshot and filters_. The steps depend on each
// other: the rows need the data, the selection needs the rows, and the buttons need the selection.
// It can be called at any time after construction; without a read function it works on the data it
// already has.
void InventoryListScreen::refresh() {
    if (actions_.read) data_ = actions_.read();
    const bool busy = data_.abilities.busy;
    // The field is written only when it differs. While the user types they are equal, and an extra
    // setText would throw the cursor to the end of the text in the middle of an edit.
    if (search_->text().toStdString() != filters_.searchText) {
        const QSignalBlocker blocker(search_);
        search_->setText(toQString(filters_.searchText));
    }
    {
        const QSignalBlocker blocker(status_);
        const int index = status_->findData(toQString(filters_.statusFilter));
        // findData gives -1 for a value the box does not list; the first entry is shown then
        // instead of an empty box.
        status_->setCurrentIndex(index < 0 ? 0 : index);
    }
    rebuildCategories();
    rows_ = filterInventoryRows(data_.units, filters_);
    counter_->setText(toQString(inventoryCounterLine(rows_.size(), data_.units.size(), data_.totalCount,
                                                     data_.availableCount, data_.unavailableCount)));

    const std::optional<InventoryItemRecord> selected = selectedRow();
    for (QWidget* item : std::initializer_list<QWidget*>{search_, status_, category_, reset_, add_, history_, refresh_})
        if (item != nullptr) item->setEnabled(!busy);
    // Opening needs only a chosen unit, while deleting and moving also need it to be available, so
    // a unit that is not can still be looked at.
    if (open_ != nullptr) open_->setEnabled(!busy && selected.has_value());
    if (delete_ != nullptr) delete_->setEnabled(!busy && selected && isInventoryItemAvailable(*selected));
    if (move_ != nullptr) {
        move_->setVisible(data_.abilities.canMoveBetweenPoints);
        move_->setEnabled(!busy && selected && isInventoryItemAvailable(*selected));
    }
    if (transfer_ != nullptr) {
        transfer_->setVisible(data_.abilities.canTransferIdentity);
        // The check may be missing, so it is tested before it is called; a missing check leaves
        // the button disabled.
        const auto& target = data_.abilities.identityTransferTarget;
        transfer_->setEnabled(!busy && selected && target && target(*selected));
    }

    if (rows_.empty()) {
        // Tells the two empty cases apart: units exist but none passes the filters, or there are
        // no units at all. With 30 units and no match the user is told to clear the filters, with
        // 0 units to load the base or add inventory.
        const bool filtered = !data_.units.empty();
        const QString heading =
            filtered ? QStringLiteral("По фильтрам ничего не найдено") : QStringLiteral("Инвентарь еще не загружен");
        const QString hint = filtered ? QStringLiteral("Очистите поиск, статус или категорию.")
                                      : QStringLiteral("Загрузите базу или добавьте инвентарь.");
        // The placeholder is made anew because its texts depend on the case above. The old one is
        // deleted from the event loop, not at once.
        if (placeholder_ != nullptr) placeholder_->deleteLater();
        placeholder_ = new EmptyStatePlaceholder(tintedIcon(appBikeIcon(), currentAppColors().textMuted, 34), heading,
                                                 hint, placeholderBox_);
        placeholder_->setObjectName(QStringLiteral("inventory-placeholder"));
        placeholder_->setAccessibleName(heading);
        placeholderBox_->layout()->addWidget(placeholder_);
        stack_->setCurrentWidget(placeholderBox_);
        // Replaces the row source of an earlier refresh, so the hidden table does not go on
        // offering rows of an old snapshot.
        table_->listModel()->setRows({});
        return;
    }
    stack_->setCurrentWidget(table_);
    // Rows are built as the list scrolls them into view.
    const auto shared = std::make_shared<const std::vector<InventoryItemRecord>>(rows_);
    const auto rentals = std::make_shared<const std::vector<RentalRecord>>(data_.rentals);
    // One empty slot per row, filled when the row is first asked for. The vector is not resized
    // afterwards and the slots own their rows, so a pointer handed to the list stays valid as long
    // as this source is held.
    const auto built = std::make_shared<std::vector<std::unique_ptr<DataListRow>>>(shared->size());
    const std::optional<InventoryItemRecord> selectedUnit = data_.selected;
    const InventoryListAbilities abilities = data_.abilities;
    // Only the pointer is captured, so a clock passed in the actions must outlive the rows.
    const Clock* clock = actions_.clock != nullptr ? actions_.clock : &Clock::system();
    // Becomes null when the screen is destroyed, which lets a row's tap notice that there is no
    // screen left.
    QPointer<InventoryListScreen> self(this);
    // The rows hold the section's handlers, not the screen: the frame may
    // build the section anew while a row's menu is open, and the choice
    // still runs.
    const auto handlers = std::make_shared<const InventoryRowHandlers>(actions_.row);
    const InventoryListRowIcons icons = inventoryListRowIcons();
    // The category column holds the widest name the units have, the header
    // over it too.
    const auto columns = std::make_shared<const std::vector<WindowsTableColumn>>(
        inventoryTableColumns(inventoryCategoryOptions(data_.units), table_->font()));
    // The header and the cells take their minimum widths from the same columns; that keeps the
    // headings above their values.
    std::vector<int> minimums;
    for (const WindowsTableColumn& shown : *columns) minimums.push_back(shown.minimumWidth);
    header_->setMinimumWidths(minimums);
    table_->listModel()->setRowSource(
        static_cast<int>(shared->size()),
        [shared, rentals, built, selectedUnit, abilities, clock, self, handlers, icons,
         columns](int index) -> const DataListRow* {
            std::unique_ptr<DataListRow>& slot = (*built)[static_cast<std::size_t>(index)];
            // A built row is returned as it is, with the selection, the busy state and the texts
            // of its first build. A change in any of them shows only after another refresh(),
            // which starts with empty slots.
            if (slot) return slot.get();
            const InventoryItemRecord& unit = (*shared)[static_cast<std::size_t>(index)];
            const InventoryRowTexts texts = inventoryRowTexts(unit, *rentals, *clock);
            auto row = std::make_unique<DataListRow>();
            row->key = inventoryListRowKey(unit);
            row->tableKey = QStringLiteral("inventory");
            row->dense = true;
            row->selected = selectedUnit && isSameBike(*selectedUnit, unit);
            row->enabled = !abilities.busy;
            row->leading = isInventoryItemAvailable(unit) ? icons.available : icons.unavailable;
            row->title = toQString(texts.title);
            row->subtitle = toQString(texts.subtitle);
            // From here the cells are pushed in the order of inventoryTableColumns(): name,
            // number, category, height, last client, point, status. The loop further down gives
            // them their widths by position.
            row->cells.push_back(DataListCell{cellTitleSubtitle(row->title, toQString(texts.nameDetail))});
            DataListCell number;
            number.content.chip = RowValueChip{toQString(formatInventoryNumber(unit.inventory_number)), false, false};
            number.hoverText = toQString(texts.numberHint);
            row->cells.push_back(number);
            row->cells.push_back(DataListCell{cellTitleSubtitle(
                toQString(texts.category), unit.has_child_seat ? QStringLiteral("детское кресло") : QString())});
            DataListCell height;
            height.content.text = toQString(texts.heightRange);
            row->cells.push_back(height);
            row->cells.push_back(
                DataListCell{cellTitleSubtitle(toQString(texts.lastClient), toQString(texts.lastDuration))});
            DataListCell point;
            point.content.text = toQString(texts.point);
            row->cells.push_back(point);
            const RowValueChip chip{toQString(texts.status), texts.available, texts.repair};
            DataListCell status;
            status.content.chip = chip;
            row->cells.push_back(status);
            // Cell i takes the stretch and minimum width of column i. Both sizes are checked, so a
            // mismatch between the lists would leave some cells without a width but not read past
            // the end.
            for (std::size_t i = 0; i < row->cells.size() && i < columns->size(); ++i) {
                row->cells[i].flex = (*columns)[i].flex;
                row->cells[i].minimumWidth = (*columns)[i].minimumWidth;
            }
            row->trailing = chip;
            // While an operation is running the row gets no tap handlers at all, so it can be
            // neither chosen nor opened by a click.
            if (!abilities.busy) {
                // Choosing calls a method of the screen and so needs the check. The double tap and
                // the menu use only the shared handlers and their own copy of the unit, and work
                // without the screen.
                row->onTap = [self, unit] {
                    if (!self.isNull()) self->selectRow(unit);
                };
                row->onDoubleTap = [handlers, unit] {
                    if (handlers->onOpen) handlers->onOpen(unit);
                };
            }
            // Entries without a handler behind them are left out. The test covers the top level
            // only: a submenu comes along whole with its parent entry.
            for (const InventoryRowAction& action : inventoryRowActions(unit, abilities)) {
                if (!inventoryRowActionOffered(action.id, *handlers)) continue;
                row->contextActions.push_back(inventoryListMenuEntry(action, icons.check));
            }
            row->onContextAction = [handlers, unit](const QString& id) {
                handleInventoryRowAction(unit, id.toStdString(), *handlers);
            };
            // The slot takes ownership before the pointer is returned, so the list never holds a
            // row that nobody owns.
            slot = std::move(row);
            return slot.get();
        });
}

}  // namespace nurv
