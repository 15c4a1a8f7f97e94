/*
 * Lays out one day of rentals and bookings per bike and turns mouse gestures over it into the
 * board's actions. The canvas makes row widgets as they come into view; a row works out its
 * records once, when it is made, and adds a child widget per bar plus an overlay on top. Bars and
 * overlay let the mouse through, so the row alone finds what lies under the pointer. Day, zoom,
 * busy flag and drag selection stay with the board and are read from it, so after new inputs the
 * rebuild methods must run, and the canvas then needs its visible rows requested again. Bike
 * column and axis repeat the canvas's row height and width to stay aligned with it.
 */
#include "rentals/screens/list/rental_schedule_rows.h"

#include "core/base/json.h"
#include "core/base/text.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_row_predicates.h"
#include "rentals/screens/card/rental_card_rules.h"
#include "rentals/screens/list/rental_list_rules.h"
#include "rentals/screens/list/rental_schedule_board.h"
#include "rentals/screens/payment_status_label.h"
#include "ui/painters/day_timeline_painter.h"
#include "ui/status_labels.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include <cmath>

namespace nurv {
namespace {

// The vertical strip shared by bars, hit tests and the drag box: y 4 to 30 within a row.
constexpr int kScheduleBarTop = 4;
constexpr int kScheduleBarHeight = 26;
// In pixels and not scaled by the zoom: labels keep their size while the ticks move apart.
constexpr double kAxisLabelBoxWidth = 58;

// The amount a record holds to the kopeck; nothing for one that is no amount.
QString scheduleMoneyText(std::optional<Money> amount) {
    if (!amount) return QString();
    return toQString(formatRublesExact(*amount));
}

// The first text that exists wins: the client's name, then for an annulled rental its status with
// the reason, then the plain status. An annulled rental with a client name therefore shows only
// the name.
QString rentalBarLabel(const RentalRecord& rental, const Instant& now) {
    if (!trimText(rental.client_name).empty()) return toQString(rental.client_name);
    if (isRentalAnnulled(rental)) {
        std::string reason;
        // The annulment is free-form JSON, so its shape is checked before each read; a missing or
        // non-text reason just stays empty.
        if (rental.annulment && rental.annulment->is_object()) {
            const auto it = rental.annulment->find("reason_label");
            if (it != rental.annulment->end() && it->is_string()) reason = it->get<std::string>();
        }
        return toQString(statusLabel("rental", "annulled", "Аннулирован") + " · " + reason);
    }
    return toQString(rentalStatusText(rental, now));
}

QString rentalBarHover(const RentalRecord& rental) {
    const std::string times = scheduleClockText(parseDateTextLocal(rental.start_time)) + " - " +
                              scheduleClockText(parseDateTextLocal(rental.end_time));
    return toQString(rental.client_name + "\n" + times + "\n") + scheduleMoneyText(rental.price) +
           QStringLiteral(" · ") + toQString(paymentStatusLabel(rental.payment_status));
}

// The order of the checks decides: a rental that is both overdue and paid gets the overdue look.
// Only the overdue look also colours the text; an unpaid rental in time has the red border with
// normal text.
RentalScheduleBar::Look rentalBarLook(const RentalRecord& rental, const Instant& now) {
    const AppColors& c = currentAppColors();
    if (isRentalRecordOverdue(rental, now)) {
        return {pickLightOrDarkColor(QColor(255, 202, 202), QColor(85, 38, 38)), c.danger, c.danger};
    }
    if (isRentalCardPaid(rental)) {
        return {pickLightOrDarkColor(QColor(255, 239, 184), QColor(74, 58, 16)), QColor(232, 169, 0), c.text};
    }
    return {pickLightOrDarkColor(QColor(255, 216, 216), c.dangerTint), c.danger, c.text};
}

QString bookingBarLabel(const BookingRecord& booking) {
    if (!trimText(booking.client_name).empty()) return toQString(booking.client_name);
    if (!trimText(booking.customer_name).empty()) return toQString(booking.customer_name);
    return QStringLiteral("Бронь");
}

QString bookingBarHover(const BookingRecord& booking, const Instant& now) {
    const std::string who = trimText(booking.client_name).empty() ? booking.customer_name : booking.client_name;
    // A booking without a readable start is shown from now, and one without an end gets its end
    // from the start plus the booking's duration, so the hover has both times.
    const Instant start = bookingStartTime(booking).value_or(now);
    const Instant end = bookingEndTime(booking).value_or(start + bookingDuration(booking));
    return toQString("Бронь: " + who + "\n" + scheduleClockText(start) + " - " + scheduleClockText(end) + "\n") +
           scheduleMoneyText(booking.total_price);
}

RentalScheduleBar::Look bookingBarLook(const BookingRecord& booking, const Instant& now) {
    const AppColors& c = currentAppColors();
    if (isBookingLate(booking, now)) {
        return {pickLightOrDarkColor(QColor(255, 216, 216), c.dangerTint), c.danger, c.danger};
    }
    return {pickLightOrDarkColor(QColor(221, 242, 255), c.primaryTint), c.accent, c.text};
}

// Leaves 2 pixels free at either side so that neighbours don't touch: a span at 100 with width 50
// is drawn from 102 to 148. A span narrower than 4 would give a negative width, hence the floor at
// zero.
QRectF rentalBarRect(const ScheduleBarSpan& span) {
    return QRectF(span.left + 2, kScheduleBarTop, std::max(0.0, span.width - 4), kScheduleBarHeight);
}

// Unlike a rental's, the width depends on the zoom as well as the span, so hit tests on the drawn
// bar must use this same rectangle.
QRectF bookingBarRect(const ScheduleBarSpan& span, double zoom) {
    return QRectF(span.left + 2, kScheduleBarTop, bookingBarDrawnWidth(span, zoom), kScheduleBarHeight);
}

// Both ends count as inside. Where two spans meet at one x, both match and the order of the search
// decides.
bool spanHolds(const ScheduleBarSpan& span, double x) { return span.left <= x && x <= span.left + span.width; }

// The now line and the drag selection, above the bars.
class RentalScheduleOverlay : public QWidget {
public:
    RentalScheduleOverlay(RentalScheduleBoard& board, std::int64_t bikeId, QWidget* parent)
        : QWidget(parent), board_(board), bikeId_(bikeId) {
        // The overlay covers the whole row; without this it would take the presses that the row
        // needs.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppColors& c = currentAppColors();
        const double zoom = board_.inputs().zoom;
        if (board_.isBoardDayToday()) {
            QColor line = c.danger;
            line.setAlphaF(0.9);
            // Two pixels wide and centred on the time, hence the step of 1 to the left.
            painter.fillRect(QRectF(scheduleNowLineX(board_.inputs().now, zoom) - 1, 0, 2, height()), line);
        }
        // The selection belongs to the board and is read at paint time, so a repaint is enough to
        // show a change. Every row's overlay sees the same selection, and only the row of its bike
        // draws it.
        const std::optional<ScheduleDragSelection>& drag = board_.dragSelection();
        if (drag && drag->bikeId == bikeId_) {
            const double slot = kScheduleSlotWidth * zoom;
            const QRectF box(drag->firstSlot() * slot + 2, kScheduleBarTop, drag->slotCount() * slot - 4,
                             kScheduleBarHeight);
            QColor fill = c.accent;
            fill.setAlphaF(0.22);
            painter.setBrush(fill);
            painter.setPen(QPen(c.accent, 1.5));
            painter.drawRoundedRect(box, 6, 6);
        }
    }

private:
    RentalScheduleBoard& board_;
    std::int64_t bikeId_;
};

}  // namespace

RentalScheduleBar::RentalScheduleBar(QString label, QString hover, Look look, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), hover_(std::move(hover)), look_(std::move(look)) {
    // Presses and tooltips go to the row beneath, which looks up the record by position.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RentalScheduleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel border inside the widget, where it would otherwise be
    // cut at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(look_.fill);
    painter.setPen(QPen(look_.border, 1));
    painter.drawRoundedRect(box, 6, 6);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(look_.text);
    const QRect textBox = rect().adjusted(6, 0, -4, 0);
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(label_, Qt::ElideRight, textBox.width()));
}

