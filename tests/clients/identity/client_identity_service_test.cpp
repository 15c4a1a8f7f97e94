/*
 * Checks how clients are created, found by phone and changed, and reads the outcome back with SQL
 * from next_entity_cache and next_outbox_events. Most tests call resolveOrCreateClientIdentity:
 * without a saved record it looks for a live client with the phone and creates one if there is
 * none, and with a saved record as its last argument it changes that client. Rows are seeded first
 * and the saved record is read from them afterwards. Where nothing may be written, rowCounts is
 * taken before the call and compared after it. The last tests call findLiveClientByPhone itself,
 * with and without the phone index.
 */
#include "clients/identity/client_identity_service.h"

#include "cache/records/client_record.h"
#include "cache/records/projections/client_projection.h"
#include "core/base/errors.h"
#include "core/errors/state_refusal_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clients_fixture.h"
#include "support/failure_text.h"

namespace nurv::testing {
namespace {

class ClientIdentityServiceTest : public ClientsDatabaseTest {
protected:
    // The row must be seeded before this is called, because the lookup's result is dereferenced
    // without a check. The record is a copy made at that moment and does not follow later writes
    // to the row.
    ClientRecord savedClient(const std::string& id) {
        return projectClientRecord(*store->entityCache().findCachedEntityById("clients", id));
    }
};

TEST_F(ClientIdentityServiceTest, NewClientIsOneRowOneOperationAndOneEventWithTheIdentityPhone) {
    // The phone is typed with brackets and hyphens and the point has blanks around it; the row
    // must hold "+79161234567" and "point-1".
    const ClientIdentityResult result =
        identity->resolveOrCreateClientIdentity("emp-1", newClient("8 (916) 123-45-67"), " point-1 ", " Центр ");
    EXPECT_TRUE(result.created);
    // Joining the members into one string checks them all at once: in SQLite a NULL operand makes
    // the whole joined value NULL, so a single missing member fails the comparison.
    EXPECT_EQ(sql("SELECT entity_id || '|' || json_extract(payload_json, '$.local_state') || '|' || "
                  "json_extract(payload_json, '$.phone') || '|' || json_extract(payload_json, '$.full_name') || '|' || "
                  "json_extract(payload_json, '$.registration_point_id') || '|' || revision FROM next_entity_cache "
                  "WHERE entity_type = 'clients'"),
              result.clientId + "|pending_create|+79161234567|Иванов Иван|point-1|1");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'business_operations'"), "1");
    // The trailing 1 is the result of entity_id = event_id: the event is filed under its own id,
    // and the client is named inside the payload as requested_client_id. Here phone_input holds
    // the normalised phone too, not the text as typed.
    EXPECT_EQ(sql("SELECT entity_type || '|' || status || '|' || json_extract(payload_json, '$.kind') || '|' || "
                  "json_extract(payload_json, '$.phone_input') || '|' || json_extract(payload_json, "
                  "'$.normalized_phone') || '|' || json_extract(payload_json, '$.requested_client_id') || '|' || "
                  "json_extract(payload_json, '$.actor_employee_id') || '|' || (entity_id = event_id) FROM "
                  "next_outbox_events"),
              "business_operations|Pending|client_resolve_or_create|+79161234567|+79161234567|" + result.clientId +
                  "|emp-1|1");

    // The same phone in another notation finds the client and writes nothing.
    const std::string before = rowCounts();
    // The surname differs as well, yet the phone alone decides that this is the same client.
    const ClientIdentityResult again =
        identity->resolveOrCreateClientIdentity("emp-1", newClient("+7 916 123 45 67", "Другой"), "point-1", "");
    EXPECT_EQ(again.clientId, result.clientId);
    EXPECT_FALSE(again.created);
    EXPECT_EQ(rowCounts(), before);
}

TEST_F(ClientIdentityServiceTest, FoundClientAskedForACardGetsItThroughACommand) {
    // The stored phone and the one asked for below are spelled differently, with a leading 8 and
    // with ten bare digits, and both come down to +79161234567.
    seedRow("clients", "c-1", {{"id", "c-1"}, {"full_name", "Петров"}, {"phone", "8 916 123 45 67"}}, 3);
    ClientIdentityInput input = newClient("9161234567");
    input.clubCard = true;
    // No employee is given here, so the event must leave actor_employee_id out altogether instead
    // of storing an empty one.
    const ClientIdentityResult result = identity->resolveOrCreateClientIdentity("", input, "point-1", "");
    EXPECT_EQ(result.clientId, "c-1");
    EXPECT_FALSE(result.created);
    // The revision goes from the seeded 3 to 4 and the name stays "Петров": the request adds the
    // card and does not overwrite the found client with the other typed data.
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.club_card') || '|' || json_extract(payload_json, "
                  "'$.local_state') || '|' || revision || '|' || json_extract(payload_json, '$.full_name') FROM "
                  "next_entity_cache WHERE entity_type = 'clients'"),
              "1|pending_club_card_sync|4|Петров");
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.requested_client_id') || '|' || json_extract(payload_json, "
                  "'$.club_card') || '|' || (json_type(payload_json, '$.actor_employee_id') IS NULL) FROM "
                  "next_outbox_events"),
              "c-1|1|1");
    // A client that has a card already is simply found.
    const std::string before = rowCounts();
    // The call before has put the card on the row, so the same input now has nothing left to
    // change.
    EXPECT_FALSE(identity->resolveOrCreateClientIdentity("", input, "point-1", "").created);
    EXPECT_EQ(rowCounts(), before);
}

