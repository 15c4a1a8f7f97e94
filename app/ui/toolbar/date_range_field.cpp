#include "ui/toolbar/date_range_field.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"

#include <QLineEdit>

namespace nurv {

std::string dateRangeFieldText(const std::optional<Instant>& date) {
    return date ? formatDateDayMonthYear(*date) : std::string();
}

void initDateRangeFieldControllers(DateRangeFieldState& state, QWidget* parent) {
    state.fromText = new QLineEdit(toQString(dateRangeFieldText(state.fromDate)), parent);
    state.toText = new QLineEdit(toQString(dateRangeFieldText(state.toDate)), parent);
}

}  // namespace nurv
