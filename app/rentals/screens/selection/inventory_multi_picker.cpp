/*
 * Builds a modal picker for inventory units and hands the chosen ones back to a coroutine. The
 * dialog holds an input that stays fixed and a state that its controls change; filtering, prices
 * and the rules of choice come from the functions in the state file. Search, filters, the toggle
 * and tile clicks each write the state and then call rebuildList, which makes the tiles anew and
 * refreshes the footer, so no tile is updated in place. The free functions build the parts of the
 * dialog under an object name prefix and know nothing of the state. showFreeInventoryPicker opens
 * the dialog, waits for it to finish and reads the answer before the dialog is deleted.
 */
#include "rentals/screens/selection/inventory_multi_picker.h"

#include "core/base/text.h"
#include "core/text/inventory_number.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/kit/row_value_chip.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_dropdown.h"

#include <QApplication>
#include <QCoroSignal>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace nurv {

namespace {

constexpr int kInventoryPickerTileMinHeight = 78;

// The size is set in pixels through the font and the colour through a style sheet. A caller that
// sets another sheet on the label replaces this one whole, so it has to give the colour again, as
// the status chip does.
QLabel* pickerLabel(const QString& text, const QColor& color, int px, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(px);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    // Mouse events pass through the label to the widget under it, so a press on a tile's text
    // counts as a press on the tile.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A name of blanks only counts as empty after trimming, so such a unit is titled by its id, for
// example "Велосипед #12".
QString pickerUnitTitle(const InventoryItemRecord& unit) {
    const std::string name = trimText(unit.name);
    return toQString(name.empty() ? "Велосипед #" + std::to_string(unit.id) : name);
}

}  // namespace

// With an inset of 36 and a request of 680, a screen height of 700 gives 664 and one of 1080 gives
// 680.
double fitDialogHeightFor(double screenHeight, double requestedHeight, double inset) {
    if (!std::isfinite(screenHeight)) return requestedHeight;
    const double available = screenHeight - inset;
    // Written as a negated comparison so that a NaN, which an inset could bring in, also falls
    // back to the requested height.
    if (!(available > 0)) return requestedHeight;
    return std::min(available, requestedHeight);
}

// Measures the screen the context widget is on, or the primary screen without a context. The
// available geometry leaves out space the system reserves, such as a taskbar. With no screen at
// all the requested height stands.
double fitDialogHeight(const QWidget* context, double requestedHeight, double inset) {
    const QScreen* screen = context ? context->screen() : QGuiApplication::primaryScreen();
    if (!screen) return requestedHeight;
    return fitDialogHeightFor(screen->availableGeometry().height(), requestedHeight, inset);
}

// Draws at twice the asked size so that the icon has pixels to spare on dense screens. For the
// default size of 22 the pixmap is 44 px wide.
QIcon pickerBikeIcon(const QColor& color, int size) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes below use a grid of 24 by 24 units. At size 22 one unit is 44 / 24, about 1.83
    // px, so the pen width of 1.8 grows with the icon as well.
    painter.scale(size * 2 / 24.0, size * 2 / 24.0);
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(6, 16), 4, 4);
    painter.drawEllipse(QPointF(18, 16), 4, 4);
    QPainterPath frame;
    frame.moveTo(6, 16);
    frame.lineTo(10, 8);
    frame.lineTo(16, 8);
    frame.lineTo(18, 16);
    frame.moveTo(10, 8);
    frame.lineTo(12, 16);
    frame.lineTo(16, 8);
    frame.moveTo(9, 6);
    frame.lineTo(12, 6);
    painter.drawPath(frame);
    // The painter has to let go of the pixmap before the icon is made from it.
    painter.end();
    return QIcon(pixmap);
}

// "№ 007 · Category · M · Point · детское кресло", the empty parts left out;
// "-" when nothing is left.
QString pickerUnitDetails(const InventoryItemRecord& unit) {
    QStringList parts;
    // A number of zero or below is left out just like a missing one.
    if (unit.inventory_number && *unit.inventory_number > 0) {
        parts << toQString("№ " + formatInventoryNumber(unit.inventory_number));
    }
    const std::string category = trimText(unit.category_name);
    if (!category.empty()) parts << toQString(category);
    if (!trimText(unit.size).empty()) parts << toQString(trimText(unit.size));
    if (!trimText(unit.point_name).empty()) parts << toQString(trimText(unit.point_name));
    if (unit.has_child_seat) parts << QStringLiteral("детское кресло");
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(" · "));
}

