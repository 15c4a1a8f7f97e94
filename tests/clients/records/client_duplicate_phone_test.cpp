// The duplicate phone check of the client forms and the lookup of a global
// search hit's client.

#include "clients/records/client_duplicate_phone.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

ClientRecord phoneCandidate(std::int64_t id, std::string last, std::string phone, std::string normalized = {},
                            std::optional<std::string> entity = std::nullopt) {
    ClientRecord record;
    record.id = id;
    record.last_name = std::move(last);
    record.first_name = "Ольга";
    record.phone = std::move(phone);
    record.phone_normalized = std::move(normalized);
    record.local_client_id = std::move(entity);
    return record;
}

TEST(ClientDuplicatePhoneTest, FindsTheClientWhateverTheNotation) {
    const std::vector<ClientRecord> clients = {phoneCandidate(1, "Петрова", "+7 (900) 111-22-33"),
                                               phoneCandidate(2, "Смирнова", "89161234567", "+79161234567")};
    struct Case {
        std::string typed;
        std::optional<std::int64_t> found;
    };
    for (const Case& c : std::vector<Case>{{"8 (916) 123-45-67", 2},
                                           {"+7 916 123 45 67", 2},
                                           {"9161234567", 2},
                                           {"8 900 111 22 33", 1},
                                           {"8 900 111 22", std::nullopt},
                                           {"", std::nullopt},
                                           {"+7 999 000 00 00", std::nullopt}}) {
        const std::optional<ClientRecord> found = findClientByPhone(clients, c.typed);
        EXPECT_EQ(found ? std::optional<std::int64_t>(found->id) : std::nullopt, c.found) << c.typed;
    }
    // The client being edited is never its own duplicate.
    EXPECT_FALSE(findClientByPhone(clients, "89161234567", &clients[1]).has_value());
    EXPECT_EQ(duplicateClientPhoneText(clients[1]), "Клиент уже зарегистрирован: Смирнова Ольга · +79161234567");
    ClientRecord nameless = phoneCandidate(3, "", "+79161234567");
    nameless.first_name.clear();
    EXPECT_EQ(duplicateClientPhoneText(nameless), "Клиент уже зарегистрирован: без имени · +79161234567");
}

TEST(ClientDuplicatePhoneTest, SearchReferencesMatchTheEntityIdOrTheLocalNumber) {
    const ClientRecord synced = phoneCandidate(42, "Смирнова", "+79161234567", {}, std::string("abc-uuid"));
    const ClientRecord bare = phoneCandidate(42, "Смирнова", "+79161234567");
    EXPECT_TRUE(clientMatchesSearchReference(synced, " abc-uuid ", true));
    EXPECT_FALSE(clientMatchesSearchReference(bare, "42", true));
    EXPECT_TRUE(clientMatchesSearchReference(bare, "42", false));
    EXPECT_FALSE(clientMatchesSearchReference(bare, "420", false));
    EXPECT_FALSE(clientMatchesSearchReference(synced, "", true));
}

}  // namespace
}  // namespace nurv::testing
