#include "rentals/screens/list/rental_list_delegate.h"

#include "rentals/screens/list/rental_list_icons.h"
#include "ui/kit/data_list_delegate.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"
#include "ui/theme/app_colors.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace nurv {
namespace {

constexpr int kContractButtonSize = 26;
constexpr int kContractButtonInset = 8;

std::vector<QRect> cellsOf(const QModelIndex& index, const QRect& rowRect) {
    const auto* model = qobject_cast<const DataListModel*>(index.model());
    const DataListRow* row = model != nullptr ? model->rowAt(index.row()) : nullptr;
    return row != nullptr ? dataListCellRects(*row, rowRect) : std::vector<QRect>{};
}

}  // namespace

QRect rentalContractButtonRect(const QRect& statusCell) {
    return {statusCell.right() + 1 - kContractButtonInset - kContractButtonSize,
            statusCell.center().y() - kContractButtonSize / 2, kContractButtonSize, kContractButtonSize};
}

RentalListDelegate::RentalListDelegate(DataListView& view, std::function<RentalRowExtras(int row)> extras)
    : QStyledItemDelegate(&view), view_(view), extras_(std::move(extras)) {}

void RentalListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    view_.listDelegate()->paint(painter, option, index);
    const RentalRowExtras extras = extras_(index.row());
    if (!extras.tableRow) return;
    const std::vector<QRect> cells = cellsOf(index, option.rect);
    if (cells.size() <= kRentalStatusCell) return;
    const AppColors& colors = currentAppColors();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = cells[kRentalCardCell];
    const QRect cardIcon(card.left() + 8, card.center().y() - 9, 18, 18);
    rentalGlyphIcon(RentalGlyph::card, extras.hasCard ? colors.success : colors.textMuted).paint(painter, cardIcon);
    if (extras.contract != RentalContractButton::none) {
        const bool enabled = extras.contract == RentalContractButton::enabled;
        const QRect button = rentalContractButtonRect(cells[kRentalStatusCell]);
        painter->setOpacity(enabled ? 1.0 : 0.45);
        painter->setPen(QPen(colors.border, 1));
        painter->setBrush(colors.surface);
        painter->drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        rentalGlyphIcon(RentalGlyph::document, enabled ? colors.primary : colors.textMuted, 16)
            .paint(painter, button.adjusted(5, 5, -5, -5));
    }
    painter->restore();
}

QSize RentalListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return view_.listDelegate()->sizeHint(option, index);
}

bool RentalListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip && extras_(index.row()).contract != RentalContractButton::none) {
        const std::vector<QRect> cells = cellsOf(index, option.rect);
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
