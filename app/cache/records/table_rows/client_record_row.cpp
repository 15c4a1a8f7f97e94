/*
 * Maps one clients row to a record, column by column and without state. Three kinds of reader are
 * mixed on purpose of the column: strict ones for ids, names and most texts, rowMoney for the
 * three balances, and coercing ones for a few reference and blacklist texts. Moving a column from
 * one kind to another changes which rows are accepted.
 */
#include "cache/records/table_rows/client_record_row.h"

#include "cache/records/values/row_value_rules.h"
#include "cache/records/values/strict_row_values.h"
#include "core/json/lenient_values.h"

namespace nurv {

namespace {

// An INTEGER flag column: true for 1, false for absent and other integers.
bool integerFlag(const Json& row, const char* column) {
    // Read strictly first, so a value of the wrong kind raises an error instead of passing for
    // false.
    const auto value = strictRowIntegerOrNull(row, column);
    // Compares with 1 rather than testing for non-zero: 1 gives true, while 0, 2, -1 and null give
    // false.
    return value && *value == 1;
}

}  // namespace

ClientRecord clientRecordFromRow(const Json& row) {
    ClientRecord client;
    client.id = strictRowInteger(row, "id");
    client.last_name = strictRowText(row, "last_name");
    client.first_name = strictRowText(row, "first_name");
    client.middle_name = strictRowText(row, "middle_name");
    client.phone = strictRowText(row, "phone");
    client.phone_normalized = strictRowText(row, "phone_normalized");
    client.has_card = integerFlag(row, "has_card");
    client.passport = strictRowTextOrNull(row, "passport");
    client.address = strictRowTextOrNull(row, "address");
    client.referral_source = strictRowTextOrNull(row, "referral_source");
    // Coerced to text, as are the three blacklist columns further down, so these are not held to
    // the strict text check that their neighbours get.
    client.registration_point_id = coerceRowTextOrNull(rowValue(row, "registration_point_id"));
    client.registration_point_name = strictRowTextOrNull(row, "registration_point_name");
    client.registration_channel = strictRowTextOrNull(row, "registration_channel");
    client.created_at = strictRowTextOrNull(row, "created_at");
    client.photo_url = strictRowTextOrNull(row, "photo_url");
    client.local_client_id = strictRowTextOrNull(row, "local_client_id");
    // The balances share the amount rule of rowMoney with the prices and cash figures of the other
    // records, which keeps one reading of money across tables.
    client.balance = rowMoney(row, "balance");
    client.bonus_balance = rowMoney(row, "bonus_balance");
    client.debt_balance = rowMoney(row, "debt_balance");
    client.is_blacklisted = integerFlag(row, "is_blacklisted");
    client.blacklist_reason = coerceRowTextOrNull(rowValue(row, "blacklist_reason"));
    client.blacklist_updated_at = coerceRowTextOrNull(rowValue(row, "blacklist_updated_at"));
    client.blacklist_updated_by_user_id = coerceRowTextOrNull(rowValue(row, "blacklist_updated_by_user_id"));
    client.local_state = strictRowText(row, "local_state");
    return client;
}

}  // namespace nurv