// The row keeps its own copy of the bike and the records computed here. It does not follow later
// changes of day, zoom or data; the canvas replaces it instead.
RentalScheduleRow::RentalScheduleRow(RentalScheduleBoard& board, const InventoryItemRecord& bike, QWidget* parent)
    : QWidget(parent), board_(board), bike_(bike) {
    setObjectName(QStringLiteral("rental-schedule-row-") + QString::number(bike.id));
    setMouseTracking(false);
    const RentalScheduleBoardInputs& in = board.inputs();
    row_ = scheduleRowOf(*in.handOver, bike, in.boardDay, in.now, in.zoom);
    // Bookings first, rentals over them; later records of a list on top.
    for (const auto& [booking, span] : row_.bookings) {
        auto* bar = new RentalScheduleBar(bookingBarLabel(booking), bookingBarHover(booking, in.now),
                                          bookingBarLook(booking, in.now), this);
        bar->setObjectName(QStringLiteral("rental-schedule-booking-") + QString::number(booking.id));
        bar->setGeometry(bookingBarRect(span, in.zoom).toRect());
    }
    // Siblings stack in the order they are created, so this order must match the lookups, which
    // try rentals before bookings and search each list from its end.
    for (const auto& [rental, span] : row_.rentals) {
        auto* bar = new RentalScheduleBar(rentalBarLabel(rental, in.now), rentalBarHover(rental),
                                          rentalBarLook(rental, in.now), this);
        bar->setObjectName(QStringLiteral("rental-schedule-rental-") + QString::number(rental.id));
        bar->setGeometry(rentalBarRect(span).toRect());
    }
    overlay_ = new RentalScheduleOverlay(board, bike.id, this);
    overlay_->setObjectName(QStringLiteral("rental-schedule-overlay"));
    // Rounded up so that a fractional timeline width doesn't lose its last pixel column.
    overlay_->setGeometry(0, 0, static_cast<int>(std::ceil(scheduleTimelineWidth(in.zoom))), kScheduleRowHeight);
    overlay_->raise();
}

