#pragma once
// The rental group card: a short read-only summary of one rental (point,
// client's phone, and per item the planned return, payment and a held
// deposit) from which the user may go on to edit it.

#include "cache/records/rental_record.h"

#include <QDialog>
#include <QString>

#include <vector>

namespace nurv {

inline constexpr int kRentalGroupCardWidth = 520;

// "Прокат · " and the client's name.
QString rentalGroupCardTitle(const RentalRecord& primary);
// The point, " · " and the client's phone.
QString rentalGroupCardHeadline(const RentalRecord& primary);
// The item's lines: name, "Возврат: " and the planned end in local time
// ("DD.MM HH:MM"; "не задан"),
// payment label and price, and "Залог: " for a held deposit.
QString rentalGroupCardItemText(const RentalRecord& record);

class RentalGroupCard : public QDialog {
    Q_OBJECT
public:
    // `records` is not empty; the first speaks for the group.
    RentalGroupCard(const std::vector<RentalRecord>& records, bool canEdit, QWidget* parent = nullptr);
};

// Shows the card modally; true when the user chose to edit.
bool showRentalGroupCard(const std::vector<RentalRecord>& records, bool canEdit, QWidget* parent = nullptr);

}  // namespace nurv