TEST_F(ClientIdentityServiceTest, RefusalsWriteNothing) {
    // Ten digits starting with 8 are refused although the ten digits 9161234567 are accepted, so
    // the length alone does not decide. Dots are refused as separators, while blanks, brackets and
    // hyphens are taken. The last row has a good phone, so its blank point is what causes the
    // refusal.
    const struct {
        const char* phone;
        const char* point;
        const char* error;
    } cases[] = {
        {"8123456789", "point-1", "Client phone is invalid or ambiguous for identity creation"},
        {"8.916.123.45.67", "point-1", "Client phone is invalid or ambiguous for identity creation"},
        {"89161234567", "  ", "Выберите точку, на которой создаётся клиент."},
    };
    // Taken once for all the rows, so a write by any of the refused calls shows up in the
    // comparison at the end.
    const std::string before = rowCounts();
    for (const auto& c : cases) {
        EXPECT_EQ(failureText([&] { identity->resolveOrCreateClientIdentity("", newClient(c.phone), c.point, ""); }),
                  c.error)
            << c.phone;
    }
    EXPECT_EQ(rowCounts(), before);
}

// A phone the form cannot take (mistyped, or another client's) is told in
// words that say what to do where the failure is shown, never as the
// program's fault; the English goes to the log.
TEST_F(ClientIdentityServiceTest, ARefusedPhoneIsShownInWordsThatSayWhatToDo) {
    seedRow("clients", "c-1", {{"id", "c-1"}, {"full_name", "Петров"}, {"phone", "+79161234567"}});
    seedRow("clients", "c-2", {{"id", "c-2"}, {"full_name", "Сидоров"}});
    // This client has no phone of its own, so saving it with the phone of c-1 runs into the check
    // for another client's phone.
    const ClientRecord second = savedClient("c-2");
    const struct {
        const char* name;
        std::function<void()> action;
        std::string shown;
    } cases[] = {
        {"mistyped phone", [&] { identity->resolveOrCreateClientIdentity("", newClient("8123456789"), "point-1", ""); },
         "Телефон клиента не распознан. Проверьте номер и повторите."},
        {"another client's phone",
         [&] { identity->resolveOrCreateClientIdentity("", newClient("89161234567"), "point-1", "", &second); },
         "Клиент с таким телефоном уже существует. Найдите и откройте его карточку."},
        {"no point", [&] { identity->resolveOrCreateClientIdentity("", newClient("89031112233"), " ", ""); },
         "Выберите точку, на которой создаётся клиент."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        try {
            c.action();
            // Records the failure without throwing, so the remaining rows are still tried.
            ADD_FAILURE() << "not refused";
        } catch (const std::exception& error) {
            EXPECT_EQ(personRefusalShown(error, "client:save", [&log](const std::string& l) { log.push_back(l); }),
                      c.shown);
            // One line is logged per refusal, even for the missing point, whose exception text is
            // already what the person is shown.
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0], std::string("client:save ") + error.what());
        }
    }
}