namespace {

// The hour bands and lines, and the row's bottom border.
void paintRowGrid(QPainter& painter, QSize size, double zoom) {
    // Used both for the canvas's shared pixmap and for a row that paints itself, so the two look
    // the same.
    DayTimelinePainter grid;
    grid.zoom = zoom;
    grid.pixelsPerMinute = kSchedulePixelsPerMinute * zoom;
    grid.paint(painter, QSizeF(size));
}

}  // namespace

void RentalScheduleRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Within a canvas the row draws the shared grid picture; with any other parent it paints the
    // grid directly.
    if (auto* canvas = qobject_cast<RentalScheduleCanvas*>(parentWidget())) {
        painter.drawPixmap(0, 0, canvas->rowGrid(size(), devicePixelRatioF()));
        return;
    }
    paintRowGrid(painter, size(), board_.inputs().zoom);
}

// Searches from the last record down, since later bars lie on top. With `drawn` the painted bar
// must be hit, otherwise the whole span counts: for a span at 100 with width 50, x 101 misses the
// drawn bar but hits the span. Only x matters; the fixed height just inside the bar makes the
// row's full height count.
std::optional<std::size_t> RentalScheduleRow::rentalAt(double x, bool drawn) const {
    // Tests before it decrements, so the unsigned index never wraps: 3 records give 2, 1, 0, and
    // an empty list gives nothing.
    for (std::size_t i = row_.rentals.size(); i-- > 0;) {
        const ScheduleBarSpan& span = row_.rentals[i].second;
        if (drawn ? rentalBarRect(span).contains(QPointF(x, kScheduleBarTop + 1)) : spanHolds(span, x)) return i;
    }
    return std::nullopt;
}

