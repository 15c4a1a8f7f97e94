/*
 * Builds a read-only modal card for one booking: a one-row table on top and four caption-and-value
 * lines beneath. The widgets are made in two stages, because the base dialog needs its content and
 * buttons when it is constructed. bookingCardParts makes the scroll area, an empty column and the
 * close button; the private constructor passes them to the base and fills the column; the public
 * one then connects the button. Lateness is judged against the `now` passed in, once, so an open
 * card does not turn late by itself.
 */
#include "rentals/screens/card/booking_card_dialog.h"

#include "core/base/text.h"
#include "rentals/screens/card/rental_card_rules.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/windows_table_header.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

// Carries the prepared widgets from bookingCardParts to the private constructor; the column and
// button are plain pointers to widgets also reachable through the frame.
struct BookingCardDialog::Parts {
    BrandedDialogParts frame;
    QVBoxLayout* column = nullptr;
    QPushButton* close = nullptr;
};

namespace {

// Whitespace-only text becomes a dash too; other text is shown untrimmed.
QString orDash(const std::string& text) { return trimText(text).empty() ? QStringLiteral("-") : toQString(text); }

// Returns `b` even when it is blank as well, which is why callers wrap the result in orDash.
std::string firstFilled(const std::string& a, const std::string& b) { return trimText(a).empty() ? b : a; }

// The label in a 130 px column and the value beside it, over a thin rule.
QWidget* cardFieldRow(const QString& label, const std::string& value, const QString& name) {
    const AppColors& colors = currentAppColors();
    auto* row = new QFrame;
    row->setObjectName(name);
    // The rule is bound to the row's object name because QLabel is itself a QFrame: a plain QFrame
    // selector would underline the caption and value too. Names must therefore be valid as style
    // sheet ids.
    row->setStyleSheet(
        QStringLiteral("QFrame#%1 { border: none; border-bottom: 1px solid %2; }").arg(name, colors.border.name()));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    auto* caption = new QLabel(label);
    caption->setFixedWidth(130);
    caption->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 600; border: none;").arg(colors.textSecondary.name()));
    auto* text = new QLabel(orDash(value));
    text->setObjectName(name + QStringLiteral("-value"));
    text->setWordWrap(true);
    // Values such as the comment are free text; by default QLabel would render anything resembling
    // markup instead of showing it as typed.
    text->setTextFormat(Qt::PlainText);
    text->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(colors.text.name()));
    line->addWidget(caption);
    line->addWidget(text, 1);
    return row;
}

// Must not touch the dialog, as it runs while the constructor's arguments are evaluated, before
// the base exists.
BookingCardDialog::Parts bookingCardParts(const BookingRecord& booking) {
    BookingCardDialog::Parts parts;
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("booking-card-scroll"));
    area->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the area's width, so long values wrap; with the horizontal bar off
    // they could not be scrolled to otherwise.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content lies on the dialog's surface, not on a panel of its own.
    area->setStyleSheet(QStringLiteral("QScrollArea, QWidget#booking-card-content { background: transparent; }"));
    area->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("booking-card-content"));
    parts.column = new QVBoxLayout(content);
    parts.column->setContentsMargins(0, 0, 8, 0);
    parts.column->setSpacing(4);
    area->setWidget(content);
    // The public constructor finds the button by this object name, so both strings have to change
    // together.
    parts.close = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("booking-card-close"), AppButtonLook::filled);
    parts.frame =
        BrandedDialogParts{bookingCardTitle(booking), QString(), appCalendarIcon(), area, {parts.close}, std::nullopt};
    return parts;
}

}  // namespace

QString bookingCardTitle(const BookingRecord& booking) {
    return QStringLiteral("Карточка брони #") + QString::number(std::llabs(booking.id));
}