// Adds the header to the given column as a nested layout. The labels and the button get the dialog
// as parent, so they are deleted with it.
void addPickerHeader(QVBoxLayout* column, QDialog* dialog, const QString& title, const QString& subtitle,
                     const QString& keyPrefix) {
    const AppColors& colors = currentAppColors();
    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    auto* icon = new QLabel(dialog);
    icon->setPixmap(pickerBikeIcon(colors.primary).pixmap(24, 24));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(pickerLabel(title, colors.text, 20, true, dialog));
    QLabel* subtitleLabel = pickerLabel(subtitle, colors.textMuted, 13, false, dialog);
    // Lets a long subtitle break into lines instead of widening the dialog.
    subtitleLabel->setWordWrap(true);
    titles->addWidget(subtitleLabel);
    header->addLayout(titles, 1);
    QPushButton* close =
        makeAppButton(QStringLiteral("Закрыть"), keyPrefix + QStringLiteral("Close"), AppButtonLook::text, dialog);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
}

// Makes a button that keeps its own on or off state and passes each change to `changed`. The
// callback is called without a check for emptiness, so a caller has to give a real function.
QPushButton* addPickerOnlyChosenToggle(QHBoxLayout* filters, QDialog* dialog, const QString& keyPrefix, bool enabled,
                                       std::function<void(bool)> changed) {
    QPushButton* toggle = makeAppButton(QStringLiteral("Только выбранные"), keyPrefix + QStringLiteral("OnlyChosen"),
                                        AppButtonLook::outlined, dialog);
    toggle->setCheckable(true);
    toggle->setEnabled(enabled);
    // Listens to toggled rather than clicked, so a change made in code also updates the look and
    // reaches the callback. The look is set first, before the callback can rebuild the list.
    QObject::connect(toggle, &QPushButton::toggled, dialog, [toggle, changed = std::move(changed)](bool on) {
        setAppButtonLook(toggle, on ? AppButtonLook::tonal : AppButtonLook::outlined);
        changed(on);
    });
    filters->addWidget(toggle);
    return toggle;
}

QVBoxLayout* addPickerList(QVBoxLayout* column, QDialog* dialog, const QString& keyPrefix) {
    auto* scroll = new QScrollArea(dialog);
    scroll->setObjectName(keyPrefix + QStringLiteral("List"));
    // The body takes the width of the viewport and grows in height with its layout, which is what
    // gives the scroll bar its range.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setObjectName(keyPrefix + QStringLiteral("ListBody"));
    // The selector names the body itself. A bare background rule would pass down to the tiles
    // inside it.
    body->setStyleSheet(QStringLiteral("QWidget#%1ListBody { background: transparent; }").arg(keyPrefix));
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    scroll->setWidget(body);
    // The stretch of 1 gives the list the height that the header, filters and footer leave over.
    column->addWidget(scroll, 1);
    return list;
}

// Returns the selection label, still empty, and writes the choose button through `choose`, which
// must not be null. Only the cancel button is connected here; the caller connects the other one
// and fills in the label.
QLabel* addPickerFooter(QVBoxLayout* column, QDialog* dialog, const QString& keyPrefix, QPushButton** choose) {
    auto* footer = new QHBoxLayout();
    footer->setSpacing(8);
    QLabel* selection = pickerLabel(QString(), currentAppColors().text, 14, true, dialog);
    selection->setObjectName(keyPrefix + QStringLiteral("Selection"));
    footer->addWidget(selection, 1);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), keyPrefix + QStringLiteral("Cancel"), AppButtonLook::outlined, dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    footer->addWidget(cancel);
    *choose =
        makeAppButton(QStringLiteral("Выбрать"), keyPrefix + QStringLiteral("Choose"), AppButtonLook::filled, dialog);
    footer->addWidget(*choose);
    column->addLayout(footer);
    return selection;
}

