/*
 * Shows the rental points with their load figures and starts the operations on them. The panel
 * keeps one set of inputs, replaced whole by setInputs(), and refresh() redraws the tiles,
 * buttons, rows and card from it. Button presses and row taps check those inputs again and then
 * call the callbacks they carry, or start an action that works through hooks. The hooks hold a
 * guarded pointer to the panel and read its inputs when called, so they see changes made while a
 * dialog was open. The card is used both beside the list and in a dialog of its own.
 */
#include "staff/screens/points/points_admin_panel.h"

#include "core/async/no_op_callback.h"
#include "core/base/text.h"
#include "staff/points/point_load.h"
#include "staff/screens/points/point_name_dialog.h"
#include "ui/callbacks/screen_handlers.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/kit/metric_tile_group.h"
#include "ui/kit/section_header_card.h"
#include "ui/kit/section_panel.h"
#include "ui/kit/section_toolbar.h"
#include "ui/kit/windows_table_header.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/toolbar/toolbar_action_item.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nurv {
namespace {

constexpr const char* kPointsLoadingMark = "…";

// The application's own icons in the muted text colour (a desktop's icons
// look unlike the rest of the window).
QIcon pointsIcon(const QIcon& icon, int size = 18) { return tintedIcon(icon, currentAppColors().textMuted, size); }

QString countText(std::size_t count, bool loading) {
    // While loading, the mark replaces the number, so a count of 0 is not shown as if it were
    // final.
    return loading ? QString::fromUtf8(kPointsLoadingMark) : QString::number(count);
}

// The inputs are taken by value and the card is filled before the first suspension, so the open
// dialog shows the figures of the moment it was opened; a later setInputs() on the panel does not
// reach it.
QCoro::Task<void> showPointCardDialog(QPointer<QWidget> context, PointsAdminPanelInputs inputs) {
    if (context.isNull()) co_return;
    QWidget* window = context->window();
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("point-card-dialog"));
    // A window of its own: the theme of the active mode.
    applyActiveTheme(dialog);
    dialog->setWindowTitle(QStringLiteral("Сведения"));
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog);
    auto* card = new PointCard(true, dialog);
    card->setPoint(inputs.selectedPoint, inputs.inventory, inputs.rentals, inputs.repairs);
    column->addWidget(card, 1);
    QPushButton* close =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("point-card-close"), AppButtonLook::outlined, dialog);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    column->addWidget(close, 0, Qt::AlignRight);
    // The dialog is at most 460 by 520 and leaves a margin inside its window: a 1200 by 800 window
    // gives 460 by 520, a 400 by 500 one gives 368 by 452.
    dialog->resize(std::min(window->width() - 32, 460), std::min(window->height() - 48, 520));
    const QPointer<QDialog> shown = dialog;
    QCoro::Task<int> run = runDialogUntilFinished(shown);
    co_await std::move(run);
}

}  // namespace

PointCard::PointCard(bool titled, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("point-card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The dialog asks for the title inside the card. The panel passes false, because its
    // surrounding section already carries the same words.
    if (titled) {
        auto* title = new QLabel(QStringLiteral("Карточка точки"));
        title->setObjectName(QStringLiteral("point-card-title"));
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        column->addWidget(title);
    }
    // Page 0 is the placeholder and page 1 the details. setPoint() and valueOf() use these indexes
    // directly, so the order of the addWidget calls matters.
    body_ = new QStackedWidget;
    auto* empty = new EmptyStatePlaceholder(pointsIcon(appInfoIcon(), 34), QStringLiteral("Точка не выбрана"),
                                            QStringLiteral("Выберите строку слева."));
    empty->setObjectName(QStringLiteral("point-card-empty"));
    body_->addWidget(empty);
    auto* details = new QWidget;
    auto* rows = new QVBoxLayout(details);
    rows->setContentsMargins(0, 0, 0, 0);
    name_ = new QLabel;
    name_->setObjectName(QStringLiteral("point-card-name"));
    name_->setWordWrap(true);
    QFont large = name_->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.3);
    name_->setFont(large);
    rows->addWidget(name_);
    auto* form = new QFormLayout;
    int index = 0;
    // The order of these captions is the order of the texts in setPoint(), which are matched by
    // position. The index also goes into the object names, from point-card-value-0 for the ID to
    // point-card-value-4 for the open repairs.
    for (const char* caption : {"ID", "Инвентарь", "Свободно", "Активные прокаты", "Ремонты открыты"}) {
        auto* value = new QLabel;
        value->setObjectName(QStringLiteral("point-card-value-%1").arg(index++));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QString::fromUtf8(caption), value);
        values_.emplace_back(QString::fromUtf8(caption), value);
    }
    rows->addLayout(form);
    auto* note =
        new QLabel(QStringLiteral("Выбранная точка используется в прокате, ремонтах, складе, кассе и отчетах."));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().textSecondary.name()));
    rows->addWidget(note);
    rows->addStretch(1);
    body_->addWidget(details);
    column->addWidget(body_, 1);
}

