/*
 * Builds SQL conditions that test a status column against fixed English words and Russian word
 * stems.
 */
#include "cache/legacy/legacy_rental_status_sql.h"

namespace nurv {

namespace {

// COALESCE turns a NULL status into '', which matches nothing, so the condition is never NULL. The
// outer parentheses hold the ORs together when a caller adds AND.
std::string wordsSql(const std::string& column, const char* words, const char* like1, const char* like2) {
    const std::string value = "COALESCE(" + column + ", '')";
    return "(" + value + " IN (" + words + ") OR " + value + " LIKE '" + like1 + "' OR " + value + " LIKE '" + like2 +
           "')";
}

}  // namespace

std::string openRentalStatusSql(const std::string& column) {
    return wordsSql(column, "'active', 'open', 'started', 'rented'", "%актив%", "%откры%");
}

std::string closedRentalStatusSql(const std::string& column) {
    return wordsSql(column, "'closed', 'completed', 'finished'", "%закры%", "%заверш%");
}

std::string busyBikeStatusSql(const std::string& column) {
    return wordsSql(column, "'rented', 'busy', 'occupied'", "%занят%", "%прокат%");
}

}  // namespace nurv
