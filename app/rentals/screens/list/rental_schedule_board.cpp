/*
 * Shows one day of rentals as a board: a toolbar, a time axis, a column of bikes and a canvas of
 * rows, with the last three in separate scroll areas that are kept aligned. State arrives whole
 * through setInputs, and rebuild pushes it into the toolbar and the three drawn parts, which hold
 * a reference to the board. User choices mostly leave through the callbacks in actions_, each
 * tested before use, and show up once the owner sends new inputs. Horizontal positioning is
 * deferred to the event loop, because scroll ranges are known only after the new content has been
 * laid out.
 */
#include "rentals/screens/list/rental_schedule_board.h"

#include "core/base/text.h"
#include "rentals/screens/list/rental_filter_options.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "rentals/screens/list/rental_schedule_rows.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_action_item.h"
#include "ui/toolbar/toolbar_dropdown.h"
#include "ui/toolbar/toolbar_search_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace nurv {
namespace {

// The board's texts and scroll areas take their look from the one style
// sheet the board sets, where a sheet of their own would be parsed and
// polished for each. The scroll areas lie on the page: neither they nor
// what they hold paint a background of their own (the default one stays
// light in the dark theme).
constexpr const char* kClearArea = "scheduleClearArea";

// The selectors work by object name and by the scheduleClearArea property, so the names set below
// and kClearArea must match this text exactly. The colours are fixed when the constructor applies
// the sheet.
QString scheduleBoardStyleSheet(const AppColors& c) {
    return QStringLiteral(
               "QScrollArea[scheduleClearArea=\"true\"] { background: transparent; } "
               "QLabel#rental-schedule-bike-title, QLabel#rental-board-day { font-weight: 700; color: %1; } "
               "QLabel#rental-board-hint { color: %2; }")
        .arg(c.text.name(), c.textMuted.name());
}

QScrollArea* clearScrollArea(const QString& name) {
    auto* area = new QScrollArea;
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    // Qt evaluates property selectors when a widget is polished, so the property is set here,
    // before the area is first shown; a later change would need a new polish.
    area->setProperty(kClearArea, true);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

// The order matters: clearing the fill before setWidget would be undone by it. The scroll area
// also takes ownership of the content.
void placeInScrollArea(QScrollArea* area, QWidget* content) {
    area->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on
}

// The content keeps its own size instead of being fitted to the viewport, which is what gives the
// area a range to scroll. Hiding the bars does not disable them: their values can still be set
// from code, and the header and bike column rely on that.
QScrollArea* scheduleScrollArea(const QString& name) {
    QScrollArea* area = clearScrollArea(name);
    area->setWidgetResizable(false);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

}  // namespace

RentalScheduleBoard::RentalScheduleBoard(RentalScheduleBoardActions actions, Clock& clock, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), clock_(clock) {
    setObjectName(QStringLiteral("rental_schedule_board"));
    // bikes() dereferences handOver without a test, and the rebuild at the end of this constructor
    // calls it before any setInputs.
    inputs_.handOver = std::make_shared<RentalBoardHandOver>();
    inputs_.now = clock_.now().toLocal();
    inputs_.boardDay = scheduleDayAfter(inputs_.now, ScheduleDayStep::today, inputs_.now);
    const AppColors& colors = currentAppColors();
    setStyleSheet(scheduleBoardStyleSheet(colors));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(buildToolbar());

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("rental-schedule-header"));
    header->setFixedHeight(kScheduleHeaderHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    auto* bikeTitle = new QLabel(QStringLiteral("Велосипед"));
    // The title and the bike column use the same width, so the time axis and the canvas start at
    // the same x and equal scroll values line up.
    bikeTitle->setFixedWidth(kScheduleBikeColumnWidth);
    bikeTitle->setObjectName(QStringLiteral("rental-schedule-bike-title"));
    bikeTitle->setContentsMargins(10, 0, 0, 0);
    headerRow->addWidget(bikeTitle);
    headerArea_ = scheduleScrollArea(QStringLiteral("rental-schedule-header-area"));
    axis_ = new RentalScheduleAxis(*this);
    placeInScrollArea(headerArea_, axis_);
    headerRow->addWidget(headerArea_, 1);
    layout->addWidget(header);

    body_ = new QStackedWidget;
    body_->setObjectName(QStringLiteral("rental-schedule-body"));
    auto* content = new QWidget;
    auto* contentRow = new QHBoxLayout(content);
    contentRow->setContentsMargins(0, 0, 0, 0);
    contentRow->setSpacing(0);
    bikesArea_ = scheduleScrollArea(QStringLiteral("rental-schedule-bikes-area"));
    bikesArea_->setFixedWidth(kScheduleBikeColumnWidth);
    bikeColumn_ = new RentalScheduleBikeColumn(*this);
    placeInScrollArea(bikesArea_, bikeColumn_);
    contentRow->addWidget(bikesArea_);
    rowsArea_ = scheduleScrollArea(QStringLiteral("rental-schedule-rows"));
    rowsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rowsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    canvas_ = new RentalScheduleCanvas(*this);
    placeInScrollArea(rowsArea_, canvas_);
    contentRow->addWidget(rowsArea_, 1);
    // Page 0 is the board and page 1, added below, the placeholder. rebuild selects them by index,
    // so the order of the two addWidget calls counts.
    body_->addWidget(content);
    auto* empty = new EmptyStatePlaceholder(rentalGlyphIcon(RentalGlyph::busyCalendar, colors.textMuted, 34),
                                            QStringLiteral("Шахматка пустая"),
                                            QStringLiteral("Загрузите велосипеды выбранной точки."));
    empty->setObjectName(QStringLiteral("rental-schedule-empty"));
    body_->addWidget(empty);
    layout->addWidget(body_, 1);

    // The header follows the rows sideways, the bike column up and down;
    // the rows in view are made as they come into view.
    connect(rowsArea_->horizontalScrollBar(), &QScrollBar::valueChanged, headerArea_->horizontalScrollBar(),
            &QScrollBar::setValue);
    // ensureRows takes the visible band in content pixels: scrolled to 200 with a viewport 500
    // high, it is asked for 200 to 700.
    connect(rowsArea_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        bikesArea_->verticalScrollBar()->setValue(value);
        canvas_->ensureRows(value, value + rowsArea_->viewport()->height());
    });
    // Wheel and resize events reach the viewports, not the scroll areas around them, so the filter
    // is installed there.
    for (QWidget* watched : {rowsArea_->viewport(), headerArea_->viewport(), bikesArea_->viewport()}) {
        watched->installEventFilter(this);
    }
    // Has to come last, since it touches the toolbar fields, the stack, all three drawn parts and
    // the scroll bars.
    rebuild();
}

// Creates the toolbar inside its own horizontally scrolling strip and fills the member pointers
// that rebuild later updates. The callbacks look into actions_ when they fire, so an unbound
// operation makes a control do nothing.
QWidget* RentalScheduleBoard::buildToolbar() {
    const AppColors& colors = currentAppColors();
    QScrollArea* area = clearScrollArea(QStringLiteral("rental-board-toolbar"));
    area->setWidgetResizable(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* bar = toolbarBar_ = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    newRental_ = new ToolbarActionItem({QStringLiteral("Новый прокат"),
                                        [this] {
                                            if (actions_.newRental) actions_.newRental();
                                        },
                                        rentalGlyphIcon(RentalGlyph::add, colors.onPrimary), false, false, true});
    newRental_->setObjectName(QStringLiteral("rental-board-new-rental"));
    // Without the operation the button is hidden, and keepToolbarControlsWhole then leaves it out
    // of the row's width.
    newRental_->setVisible(static_cast<bool>(actions_.newRental));
    row->addWidget(newRental_);
    view_ = new ListFilterDropdown(
        QStringLiteral("board"), rentalViewOptions(true),
        [this](const QString& value) {
            if (actions_.setView) actions_.setView(toStdString(value));
        },
        true, 150);
    view_->setObjectName(QStringLiteral("rental-board-view"));
    row->addWidget(view_);
    struct DayButton {
        const char* name;
        const char* label;
        ScheduleDayStep step;
    };
    std::vector<QWidget*> dayButtons;
    for (const DayButton& b : {DayButton{"rental-board-back", "Назад", ScheduleDayStep::back},
                               DayButton{"rental-board-today", "Сегодня", ScheduleDayStep::today},
                               DayButton{"rental-board-forward", "Вперед", ScheduleDayStep::forward}}) {
        // The step is captured by value because b refers to an element of a temporary array that
        // is gone once the loop ends.
        auto* button = new ToolbarActionItem({QString::fromUtf8(b.label), [this, step = b.step] {
                                                  // Forgetting the key lets the board scroll to now
                                                  // again even if the day stays the same, as when
                                                  // "Сегодня" is pressed on today's board after
                                                  // scrolling away.
                                                  autoScrollKey_.clear();
                                                  // The clock is read at the click, since inputs_.now
                                                  // dates from the last inputs and may be behind.
                                                  const Instant day =
                                                      scheduleDayAfter(inputs_.boardDay, step, clock_.now().toLocal());
                                                  if (actions_.setBoardDay) actions_.setBoardDay(day);
                                              }});
        button->setObjectName(QString::fromUtf8(b.name));
        row->addWidget(button);
        dayButtons.push_back(button);
    }
    day_ = new QLabel;
    day_->setObjectName(QStringLiteral("rental-board-day"));
    row->addWidget(day_);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("rental-board-search"));
    auto* searchField = new ToolbarSearchField({search_, QStringLiteral("Клиент или велосипед"), true, 220,
                                                [this](const QString& text) {
                                                    if (actions_.setSearch) actions_.setSearch(toStdString(text));
                                                }},
                                               clock_);
    row->addWidget(searchField);
    status_ = new ListFilterDropdown(
        QString(), rentalStatusFilterOptions(),
        [this](const QString& value) {
            if (actions_.setStatusFilter) actions_.setStatusFilter(toStdString(value));
        },
        true, 160);
    status_->setObjectName(QStringLiteral("rental-board-status-filter"));
    row->addWidget(status_);
    std::vector<ChoiceOption> kinds = {{QStringLiteral("rental"), QStringLiteral("Новый прокат")}};
    // A booking is offered only where the bookings road is there to take it.
    if (actions_.newBookingFromSlot) kinds.push_back({QStringLiteral("booking"), QStringLiteral("Новая бронь")});
    // This choice stays inside the board: it is not reported through actions_, rebuild does not
    // reset it, and startScheduleNewPeriod reads it when a period is chosen.
    kind_ = new ListFilterDropdown(
        QStringLiteral("rental"), kinds,
        [this](const QString& value) {
            // The field shows what a drag now creates.
            createKind_ = toStdString(value);
            kind_->setValue(QVariant(value));
        },
        true, 150);
    kind_->setObjectName(QStringLiteral("rental-board-create-kind"));
    row->addWidget(kind_);
    hint_ = new QLabel;
    hint_->setObjectName(QStringLiteral("rental-board-hint"));
    hint_->setMinimumWidth(80);
    row->addWidget(hint_, 1, Qt::AlignRight);
    // The controls keep their widths (the day's caption too, whose text comes
    // later); the row scrolls when it does not fit.
    for (int i = 0; i < row->count(); ++i) {
        QWidget* item = row->itemAt(i)->widget();
        if (item == nullptr || item == hint_) continue;
        item->setSizePolicy(QSizePolicy::Fixed, item->sizePolicy().verticalPolicy());
    }
    placeInScrollArea(area, bar);
    bar->installEventFilter(this);
    // Room for the scroll bar is reserved from the start, so its appearance does not squeeze the
    // controls. A row 36 high with a bar of 14 would give a strip of 50.
    area->setFixedHeight(bar->sizeHint().height() + area->horizontalScrollBar()->sizeHint().height());
    // These are the controls rebuild disables while busy. The search box is covered through the
    // field that wraps it; the day caption and the hint are plain labels and stay out.
    controls_ = {newRental_, view_, searchField, status_, kind_};
    controls_.insert(controls_.end(), dayButtons.begin(), dayButtons.end());
    return area;
}

// Relies on handOver not being null, which the constructor and setInputs both ensure.
const std::vector<InventoryItemRecord>& RentalScheduleBoard::bikes() const { return inputs_.handOver->bikes; }

// Compares local calendar dates, not instants, so 00:05 and 23:50 of one date count as the same
// day. Today is taken from the inputs, not from the clock.
bool RentalScheduleBoard::isBoardDayToday() const {
    const CalendarFields a = inputs_.boardDay.toLocal().fields();
    const CalendarFields b = inputs_.now.toLocal().fields();
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Derived from the board's own width, so it does not depend on the rows area having been laid out
// already.
int RentalScheduleBoard::viewportWidth() const { return scheduleViewportWidth(width()); }

// Replaces the whole state and rebuilds without comparing it to the old one. Callers must
// therefore send complete inputs; a null hand-over becomes an empty one.
void RentalScheduleBoard::setInputs(RentalScheduleBoardInputs inputs) {
    if (!inputs.handOver) inputs.handOver = std::make_shared<RentalBoardHandOver>();
    inputs_ = std::move(inputs);
    rebuild();
}

// An unchanged selection returns early, and a changed one refreshes the overlays alone, so
// dragging does not rebuild the rows.
void RentalScheduleBoard::setDragSelection(std::optional<ScheduleDragSelection> drag) {
    if (drag == drag_) return;
    drag_ = drag;
    canvas_->updateOverlays();
}

// Brings the widgets in line with inputs_. The drawn parts are rebuilt before ensureRows, because
// the rows it asks for belong to the new content.
void RentalScheduleBoard::rebuild() {
    for (QWidget* control : controls_) control->setEnabled(!inputs_.busy);
    // Picking another view only reports the wish through setView; as long as this board is shown,
    // the field returns to "board".
    view_->setValue(QVariant(QStringLiteral("board")));
    status_->setValue(QVariant(toQString(inputs_.statusFilter)));
    // QLineEdit::setText moves the cursor to the end and clears the undo history, so it is skipped
    // when the text already matches and typing is not disturbed.
    if (search_->text() != toQString(inputs_.searchText)) search_->setText(toQString(inputs_.searchText));
    day_->setText(toQString(scheduleDayCaption(inputs_.boardDay)));
    const QString hint = toQString(scheduleHintText(inputs_.zoom));
    hint_->setToolTip(hint);
    hint_->setText(hint_->fontMetrics().elidedText(hint, Qt::ElideRight, std::max(80, hint_->width())));
    // The label itself may hold a shortened text, so the full one is kept here for resizeEvent to
    // cut again at the new width.
    hint_->setProperty("fullText", hint);
    body_->setCurrentIndex(bikes().empty() ? 1 : 0);
    axis_->rebuild();
    bikeColumn_->rebuild();
    canvas_->rebuild();
    const int top = rowsArea_->verticalScrollBar()->value();
    // Before the first layout the viewport height says little, so at least thirty rows' worth of
    // height is requested.
    canvas_->ensureRows(top, top + std::max(rowsArea_->viewport()->height(), kScheduleRowHeight * 30));
    scrollScheduleToNow();
}

// The key combines the day and the viewport width. While both stay the same, a rebuild leaves the
// user's scroll position alone; a new day or width moves the board once.
void RentalScheduleBoard::scrollScheduleToNow() {
    const std::string key = scheduleAutoScrollKey(inputs_.boardDay, viewportWidth());
    if (key == autoScrollKey_) return;
    autoScrollKey_ = key;
    QPointer<RentalScheduleBoard> self(this);
    // The zero timer waits until control returns to the event loop, so that the bar's maximum is
    // read after the pending layout work. The board may be hidden or gone by then, hence the
    // tests.
    QTimer::singleShot(0, this, [self] {
        if (self.isNull() || !self->isVisible()) return;
        QScrollBar* bar = self->rowsArea_->horizontalScrollBar();
        self->scrollRowsTo(scheduleScrollToNowOffset(self->isBoardDayToday(), self->inputs_.now, self->inputs_.zoom,
                                                     self->viewportWidth(), bar->maximum()));
    });
}

void RentalScheduleBoard::scrollRowsTo(double offset) {
    const int value = static_cast<int>(std::lround(offset));
    rowsArea_->horizontalScrollBar()->setValue(value);
    // valueChanged is not emitted when the rows bar already has this value, so the header is set
    // directly as well and cannot stay behind.
    headerArea_->horizontalScrollBar()->setValue(value);
}

// Turns a span of slots on a bike's row into a new rental or booking. decideScheduleNewPeriod is
// consulted first: a blocking rental, or failing that a blocking booking, is selected and
// explained by a notice, and nothing is created.
void RentalScheduleBoard::startScheduleNewPeriod(const InventoryItemRecord& bike, int firstSlot, int slotCount) {
    // A named empty list lets the conditional below yield a reference, so existing bookings are
    // passed without copying them.
    static const std::vector<BookingRecord> noBookings;
    const std::vector<RentalRecord> rentals = inputs_.rentals ? inputs_.rentals->copied() : std::vector<RentalRecord>();
    const ScheduleNewPeriod period = decideScheduleNewPeriod(bike, firstSlot, slotCount, inputs_.boardDay, rentals,
                                                             inputs_.bookings ? *inputs_.bookings : noBookings);
    if (period.blockingRental) {
        if (actions_.selectRental) actions_.selectRental(*period.blockingRental);
        if (actions_.showNotice) actions_.showNotice(period.notice);
        return;
    }
    if (period.blockingBooking) {
        if (actions_.selectBooking) actions_.selectBooking(*period.blockingBooking);
        if (actions_.showNotice) actions_.showNotice(period.notice);
        return;
    }
    // If bookings cannot be taken, the "booking" choice falls through to a new rental. Both paths
    // use the slot from the decision, not the raw slot numbers.
    if (createKind_ == "booking" && actions_.newBookingFromSlot) {
        actions_.newBookingFromSlot(NewBookingSlot{period.slot.bike, period.slot.start, period.slot.minutes});
        return;
    }
    if (actions_.newRentalFromSlot) actions_.newRentalFromSlot(period.slot);
}

// Expects a positive delta for a turn toward the user and boardX in the board's own coordinates.
// No next zoom level means nothing happens.
void RentalScheduleBoard::zoomScheduleBoard(int verticalDelta, double boardX) {
    const double oldZoom = inputs_.zoom;
    const std::optional<double> next = scheduleZoomAfterWheel(oldZoom, verticalDelta);
    if (!next) return;
    // The anchor is measured from the left edge of the rows, so a pointer over the bike column
    // gives 0 and one beyond the right edge gives the full width.
    const double anchor = std::clamp(boardX - kScheduleBikeColumnWidth, 0.0, static_cast<double>(viewportWidth()));
    // Read before the zoom is applied, because a rebuild can change the bar's range and with it
    // the value.
    const double offset = rowsArea_->horizontalScrollBar()->value();
    // The key stays current, so no scroll to now follows the new build.
    autoScrollKey_ = scheduleAutoScrollKey(inputs_.boardDay, viewportWidth());
    // With a callback the owner holds the zoom and sends it back through setInputs; without one
    // the board keeps it and rebuilds itself.
    if (actions_.setZoom) {
        actions_.setZoom(*next);
    } else {
        inputs_.zoom = *next;
        rebuild();
    }
    QPointer<RentalScheduleBoard> self(this);
    const double zoom = *next;
    // Both zooms are captured by value, as inputs_.zoom may already hold the new one when this
    // runs. The maximum is read late so that it fits the resized content.
    QTimer::singleShot(0, this, [self, offset, anchor, oldZoom, zoom] {
        if (self.isNull() || !self->isVisible()) return;
        const double max = self->rowsArea_->horizontalScrollBar()->maximum();
        self->scrollRowsTo(scheduleZoomAnchorOffset(offset, anchor, oldZoom, zoom, max));
    });
}

void RentalScheduleBoard::keepToolbarControlsWhole() {
    // The theme's button rule sets a minimum width below what a longer
    // label needs, and an explicit minimum is what the row shrinks to when
    // it does not fit. The row's least width is therefore the width its
    // controls ask for, with the hint at its least; the strip scrolls beyond.
    auto* row = static_cast<QHBoxLayout*>(toolbarBar_->layout());
    int width = row->contentsMargins().left() + row->contentsMargins().right();
    int shown = 0;
    for (int i = 0; i < row->count(); ++i) {
        QWidget* item = row->itemAt(i)->widget();
        // Hidden controls take neither width nor spacing. Shown controls of 100, 80 and 120 plus
        // the hint at 80 make 380, and three gaps of 8 bring the row to 404.
        if (item == nullptr || item->isHidden()) continue;
        width += item == hint_ ? hint_->minimumWidth() : item->sizeHint().width();
        ++shown;
    }
    width += row->spacing() * std::max(0, shown - 1);
    // Setting a minimum width triggers another LayoutRequest, which leads back here through the
    // event filter; the comparison ends that loop.
    if (toolbarBar_->minimumWidth() != width) toolbarBar_->setMinimumWidth(width);
}

bool RentalScheduleBoard::eventFilter(QObject* watched, QEvent* event) {
    // A layout request arrives when a control's size hint or visibility changes, which is when the
    // least width has to be worked out anew.
    if (watched == toolbarBar_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)) {
        keepToolbarControlsWhole();
    }
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // The watched widgets have different origins, so the pointer goes through global
            // coordinates into the board's. Returning true consumes the event and keeps the rows
            // from scrolling during a zoom.
            const QPoint at = mapFromGlobal(wheel->globalPosition().toPoint());
            // Qt reports a turn toward the user (down) as a negative delta.
            zoomScheduleBoard(-wheel->angleDelta().y(), at.x());
            return true;
        }
    }
    // A taller viewport uncovers rows without moving the scroll bar, so the valueChanged
    // connection alone would not request them.
    if (event->type() == QEvent::Resize && watched == rowsArea_->viewport()) {
        const int top = rowsArea_->verticalScrollBar()->value();
        canvas_->ensureRows(top, top + rowsArea_->viewport()->height());
    }
    return QWidget::eventFilter(watched, event);
}

// Cuts the hint again from the full text, since a text already shortened could not grow back. The
// width is part of the auto-scroll key, so a new width can also bring the board back to now.
void RentalScheduleBoard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QString hint = hint_->property("fullText").toString();
    hint_->setText(hint_->fontMetrics().elidedText(hint, Qt::ElideRight, std::max(80, hint_->width())));
    scrollScheduleToNow();
}

}  // namespace nurv