TEST_F(ClientIdentityServiceTest, DeletedClientIsNotFoundByPhoneAndPromoCodeIsUpperCased) {
    // The row stays in the table with the operation "delete" and still holds the phone, so a
    // search by phone has to look at the operation too.
    seedRow("clients", "gone", {{"id", "gone"}, {"phone", "+79161234567"}}, 2, "delete");
    ClientIdentityInput input = newClient("89161234567");
    input.registrationPromoCode = " ab12 ";
    const ClientIdentityResult result = identity->resolveOrCreateClientIdentity("", input, "point-1", "");
    EXPECT_TRUE(result.created);
    EXPECT_NE(result.clientId, "gone");
    // The blanks go as well as the lower case: " ab12 " is sent as "AB12".
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.registration_promo_code') FROM next_outbox_events"), "AB12");
}

TEST_F(ClientIdentityServiceTest, ChangesOfASavedClientCoalesceIntoOneEvent) {
    seedRow("clients", "c-1",
            {{"id", "c-1"},
             {"full_name", "Петров Пётр"},
             {"phone", "+79161234567"},
             {"document_number", "4510 123456"},
             {"created_at", "2025-05-01T00:00:00.000Z"},
             {"local_state", "synced"}},
            5);
    // Read once and passed to all the calls below, so from the second call on it is older than the
    // stored row. The service must still carry the revision on from the row, not from this copy.
    const ClientRecord saved = savedClient("c-1");
    ClientIdentityInput change = newClient("+79161234567", "Сидоров");
    change.firstName = "Пётр";
    EXPECT_FALSE(identity->resolveOrCreateClientIdentity("", change, "point-1", "", &saved).created);
    // The second surname arrives while the event of the first change is still in the outbox. It
    // must replace the name there, because a separate event would send the outdated name as well.
    change.lastName = "Смирнов";
    identity->resolveOrCreateClientIdentity("", change, "point-1", "", &saved);
    // document_number_base carries the number the client had before the change, and the last part
    // is 1 when passport_cleared is absent.
    EXPECT_EQ(sql("SELECT entity_type || '|' || operation || '|' || json_extract(payload_json, '$.full_name') || '|' "
                  "|| json_extract(payload_json, '$.document_number_base') || '|' || (json_type(payload_json, "
                  "'$.passport_cleared') IS NULL) FROM next_outbox_events"),
              "clients|upsert|Смирнов Пётр|4510 123456|1");
    // The emptied number stays without the erase flag; the change keeps the
    // stored state, creation time and revision order.
    EXPECT_EQ(sql("SELECT revision || '|' || json_extract(payload_json, '$.document_number') || '|' || "
                  "json_extract(payload_json, '$.local_state') || '|' || json_extract(payload_json, '$.created_at') "
                  "FROM next_entity_cache WHERE entity_type = 'clients'"),
              "7|4510 123456|synced|2025-05-01T00:00:00.000Z");

    // An empty number alone does not erase the stored one; this flag tells an intended erasure
    // from a field that was merely left empty.
    change.passportCleared = true;
    identity->resolveOrCreateClientIdentity("", change, "point-1", "", &saved);
    // json_type returns the text "null" for a member that is present and holds JSON null, and SQL
    // NULL for a missing member. The number is therefore overwritten with null, not removed from
    // the payload.
    EXPECT_EQ(sql("SELECT json_type(payload_json, '$.document_number') FROM next_entity_cache WHERE entity_type = "
                  "'clients'"),
              "null");
    // The count of 1 shows that the third change has also gone into the waiting event, and it
    // makes the payload read beside it unambiguous.
    EXPECT_EQ(sql("SELECT COUNT(*) || '|' || json_extract(payload_json, '$.passport_cleared') FROM "
                  "next_outbox_events"),
              "1|1");

    const std::string before = rowCounts();
    // A saved client that already has a phone cannot be given another one through this call, even
    // a valid number that no other client here uses.
    EXPECT_EQ(failureText([&] {
                  identity->resolveOrCreateClientIdentity("", newClient("+79990001122"), "point-1", "", &saved);
              }),
              "client_phone_identity_change_requires_command");
    EXPECT_EQ(rowCounts(), before);
}

