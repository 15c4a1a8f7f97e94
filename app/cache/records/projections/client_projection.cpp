/*
 * Projects a cached client row into a full ClientRecord or a small ClientLookupRecord. Both paths
 * share projectClientNameAndPhone, so names and phones are read by the same rules in each.
 * Personal details come from the payload, the ids from the row's entity_id, and the debt from the
 * caller.
 */
#include "cache/records/projections/client_projection.h"

#include "cache/records/values/payload_values.h"
#include "cache/records/values/row_value_rules.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/russian_phone.h"

#include <vector>

namespace nurv {

namespace {

// A present name key wins, even with an empty text; otherwise the word of
// the full name (with `restOfWords`: that word and all after it). Each word
// is asked for once, so it is moved out of `words`.
std::string nameField(const CachedEntityRecord& row, std::string_view key, std::vector<std::string>& words,
                      std::size_t index, bool restOfWords) {
    const Json& value = payloadValue(row, key);
    if (!value.is_null()) return coerceRowText(value);
    // Positions are fixed, not shifted by keys that are present: with full_name "A B C D" the last
    // name is A, the first B and the middle "C D"; with "A" alone the other two are empty.
    if (index >= words.size()) return {};
    if (!restOfWords || index + 1 == words.size()) return std::move(words[index]);
    std::string rest = std::move(words[index]);
    for (std::size_t i = index + 1; i < words.size(); ++i) {
        rest += ' ';
        rest += words[i];
    }
    return rest;
}

// The text of a payload key without a copy when it holds a string.
std::string_view payloadTextView(const CachedEntityRecord& row, std::string_view key, std::string& storage) {
    const Json& value = payloadValue(row, key);
    // The view points into the payload value or into `storage`, so it holds until that one changes
    // or goes away.
    if (value.is_string()) return value.get_ref<const std::string&>();
    storage = coerceRowText(value);
    return storage;
}

std::optional<std::string> optionalTextOr(const CachedEntityRecord& row, std::string_view first,
                                          std::string_view second) {
    return coerceRowTextOrNull(rowValueOr(row.payload, first, second));
}

// The name parts and both phones, shared by the full and the lookup
// projection.
void projectClientNameAndPhone(ClientRecord& client, const CachedEntityRecord& row) {
    std::string storage;
    std::vector<std::string> words = splitAtWhiteSpace(trimText(payloadTextView(row, "full_name", storage)));
    client.last_name = nameField(row, "last_name", words, 0, false);
    client.first_name = nameField(row, "first_name", words, 1, false);
    client.middle_name = nameField(row, "middle_name", words, 2, true);

    // `storage` can be reused here because `words` already owns copies of its text.
    std::string phone = trimText(payloadTextView(row, "normalized_phone", storage));
    // The plain phone is the fallback for a missing or blank normalised one.
    if (phone.empty()) phone = payloadText(row, "phone");
    // Must precede the next line, which moves the text out. client.phone keeps the text as read,
    // phone_normalized its normalised form.
    client.phone_normalized = normalizeRussianPhone(phone);
    client.phone = std::move(phone);
}

}  // namespace

ClientRecord projectClientRecord(const CachedEntityRecord& row, Money debt) {
    ClientRecord client;
    projectClientRecordInto(client, row, debt);
    return client;
}

// Fields are assigned in place; one not set here keeps what the client held before, which matters
// when a record is reused for another row.
void projectClientRecordInto(ClientRecord& client, const CachedEntityRecord& row, Money debt) {
    projectClientNameAndPhone(client, row);
    client.has_card = readPayloadFlag(payloadValue(row, "club_card"));
    client.passport = optionalTextOr(row, "document_number", "document_note");
    client.address = optionalTextOr(row, "address", "comment");
    client.referral_source = payloadOptionalText(row, "referral_source");
    client.registration_point_id = payloadOptionalText(row, "registration_point_id");
    client.registration_point_name = payloadOptionalText(row, "registration_point_name");
    client.registration_channel = payloadOptionalText(row, "registration_channel");
    client.created_at = payloadOptionalText(row, "created_at");
    client.photo_url = payloadOptionalText(row, "photo_url");
    client.blacklist_reason = payloadOptionalText(row, "blacklist_reason");
    client.blacklist_updated_at = payloadOptionalText(row, "blacklist_updated_at");
    client.blacklist_updated_by_user_id = payloadOptionalText(row, "blacklist_updated_by_user_id");
    client.balance = lenientMoneyOf(payloadValue(row, "balance"));
    client.bonus_balance = lenientMoneyOf(payloadValue(row, "bonus_balance"));
    // Handed in by the caller, unlike the two balances above, which come from the payload.
    client.debt_balance = debt;
    client.is_blacklisted = readPayloadFlag(payloadValue(row, "is_blacklisted"));
    client.local_state = payloadText(row, "local_state");
    client.id = entityNumber(row.entity_id);
    client.local_client_id = row.entity_id;
}

ClientLookupRecord projectClientLookupRecord(const CachedEntityRecord& row) {
    ClientRecord client;
    projectClientNameAndPhone(client, row);
    // Braced initialisers are evaluated left to right, so the display name is built before the
    // phone is moved out.
    return ClientLookupRecord{entityNumber(row.entity_id), row.entity_id, clientDisplayName(client),
                              std::move(client.phone_normalized)};
}

std::int64_t referencedClientNumber(const ClientLookupRecord* client, const std::string& clientId) {
    // The record's number is used when its id matches exactly; for a null or different record the
    // number is worked out from the id text.
    if (client != nullptr && client->local_client_id == clientId) return client->id;
    return referencedEntityNumber(clientId);
}

}  // namespace nurv