// The same search as for rentals, but the drawn width of a booking also needs the current zoom.
std::optional<std::size_t> RentalScheduleRow::bookingAt(double x, bool drawn) const {
    const double zoom = board_.inputs().zoom;
    for (std::size_t i = row_.bookings.size(); i-- > 0;) {
        const ScheduleBarSpan& span = row_.bookings[i].second;
        if (drawn ? bookingBarRect(span, zoom).contains(QPointF(x, kScheduleBarTop + 1)) : spanHolds(span, x)) {
            return i;
        }
    }
    return std::nullopt;
}

bool RentalScheduleRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const double x = help->pos().x();
        QString text;
        if (const auto r = rentalAt(x, true)) {
            text = rentalBarHover(row_.rentals[*r].first);
        } else if (const auto b = bookingAt(x, true)) {
            text = bookingBarHover(row_.bookings[*b].first, board_.inputs().now);
        }
        if (text.isEmpty()) {
            QToolTip::hideText();
            // Hides a tooltip left from another bar and leaves the event unaccepted, as nothing
            // here has a text to show.
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void RentalScheduleRow::mousePressEvent(QMouseEvent* event) {
    const double x = event->position().x();
    const bool busy = board_.inputs().busy;
    const RentalScheduleBoardActions& actions = board_.actions();
    if (event->button() == Qt::RightButton) {
        if (busy) return;
        if (const auto r = rentalAt(x, true)) {
            // A copy, so that the menu gets the same record whatever the selection does to the
            // board's data.
            const RentalRecord rental = row_.rentals[*r].first;
            if (actions.selectRental) actions.selectRental(rental);
            if (actions.openRowMenu) actions.openRowMenu(rental, event->globalPosition().toPoint());
        }
        // A right press over a booking or a free place does nothing.
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // A left press only remembers its place; the move and release handlers decide whether it
    // becomes a drag or a click.
    pressedAt_ = event->position().toPoint();
    dragging_ = false;
}

void RentalScheduleRow::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) return;
    const double zoom = board_.inputs().zoom;
    if (!dragging_) {
        // A small tremble must not turn a click into a drag. With a distance of 10, a move by 6
        // and 3 (sum 9) is still a click, and by 6 and 4 (sum 10) starts the drag.
        if ((event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
        // Checked only when a drag would start. While busy `dragging_` stays false, so the release
        // still counts as a click.
        if (board_.inputs().busy) return;
        dragging_ = true;
        // Taken from the press, not from the current position, so the period begins where the
        // button went down even after a fast move.
        const int slot = scheduleSlotAt(pressedAt_->x(), zoom);
        board_.setDragSelection(ScheduleDragSelection{bike_.id, slot, slot});
    }
    std::optional<ScheduleDragSelection> drag = board_.dragSelection();
    // The board may have dropped or replaced the selection since the last move; then this row must
    // not write its own back.
    if (!drag || drag->bikeId != bike_.id) return;
    drag->currentSlot = scheduleSlotAt(event->position().x(), zoom);
    board_.setDragSelection(drag);
}

void RentalScheduleRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedAt_) return;
    // Reset first, so that every way out of this handler leaves the row ready for the next press.
    pressedAt_.reset();
    if (dragging_) {
        dragging_ = false;
        // Copied before the board's selection is cleared. Clearing comes first so that the drag
        // box is already gone when the new period is checked and handed on.
        const std::optional<ScheduleDragSelection> drag = board_.dragSelection();
        board_.setDragSelection(std::nullopt);
        if (drag && drag->bikeId == bike_.id)
            board_.startScheduleNewPeriod(bike_, drag->firstSlot(), drag->slotCount());
        return;
    }
    // A click selects the bar under it, also while busy.
    const double x = event->position().x();
    const RentalScheduleBoardActions& actions = board_.actions();
    if (const auto r = rentalAt(x, true)) {
        if (actions.selectRental) actions.selectRental(row_.rentals[*r].first);
    } else if (const auto b = bookingAt(x, true)) {
        if (actions.selectBooking) actions.selectBooking(row_.bookings[*b].first);
    }
}

