/*
 * Lets the list's own delegate paint a row first and then draws the club card icon, the occupied
 * bike's chip and the contract button over it. Painting and the tooltip both take their cells from
 * cellsOf and the button's place from rentalContractButtonRect, so the area that answers the mouse
 * is the one drawn. What to add comes from the extras callback by model row, while row heights
 * come from the separate tall callback.
 */
#include "rentals/screens/list/rental_list_delegate.h"

#include "rentals/screens/list/rental_list_icons.h"
#include "rentals/screens/list/rental_list_rows.h"
#include "ui/kit/data_list_delegate.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/row_value_chip.h"
#include "ui/theme/app_colors.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace nurv {
namespace {

constexpr int kContractButtonSize = 26;
constexpr int kContractButtonInset = 8;
constexpr int kCellPadding = 8;  // the list's own cell padding

// Empty when the index's model is not itself a DataListModel (a proxy model would fail the cast)
// or gives no row, so callers test the size before they index into the result.
std::vector<QRect> cellsOf(const QModelIndex& index, const QRect& rowRect, const QWidget* view) {
    const auto* model = qobject_cast<const DataListModel*>(index.model());
    const DataListRow* row = model != nullptr ? model->rowAt(index.row()) : nullptr;
    return row != nullptr ? dataListCellRects(*row, rowRect, view) : std::vector<QRect>{};
}

// The status chip of an occupied bike's row in its own light colours, over
// the list's chip of the same size (the dark theme keeps the palette's
// warning pair, which the list already paints).
void paintBusyBikeChip(QPainter* painter, const QRect& cell, QFont font) {
    font.setPixelSize(12);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const QString text = QStringLiteral("нет проката");
    const QRect box = cell.adjusted(kCellPadding, 0, -kCellPadding, 0);
    // A text 70 px wide asks for a 94 px chip. The cap or the cell's inner width can make it
    // narrower, and the text is elided to the chip less 8 px a side, 78 px of those 94.
    const int width = std::min({kRowValueChipMaxWidth, metrics.horizontalAdvance(text) + 24, box.width()});
    const QRect chip(box.left(), box.center().y() - kRowValueChipHeight / 2, width, kRowValueChipHeight);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgb(0xFFF3D6));
    painter->drawRoundedRect(chip, 14, 14);
    painter->setPen(QColor::fromRgb(0xF59E0B));
    painter->setFont(font);
    painter->drawText(chip.adjusted(8, 0, -8, 0), Qt::AlignCenter,
                      metrics.elidedText(text, Qt::ElideRight, chip.width() - 16));
}

}  // namespace

QRect rentalContractButtonRect(const QRect& statusCell) {
    // QRect::right() is the last pixel inside, so the 1 turns it into the true edge: a cell at x
    // 800 and 200 px wide has right() 999, and the button starts at 1000 - 8 - 26 = 966.
    return {statusCell.right() + 1 - kContractButtonInset - kContractButtonSize,
            statusCell.center().y() - kContractButtonSize / 2, kContractButtonSize, kContractButtonSize};
}

// The view becomes the Qt parent and so deletes this delegate. Both callbacks are called without a
// check, so neither may be empty.
RentalListDelegate::RentalListDelegate(DataListView& view, std::function<RentalRowExtras(int row)> extras,
                                       std::function<bool(int row)> tall)
    : QStyledItemDelegate(&view), view_(view), extras_(std::move(extras)), tall_(std::move(tall)) {}

void RentalListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    view_.listDelegate()->paint(painter, option, index);
    const RentalRowExtras extras = extras_(index.row());
    if (!extras.tableRow) return;
    const std::vector<QRect> cells = cellsOf(index, option.rect, option.widget);
    // The status cell has index 8, so nine cells are needed before either cell is read.
    if (cells.size() <= kRentalStatusCell) return;
    const AppColors& colors = currentAppColors();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = cells[kRentalCardCell];
    const QRect cardIcon(card.left() + 8, card.center().y() - 9, 18, 18);
    rentalGlyphIcon(RentalGlyph::card, extras.hasCard ? colors.success : colors.textMuted).paint(painter, cardIcon);
    if (extras.busyBikeRow && !appDarkMode().value()) paintBusyBikeChip(painter, cells[kRentalStatusCell], option.font);
    if (extras.contract != RentalContractButton::none) {
        const bool enabled = extras.contract == RentalContractButton::enabled;
        const QRect button = rentalContractButtonRect(cells[kRentalStatusCell]);
        // Dims the border, the fill and the icon together, until restore() puts the painter back
        // for whatever is drawn next.
        painter->setOpacity(enabled ? 1.0 : 0.45);
        painter->setPen(QPen(colors.borderStrong, 1));
        painter->setBrush(colors.surface);
        painter->drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        // The 26 px button less 5 px a side leaves 16 px, the size the icon is asked for.
        rentalGlyphIcon(RentalGlyph::document, enabled ? colors.primary : colors.textMuted, 16)
            .paint(painter, button.adjusted(5, 5, -5, -5));
    }
    painter->restore();
}

QSize RentalListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Every row of the list is dense; the taller one has its fixed height.
    DataListRow shape;
    shape.dense = true;
    if (tall_(index.row())) shape.height = kRentalTallRowHeight;
    return {option.rect.width(), dataListRowHeight(shape, view_.listDelegate()->standardDensity())};
}

bool RentalListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    // A disabled button has the tooltip too.
    if (event->type() == QEvent::ToolTip && extras_(index.row()).contract != RentalContractButton::none) {
        const std::vector<QRect> cells = cellsOf(index, option.rect, view);
        if (cells.size() > kRentalStatusCell) {
            const QRect button = rentalContractButtonRect(cells[kRentalStatusCell]);
            if (button.contains(event->pos())) {
                QToolTip::showText(event->globalPos(), QStringLiteral("Посмотреть договор"), view->viewport(), button);
                return true;
            }
        }
    }
    return view_.listDelegate()->helpEvent(event, view, option, index);
}

}  // namespace nurv
