/*
 * Builds a modal card for a group of rental records and turns the way it is closed into a yes or
 * no. Three functions make the texts from a record, and the constructor lays them out as title,
 * headline, a scrolling list with a block per record and a row of buttons. The texts are formed
 * once, in the constructor, so an open card does not follow later changes of the records. The
 * dialog result alone carries the answer: the edit button accepts, the close button rejects, and
 * showRentalGroupCard reads that result.
 */
#include "rentals/screens/card/rental_group_card.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "rentals/screens/payment_status_label.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nurv {

namespace {

// HexArgb gives "#AARRGGBB", which style sheets understand, so a translucent theme colour keeps
// its alpha; the plain name() would drop it.
QString colorName(const QColor& color) { return color.name(QColor::HexArgb); }

// The label is made without a parent; the layout it is added to hands it to its widget, which then
// owns and deletes it.
QLabel* textLabel(const QString& text, const QString& objectName, const QString& style) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

QString rentalGroupCardTitle(const RentalRecord& primary) {
    return QStringLiteral("Прокат · ") + toQString(primary.client_name);
}

QString rentalGroupCardHeadline(const RentalRecord& primary) {
    return toQString(primary.point_name + " · " + primary.client_phone);
}

QString rentalGroupCardItemText(const RentalRecord& record) {
    // A missing end and one of blanks alone both become empty here, so both read "не задан" and
    // the formatter is not given an empty text.
    const std::string end = trimText(record.end_time.value_or(std::string()));
    std::string text = record.inventory_name;
    text += "\nВозврат: " + (end.empty() ? std::string("не задан") : formatShortLocalDateTime(end));
    text += "\n" + paymentStatusLabel(record.payment_status) + " · " + formatRublesExact(record.price);
    // Both tests are needed: a held deposit of 0 gets no line, nor does a positive amount in any
    // other deposit status.
    if (record.deposit_status == "held" && record.deposit_amount.isPositive()) {
        text += "\nЗалог: " + formatRublesExact(record.deposit_amount);
    }
    return toQString(text);
}

RentalGroupCard::RentalGroupCard(const std::vector<RentalRecord>& records, bool canEdit, QWidget* parent)
    : QDialog(parent) {
    const AppColors& colors = currentAppColors();
    const RentalRecord& primary = records.front();
    setObjectName(QStringLiteral("rental-group-card"));
    setWindowTitle(rentalGroupCardTitle(primary));
    setModal(true);
    setFixedWidth(kRentalGroupCardWidth);
    setStyleSheet(QStringLiteral("QDialog#rental-group-card { background: %1; }").arg(colorName(colors.surface)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    const QString textStyle = QStringLiteral("color: %1;").arg(colorName(colors.text));
    const QString mutedStyle = QStringLiteral("color: %1;").arg(colorName(colors.textSecondary));
    layout->addWidget(textLabel(rentalGroupCardTitle(primary), QStringLiteral("rental-card-title"),
                                textStyle + QStringLiteral(" font-size: 18px; font-weight: 600;")));
    layout->addWidget(textLabel(rentalGroupCardHeadline(primary), QStringLiteral("rental-card-headline"), mutedStyle));

    auto* list = new QWidget();
    list->setObjectName(QStringLiteral("rental-card-items"));
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(8);
    int index = 0;
    for (const RentalRecord& record : records) {
        auto* block = new QFrame();
        block->setObjectName(QStringLiteral("rental-card-item-%1").arg(index));
        // The block's own name goes into the selector, as in "QFrame#rental-card-item-0". A rule
        // for QFrame alone would also draw the border around the label inside, since QLabel is a
        // QFrame.
        block->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                                 .arg(block->objectName(), colorName(colors.surfaceSubtle), colorName(colors.border)));
        auto* blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(14, 10, 14, 10);
        blockLayout->addWidget(textLabel(rentalGroupCardItemText(record),
                                         QStringLiteral("rental-card-item-text-%1").arg(index), textStyle));
        listLayout->addWidget(block);
        ++index;
    }
    // Takes up the spare height, so that a few blocks stay at the top in their own size instead of
    // being stretched.
    listLayout->addStretch();
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("rental-card-scroll"));
    // Keeps the list as wide as the viewport, so that the labels wrap; with the horizontal scroll
    // bar off, wider text could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    // The second selector reaches the list through the viewport and stops there; the blocks lie
    // one level deeper and keep their own background.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The only stretch in the column: a long group scrolls here while the title and the buttons
    // stay in view.
    layout->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout();
    actions->addStretch();
    auto* close = new QPushButton(QStringLiteral("Закрыть"));
    close->setObjectName(QStringLiteral("rental-card-close"));
    close->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 8px 14px; }")
            .arg(colorName(colors.primary)));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(close);
    // Without the edit right the button is not made at all, so nothing on the card leads to
    // accept.
    if (canEdit) {
        auto* edit = new QPushButton(QStringLiteral("Изменить / продлить"));
        edit->setObjectName(QStringLiteral("rental-card-edit"));
        edit->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 14px; "
                           "padding: 8px 16px; }")
                .arg(colorName(colors.onPrimary), colorName(colors.primary)));
        connect(edit, &QPushButton::clicked, this, &QDialog::accept);
        actions->addWidget(edit);
    }
    layout->addLayout(actions);
}

bool showRentalGroupCard(const std::vector<RentalRecord>& records, bool canEdit, QWidget* parent) {
    // Must come before the card is built, because its constructor takes front() of the records,
    // which is undefined for an empty vector.
    if (records.empty()) return false;
    ScreenDialog<RentalGroupCard> card(parent, records, canEdit);
    return card.exec() == QDialog::Accepted;
}

}  // namespace nurv
