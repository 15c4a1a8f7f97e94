#pragma once
// The status words of rentals and bikes as the legacy rental board compares
// them in SQL (stored case counts), as SQL conditions over one column.

#include <string>

namespace nurv {

// `column` is a column name of our own statements ("status", "r.status").
std::string openRentalStatusSql(const std::string& column);
std::string closedRentalStatusSql(const std::string& column);
std::string busyBikeStatusSql(const std::string& column);

}  // namespace nurv