void PointCard::setPoint(const std::optional<RentalPoint>& point, const std::vector<InventoryItemRecord>& items,
                         const std::vector<RentalRecord>& lines, const std::vector<RepairsAtPoint>& repairs) {
    // Without a point just the page changes; the labels keep the previous point's texts, hidden
    // behind the placeholder.
    if (!point) {
        body_->setCurrentIndex(0);
        return;
    }
    const PointCardFigures figures = pointCardFigures(*point, items, lines, repairs);
    name_->setText(toQString(point->name));
    const QString texts[] = {QString::number(point->id), QString::number(figures.inventory),
                             QString::number(figures.available), QString::number(figures.activeRentals),
                             QString::number(figures.openRepairs)};
    // The loop runs over values_, not over texts, so a caption added in the constructor needs its
    // text added here too, or the read goes past the end of the array.
    for (std::size_t i = 0; i < values_.size(); ++i) values_[i].second->setText(texts[i]);
    body_->setCurrentIndex(1);
}

QString PointCard::valueOf(const QString& caption) const {
    // On the placeholder page the labels may still hold an earlier point's figures, so the answer
    // is empty there. An unknown caption also gives an empty string.
    if (body_->currentIndex() != 1) return {};
    for (const auto& [shown, label] : values_)
        if (shown == caption) return label->text();
    return {};
}

PointsAdminPanel::PointsAdminPanel(PointsAdminPanelInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("points-admin-panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new SectionHeaderCard(QStringLiteral("Состояние точек"),
                                            QStringLiteral("Создавайте и переименовывайте точки. Удаление выводит "
                                                           "точку из работы, но сохраняет её ID и всю историю.")));
    tiles_ = new MetricTileGroup(QStringLiteral("point_status_metrics"), {});
    column->addWidget(tiles_);

    // The toolbar's entries read by their words; only the refresh carries
    // the drawn icon (the style's standard icons draw as emoji on some
    // desktops).
    const auto action = [this](const char* label, const char* key, const QIcon& icon, bool destructive,
                               void (PointsAdminPanel::*press)()) {
        ToolbarActionItemOptions options;
        options.label = QString::fromUtf8(label);
        options.icon = icon;
        options.destructive = destructive;
        // The member pointer is captured by value, so the one lambda serves the six toolbar
        // entries, and a press runs the named method with the inputs the panel holds at that
        // moment.
        options.onPressed = [this, press] { (this->*press)(); };
        auto* item = new ToolbarActionItem(options);
        item->setObjectName(QString::fromUtf8(key));
        return item;
    };
    add_ = action("Добавить точку", "points-add", QIcon(), false, &PointsAdminPanel::addPoint);
    rename_ = action("Переименовать", "points-rename", QIcon(), false, &PointsAdminPanel::renamePoint);
    delete_ = action("Удалить точку", "points-delete", QIcon(), true, &PointsAdminPanel::retirePoint);
    select_ = action("Выбрать точку", "points-select", QIcon(), false, &PointsAdminPanel::selectPoint);
    details_ = action("Сведения", "points-details", QIcon(), false, &PointsAdminPanel::openDetails);
    refresh_ = action("Обновить", "points-refresh", appRefreshIcon(), false, &PointsAdminPanel::refreshLists);
    auto* toolbar = new SectionToolbar({add_, rename_, delete_, select_, details_, refresh_},
                                       QStringLiteral("admin_points_list_toolbar"));
    toolbar->setObjectName(QStringLiteral("admin_points_list_toolbar"));

    auto* listContent = new QWidget;
    auto* listColumn = new QVBoxLayout(listContent);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->addWidget(toolbar);
    // Page 0 is the hint for an empty list and page 1 the table; refresh() picks between them by
    // index.
    listBody_ = new QStackedWidget;
    auto* empty = new EmptyStatePlaceholder(pointsIcon(appInfoIcon(), 34), QStringLiteral("Точки еще не загружены"),
                                            QStringLiteral("Нажмите «Загрузить» в верхней панели или выполните "
                                                           "синхронизацию."));
    empty->setObjectName(QStringLiteral("points-empty"));
    listBody_->addWidget(empty);
    auto* table = new QWidget;
    auto* tableColumn = new QVBoxLayout(table);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(0);
    WindowsTableHeaderOptions header;
    // The weights 5, 2, 2, 2 are repeated in the cells that refresh() builds, and the table key is
    // repeated in its rows. Change both places together, or the headings no longer line up with
    // the figures.
    header.columns = {{QStringLiteral("Название"), 5},
                      {QStringLiteral("Техника"), 2},
                      {QStringLiteral("Активные прокаты"), 2},
                      {QStringLiteral("Открытые ремонты"), 2}};
    header.actionsColumn = false;
    header.tableKey = "admin-points-list";
    tableColumn->addWidget(new WindowsTableHeader(header));
    list_ = new DataListView;
    list_->setObjectName(QStringLiteral("points-list"));
    tableColumn->addWidget(list_, 1);
    listBody_->addWidget(table);
    listColumn->addWidget(listBody_, 1);
    listPane_ = new SectionPanel({QStringLiteral("Список точек"), listContent, nullptr, nullptr, QString(), true});
    listPane_->setObjectName(QStringLiteral("point_list"));

    card_ = new PointCard(false);
    detailsPane_ = new SectionPanel({QStringLiteral("Карточка точки"), card_, nullptr, nullptr, QString(), true});
    detailsPane_->setObjectName(QStringLiteral("point_details"));

    workspace_ = new QWidget;
    workspace_->setObjectName(QStringLiteral("points_workspace"));
    auto* panes = new QHBoxLayout(workspace_);
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(12);
    // The stretch factors share the width at 78 to 22: with 1000 pixels left after the spacing,
    // the list gets about 780 and the card 220, as far as their minimum sizes allow. placePanes()
    // sets the list's factor again whenever the layout is reconsidered.
    panes->addWidget(listPane_, 7800);
    panes->addWidget(detailsPane_, 2200);
    column->addWidget(workspace_, 1);
    // Must stay last: refresh() uses the tiles, toolbar entries, list, card and workspace created
    // above.
    refresh();
}

