/*
 * Paints a month of planned shifts as a table of employees by days and turns clicks on it into
 * changes of the schedule. The constructor indexes the shifts by employee and day; painting,
 * tooltips and clicks look them up through shiftAt(), and hit() maps a mouse position back to the
 * cells that cellRect() lays out. A left click on a day runs toggleScheduleCell(), a right click
 * moveScheduleShiftToPoint(). Both are coroutines that copy the grid's inputs, ask for a point
 * where one is needed and pass the change to the shiftSetter callback, so the grid itself stores
 * no edits.
 */
#include "staff/screens/schedule_month_grid.h"

#include "cache/records/record_predicates.h"
#include "cache/records/shift_record.h"
#include "core/async/async_completion.h"
#include "core/base/clock.h"
#include "core/base/text.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "session/scope/point_scope.h"
#include "staff/employees/staff_shared.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/status/floating_snack_bar.h"
#include "ui/theme/app_colors.h"

#include <QCoroSignal>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>

namespace nurv {

namespace {

// Painting, hit testing and the fixed height all rest on these two: ten employees give 56 + 10 *
// 48 = 536 pixels.
constexpr int kHeaderHeight = 56;
constexpr int kRowHeight = 48;

QString dottedDate(const QDate& day) { return day.toString(QStringLiteral("dd.MM.yyyy")); }

QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

// A cancelled shift counts as no shift, so a click on its cell plans a new one instead of taking
// the old one out.
bool isLiveShift(const std::optional<EmployeeShiftRecord>& shift) { return shift && !isCancelledShiftStatus(*shift); }

}  // namespace

namespace {

// The fill of a cell in the state and the colour of its mark. The fills are
// of distinct hues and depth, so that the active, planned and today cells
// are told apart by their colour alone (the palette's pale tints are too
// near one another for that): green, blue and the cyan of today.
std::pair<QColor, QColor> scheduleStateColors(ScheduleCellState state) {
    const AppColors& colors = currentAppColors();
    switch (state) {
        case ScheduleCellState::active:
            return {colors.isDark ? QColor(0x1B, 0x4D, 0x38) : QColor(0xC6, 0xEB, 0xD3), colors.success};
        case ScheduleCellState::planned:
            return {colors.isDark ? QColor(0x1D, 0x3A, 0x6B) : QColor(0xD3, 0xE2, 0xFF), colors.primary};
        case ScheduleCellState::completed:
            return {colors.warningTint, colors.warning};
        // Leaves the switch for the shared return below, which also serves a value outside the
        // enum.
        case ScheduleCellState::empty:
            break;
    }
    return {colors.surface, colors.textMuted};
}

}  // namespace

QColor scheduleStateColor(ScheduleCellState state) { return scheduleStateColors(state).first; }

QColor scheduleStateAccent(ScheduleCellState state) { return scheduleStateColors(state).second; }

// Kept apart from scheduleStateColors() because today is a property of the date, not of the shift:
// a cell can be both today and planned.
QColor scheduleTodayColor() {
    return currentAppColors().isDark ? currentAppColors().primarySoft : QColor(0x9F, 0xDC, 0xEB);
}

QColor scheduleWeekendColor() { return currentAppColors().surfaceMuted; }

// The clock for today_ is read from inputs_, as the parameter has been moved from by then; inputs_
// therefore has to be initialised before today_. A null clock means the system clock.
ScheduleMonthGrid::ScheduleMonthGrid(ScheduleMonthGridInputs inputs, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      today_(scheduleToday(inputs_.clock != nullptr ? *inputs_.clock : Clock::system())) {
    setObjectName(QStringLiteral("schedule-month-grid"));
    index_ = indexPlannedShiftsByDay(inputs_.employees, inputs_.shifts, inputs_.month,
                                     inputs_.clock != nullptr ? *inputs_.clock : Clock::system());
    // Without tracking Qt sends move events only while a button is held, so a read-only grid does
    // not change its cursor on plain hovering.
    setMouseTracking(inputs_.editable);
    setMinimumWidth(scheduleGridMinimumWidth(inputs_.dayCount));
    setFixedHeight(kHeaderHeight + kRowHeight * static_cast<int>(inputs_.employees.size()));
}

// Rows count from 0 and days from 1. A row out of range, an employee without shifts and a day
// without one all give nullopt, so callers need not check the index themselves.
std::optional<EmployeeShiftRecord> ScheduleMonthGrid::shiftAt(int row, int day) const {
    if (row < 0 || row >= static_cast<int>(inputs_.employees.size())) return std::nullopt;
    const auto byDay = index_.find(inputs_.employees[static_cast<std::size_t>(row)].id);
    if (byDay == index_.end()) return std::nullopt;
    const auto shift = byDay->second.find(day);
    if (shift == byDay->second.end()) return std::nullopt;
    return shift->second;
}

int ScheduleMonthGrid::dayWidth() const {
    // Guards the division below against a month without days.
    if (inputs_.dayCount <= 0) return kScheduleDayColumnWidth;
    // Days share the free width evenly but never fall below the minimum column. The division drops
    // the remainder: 1000 free pixels over 30 days give 33 each, and the last 10 pixels at the
    // right belong to no day.
    return std::max(kScheduleDayColumnWidth, (width() - kScheduleNameColumnWidth) / inputs_.dayCount);
}

QRect ScheduleMonthGrid::cellRect(int row, int day) const {
    // Day 1 starts right after the name column, hence day - 1. Row 2 starts at 56 + 2 * 48 = 152.
    // A change here has to be mirrored in hit().
    return {kScheduleNameColumnWidth + (day - 1) * dayWidth(), kHeaderHeight + row * kRowHeight, dayWidth(),
            kRowHeight};
}

QRect ScheduleMonthGrid::nameRect(int row) const {
    return {0, kHeaderHeight + row * kRowHeight, kScheduleNameColumnWidth, kRowHeight};
}

QSize ScheduleMonthGrid::sizeHint() const { return minimumSizeHint(); }

QSize ScheduleMonthGrid::minimumSizeHint() const {
    return {scheduleGridMinimumWidth(inputs_.dayCount),
            kHeaderHeight + kRowHeight * static_cast<int>(inputs_.employees.size())};
}

// The inverse of cellRect() and nameRect(): the pair is the row and the day, with day 0 standing
// for the name column. At y = 160 the row is (160 - 56) / 48 = 2.
std::optional<std::pair<int, int>> ScheduleMonthGrid::hit(const QPoint& point) const {
    // Checked before the division, which rounds toward zero and would turn a position in the
    // header into row 0.
    if (point.y() < kHeaderHeight) return std::nullopt;
    const int row = (point.y() - kHeaderHeight) / kRowHeight;
    if (row < 0 || row >= static_cast<int>(inputs_.employees.size())) return std::nullopt;
    if (point.x() < kScheduleNameColumnWidth) return std::make_pair(row, 0);
    const int day = (point.x() - kScheduleNameColumnWidth) / dayWidth() + 1;
    // The strip left over by dayWidth() lies past the last day and is refused here: with 33-pixel
    // columns and 30 days, an offset of 995 gives day 31.
    if (day < 1 || day > inputs_.dayCount) return std::nullopt;
    return std::make_pair(row, day);
}

void ScheduleMonthGrid::paintEvent(QPaintEvent*) {
    const AppColors& colors = currentAppColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), colors.surface);
    const int dw = dayWidth();
    QFont bold = font();
    bold.setBold(true);
    QFont small = font();
    small.setPointSize(8);
    // Header.
    p.setFont(bold);
    p.setPen(colors.text);
    p.drawText(QRect(8, 0, kScheduleNameColumnWidth - 8, kHeaderHeight), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Сотрудник"));
    for (int day = 1; day <= inputs_.dayCount; ++day) {
        const QDate date(inputs_.month.year(), inputs_.month.month(), day);
        const QRect cell(kScheduleNameColumnWidth + (day - 1) * dw, 0, dw, kHeaderHeight);
        if (date == today_) p.fillRect(cell, scheduleTodayColor());
        p.setFont(bold);
        p.setPen(colors.text);
        // The 56-pixel header is split in half: the number takes 6 to 28, the weekday below it 28
        // to 50.
        p.drawText(cell.adjusted(0, 6, 0, -kHeaderHeight / 2), Qt::AlignCenter, QString::number(day));
        p.setFont(small);
        p.setPen(colors.textMuted);
        p.drawText(cell.adjusted(0, kHeaderHeight / 2, 0, -6), Qt::AlignCenter,
                   QString::fromStdString(weekdayAbbreviation(date.dayOfWeek())));
    }
    // Rows.
    for (int row = 0; row < static_cast<int>(inputs_.employees.size()); ++row) {
        const EmployeeRecord& employee = inputs_.employees[static_cast<std::size_t>(row)];
        const QRect name = nameRect(row);
        // The tint is laid under the whole row before the cells. Their own fills then cover it, so
        // it stays visible at the name and in the gaps between cells.
        if (inputs_.selectedEmployee && inputs_.selectedEmployee->id == employee.id)
            p.fillRect(QRect(0, name.top(), width(), kRowHeight), colors.primaryTint);
        p.setFont(bold);
        p.setPen(colors.text);
        const QString text = p.fontMetrics().elidedText(QString::fromStdString(employeeDisplayName(employee)),
                                                        Qt::ElideRight, kScheduleNameColumnWidth - 16);
        p.drawText(name.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        for (int day = 1; day <= inputs_.dayCount; ++day) {
            const QDate date(inputs_.month.year(), inputs_.month.month(), day);
            // One pixel off each side leaves a two-pixel gap between neighbouring cells.
            const QRect cell = cellRect(row, day).adjusted(1, 1, -1, -1);
            const std::optional<EmployeeShiftRecord> shift = shiftAt(row, day);
            const ScheduleCellState state = scheduleCellState(shift, date, today_);
            QColor background = colors.surface;
            // The order sets the priority: today wins over the shift's state, and the state over
            // the weekend. A planned shift today thus has today's fill and is told by its mark
            // alone. Qt numbers Saturday 6 and Sunday 7.
            if (date == today_)
                background = scheduleTodayColor();
            else if (state != ScheduleCellState::empty)
                background = scheduleStateColor(state);
            else if (date.dayOfWeek() >= 6)
                background = scheduleWeekendColor();
            p.setPen(Qt::NoPen);
            p.setBrush(background);
            p.drawRoundedRect(cell, 4, 4);
            const QPoint centre(cell.center().x(), cell.top() + 14);
            QIcon icon;
            // An active shift is drawn as a plain dot straight away, and icon stays null for it;
            // the other states choose a glyph that is painted below.
            if (state == ScheduleCellState::active) {
                p.setBrush(scheduleStateAccent(state));
                p.drawEllipse(centre, 5, 5);
            } else if (state == ScheduleCellState::planned) {
                icon = rentalGlyphIcon(RentalGlyph::busyCalendar, scheduleStateAccent(state), 15);
            } else if (state == ScheduleCellState::completed) {
                icon = rentalGlyphIcon(RentalGlyph::checkCircle, scheduleStateAccent(state), 15);
            } else if (inputs_.editable) {
                // Reached for an empty cell: the plus sign invites a click, so a read-only grid
                // leaves the cell bare.
                icon = rentalGlyphIcon(RentalGlyph::add, withAlpha(colors.text, 140), 15);
            }
            // The 15-pixel box starts 7 pixels before the centre, which leaves 7 pixels on either
            // side of the middle one.
            if (!icon.isNull()) icon.paint(&p, QRect(centre.x() - 7, centre.y() - 7, 15, 15));
            if (shift) {
                const QString abbreviation = QString::fromStdString(abbreviatePointName(shift->point_name));
                if (!abbreviation.isEmpty()) {
                    QFont tiny = bold;
                    tiny.setPointSize(7);
                    p.setFont(tiny);
                    p.setPen(colors.text);
                    // Starts 24 pixels below the cell's top, just under the mark, whose box ends
                    // about 22 pixels down.
                    p.drawText(cell.adjusted(1, 24, -1, -1), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                               abbreviation);
                }
            }
        }
        p.setPen(colors.border);
        p.drawLine(0, name.bottom(), width(), name.bottom());
    }
}

void ScheduleMonthGrid::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<std::pair<int, int>> at = hit(event->position().toPoint());
    // Names always get the hand, as they can be selected in a read-only grid too; day cells get it
    // only where a click can edit them.
    setCursor(at && (at->second > 0 ? inputs_.editable : true) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

bool ScheduleMonthGrid::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && inputs_.editable) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<std::pair<int, int>> at = hit(help->pos());
        if (at && at->second > 0) {
            const std::optional<EmployeeShiftRecord> shift = shiftAt(at->first, at->second);
            // The text names what a left click would do; for an open cash shift, which a click
            // leaves alone, it gives the reason instead.
            QString hint = QStringLiteral("Отметить смену");
            if (shift && !isWorkScheduleRecord(*shift))
                hint = QStringLiteral("Кассовая смена открыта");
            else if (shift)
                hint = QStringLiteral("Снять смену из графика");
            QToolTip::showText(help->globalPos(), hint);
        } else {
            QToolTip::hideText();
        }
        // The event counts as handled even when no hint is shown, so QWidget does not look for a
        // tooltip of its own.
        return true;
    }
    return QWidget::event(event);
}

