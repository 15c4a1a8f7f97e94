#pragma once
// The plain read of what the payroll shows for a month: every employee of
// the entity cache beside the month's stored payroll snapshot of the user
// and those of the earlier months the payroll asks for (their debts),
// joined by employee id into one line of figures each, with the totals'
// line first.

#include <QStringList>

#include <string>

namespace nurv::bench {

QStringList plainPayrollLines(const std::string& file, const std::string& userId, const std::string& monthKey);

}  // namespace nurv::bench