void PointsAdminPanel::setInputs(PointsAdminPanelInputs inputs) {
    // The old inputs are dropped whole, callbacks included, so the caller has to pass a complete
    // set and not just what changed.
    inputs_ = std::move(inputs);
    refresh();
}

bool PointsAdminPanel::twoPanes() const { return width() >= kPointsTwoPaneMinWidth; }

void PointsAdminPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Crossing the width limit changes which panes fit, without any new inputs, so the placement
    // is redone on resize as well as in refresh().
    placePanes();
}

void PointsAdminPanel::placePanes() {
    auto* panes = static_cast<QHBoxLayout*>(workspace_->layout());
    // Decided by the width of the whole panel. At exactly kPointsTwoPaneMinWidth the card is still
    // shown; one pixel less hides it, and its content stays reachable through the details button.
    const bool both = twoPanes();
    detailsPane_->setVisible(both);
    panes->setStretch(0, both ? 7800 : 10000);
}

void PointsAdminPanel::refresh() {
    const PointsAdminPanelInputs& in = inputs_;
    const bool loading = in.loading;
    // The counts are read by position further down: counts[i] belongs to points[i]. The tiles add
    // up these same entries, so they agree with the column below: points with 3 and 5 items give
    // 8.
    const std::vector<PointLoadCounts> counts = countPointLoads(in.points, in.inventory, in.rentals, in.repairs);
    PointLoadCounts total;
    for (const PointLoadCounts& c : counts) {
        total.inventory += c.inventory;
        total.activeRentals += c.activeRentals;
        total.repairs += c.repairs;
    }
    tiles_->setTiles({{QStringLiteral("Точек"), QString::number(in.points.size())},
                      {QStringLiteral("Техника"), countText(total.inventory, loading)},
                      {QStringLiteral("Активные прокаты"), countText(total.activeRentals, loading)},
                      {QStringLiteral("Открытые ремонты"), countText(total.repairs, loading)}});
    // Tells that a point is selected, not that it is in the list; the hooks check the latter by
    // looking up the id.
    const bool selected = in.selectedPoint.has_value();
    add_->setVisible(in.mayManagePoints);
    rename_->setVisible(in.mayManagePoints);
    delete_->setVisible(in.mayManagePoints);
    add_->setEnabled(!in.busy);
    rename_->setEnabled(selected && !in.busy);
    // The last remaining point cannot be retired: with one point in the list the button is
    // disabled, with two it is enabled. retirePoint() repeats the same test.
    delete_->setEnabled(selected && in.points.size() > 1 && !in.busy);
    select_->setEnabled(selected && !in.busy);
    // Not tied to busy, since the details dialog only displays the inputs and changes nothing.
    details_->setEnabled(selected);
    refresh_->setEnabled(!in.busy);

    std::vector<DataListRow> rows;
    QPointer<PointsAdminPanel> self(this);
    for (std::size_t i = 0; i < in.points.size(); ++i) {
        const RentalPoint& point = in.points[i];
        // Compared by id, so the row stays marked even if the selected copy carries another name
        // than the list does.
        const bool current = in.selectedPoint && in.selectedPoint->id == point.id;
        DataListRow row;
        row.key = QStringLiteral("point-row-%1").arg(point.id);
        row.tableKey = QStringLiteral("admin-points-list");
        row.selected = current;
        // The point worked at is marked; a tap on another switches to it.
        row.leading =
            current ? tintedIcon(appDoneIcon(), currentAppColors().primary, 18) : pointsIcon(appArrowRightIcon());
        row.cells = {DataListCell{cellTitleSubtitle(toQString(point.name)), 5},
                     DataListCell{{countText(counts[i].inventory, loading)}, 2},
                     DataListCell{{countText(counts[i].activeRentals, loading)}, 2},
                     DataListCell{{countText(counts[i].repairs, loading)}, 2}};
        // The lambda keeps its own copy of the point, because the reference into inputs_ would
        // dangle after the next setInputs(). The busy flag and the callback are read at the time
        // of the tap, so a row built while the panel was idle still does nothing during a running
        // operation.
        row.onTap = [self, point] {
            if (self.isNull() || self->inputs_.busy || !self->inputs_.switchToPoint) return;
            self->inputs_.switchToPoint(point);
        };
        rows.push_back(std::move(row));
    }
    list_->listModel()->setRows(std::move(rows));
    listBody_->setCurrentIndex(in.points.empty() ? 0 : 1);
    card_->setPoint(in.selectedPoint, in.inventory, in.rentals, in.repairs);
    // Runs here too, so that the panes are placed correctly from the constructor's first refresh
    // onwards, before any resize event.
    placePanes();
}