// The first click of the pair has already selected the bar under it. This lookup uses whole spans,
// so the thin gap beside a bar still belongs to its record and doesn't start a new period.
void RentalScheduleRow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || board_.inputs().busy) return;
    // The release that follows finds no press and so doesn't select once more.
    pressedAt_.reset();
    const double x = event->position().x();
    const RentalScheduleBoardActions& actions = board_.actions();
    if (const auto r = rentalAt(x, false)) {
        if (actions.openRental) actions.openRental(row_.rentals[*r].first);
        return;
    }
    if (const auto b = bookingAt(x, false)) {
        if (actions.selectBooking) actions.selectBooking(row_.bookings[*b].first);
        return;
    }
    // A free place starts a period of 12 slots from the slot under the pointer.
    board_.startScheduleNewPeriod(bike_, scheduleSlotAt(x, board_.inputs().zoom), 12);
}

RentalScheduleCanvas::RentalScheduleCanvas(RentalScheduleBoard& board, QWidget* parent)
    : QWidget(parent), board_(board) {
    setObjectName(QStringLiteral("rental-schedule-canvas"));
}

void RentalScheduleCanvas::rebuild() {
    // A row may be inside its own event handler when new data arrives, so
    // the old rows go on the next turn of the loop.
    for (auto& [index, row] : rows_) {
        // Until the loop deletes them the old rows still exist: hidden, they don't cover the new
        // ones, and without a name they aren't found in place of them.
        row->hide();
        row->setObjectName(QString());
        row->deleteLater();
    }
    // The map must not keep pointers to rows that are about to be deleted. No new rows are made
    // here; that is left to `ensureRows`.
    rows_.clear();
    const int count = static_cast<int>(board_.bikes().size());
    setFixedSize(static_cast<int>(std::ceil(scheduleTimelineWidth(board_.inputs().zoom))),
                 std::max(1, count * kScheduleRowHeight));
}

// Turns the heights into row indexes, both ends included: a top inside row 3 and a bottom inside
// row 7 give rows 3 to 7, cut to the bikes that exist. Rows made earlier stay until the next
// rebuild, so scrolling back makes none anew.
void RentalScheduleCanvas::ensureRows(int top, int bottom) {
    const std::vector<InventoryItemRecord>& bikes = board_.bikes();
    if (bikes.empty()) return;
    const int first = std::max(0, top / kScheduleRowHeight);
    const int last = std::min(static_cast<int>(bikes.size()) - 1, bottom / kScheduleRowHeight);
    for (int i = first; i <= last; ++i) {
        if (rows_.count(i) != 0) continue;
        auto* row = new RentalScheduleRow(board_, bikes[static_cast<std::size_t>(i)], this);
        // Takes the canvas's present width, so `rebuild` must have set it for the current zoom
        // before.
        row->setGeometry(0, i * kScheduleRowHeight, width(), kScheduleRowHeight);
        // A child added to a parent that is already visible stays hidden until it is shown.
        row->show();
        rows_[i] = row;
    }
}

// Finds only rows made so far; a bike that has not come into view gives null.
RentalScheduleRow* RentalScheduleCanvas::rowOf(std::int64_t bikeId) const {
    for (const auto& [index, row] : rows_)
        if (row->bike().id == bikeId) return row;
    return nullptr;
}

