#pragma once
// The plain peer of the payroll's month: the employees' payloads, the
// month's stored calculations and the twelve earlier months' looked up, the
// same figures per employee and their totals, with sqlite3 and the JSON
// library alone.

#include <QStringList>

#include <string>

namespace nurv::bench {

// One line per calculated employee (name, phone, point and the columns'
// figures), then the totals' line; `userId` and `monthKey` ("yyyy-MM") name
// the stored calculations.
QStringList plainPayrollLines(const std::string& file, const std::string& userId, const std::string& monthKey);

}  // namespace nurv::bench