namespace {

// The panel's dialogs and its callbacks as the points actions take them;
// nothing runs once the panel is gone.
PointsAdminHooks pointsPanelHooks(QPointer<PointsAdminPanel> panel) {
    // The guarded pointer is copied into the lambdas because an action can still be waiting on a
    // dialog when the panel is destroyed. A hook called after that opens no dialog and reaches no
    // callback.
    PointsAdminHooks hooks;
    hooks.askPointName = [panel](std::string title, std::string button, std::string note, std::string name) {
        // The hook receives the note before the name, while openPointNameDialog takes the name
        // before the note. As these are all strings, the compiler would not notice a swap.
        return openPointNameDialog(QPointer<QWidget>(panel.data()), std::move(title), std::move(button),
                                   std::move(name), std::move(note));
    };
    hooks.confirm = [panel](std::string title, std::string text, std::string cancel, std::string confirm) {
        return confirmPointRetirement(QPointer<QWidget>(panel.data()), std::move(title), std::move(text),
                                      std::move(cancel), std::move(confirm));
    };
    // Looks the id up in the list as it is when the hook runs. A point that left the list while
    // the dialog was open gives nothing, and the rename or retirement is then skipped.
    const auto pointOf = [panel](std::int64_t id) -> std::optional<RentalPoint> {
        if (panel.isNull()) return std::nullopt;
        for (const RentalPoint& point : panel->inputs().points)
            if (point.id == id) return point;
        return std::nullopt;
    };
    hooks.createRentalPoint = [panel](std::string name) {
        // A missing callback or a destroyed panel ends in the no-op, so the calling action still
        // gets a result of the type it expects.
        if (panel.isNull() || !panel->inputs().createPoint) return noOpAsyncCallback();
        return panel->inputs().createPoint(std::move(name));
    };
    hooks.renameRentalPoint = [panel, pointOf](std::int64_t id, std::string name) {
        const std::optional<RentalPoint> point = pointOf(id);
        // A found point proves that the panel was alive a moment ago, and nothing suspends in
        // between, so panel can be dereferenced here without its own null test. The order of the
        // two conditions matters for that.
        if (!point || !panel->inputs().renamePoint) return noOpAsyncCallback();
        return panel->inputs().renamePoint(*point, std::move(name));
    };
    hooks.archiveRentalPoint = [panel, pointOf](std::int64_t id) {
        const std::optional<RentalPoint> point = pointOf(id);
        if (!point || !panel->inputs().archivePoint) return noOpAsyncCallback();
        return panel->inputs().archivePoint(*point);
    };
    return hooks;
}

}  // namespace