void ScheduleMonthGrid::mousePressEvent(QMouseEvent* event) {
    const std::optional<std::pair<int, int>> at = hit(event->position().toPoint());
    if (!at) return;
    const auto [row, day] = *at;
    // Selecting an employee comes before the editable check and so works in a read-only grid.
    if (day == 0) {
        if (event->button() == Qt::LeftButton && inputs_.employeeSelection)
            inputs_.employeeSelection(inputs_.employees[static_cast<std::size_t>(row)]);
        return;
    }
    if (!inputs_.editable) return;
    // The coroutines can wait on a dialog or menu for longer than the grid lives, so they get a
    // guarded pointer. Dropping the returned task does not stop them: a QCoro task starts at once
    // and runs on by itself.
    const QPointer<ScheduleMonthGrid> self(this);
    if (event->button() == Qt::LeftButton) static_cast<void>(toggleScheduleCell(self, row, day));
    if (event->button() == Qt::RightButton)
        static_cast<void>(moveScheduleShiftToPoint(self, row, day, event->globalPosition().toPoint()));
}

QCoro::Task<std::optional<RentalPoint>> chooseShiftPoint(QPointer<QWidget> context, std::vector<RentalPoint> points,
                                                         EmployeeRecord employee, QDate day) {
    if (context.isNull()) co_return std::nullopt;
    const AppColors& colors = currentAppColors();
    // The buttons carry positions in this sorted list, not point ids, so the answer has to be
    // looked up in the same list.
    const std::vector<RentalPoint> sorted = sortPointsForEmployee(points, employee);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    std::vector<QWidget*> actions;
    QString title;
    std::vector<QPushButton*> options;
    QPushButton* close = nullptr;
    if (sorted.empty()) {
        title = QStringLiteral("Точки не загружены");
        auto* text = new QLabel(QStringLiteral("Обновите данные и попробуйте поставить смену снова."));
        text->setWordWrap(true);
        layout->addWidget(text);
        close = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("schedule-point-close"), AppButtonLook::text);
        actions.push_back(close);
    } else {
        title = QStringLiteral("Точка смены ") + dottedDate(day);
        auto* who = new QLabel(QString::fromStdString(employeeDisplayName(employee)));
        who->setObjectName(QStringLiteral("schedule-point-employee"));
        who->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors.textSecondary.name()));
        layout->addWidget(who);
        for (const RentalPoint& point : sorted) {
            QPushButton* option =
                makeAppButton(QString::fromStdString(point.name),
                              QStringLiteral("schedule-point-") + QString::number(point.id), AppButtonLook::outlined);
            option->setIcon(rentalGlyphIcon(RentalGlyph::bike, colors.primary, 18));
            layout->addWidget(option);
            options.push_back(option);
        }
    }
    auto dialog = std::make_unique<BrandedDialog>(
        BrandedDialogParts{title, QString(), rentalGlyphIcon(RentalGlyph::busyCalendar, colors.primary), body, actions,
                           std::nullopt},
        context->window());
    dialog->setObjectName(QStringLiteral("schedule-point-dialog"));
    QDialog* raw = dialog.get();
    // QDialog uses 0 for rejected and 1 for accepted, so the options start at 2: the third button
    // closes with 4, and 4 - 2 picks sorted[2].
    for (std::size_t i = 0; i < options.size(); ++i)
        QObject::connect(options[i], &QPushButton::clicked, raw, [raw, i] { raw->done(static_cast<int>(i) + 2); });
    if (close != nullptr) QObject::connect(close, &QPushButton::clicked, raw, &QDialog::reject);
    const QPointer<QDialog> shown(dialog.release());
    const int answer = co_await runDialogUntilFinished(shown);
    // Closing the dialog without a choice, the close button of the empty list included, ends here
    // as no point.
    if (answer < 2 || answer - 2 >= static_cast<int>(sorted.size())) co_return std::nullopt;
    co_return sorted[static_cast<std::size_t>(answer - 2)];
}