// A client the server serves with its name parts: every reader takes the
// parts first, so a changed surname is written into them, and a save that
// changes nothing rewrites none.
TEST_F(ClientIdentityServiceTest, AChangedSurnameIsWrittenIntoTheNamePartsTheReadersTake) {
    seedRow("clients", "c-1",
            {{"id", "c-1"},
             {"full_name", "Иванов Пётр Сергеевич"},
             {"last_name", "Иванов"},
             {"first_name", "Пётр"},
             {"middle_name", "Сергеевич"},
             {"phone", "+79161234567"}},
            2);
    const ClientRecord saved = savedClient("c-1");
    ClientIdentityInput same = newClient("+79161234567", "Иванов");
    same.firstName = "Пётр";
    same.middleName = "Сергеевич";
    // The seeded row has no referral source, so it is emptied here to keep this save free of
    // changes.
    same.referralSource = "";
    identity->resolveOrCreateClientIdentity("", same, "point-1", "", &saved);
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.last_name') || '|' || json_extract(payload_json, "
                  "'$.full_name') FROM next_entity_cache WHERE entity_type = 'clients'"),
              "Иванов|Иванов Пётр Сергеевич");

    ClientIdentityInput renamed = same;
    renamed.lastName = " ТестИванов ";
    // An emptied middle name is a real change and removes the stored one, unlike an emptied
    // document number, which needs its own flag.
    renamed.middleName = "";
    identity->resolveOrCreateClientIdentity("", renamed, "point-1", "", &saved);
    const ClientRecord read = savedClient("c-1");
    EXPECT_EQ(clientDisplayName(read), "ТестИванов Пётр");
    EXPECT_EQ(read.last_name, "ТестИванов");
    EXPECT_EQ(read.middle_name, "");
    // The two bars in a row show that middle_name is sent as an empty string. Were it missing, the
    // joined value would be NULL and the removal would not be visible to the receiver.
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.last_name') || '|' || json_extract(payload_json, "
                  "'$.middle_name') || '|' || json_extract(payload_json, '$.full_name') FROM next_outbox_events"),
              "ТестИванов||ТестИванов Пётр");
}

// A client stored with full_name alone keeps that form until its name
// changes; then the parts are written with it.
TEST_F(ClientIdentityServiceTest, AClientWithoutNamePartsGetsThemWithANewName) {
    seedRow("clients", "c-1", {{"id", "c-1"}, {"full_name", "Петров Пётр"}, {"phone", "+79161234567"}}, 2);
    const ClientRecord saved = savedClient("c-1");
    // Surname and first name together give the stored "Петров Пётр", so this counts as an
    // unchanged name although the row has no separate parts to compare with.
    ClientIdentityInput same = newClient("+79161234567", "Петров");
    same.firstName = "Пётр";
    identity->resolveOrCreateClientIdentity("", same, "point-1", "", &saved);
    // json_type gives SQL NULL for a member that is absent, so "1" means the save has not added
    // last_name.
    EXPECT_EQ(sql("SELECT json_type(payload_json, '$.last_name') IS NULL FROM next_entity_cache WHERE entity_type = "
                  "'clients'"),
              "1");
    ClientIdentityInput renamed = same;
    // Adding a middle name changes the full name, and then all three parts are written, including
    // the two whose text is the same as before.
    renamed.middleName = "Ильич";
    identity->resolveOrCreateClientIdentity("", renamed, "point-1", "", &saved);
    EXPECT_EQ(clientDisplayName(savedClient("c-1")), "Петров Пётр Ильич");
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.last_name') || '|' || json_extract(payload_json, "
                  "'$.first_name') || '|' || json_extract(payload_json, '$.middle_name') FROM next_entity_cache WHERE "
                  "entity_type = 'clients'"),
              "Петров|Пётр|Ильич");
}