// Runs in a fixed order: remember scroll position and focus, empty the layout, fill it, lay it
// out, then put both back. `fill` runs before this returns, so it may capture locals by reference.
void rebuildPickerList(QVBoxLayout* list, const std::function<void()>& fill) {
    QWidget* body = list->parentWidget();
    QScrollBar* bar = nullptr;
    // Climbs from the body to the nearest enclosing scroll area. Without one, the rest still works
    // and only the scroll position is skipped.
    for (QWidget* up = body; up != nullptr && bar == nullptr; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) bar = scroll->verticalScrollBar();
    const int position = bar != nullptr ? bar->value() : 0;
    QString focusedName;
    QWidget* focused = QApplication::focusWidget();
    // Only focus inside the body is moved. Focus in the search field stays put, so typing goes on
    // although each letter rebuilds the list.
    if (body != nullptr && focused != nullptr && body->isAncestorOf(focused)) {
        focusedName = focused->objectName();
        // The body holds the focus while the tiles are replaced, and keeps it when the focused
        // tile has no successor.
        body->setFocus(Qt::OtherFocusReason);
    }
    // takeAt hands over the layout item but leaves its widget a child of the body, so the two are
    // disposed of separately. The trailing stretch has no widget, only an item.
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The old tile lives on until the event loop deletes it. Until then it must not be
            // seen, and with its name cleared the findChild below can't return it in place of the
            // new tile.
            widget->hide();
            widget->setObjectName(QString());
            widget->deleteLater();
        }
        delete item;
    }
    fill();
    // The new tiles are shown now, not on the loop's next turn, and the list
    // is laid out, so that the scroll range holds them when the position is
    // put back.
    for (int i = 0; i < list->count(); ++i)
        if (QWidget* widget = list->itemAt(i)->widget();
            widget && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            widget->show();
    if (body != nullptr) QCoreApplication::sendPostedEvents(body, QEvent::LayoutRequest);
    // The scroll bar clamps the value to its range. A position of 900 in a list that now scrolls
    // only to 300 ends at 300.
    if (bar != nullptr) bar->setValue(position);
    // A tile that the filters have dropped is not found, and a widget without an object name is
    // not looked for.
    if (!focusedName.isEmpty() && body != nullptr)
        if (auto* again = body->findChild<QWidget*>(focusedName); again != nullptr && again->isVisibleTo(body))
            again->setFocus(Qt::OtherFocusReason);
}

// Draws the tile once from a snapshot of the unit's state. Nothing here reacts to later changes: a
// new state needs a new tile.
PickerUnitTile::PickerUnitTile(const PickerUnitTileState& tile, const QString& keyPrefix, QWidget* parent)
    : QPushButton(parent) {
    const AppColors& colors = currentAppColors();
    QPushButton* button = this;
    // The name depends only on prefix and id, so it is the same after a rebuild. rebuildPickerList
    // relies on this to find the tile again.
    button->setObjectName(QStringLiteral("%1Tile_%2").arg(keyPrefix).arg(tile.unit.id));
    button->setCheckable(true);
    button->setChecked(tile.chosen);
    button->setEnabled(tile.enabled);
    button->setCursor(Qt::PointingHandCursor);
    const QColor border = tile.chosen ? colors.primary : colors.border;
    const QColor fill = tile.chosen ? colors.primaryTint : colors.surface;
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: %2px solid %3; border-radius: 12px; "
                                         "text-align: left; } QPushButton:disabled { background: %4; }")
                              .arg(fill.name(), tile.chosen ? QStringLiteral("2") : QStringLiteral("1"), border.name(),
                                   colors.surfaceMuted.name()));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(
        pickerLabel(pickerUnitTitle(tile.unit), tile.enabled ? colors.text : colors.textMuted, 14, true, button));
    texts->addWidget(pickerLabel(pickerUnitDetails(tile.unit), colors.textMuted, 12, false, button));
    // An empty tariff line adds no label, so the tile has one row less.
    if (!tile.tariffLine.empty()) {
        QLabel* tariff = pickerLabel(toQString(tile.tariffLine), colors.textSecondary, 12, false, button);
        tariff->setObjectName(QStringLiteral("%1TileTariff_%2").arg(keyPrefix).arg(tile.unit.id));
        texts->addWidget(tariff);
    }
    row->addLayout(texts, 1);
    // Danger for a unit in repair, neutral for one free in the period, a
    // warning otherwise.
    const RowValueChip chip{toQString(tile.availabilityText), tile.available && !tile.repair, tile.repair};
    const ChipColors chipColors = rowValueChipColors(chip);
    QLabel* status = pickerLabel(rowValueChipText(chip), chipColors.text, 12, true, button);
    status->setObjectName(QStringLiteral("%1TileStatus_%2").arg(keyPrefix).arg(tile.unit.id));
    status->setFixedHeight(kRowValueChipHeight);
    status->setMaximumWidth(kRowValueChipMaxWidth + 40);
    // Replaces the sheet that pickerLabel set, so the text colour is given again beside the
    // background.
    status->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 14px; padding: 0 10px;")
                              .arg(chipColors.text.name(), chipColors.background.name()));
    row->addWidget(status, 0, Qt::AlignVCenter);
    QLabel* mark = pickerLabel(QString(), colors.primary, 18, true, button);
    // A chosen tile's drawn check.
    if (tile.chosen) mark->setPixmap(tintedIcon(appDoneIcon(), colors.primary, 18).pixmap(18, 18));
    // The column keeps its width without a check mark, so the chips line up across chosen and
    // other tiles.
    mark->setFixedWidth(20);
    row->addWidget(mark, 0, Qt::AlignVCenter);
    // The application's button rule sets a 40 px minimum and a padding
    // through the style sheet, which outranks a minimum set in code: the
    // tile's own rule says its height.
    const int height = std::max(kInventoryPickerTileMinHeight, row->sizeHint().height());
    // Appended to the sheet so that the colours and the border set above stay in force; setting
    // the new rule alone would drop them.
    button->setStyleSheet(button->styleSheet() +
                          QStringLiteral(" QPushButton { min-height: %1px; padding: 0; min-width: 0; }").arg(height));
    button->setMinimumHeight(height);
}