const QPixmap& RentalScheduleCanvas::rowGrid(QSize size, qreal ratio) {
    const AppColors& c = currentAppColors();
    // Holds everything the picture depends on. A new input of the grid's painting must be added
    // here, or the rows would keep drawing the old picture.
    const GridKey key{size,
                      ratio,
                      board_.inputs().zoom,
                      appDarkMode().value(),
                      {c.surface.rgba(), c.border.rgba(), c.borderStrong.rgba(), c.primarySoft.rgba()}};
    if (gridKey_ == key) return grid_;
    gridKey_ = key;
    // Sized in device pixels: 1000 by 40 at ratio 2 makes 2000 by 80. With the ratio set on the
    // pixmap, painting still uses the logical size.
    grid_ = QPixmap(size * ratio);
    grid_.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled.
    grid_.fill(Qt::transparent);
    QPainter painter(&grid_);
    paintRowGrid(painter, size, key.zoom);
    ++rowGridsPainted_;
    return grid_;
}

void RentalScheduleCanvas::updateOverlays() {
    for (const auto& [index, row] : rows_) {
        // Found by the object name that the row's constructor gives; the two names must stay equal
        // or the overlays stop being repainted.
        if (QWidget* overlay = row->findChild<QWidget*>(QStringLiteral("rental-schedule-overlay"))) overlay->update();
    }
}

RentalScheduleBikeColumn::RentalScheduleBikeColumn(RentalScheduleBoard& board, QWidget* parent)
    : QWidget(parent), board_(board) {
    setObjectName(QStringLiteral("rental-schedule-bikes"));
}

void RentalScheduleBikeColumn::rebuild() {
    shown_.clear();
    // The same height as the canvas, so both can be scrolled by the same offset.
    setFixedSize(kScheduleBikeColumnWidth, std::max(1, static_cast<int>(board_.bikes().size()) * kScheduleRowHeight));
    update();
}

QString RentalScheduleBikeColumn::shownTitle(std::size_t row) const {
    // Gives an empty text both for an index out of range and for a row not painted yet.
    return row < shown_.size() && shown_[row] ? shown_[row]->title : QString();
}

void RentalScheduleBikeColumn::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const AppColors& c = currentAppColors();
    painter.fillRect(rect(), c.surface);
    const std::vector<InventoryItemRecord>& bikes = board_.bikes();
    const int first = std::max(0, event->rect().top() / kScheduleRowHeight);
    const int last = std::min(static_cast<int>(bikes.size()) - 1, event->rect().bottom() / kScheduleRowHeight);
    // Texts cut for another font no longer fit. On the first paint `elidedIn_` is empty, which
    // also counts as different.
    if (elidedIn_ != painter.font()) {
        shown_.clear();
        elidedIn_ = painter.font();
    }
    // Keeps the entries already there and adds empty ones for rows not elided yet.
    shown_.resize(bikes.size());
    QFont bold = painter.font();
    bold.setBold(true);
    QFont small = painter.font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    for (int i = first; i <= last; ++i) {
        const InventoryItemRecord& bike = bikes[static_cast<std::size_t>(i)];
        const QRect cell(0, i * kScheduleRowHeight, kScheduleBikeColumnWidth, kScheduleRowHeight);
        const QRect text = cell.adjusted(10, 2, -8, -2);
        std::optional<ShownTexts>& shown = shown_[static_cast<std::size_t>(i)];
        if (!shown) {
            // The painter's metrics follow its current font, so each text must be measured with
            // the font it is drawn in.
            painter.setFont(bold);
            const QString title =
                painter.fontMetrics().elidedText(toQString(scheduleBikeTitle(bike)), Qt::ElideRight, text.width());
            painter.setFont(small);
            const QString line = toQString(scheduleBikeDetailLine(bike));
            shown = ShownTexts{title, line.isEmpty()
                                          ? QString()
                                          : painter.fontMetrics().elidedText(line, Qt::ElideRight, text.width())};
            ++rowsElided_;
        }
        const QString& title = shown->title;
        const QString& detail = shown->detail;
        painter.setFont(bold);
        painter.setPen(c.text);
        // A title alone is centred in the cell; with a detail line the two meet at the middle, the
        // title above and the detail below.
        if (detail.isEmpty()) {
            painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, title);
        } else {
            painter.drawText(text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignBottom | Qt::AlignLeft, title);
            painter.setFont(small);
            painter.setPen(c.textMuted);
            painter.drawText(text.adjusted(0, text.height() / 2, 0, 0), Qt::AlignTop | Qt::AlignLeft, detail);
        }
        painter.setPen(QPen(c.border, 1));
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
    }
    painter.setPen(QPen(c.border, 1));
    painter.drawLine(width() - 1, 0, width() - 1, height());
}