// Cancelled outranks everything and takes the warning colour even when late. Otherwise lateness
// picks the colour, and the icon goes by activated first, then late: an activated booking that
// also tests as late shows the bike in the danger colour.
DataListRow bookingCardRow(const BookingRecord& booking, const Instant& now) {
    const AppColors& colors = currentAppColors();
    const bool late = isBookingLate(booking, now);
    const QColor tone = late ? colors.danger : colors.primary;
    DataListRow row;
    row.key = QStringLiteral("booking-card-row");
    row.tableKey = QStringLiteral("booking_card");
    if (isBookingCancelled(booking)) {
        row.leading = tintedIcon(appBlockedIcon(), colors.warning, 18);
        row.accent = colors.warning;
    } else {
        row.accent = tone;
        if (isBookingActivated(booking)) {
            row.leading = tintedIcon(appBikeIcon(), tone, 18);
        } else if (late) {
            row.leading = tintedIcon(appWarningIcon(), tone, 18);
        } else {
            row.leading = tintedIcon(appCalendarIcon(), tone, 18);
        }
    }
    // A booking without an item name is titled by its number, so the first cell's title is not
    // left blank.
    const std::string item =
        trimText(booking.inventory_name).empty() ? bookingNumberText(booking) : booking.inventory_name;
    const std::string payment = bookingPaymentSummary(booking);
    // The numbers 4, 4, 3 repeat those of the header columns in the constructor; change them
    // together or the cells no longer line up with their headings.
    row.cells = {
        {cellTitleSubtitle(toQString(item), toQString(booking.point_name)), 4},
        {cellTitleSubtitle(orDash(firstFilled(booking.client_name, booking.customer_name)),
                           orDash(firstFilled(booking.client_phone, booking.customer_phone))),
         4},
        {cellTitleSubtitle(toQString(bookingStatusText(booking)), orDash(payment)), 3},
    };
    return row;
}

BookingCardDialog::BookingCardDialog(const BookingRecord& booking, const Instant& now, std::function<void()> onClose,
                                     QWidget* parent)
    : BookingCardDialog(booking, now, bookingCardParts(booking), parent) {
    // The parts were moved into the delegated constructor, so the button is looked up in the
    // finished dialog instead.
    QPushButton* close = findChild<QPushButton*>(QStringLiteral("booking-card-close"));
    connect(close, &QPushButton::clicked, this, [this, onClose = std::move(onClose)] {
        // The close action runs before accept, while the dialog is still open. An empty function
        // is skipped, since calling one throws. The action is tied to this button's click only.
        if (onClose) onClose();
        accept();
    });
}

BookingCardDialog::BookingCardDialog(const BookingRecord& booking, const Instant& now, Parts parts, QWidget* parent)
    : BrandedDialog(parts.frame, parent) {
    setObjectName(QStringLiteral("booking-card-dialog"));
    setWindowTitle(parts.frame.title);
    setModal(true);
    // Measures the parent's top-level window, not the parent widget itself. Without a parent it
    // assumes a window holding the maximum width plus both edges; the width set below never
    // exceeds 720 either way.
    const int windowWidth =
        parent != nullptr ? parent->window()->width() : kBookingCardMaxWidth + 2 * kBrandedDialogEdge;
    setFixedWidth(std::min(kBookingCardMaxWidth, widthFor(windowWidth)));
    QVBoxLayout* column = parts.column;

    WindowsTableHeaderOptions header;
    header.actionsColumn = false;
    header.columns = {
        {QStringLiteral("Бронь"), 4}, {QStringLiteral("Клиент / контакты"), 4}, {QStringLiteral("Статус / оплата"), 3}};
    header.tableKey = "booking_card";
    auto* headerBar = new WindowsTableHeader(header);
    headerBar->setObjectName(QStringLiteral("booking-card-header"));
    column->addWidget(headerBar);
    auto* list = new DataListView;
    list->setObjectName(QStringLiteral("booking-card-list"));
    list->listModel()->setRows({bookingCardRow(booking, now)});
    // Needs the row set just above: for an empty list sizeHintForRow returns -1 and the list would
    // be 3 px high. With both scroll bars off, the fixed height has to show the whole row.
    list->setFixedHeight(list->sizeHintForRow(0) + 4);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(list);

    // The time line brings its own dash when empty; an empty tariff or comment gets one from
    // cardFieldRow.
    column->addWidget(
        cardFieldRow(QStringLiteral("Время"), bookingCardTimeLine(booking), QStringLiteral("booking-card-time")));
    column->addWidget(
        cardFieldRow(QStringLiteral("Тариф"), bookingCardTariffLine(booking), QStringLiteral("booking-card-tariff")));
    column->addWidget(
        cardFieldRow(QStringLiteral("Комментарий"), booking.comment, QStringLiteral("booking-card-comment")));
    column->addWidget(cardFieldRow(QStringLiteral("Синхронизация"), bookingCardSyncLine(booking),
                                   QStringLiteral("booking-card-sync")));
    // Takes up the spare height, so the rows stay together at the top.
    column->addStretch(1);
}

}  // namespace nurv