// Every field the client card edits, changed alone on a client the server
// serves whole, is read back by the projection the screens read clients
// through; the others stay as they were.
TEST_F(ClientIdentityServiceTest, EachEditedFieldIsReadBackByTheScreensReader) {
    // One row of the table: edit changes a single member of the input, read takes the matching
    // member from the projected record, and expected is what must come back.
    struct Field {
        const char* name;
        std::function<void(ClientIdentityInput&)> edit;
        std::function<std::string(const ClientRecord&)> read;
        std::string expected;
    };
    // The input and the record name some things differently: documentNumber is read back as
    // passport and comment as address. Each expected value differs from the served one, otherwise
    // a field that was not written would still pass.
    const std::vector<Field> fields = {
        {"last name", [](ClientIdentityInput& in) { in.lastName = "Смирнов"; },
         [](const ClientRecord& c) { return c.last_name; }, "Смирнов"},
        {"first name", [](ClientIdentityInput& in) { in.firstName = "Олег"; },
         [](const ClientRecord& c) { return c.first_name; }, "Олег"},
        {"middle name", [](ClientIdentityInput& in) { in.middleName = "Ильич"; },
         [](const ClientRecord& c) { return c.middle_name; }, "Ильич"},
        {"passport", [](ClientIdentityInput& in) { in.documentNumber = "4510 999999"; },
         [](const ClientRecord& c) { return c.passport.value_or(""); }, "4510 999999"},
        {"address", [](ClientIdentityInput& in) { in.comment = "ул. Новая, 2"; },
         [](const ClientRecord& c) { return c.address.value_or(""); }, "ул. Новая, 2"},
        {"referral source", [](ClientIdentityInput& in) { in.referralSource = "Друзья"; },
         [](const ClientRecord& c) { return c.referral_source.value_or(""); }, "Друзья"},
        {"club card", [](ClientIdentityInput& in) { in.clubCard = true; },
         [](const ClientRecord& c) { return std::string(c.has_card ? "да" : "нет"); }, "да"},
    };
    // The text members all hold something, so a save that loses one of the fields it should leave
    // alone is noticed.
    const Json served = {{"id", "c-1"},
                         {"full_name", "Иванов Пётр Сергеевич"},
                         {"last_name", "Иванов"},
                         {"first_name", "Пётр"},
                         {"middle_name", "Сергеевич"},
                         {"phone", "+79161234567"},
                         {"document_number", "4510 123456"},
                         {"comment", "ул. Старая, 1"},
                         {"referral_source", "Сайт"},
                         {"club_card", false}};
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        // Both tables are emptied so that each field starts from the served client, with no
        // waiting event of the previous field to merge into.
        db().execute("DELETE FROM next_entity_cache");
        db().execute("DELETE FROM next_outbox_events");
        seedRow("clients", "c-1", served, 2);
        const ClientRecord saved = savedClient("c-1");
        ClientIdentityInput in;
        // The input is filled from the saved record, as an untouched form would be, so that the
        // edit below is the one difference between them.
        in.lastName = saved.last_name;
        in.firstName = saved.first_name;
        in.middleName = saved.middle_name;
        in.phone = saved.phone;
        in.documentNumber = saved.passport.value_or("");
        in.comment = saved.address.value_or("");
        in.referralSource = saved.referral_source.value_or("");
        in.clubCard = saved.has_card;
        field.edit(in);
        identity->resolveOrCreateClientIdentity("", in, "point-1", "", &saved);
        const ClientRecord read = savedClient("c-1");
        EXPECT_EQ(field.read(read), field.expected);
        // Every edit is checked against the six other fields too, so a change that spills over
        // into a neighbour is reported under that neighbour's name.
        for (const Field& other : fields) {
            // This compares pointers, not text. That is enough because both names come from the
            // same table and no two rows share a name.
            if (other.name == field.name) continue;
            EXPECT_EQ(other.read(read), other.read(saved)) << other.name;
        }
    }
}

