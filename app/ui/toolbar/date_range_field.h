#pragma once
// The two text inputs of a list's date range filter ("from" and "to"),
// started from the range's dates as DD.MM.YYYY, empty for an absent date.
// The reports, analytics and control centre screens put them into their
// `ToolbarDateField`s.

#include "core/base/instant.h"

#include <QPointer>

#include <optional>
#include <string>

class QLineEdit;
class QWidget;

namespace nurv {

struct DateRangeFieldState {
    std::optional<Instant> fromDate;
    std::optional<Instant> toDate;
    QPointer<QLineEdit> fromText;
    QPointer<QLineEdit> toText;
};

// The date as DD.MM.YYYY, or the empty text.
std::string dateRangeFieldText(const std::optional<Instant>& date);
// Makes both inputs (owned by `parent`) with their first texts.
void initDateRangeFieldControllers(DateRangeFieldState& state, QWidget* parent = nullptr);

}  // namespace nurv
