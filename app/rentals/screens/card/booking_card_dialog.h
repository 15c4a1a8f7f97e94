#pragma once
// The booking card: one booking at a glance (item and point, client and
// contacts, status and payment) with its time, tariff, comment and sync
// state. It changes nothing; "Закрыть" runs the close action it was given.

#include "cache/records/booking_record.h"
#include "core/base/instant.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/kit/data_list_row.h"

#include <functional>

namespace nurv {

inline constexpr int kBookingCardMaxWidth = 720;

// "Карточка брони #17" for the id −17 or 17.
QString bookingCardTitle(const BookingRecord& booking);
// The card's one row: icon and tone by cancelled, activated and late.
DataListRow bookingCardRow(const BookingRecord& booking, const Instant& now);

class BookingCardDialog : public BrandedDialog {
    Q_OBJECT
public:
    BookingCardDialog(const BookingRecord& booking, const Instant& now, std::function<void()> onClose,
                      QWidget* parent = nullptr);
    struct Parts;

private:
    BookingCardDialog(const BookingRecord& booking, const Instant& now, Parts parts, QWidget* parent);
};

}  // namespace nurv