QCoro::Task<std::optional<RentalPoint>> showShiftPointMenu(QPointer<QWidget> context, std::vector<RentalPoint> points,
                                                           EmployeeRecord employee, QDate day, QPoint globalPosition,
                                                           std::string currentPointName, Clock* clock) {
    if (context.isNull()) co_return std::nullopt;
    const AppColors& colors = currentAppColors();
    const std::vector<RentalPoint> sorted = sortPointsForEmployee(points, employee);
    if (sorted.empty()) {
        auto* notice = new FloatingSnackBar(clock != nullptr ? *clock : Clock::system(), context->window());
        notice->showMessage(SnackBarMessage{"schedule-no-points", "Точки не загружены"});
        co_return std::nullopt;
    }
    auto* menu = new QMenu(context.data());
    menu->setObjectName(QStringLiteral("schedule-point-menu"));
    // The menu has to outlive its hiding, as the choice arrives after that; it is deleted
    // explicitly once the wait is over.
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    QAction* caption = menu->addAction(QStringLiteral("Точка смены ") + dottedDate(day));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    // A heading only: a disabled action cannot be triggered, so it never counts as a choice.
    caption->setEnabled(false);
    const std::string current = toLowerText(trimText(currentPointName));
    // Shared between the actions' handlers and this coroutine; -1 stays when the menu is closed
    // without a choice.
    auto chosen = std::make_shared<int>(-1);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // Case and outer spaces do not matter, so " Park " matches "park". An empty current name
        // marks no line, not even a point with an empty name.
        const bool same = !current.empty() && toLowerText(trimText(sorted[i].name)) == current;
        QAction* item = menu->addAction(rentalGlyphIcon(same ? RentalGlyph::checkCircle : RentalGlyph::bike,
                                                        same ? colors.success : colors.primary, 18),
                                        QString::fromStdString(sorted[i].name));
        item->setObjectName(QStringLiteral("schedule-point-menu-") + QString::number(sorted[i].id));
        QObject::connect(item, &QAction::triggered, menu, [chosen, i] { *chosen = static_cast<int>(i); });
    }
    // The chosen line is triggered right after the menu hides: the choice
    // is read on the next turn of the event loop (or when the menu goes).
    Completion<void> closed;
    QObject::connect(menu, &QMenu::aboutToHide, menu,
                     [menu, closed] { QTimer::singleShot(0, menu, [closed]() mutable { closed.setValue(); }); });
    // Covers a menu destroyed before the timer fires, which would otherwise leave the wait below
    // without an end. After a normal close this runs as well, on the later deletion, so the
    // completion must accept a second setValue().
    QObject::connect(menu, &QObject::destroyed, [closed]() mutable { closed.setValue(); });
    const QPointer<QMenu> held(menu);
    // popup() returns at once, unlike exec(), so the wait has to be the co_await that follows.
    menu->popup(globalPosition);
    co_await closed;
    // The menu may already be gone with its parent widget, hence the check through the guarded
    // pointer.
    if (!held.isNull()) held->deleteLater();
    if (*chosen < 0) co_return std::nullopt;
    co_return sorted[static_cast<std::size_t>(*chosen)];
}