void RentalScheduleBikeColumn::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || board_.inputs().busy || !board_.actions().openBike) return;
    // Only the height picks the bike; below the last row nothing opens.
    const int index = static_cast<int>(event->position().y()) / kScheduleRowHeight;
    const std::vector<InventoryItemRecord>& bikes = board_.bikes();
    if (index < 0 || index >= static_cast<int>(bikes.size())) return;
    board_.actions().openBike(bikes[static_cast<std::size_t>(index)]);
}

RentalScheduleAxis::RentalScheduleAxis(RentalScheduleBoard& board, QWidget* parent) : QWidget(parent), board_(board) {
    setObjectName(QStringLiteral("rental-schedule-axis"));
}

void RentalScheduleAxis::rebuild() {
    // The same width as the canvas, so that hours in the header stand over those in the rows.
    setFixedSize(static_cast<int>(std::ceil(scheduleTimelineWidth(board_.inputs().zoom))), kScheduleHeaderHeight);
    update();
}

void RentalScheduleAxis::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The axis is the whole day wide and its scroll area shows a part: only
    // the labels that reach the exposed part are laid out and drawn (a box's
    // width to either side, for a label wider than its box).
    const QRect exposed = event->rect();
    const AppColors& c = currentAppColors();
    const double zoom = board_.inputs().zoom;
    DayTimelinePainter grid;
    grid.zoom = zoom;
    grid.pixelsPerMinute = kSchedulePixelsPerMinute * zoom;
    grid.header = true;
    grid.paint(painter, QSizeF(width(), height()));
    const int step = scheduleTickStep(zoom);
    QFont hourFont = painter.font();
    hourFont.setPointSizeF(10.5);
    hourFont.setBold(true);
    QFont minuteFont = painter.font();
    minuteFont.setPointSizeF(9.5);
    // Ends before 24:00: with a step of 30 the last label is 23:30.
    for (int minute = 0; minute < 24 * 60; minute += step) {
        const double left = minute * kSchedulePixelsPerMinute * zoom + 3;
        // For a label at 500 the reach is 442 to 616: it is skipped when the exposed part begins
        // after 616 or ends before 442.
        if (left + 2 * kAxisLabelBoxWidth < exposed.left() || left - kAxisLabelBoxWidth > exposed.right() + 1) continue;
        const bool hour = minute % 60 == 0;
        // Both parts are padded to two digits: minute 570 gives 09:30.
        const QString label =
            QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
        painter.setFont(hour ? hourFont : minuteFont);
        painter.setPen(hour ? c.text : c.textMuted);
        const QRectF box(left, hour ? 5 : 8, kAxisLabelBoxWidth, 20);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
    }
    painter.setPen(QPen(c.border, 1));
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    if (board_.isBoardDayToday()) {
        QColor line = c.danger;
        line.setAlphaF(0.9);
        // The same place, width and colour as in the row overlays, so the line runs on from the
        // header into the rows.
        painter.fillRect(QRectF(scheduleNowLineX(board_.inputs().now, zoom) - 1, 0, 2, height()), line);
    }
}

}  // namespace nurv
