/*
 * Checks how the loosely typed payload of a client row becomes a ClientRecord, and what the
 * display name and references make of the result. The tables tell a key that is missing or null
 * from one that holds an empty text, since the fallbacks depend on that difference. The client's
 * number is derived from the entity id alone, which lets a reference agree with it even when no
 * client record is at hand.
 */
#include "cache/records/projections/client_projection.h"

#include "cache/records/values/payload_values.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// The default id is read back as local_client_id by the test of fallback keys, so changing it here
// changes what that test must expect.
CachedEntityRecord clientRow(Json payload, std::string entityId = "cl-100") {
    CachedEntityRecord row;
    row.entity_type = "clients";
    row.entity_id = std::move(entityId);
    row.payload = std::move(payload);
    return row;
}

TEST(ClientProjectionTest, NamesComeFromTheirKeysElseFromTheFullName) {
    struct Case {
        Json payload;
        const char* last;
        const char* first;
        const char* middle;
    };
    // The full name is split on runs of spaces, and what follows the second word becomes the
    // middle name. An empty last_name counts as given, so "Иванов" is not put back, while a null
    // middle_name counts as missing and takes "C". The number 5 is read as text.
    const Case cases[] = {
        {{{"full_name", "  Иванов   Пётр  Сергеевич   Оглы "}}, "Иванов", "Пётр", "Сергеевич Оглы"},
        {{{"full_name", "Иванов Пётр"}, {"last_name", ""}}, "", "Пётр", ""},
        {{{"full_name", "Иванов"}}, "Иванов", "", ""},
        {{{"full_name", "A B C"}, {"first_name", 5}, {"middle_name", nullptr}}, "A", "5", "C"},
        {Json::object(), "", "", ""},
    };
    for (const Case& c : cases) {
        const ClientRecord client = projectClientRecord(clientRow(c.payload));
        EXPECT_EQ(client.last_name, c.last) << c.payload.dump();
        EXPECT_EQ(client.first_name, c.first) << c.payload.dump();
        EXPECT_EQ(client.middle_name, c.middle) << c.payload.dump();
    }
}

TEST(ClientProjectionTest, PhoneTakesTheNormalizedPhoneFirst) {
    struct Case {
        Json payload;
        const char* phone;
        const char* normalized;
    };
    // Unlike an empty name, a blank normalized_phone counts as missing. The raw phone then keeps
    // its spaces and brackets, while its normalized form turns " 8 (916) 123-45-67" into
    // +79161234567. The text 12345 passes through unchanged.
    const Case cases[] = {
        {{{"normalized_phone", " +79161234567 "}, {"phone", "8 916"}}, "+79161234567", "+79161234567"},
        {{{"normalized_phone", "  "}, {"phone", " 8 (916) 123-45-67"}}, " 8 (916) 123-45-67", "+79161234567"},
        {{{"phone", "12345"}}, "12345", "12345"},
        {Json::object(), "", ""},
    };
    for (const Case& c : cases) {
        const ClientRecord client = projectClientRecord(clientRow(c.payload));
        EXPECT_EQ(client.phone, c.phone) << c.payload.dump();
        EXPECT_EQ(client.phone_normalized, c.normalized) << c.payload.dump();
    }
}

TEST(ClientProjectionTest, FieldsWithFallbackKeysFlagsAndAmounts) {
    const ClientRecord client = projectClientRecord(clientRow({{"document_note", "паспорт 1234"},
                                                               {"comment", "постоянный"},
                                                               {"club_card", "yes"},
                                                               {"is_blacklisted", 1.0},
                                                               {"balance", "150,5"},
                                                               {"bonus_balance", 20},
                                                               {"registration_point_id", 3},
                                                               {"created_at", "2024-05-01T10:00:00Z"},
                                                               {"local_state", "pending"}}),
                                                    Money::fromRoubles(420.0));
    // document_note and comment stand in here because document_number and address are missing.
    EXPECT_EQ(client.passport, "паспорт 1234");
    EXPECT_EQ(client.address, "постоянный");
    EXPECT_TRUE(client.has_card);
    // The number 1.0 does not read as true, although the text "yes" does for the card above.
    EXPECT_FALSE(client.is_blacklisted);
    // The decimal comma is accepted in a text amount: "150,5" gives 150.5 roubles.
    EXPECT_EQ(client.balance.roubles(), 150.5);
    EXPECT_EQ(client.bonus_balance.roubles(), 20.0);
    // The debt comes from the second argument and not from the payload. Without that argument it
    // is zero, as the second record shows.
    EXPECT_EQ(client.debt_balance, Money::fromRoubles(420.0));
    EXPECT_EQ(client.registration_point_id, "3");
    EXPECT_EQ(client.created_at, "2024-05-01T10:00:00Z");
    EXPECT_EQ(client.local_state, "pending");
    EXPECT_EQ(client.photo_url, std::nullopt);
    EXPECT_EQ(client.local_client_id, "cl-100");

    // With the first keys present the fallbacks stay unused: the passport is 4510, and an empty
    // address stays empty instead of taking the comment.
    const ClientRecord keyed = projectClientRecord(clientRow(
        {{"document_number", "4510"}, {"document_note", "n"}, {"address", ""}, {"comment", "c"}, {"club_card", 1.0}}));
    EXPECT_EQ(keyed.passport, "4510");
    EXPECT_EQ(keyed.address, "");
    EXPECT_FALSE(keyed.has_card);
    EXPECT_EQ(keyed.debt_balance.roubles(), 0.0);
}

TEST(ClientProjectionTest, IdIsTheEntityNumberSoReferencesAgree) {
    const ClientRecord client = projectClientRecord(clientRow(Json::object(), "client-abc"));
    EXPECT_EQ(client.id, entityNumber("client-abc"));
    // The spaces around the reference must not enter the number, or it would no longer agree with
    // the client's.
    EXPECT_EQ(optionalReferenceNumber(" client-abc "), client.id);
    // A different payload under the same entity id leaves the number as it was.
    EXPECT_EQ(projectClientRecord(clientRow({{"full_name", "x"}}, "client-abc")).id, client.id);
}

TEST(ClientProjectionTest, DisplayNameDropsBlankPartsAndKeepsTheOthersAsTheyAre) {
    ClientRecord client;
    client.last_name = "Иванов ";
    client.first_name = "   ";
    client.middle_name = "Петрович";
    // The blank first name drops out, but the space at the end of "Иванов " is kept. Together with
    // the joining space that makes two before "Петрович".
    EXPECT_EQ(clientDisplayName(client), "Иванов  Петрович");
    EXPECT_EQ(clientDisplayName(ClientRecord{}), "");
    client.first_name = "Иван";
    EXPECT_EQ(clientDisplayName(client), "Иванов  Иван Петрович");
}

TEST(ClientProjectionTest, AReferencedClientLendsItsNumberOnlyWhenProjectedFromThatId) {
    const ClientLookupRecord listed = projectClientLookupRecord(clientRow({{"full_name", "Иванов"}}, "cl-7"));
    ClientLookupRecord server;  // a record of another id
    server.id = 12;
    server.local_client_id = "cl-8";
    EXPECT_EQ(referencedClientNumber(&listed, "cl-7"), entityNumber("cl-7"));
    // This record's local id is cl-8, so its number 12 must not be lent to cl-7. The number is
    // computed from the reference instead, just as it is when there is no record.
    EXPECT_EQ(referencedClientNumber(&server, "cl-7"), entityNumber("cl-7"));
    EXPECT_EQ(referencedClientNumber(nullptr, "cl-9"), entityNumber("cl-9"));
}

}  // namespace
}  // namespace nurv