QCoro::Task<void> toggleScheduleCell(QPointer<ScheduleMonthGrid> grid, int row, int day) {
    if (grid.isNull()) co_return;
    // Inputs and shift are copied before the first wait, so nothing after it touches the grid,
    // which may be destroyed while the dialog is open. The row must be one that hit() returned, as
    // it is used as an index unchecked.
    const ScheduleMonthGridInputs inputs = grid->inputs();
    const EmployeeRecord employee = inputs.employees[static_cast<std::size_t>(row)];
    const QDate date(inputs.month.year(), inputs.month.month(), day);
    const std::optional<EmployeeShiftRecord> shift = grid->shiftAt(row, day);
    // An open cash shift is worked, not planned: the schedule leaves it be.
    if (!inputs.shiftSetter || (shift && !isWorkScheduleRecord(*shift))) co_return;
    // Planning needs a point, so the user is asked first, and closing the dialog changes nothing.
    // Taking a shift out asks nothing and uses the shift's own point.
    if (!isLiveShift(shift)) {
        QCoro::Task<std::optional<RentalPoint>> choice = chooseShiftPoint(grid.data(), inputs.points, employee, date);
        const std::optional<RentalPoint> point = co_await std::move(choice);
        if (!point) co_return;
        QCoro::Task<bool> put = inputs.shiftSetter(employee, date, true, point);
        co_await std::move(put);
        co_return;
    }
    const std::optional<RentalPoint> point = pointOfPlannedShift(*shift, inputs.points);
    QCoro::Task<bool> takeOut = inputs.shiftSetter(employee, date, false, point);
    co_await std::move(takeOut);
}

