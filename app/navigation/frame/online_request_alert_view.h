#pragma once
// The small card the workspace shows in its corner for the newest online
// request: a title, the request's client and bike (else its note), how many
// more wait, and the open and dismiss buttons.

#include "cache/records/booking_record.h"
#include "cache/records/repair_record.h"
#include "navigation/workspace/online_request_alerts.h"

#include <QFrame>

#include <cstddef>
#include <functional>
#include <string>

namespace nurv {

struct OnlineRequestAlertCard {
    std::string objectName;
    std::string title;
    std::string line;
    std::size_t more = 0;
};

// "Онлайн-заявка на ремонт" with the client and bike, else the description.
OnlineRequestAlertCard repairRequestAlertCard(const OnlineRequestAlert<RepairRecord>& alert);
// "Онлайн-бронь" with the client and the booked item, else the comment.
OnlineRequestAlertCard onlineBookingAlertCard(const OnlineRequestAlert<BookingRecord>& alert);

class OnlineRequestAlertView : public QFrame {
public:
    OnlineRequestAlertView(const OnlineRequestAlertCard& card, std::function<void()> open,
                           std::function<void()> dismiss, QWidget* parent = nullptr);
};

}  // namespace nurv
