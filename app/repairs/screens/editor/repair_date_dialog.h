#pragma once
// The date picker of the repair editor's intake and issue dates.

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace nurv {

// Opens on the current date or today, within 1 January 2020 to 1 January
// 2100; the picked date, or none when cancelled.
QCoro::Task<std::optional<QDate>> pickRepairDate(QPointer<QWidget> context, std::optional<QDate> current, QDate today);

}  // namespace nurv
