#pragma once
// Whether a record's date lies inside a list's date bounds, by local
// calendar day, both ends inclusive.

#include "core/base/clock.h"
#include "core/base/instant.h"

#include <QTimeZone>

#include <initializer_list>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace nurv {

using LocalDay = std::tuple<int, int, int>;

// Local calendar days over one read of the system time zone: the C
// library's local time looks at the zone file again at every call, which a
// list would do several times for each record.
class LocalDays {
public:
    LocalDays();
    LocalDay of(const Instant& moment) const;

private:
    QTimeZone zone_;
};

// A range of local days, either end open; read once for a whole list.
struct LocalDayRange {
    std::optional<LocalDay> from;
    std::optional<LocalDay> to;
};

LocalDayRange localDayRange(const std::optional<Instant>& from, const std::optional<Instant>& to,
                            const LocalDays& days);

// True when the range has no ends. Otherwise the first of the texts that
// reads as a date (parseFlexibleDate) is the record's date; none reads:
// false. The date's local day must lie within the range.
bool isDateWithinDays(std::initializer_list<const std::optional<std::string>*> texts, const LocalDayRange& range,
                      const LocalDays& days, const Clock& clock);

// The same for one record, the zone and the bounds read for it alone.
bool isDateWithinRange(const std::vector<std::optional<std::string>>& texts, const std::optional<Instant>& from,
                       const std::optional<Instant>& to, const Clock& clock);

}  // namespace nurv