// state_ is built from input_, not from the moved parameter. This works because input_ is declared
// first in the class, and members are initialised in order of declaration.
InventoryMultiPicker::InventoryMultiPicker(InventoryMultiPickerInput input, QWidget* parent)
    : QDialog(parent), input_(std::move(input)), state_(initInventoryMultiPickerState(input_)) {
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("inventoryPicker"));
    setWindowTitle(QStringLiteral("Выбор инвентаря"));
    setModal(true);
    resize(static_cast<int>(std::lround(fitDialogWidth(parent, kInventoryPickerWidth, kInventoryPickerInset))),
           static_cast<int>(std::lround(fitDialogHeight(parent, kInventoryPickerHeight, kInventoryPickerInset))));
    setStyleSheet(
        QStringLiteral("QDialog#inventoryPicker { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(colors.surface.name(), colors.border.name())
            .arg(kPickerDialogRadius));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 18, 22, 18);
    column->setSpacing(12);

    addPickerHeader(column, this, QStringLiteral("Выбор инвентаря"),
                    QStringLiteral("Выбери свободные предметы. Каждая единица имеет собственную стоимость и возврат."),
                    QStringLiteral("inventoryPicker"));

    auto* search = new QLineEdit(this);
    search->setObjectName(QStringLiteral("inventoryPickerSearch"));
    search->setPlaceholderText(QStringLiteral("Инвентарный номер или название"));
    search->setAccessibleName(QStringLiteral("Поиск инвентаря"));
    search->setClearButtonEnabled(true);
    // While the input is busy the search and the filters are locked, and the state functions
    // refuse to toggle or choose. Close and cancel stay usable.
    search->setEnabled(!input_.busy);
    search->setMinimumHeight(40);
    search->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 10px; padding: 0 12px; } QLineEdit:focus { border-color: %4; }")
            .arg(colors.fieldFill.name(), colors.text.name(), colors.borderStrong.name(), colors.primary.name()));
    // The handlers end in rebuildList, which uses list_, selection_ and choose_. Those pointers
    // are set further down, so the fields must not be changed from code before then.
    connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
        state_.searchText = toStdString(text);
        rebuildList();
    });
    column->addWidget(search);

    auto* filters = new QHBoxLayout();
    filters->setSpacing(8);
    // The empty value stands for no category filter, which is how shownPickerUnits reads an empty
    // categoryFilter. The options are gathered once, from the units the dialog was opened with.
    std::vector<ChoiceOption> categories{{QString(), QStringLiteral("Все категории")}};
    for (const std::string& name : pickerCategoryOptions(input_.units))
        categories.push_back({toQString(name), toQString(name)});
    auto* category = new ListFilterDropdown(
        toQString(state_.categoryFilter), categories,
        [this](const QString& value) { setCategoryFilter(toStdString(value)); }, !input_.busy, 220, this);
    category->setObjectName(QStringLiteral("inventoryPickerCategory"));
    categoryField_ = category;
    filters->addWidget(category);
    std::vector<ChoiceOption> statuses;
    for (const auto& [value, label] : pickerStatusOptions()) statuses.push_back({toQString(value), toQString(label)});
    auto* status = new ListFilterDropdown(
        toQString(state_.statusFilter), statuses, [this](const QString& value) { setStatusFilter(toStdString(value)); },
        !input_.busy, kPickerStatusFieldWidth, this);
    status->setObjectName(QStringLiteral("inventoryPickerStatus"));
    statusField_ = status;
    filters->addWidget(status);
    addPickerOnlyChosenToggle(filters, this, QStringLiteral("inventoryPicker"), !input_.busy, [this](bool on) {
        state_.onlyChosen = on;
        rebuildList();
    });
    filters->addStretch(1);
    column->addLayout(filters);

    list_ = addPickerList(column, this, QStringLiteral("inventoryPicker"));
    selection_ = addPickerFooter(column, this, QStringLiteral("inventoryPicker"), &choose_);
    // Checks again on the click, by the same rule that enables the button. answer_ has to be set
    // before accept(), because accept() emits finished, the signal showFreeInventoryPicker waits
    // for before it reads the answer.
    connect(choose_, &QPushButton::clicked, this, [this] {
        if (!pickerCanChoose(input_, state_)) return;
        answer_ = state_.chosen;
        accept();
    });

    // The first fill comes last, once the list and the footer exist.
    rebuildList();
}

