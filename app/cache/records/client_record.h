#pragma once
// A client of the company as client lists, pickers, cards, rentals,
// bookings, repairs and reports see it: a plain immutable value, built by
// every reader from the same field list.

#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct ClientRecord {
    std::int64_t id = 0;
    std::string last_name;
    std::string first_name;
    std::string middle_name;
    std::string phone;
    std::string phone_normalized;
    bool has_card = false;
    std::optional<std::string> passport;
    std::optional<std::string> address;
    std::optional<std::string> referral_source;
    std::optional<std::string> registration_point_id;
    std::optional<std::string> registration_point_name;
    std::optional<std::string> registration_channel;
    std::optional<std::string> created_at;
    std::optional<std::string> photo_url;
    std::optional<std::string> local_client_id;
    Money balance;
    Money bonus_balance;
    Money debt_balance;
    bool is_blacklisted = false;
    std::optional<std::string> blacklist_reason;
    std::optional<std::string> blacklist_updated_at;
    std::optional<std::string> blacklist_updated_by_user_id;
    std::string local_state;
};

// last_name, first_name and middle_name in this order, each part that is
// empty after trimming left out, the others joined as they are with one
// blank.
std::string clientDisplayName(const ClientRecord& client);
// The display name, then " · " and the stored phone (else the normalised
// one) when there is a phone: the text a client picker shows for a chosen
// client.
std::string clientDisplayLabel(const ClientRecord& client);

}  // namespace nurv