void PointsAdminPanel::addPoint() {
    // Repeats the rule that refresh() expresses through visibility and the enabled state, so a
    // call that does not come from the button is held to it as well.
    if (!inputs_.mayManagePoints || inputs_.busy) return;
    static_cast<void>(createRentalPointAction(pointsPanelHooks(this)));
}

void PointsAdminPanel::renamePoint() {
    if (!inputs_.mayManagePoints || inputs_.busy || !inputs_.selectedPoint) return;
    // The action gets the id and the name of the moment of the press; the full point passed to the
    // callback is looked up again by the hook.
    static_cast<void>(
        renameRentalPointAction({inputs_.selectedPoint->id, inputs_.selectedPoint->name}, pointsPanelHooks(this)));
}

void PointsAdminPanel::retirePoint() {
    if (!inputs_.mayManagePoints || inputs_.busy || !inputs_.selectedPoint || inputs_.points.size() < 2) return;
    static_cast<void>(
        deleteRentalPointAction({inputs_.selectedPoint->id, inputs_.selectedPoint->name}, pointsPanelHooks(this)));
}

void PointsAdminPanel::selectPoint() {
    // Unlike adding, renaming and retiring, this does not need mayManagePoints: a user without
    // that right can still choose a point.
    if (inputs_.busy || !inputs_.selectedPoint || !inputs_.switchToPoint) return;
    inputs_.switchToPoint(*inputs_.selectedPoint);
}

void PointsAdminPanel::openDetails() {
    if (!inputs_.selectedPoint) return;
    // The task is dropped, but the coroutine has already started and runs on by itself; it works
    // on its own copy of the inputs and does not need the panel afterwards.
    static_cast<void>(showPointCardDialog(QPointer<QWidget>(this), inputs_));
}

void PointsAdminPanel::refreshLists() {
    if (!inputs_.busy && inputs_.refresh) inputs_.refresh();
}

QCoro::Task<bool> confirmPointRetirement(QPointer<QWidget> context, std::string title, std::string text,
                                         std::string cancel, std::string confirm) {
    // Tested before any widget is made, because the label and buttons have no parent until the
    // dialog takes them. A context that is gone counts as a refusal.
    if (context.isNull()) co_return false;
    auto* message = new QLabel(toQString(text));
    message->setObjectName(QStringLiteral("point-retire-text"));
    message->setWordWrap(true);
    QPushButton* no = makeAppButton(toQString(cancel), QStringLiteral("point-retire-cancel"), AppButtonLook::text);
    QPushButton* yes = makeAppButton(toQString(confirm), QStringLiteral("point-retire-confirm"), AppButtonLook::danger);
    setAppButtonIcon(yes, appTrashIcon(), AppButtonLook::danger);
    auto* dialog = new BrandedDialog(BrandedDialogParts{toQString(title),
                                                        QString(),
                                                        tintedIcon(appWarningIcon(), currentAppColors().danger, 34),
                                                        message,
                                                        {no, yes},
                                                        currentAppColors().danger},
                                     context->window());
    dialog->setObjectName(QStringLiteral("point-retire-dialog"));
    dialog->setWindowTitle(toQString(title));
    dialog->setModal(true);
    QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    const QPointer<QDialog> shown = dialog;
    QCoro::Task<int> run = runDialogUntilFinished(shown);
    const int code = co_await std::move(run);
    // Just the code is used after the wait, not the dialog, so no null test is needed here.
    // Cancelling ends with Rejected and therefore answers false.
    co_return code == QDialog::Accepted;
}

}  // namespace nurv
