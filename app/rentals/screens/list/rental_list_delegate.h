#pragma once
// Paints the rentals list's rows through the list's own delegate and adds
// what the plain row values cannot carry: the club card icon in the first
// cell and the contract button in the status cell.

#include <QStyledItemDelegate>

#include <functional>

namespace nurv {

class DataListView;

enum class RentalContractButton { none, enabled, disabled };

struct RentalRowExtras {
    bool tableRow = false;
    bool busyBikeRow = false;  // its "нет проката" chip takes the bike row colours
    bool hasCard = false;
    RentalContractButton contract = RentalContractButton::none;
};

inline constexpr int kRentalCardCell = 0;
inline constexpr int kRentalStatusCell = 8;

// The contract button inside a status cell: 26 px square at its right end.
QRect rentalContractButtonRect(const QRect& statusCell);

class RentalListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `extras` answers for a model row; `tall` whether the row is the taller
    // one of a held deposit (asked for every row when the list lays out, so
    // no row is built for it).
    RentalListDelegate(DataListView& view, std::function<RentalRowExtras(int row)> extras,
                       std::function<bool(int row)> tall);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    DataListView& view_;
    std::function<RentalRowExtras(int)> extras_;
    std::function<bool(int)> tall_;
};

}  // namespace nurv