// With a live shift this moves it, in two calls of shiftSetter: out of the old point, then into
// the chosen one. With none, or a cancelled one, it only plans a shift at the chosen point.
QCoro::Task<void> moveScheduleShiftToPoint(QPointer<ScheduleMonthGrid> grid, int row, int day, QPoint globalPosition) {
    if (grid.isNull()) co_return;
    const ScheduleMonthGridInputs inputs = grid->inputs();
    const EmployeeRecord employee = inputs.employees[static_cast<std::size_t>(row)];
    const QDate date(inputs.month.year(), inputs.month.month(), day);
    const std::optional<EmployeeShiftRecord> shift = grid->shiftAt(row, day);
    if (!inputs.shiftSetter || (shift && !isWorkScheduleRecord(*shift))) co_return;
    const std::string current = shift ? shift->point_name : std::string();
    QCoro::Task<std::optional<RentalPoint>> menu =
        showShiftPointMenu(grid.data(), inputs.points, employee, date, globalPosition, current, inputs.clock);
    const std::optional<RentalPoint> chosen = co_await std::move(menu);
    if (!chosen) co_return;
    if (isLiveShift(shift)) {
        // Choosing the point the shift already has ends here; otherwise the shift would be taken
        // out and put back for nothing.
        if (sameNormalisedName(chosen->name, shift->point_name)) co_return;
        const std::optional<RentalPoint> old = pointOfPlannedShift(*shift, inputs.points);
        QCoro::Task<bool> takeOut = inputs.shiftSetter(employee, date, false, old);
        const bool removed = co_await std::move(takeOut);
        // A removal that reports failure stops the move, or the employee could end up planned at
        // two points on the same day.
        if (!removed) co_return;
    }
    QCoro::Task<bool> put = inputs.shiftSetter(employee, date, true, chosen);
    co_await std::move(put);
}

ScheduleLegendItem::ScheduleLegendItem(QColor color, QString label, QWidget* parent) : QWidget(parent) {
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("schedule-legend-item"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(6);
    auto* swatch = new QLabel(this);
    swatch->setFixedSize(14, 14);
    swatch->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 3px;")
                              .arg(color.name(QColor::HexArgb), colors.borderStrong.name()));
    row->addWidget(swatch);
    auto* text = new QLabel(label, this);
    text->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(colors.textSecondary.name()));
    row->addWidget(text);
    // A QWidget subclass does not paint a style sheet background by itself; this attribute turns
    // it on.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        QStringLiteral("nurv--ScheduleLegendItem { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(colors.surfaceSubtle.name(), colors.border.name()));
}

}  // namespace nurv
