#pragma once
// One line of a bike's rental history and the texts it reads from a rental.

#include "cache/records/rental_record.h"
#include "core/base/clock.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

// "05.07 14:03" in the current year, "28.12.2024 09:30" otherwise, in local
// time; the empty text for a missing or unreadable value.
std::string formatShortDateTime(const std::optional<std::string>& iso, const Clock& clock = Clock::system());

// The first line of a history entry: open, cancelled or returned.
std::string describeRentalPeriod(const RentalRecord& rental, const Clock& clock = Clock::system());

class RentalHistoryLine : public QWidget {
    Q_OBJECT
public:
    RentalHistoryLine(const RentalRecord& rental, std::function<void()> onTap, const Clock& clock = Clock::system(),
                      QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onTap_;
};

}  // namespace nurv