// Derives the visible units from input and state afresh and makes one tile for each. It must
// follow any change of state_, as the tiles and the footer hold copies.
void InventoryMultiPicker::rebuildList() {
    rebuildPickerList(list_, [this] {
        QWidget* body = list_->parentWidget();
        const std::vector<InventoryItemRecord> shown = shownPickerUnits(input_, state_);
        if (shown.empty()) {
            auto* empty = new EmptyStatePlaceholder(
                pickerBikeIcon(currentAppColors().textMuted, 32), QStringLiteral("Велосипеды не найдены"),
                QStringLiteral("Измените поиск, категорию, статус или выбор."), body);
            empty->setObjectName(QStringLiteral("inventoryPickerEmpty"));
            list_->addWidget(empty);
        }
        for (const InventoryItemRecord& unit : shown) {
            const PickerUnitTileState tile = pickerUnitTileState(input_, state_, unit);
            QPushButton* button = new PickerUnitTile(tile, QStringLiteral("inventoryPicker"), body);
            // The unit is captured by value, since the vector it comes from is gone by the time of
            // a click. The click has already flipped the button's own checked mark; the rebuild
            // replaces that with what the state says, also when the toggle was refused.
            connect(button, &QPushButton::clicked, this, [this, unit] {
                togglePickerUnit(input_, state_, unit);
                rebuildList();
            });
            list_->addWidget(button);
        }
        // Keeps a short list at the top of the viewport. It is taken out with the tiles and so has
        // to be added on each rebuild.
        list_->addStretch(1);
    });
    refreshFooter();
}

// Serves both the dropdown's callback and calls from code. Setting the field keeps its shown value
// in step with the state in the second case. If the widget is not a SelectField, the list is
// filtered all the same.
void InventoryMultiPicker::setCategoryFilter(const std::string& value) {
    if (input_.busy) return;
    state_.categoryFilter = value;
    if (auto* field = qobject_cast<SelectField*>(categoryField_)) field->setValue(QVariant(toQString(value)));
    rebuildList();
}

// Follows the same steps as the category filter, including the refusal while busy.
void InventoryMultiPicker::setStatusFilter(const std::string& value) {
    if (input_.busy) return;
    state_.statusFilter = value;
    if (auto* field = qobject_cast<SelectField*>(statusField_)) field->setValue(QVariant(toQString(value)));
    rebuildList();
}

// Derives the text and the button from the state alone, so calling it more than once does no harm.
void InventoryMultiPicker::refreshFooter() {
    selection_->setText(toQString(pickerSelectionLine(input_, state_)));
    choose_->setEnabled(pickerCanChoose(input_, state_));
}

// Takes its arguments by value, so they live in the coroutine across the wait. The parent is held
// weakly and checked before use.
QCoro::Task<std::optional<std::vector<InventoryItemRecord>>> showFreeInventoryPicker(QPointer<QWidget> parent,
                                                                                     InventoryMultiPickerInput input) {
    if (parent.isNull()) co_return std::nullopt;
    QPointer<InventoryMultiPicker> picker = new InventoryMultiPicker(std::move(input), parent->window());
    // The dialog must outlive its own closing, because the answer is read from it afterwards.
    picker->setAttribute(Qt::WA_DeleteOnClose, false);
    // open() returns at once, and the wait happens in the co_await below without a nested event
    // loop.
    picker->open();
    co_await qCoro(picker.data(), &QDialog::finished);
    // The picker is a child of the parent's window and is destroyed with it. The QPointer is null
    // then, and the answer is none.
    if (picker.isNull()) co_return std::nullopt;
    // Copied out before the picker is handed over for deletion. After a rejection answer_ was
    // never set, so the copy is empty.
    std::optional<std::vector<InventoryItemRecord>> answer = picker->answer();
    picker->deleteLater();
    co_return answer;
}

}  // namespace nurv
