#pragma once
// The corner cards of new web-site requests: a round badge, a dot and the
// heading, the title, the client line, the details line and how many more
// wait. The whole card is a button that opens the request; its cross closes
// the card. Every text is shown as plain text (it comes from the web site).

#include "cache/records/booking_record.h"
#include "cache/records/repair_record.h"
#include "navigation/workspace/online_request_alerts.h"

#include <QAbstractButton>

#include <functional>
#include <string>
#include <utility>

namespace nurv {

enum class SiteRequestBadge { calendar, wrench };

struct SiteRequestPopupContent {
    std::string objectName;
    SiteRequestBadge badge = SiteRequestBadge::calendar;
    std::string heading;
    std::string title;
    int titleLines = 4;
    std::string clientLine;
    std::string detailsLine;
    int detailsLines = 4;
    // Empty when no further request waits.
    std::string moreLine;

    bool operator==(const SiteRequestPopupContent&) const = default;
};

// "Новая бронь с сайта"; the item's name (else "Бронь #" and |id|); the
// client (else "Клиент не указан") and phone; the point, the time from and
// "до " the end, the prepayment (else the total) in whole roubles;
// "Еще броней с сайта: " and the further count.
SiteRequestPopupContent siteBookingPopupContent(const OnlineRequestAlert<BookingRecord>& alert);
// "Заявка с сайта"; "Ремонт #" and |id|; the client and phone; the point and
// the description without its web-site marker lines; "Еще заявок на
// ремонт: " and the further count.
SiteRequestPopupContent siteRepairPopupContent(const OnlineRequestAlert<RepairRecord>& alert);

// The description without the lines that carry the web-site reference
// ("Онлайн-ремонт:…", "site_repair:…", any letter case), trimmed.
std::string cleanedSiteRepairDescription(const std::string& description);

// The frame both cards share, 330 to 390 wide.
class SiteRequestPopupFrame : public QAbstractButton {
public:
    SiteRequestPopupFrame(const SiteRequestPopupContent& content, std::function<void()> open,
                          std::function<void()> close, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

class SiteBookingPopup : public SiteRequestPopupFrame {
public:
    SiteBookingPopup(const OnlineRequestAlert<BookingRecord>& alert, std::function<void()> open,
                     std::function<void()> close, QWidget* parent = nullptr)
        : SiteRequestPopupFrame(siteBookingPopupContent(alert), std::move(open), std::move(close), parent) {}
};

class SiteRepairPopup : public SiteRequestPopupFrame {
public:
    SiteRepairPopup(const OnlineRequestAlert<RepairRecord>& alert, std::function<void()> open,
                    std::function<void()> close, QWidget* parent = nullptr)
        : SiteRequestPopupFrame(siteRepairPopupContent(alert), std::move(open), std::move(close), parent) {}
};

}  // namespace nurv
