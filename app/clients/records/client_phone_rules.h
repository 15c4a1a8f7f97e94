#pragma once
// The phone and identity rules that every client screen and operation
// shares, beside the lenient canonical form of core/text/russian_phone.h: the
// strict phone a client identity is created with, the phone two records are
// compared by, whether two records are one client, and the flags older rows
// store in several forms.

#include "cache/records/client_record.h"
#include "core/base/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// The strict canonical phone of a new client identity, or nothing for a
// text that is not clearly a phone: only digits, "+", "(", ")", blanks and
// "-"; with a "+" it leads and is the only one, then 11 digits starting
// with 7 or 8 to 15 digits of another country; without one, 10 digits
// starting with 9, or 11 digits starting with 7 or 8.
std::optional<std::string> normalizeIdentityPhone(std::optional<std::string_view> phone);

// The canonical phone, else the stored one, in canonical form.
std::string clientComparablePhone(const ClientRecord& client);

// The entity id of the record (its local client id) trimmed; nothing when
// blank or without a record.
std::optional<std::string> clientEntityIdOf(const ClientRecord* client);

// Equal trimmed entity ids when both have one, else equal local ids.
bool isSameClient(const ClientRecord& a, const ClientRecord& b);

// A boolean as it is, a number when not zero, anything else by its text
// form trimmed and lower-cased: "true", "1" or "yes".
bool looseBoolValue(const Json& value);

// The legacy clients table's flag: 1 for true, for a text form "1" and for
// "true" in any case (not trimmed), else 0.
int legacyFlagToInt(const Json& value);

}  // namespace nurv