TEST_F(ClientIdentityServiceTest, ASavedClientWithoutPhoneCannotTakeAnotherClientsPhone) {
    seedRow("clients", "c-1", {{"id", "c-1"}, {"full_name", "Петров"}, {"phone", "+79161234567"}});
    // Having no stored phone, this client is not stopped by the rule against changing a saved
    // phone; what stops it is that c-1 holds the number. The message gives the number in its
    // normalised form, not as it was typed.
    seedRow("clients", "c-2", {{"id", "c-2"}, {"full_name", "Сидоров"}});
    const ClientRecord second = savedClient("c-2");
    const std::string before = rowCounts();
    EXPECT_EQ(failureText([&] {
                  identity->resolveOrCreateClientIdentity("", newClient("89161234567"), "point-1", "", &second);
              }),
              "A different client already uses phone +79161234567");
    EXPECT_EQ(rowCounts(), before);
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

TEST_F(ClientIdentityServiceTest, FindingByPhoneReadsTheStoredPhoneMembersInOrder) {
    // The members are read in the order normalized_phone, phone_normalized, phone, and a blank one
    // is passed over. The first one with content decides: in the second row +79990000000 hides the
    // matching phone behind it, so nothing is found.
    const struct {
        const char* name;
        Json payload;
        bool found;
    } cases[] = {
        {"blank normalised members, the typed phone",
         {{"normalized_phone", " "}, {"phone_normalized", ""}, {"phone", "8 (916) 123-45-67"}},
         true},
        {"normalized_phone wins over phone", {{"normalized_phone", "+79990000000"}, {"phone", "+79161234567"}}, false},
        {"phone_normalized of ten digits", {{"phone_normalized", " 9161234567 "}}, true},
        {"a phone stored as a number", {{"phone", 79161234567LL}}, true},
        {"no phone at all", {{"full_name", "Иванов"}}, false},
    };
    for (const auto& c : cases) {
        db().execute("DELETE FROM next_entity_cache WHERE entity_type = 'clients'");
        seedRow("clients", "c-1", c.payload);
        const std::optional<CachedEntityRecord> found = identity->findLiveClientByPhone("+79161234567");
        EXPECT_EQ(found.has_value(), c.found) << c.name;
        if (found) {
            EXPECT_EQ(found->entity_id, "c-1") << c.name;
        }
        // The second argument leaves one client out of the search. As c-1 is the sole client in
        // the table, nothing may be found, whatever the row's payload.
        EXPECT_FALSE(identity->findLiveClientByPhone("+79161234567", std::string("c-1"))) << c.name;
    }
    // A payload that is not JSON is passed over, not a failure.
    seedRow("clients", "c-2", {{"phone", "+79161234567"}});
    // The c-1 left over from the last row has no phone, so the empty result below depends on how
    // this broken payload is treated.
    db().execute("UPDATE next_entity_cache SET payload_json = 'not json' WHERE entity_id = 'c-2'");
    EXPECT_FALSE(identity->findLiveClientByPhone("+79161234567"));
}

// Canonical phones are found through the phone index, every other spelling
// through the phone rule, and the newest match wins across both.
TEST_F(ClientIdentityServiceTest, FindingByPhoneTakesTheIndexForCanonicalPhonesAndTheRuleForTheRest) {
    // The indexed flag tells whether the key in the index equals the canonical phone. A null
    // normalized_phone gives way to phone there, but a blank one does not, so that client has to
    // be found by the phone rule instead.
    const struct {
        const char* name;
        Json payload;
        bool indexed;
    } cases[] = {
        {"a canonical phone", {{"phone", "+79161234567"}}, true},
        {"a null normalized_phone before a canonical phone",
         {{"normalized_phone", nullptr}, {"phone", "+79161234567"}},
         true},
        {"a canonical normalized_phone over a typed phone",
         {{"normalized_phone", "+79161234567"}, {"phone", "8 916 123-45-67"}},
         true},
        {"a blank normalized_phone before a canonical phone",
         {{"normalized_phone", ""}, {"phone", "+79161234567"}},
         false},
        {"a canonical phone with blanks around it", {{"phone", " +79161234567 "}}, false},
        {"a typed phone", {{"phone", "8 (916) 123-45-67"}}, false},
        {"a phone stored as a number", {{"phone", 79161234567LL}}, false},
    };
    for (const auto& c : cases) {
        db().execute("DELETE FROM next_entity_cache WHERE entity_type = 'clients'");
        // A second client with another phone, so that a search returning just any row would be
        // caught.
        seedRow("clients", "c-other", {{"phone", "+79990000000"}});
        seedRow("clients", "c-1", c.payload);
        const std::optional<CachedEntityRecord> found = identity->findLiveClientByPhone("+79161234567");
        ASSERT_TRUE(found.has_value()) << c.name;
        EXPECT_EQ(found->entity_id, "c-1") << c.name;
        // INDEXED BY makes SQLite reject the query if it cannot use that index, so this also
        // checks that kClientPhoneKeyExpression still matches the expression the index was built
        // on. A count of 0 goes with a client that was nevertheless found above, by the rule.
        EXPECT_EQ(sql("SELECT COUNT(*) FROM next_entity_cache INDEXED BY idx_next_client_phone WHERE entity_type = "
                      "'clients' AND " +
                      std::string(kClientPhoneKeyExpression) + " = '+79161234567'"),
                  c.indexed ? "1" : "0")
            << c.name;
        EXPECT_FALSE(identity->findLiveClientByPhone("+79161234567", std::string("c-1"))) << c.name;
    }

    // An indexed and an unindexed client of one phone: the later changed wins
    // whichever way each is found.
    for (const bool typedIsNewer : {false, true}) {
        db().execute("DELETE FROM next_entity_cache WHERE entity_type = 'clients'");
        seedRow("clients", "c-canonical", {{"phone", "+79161234567"}});
        seedRow("clients", "c-typed", {{"phone", "8 916 123 45 67"}});
        // Just one of the two rows gets this time. The other keeps the time from seedRow, which
        // has to be earlier for the case to mean anything.
        db().execute("UPDATE next_entity_cache SET changed_at = ? WHERE entity_id = ?",
                     {std::string("2026-02-01T00:00:00.000Z"), std::string(typedIsNewer ? "c-typed" : "c-canonical")});
        const std::optional<CachedEntityRecord> found = identity->findLiveClientByPhone("+79161234567");
        ASSERT_TRUE(found.has_value());
        // With typedIsNewer false the indexed client wins, with true the unindexed one, so a
        // search that stopped at the first index hit would fail the second round.
        EXPECT_EQ(found->entity_id, typedIsNewer ? "c-typed" : "c-canonical");
    }

    // A deleted client is not found, and a client written by another
    // connection (the sqlite3 tool here) is indexed as well.
    db().execute("DELETE FROM next_entity_cache WHERE entity_type = 'clients'");
    seedRow("clients", "c-gone", {{"phone", "+79161234567"}}, 2, "delete");
    EXPECT_FALSE(identity->findLiveClientByPhone("+79161234567"));
    // The row is inserted directly, past the service and the cache code, so whatever makes it
    // findable must be kept by the database itself.
    sql("INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision, changed_at, "
        "cached_at) VALUES ('clients', 'c-tool', json_object('phone', '+79161234567'), 'upsert', 1, "
        "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z')");
    // The deleted c-gone with the same phone is still in the table, so this also shows that a
    // deleted row does not hide a live one.
    const std::optional<CachedEntityRecord> written = identity->findLiveClientByPhone("+79161234567");
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->entity_id, "c-tool");
}

}  // namespace
}  // namespace nurv::testing
