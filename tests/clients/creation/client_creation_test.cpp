/*
 * Tests client creation at three levels: the rules for messages, states and ids, creation over a
 * real database, and the merge of a saved client into the loaded list. The database tests build
 * input with form(), run it through create(), and compare rowCounts() before and after where
 * nothing may be written.
 */
#include "clients/creation/client_creation_rules.h"
#include "clients/creation/create_client_on_current_backend.h"

#include "cache/records/client_record.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "clients_fixture.h"
#include "support/failure_text.h"

namespace nurv::testing {
namespace {

TEST(ClientCreationRules, FailureMessages) {
    const std::string duplicate = "Клиент с таким телефоном уже существует. Найдите и откройте его карточку.";
    const std::string refresh =
        "Не удалось завершить создание клиента. Нажмите «Обновить» и сначала проверьте список по номеру телефона: "
        "клиент мог уже сохраниться. Не нажимайте «Создать» повторно, пока не проверите список.";
    // Filled up to exactly 200 bytes: the Cyrillic word takes 14, the whole prefix 25, so 175
    // fillers follow. At this length the text is no longer shown as it is, and the word
    // "duplicate" decides the message.
    std::string longPhoneDuplicate = "Телефон duplicate ";
    longPhoneDuplicate.append(200 - longPhoneDuplicate.size(), 'x');
    // 215 bytes with no sign of a duplicate, so the phone text is dropped for the general advice
    // to refresh.
    std::string longPhoneOnly = "Телефон ";
    longPhoneOnly.append(200, 'x');
    const struct {
        std::string error;
        std::string message;
    } cases[] = {
        {"Телефон указан неверно", "Телефон указан неверно"},
        {"Bad state: Exception: Введите корректный телефон +7", "Введите корректный телефон +7"},
        {longPhoneDuplicate, duplicate},
        {longPhoneOnly, refresh},
        {"A different client already uses phone +79161234567", duplicate},
        {"Клиент уже существует", duplicate},
        {"Connection refused", refresh},
        {"", refresh},
    };
    for (const auto& c : cases) EXPECT_EQ(describeClientCreationFailure(c.error), c.message) << c.error;

    // Only a positive id stands for a client to patch; zero and negative ids are still to be
    // created.
    EXPECT_EQ(legacyPendingStateFor(5), "pending_patch");
    EXPECT_EQ(legacyPendingStateFor(0), "pending_create");
    EXPECT_EQ(legacyPendingStateFor(-17), "pending_create");
    FakeClock clock;
    // The number is the clock's time in microseconds since 1970: 1767225600 seconds is
    // 2026-01-01T00:00:00Z.
    EXPECT_EQ(newLegacyLocalClientId(clock), "vantle_client_1767225600000000");
    std::set<std::string> ids;
    // The set collapses repeats, so 20 entries at the end mean that no id was drawn twice.
    for (int i = 0; i < 20; ++i) {
        const std::string id = newLocalPhotoId();
        EXPECT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 20u);
}

class CurrentBackendCreationTest : public ClientsDatabaseTest {
protected:
    // Leaves typedPhone unset; tests in which the text as typed matters fill it in themselves.
    NewClientFormData form(const std::string& phone) {
        NewClientFormData data;
        data.lastName = "Иванов";
        data.firstName = "Иван";
        data.phone = phone;
        data.referralSource = "Сайт";
        return data;
    }
    // The defaults describe an ordinary user with a point and an employee, and an empty loaded
    // list, so nothing can be found there by phone.
    ClientCreationOutcome create(const NewClientFormData& data, const std::vector<ClientRecord>& loaded = {},
                                 ClientCreationScope scope = {"point-1", "Центр", "emp-1", false}) {
        return createClientOnCurrentBackend(*identity, store->entityCache(), clock, data, data.phone, loaded, {},
                                            scope);
    }
};

TEST_F(CurrentBackendCreationTest, CreatesReadsBackAndFindsInTheList) {
    NewClientFormData typed = form("+79161234567");
    // The same number as the form's phone, written with the trunk prefix 8; the stored normalized
    // phone must still come out as +79161234567.
    typed.typedPhone = "8 (916) 123-45-67";
    const ClientCreationOutcome created = create(typed);
    ASSERT_TRUE(created.client);
    EXPECT_FALSE(created.foundInList);
    EXPECT_EQ(created.client->local_state, "pending_create");
    EXPECT_EQ(created.client->phone_normalized, "+79161234567");
    EXPECT_EQ(created.notice, "Клиент создан в очереди нового API и выбран для проката");

    ClientRecord stored = *created.client;
    stored.phone = "8 (916) 123-45-67";
    // With the normalized phone gone, the match can succeed only if the search normalizes the raw
    // "8 (916) 123-45-67" itself.
    stored.phone_normalized.clear();
    const std::string before = rowCounts();
    const ClientCreationOutcome found = create(form("+79161234567"), {stored});
    EXPECT_TRUE(found.foundInList);
    EXPECT_EQ(found.notice, "Клиент найден по телефону: Иванов Иван");
    EXPECT_EQ(rowCounts(), before);

    // Uses another number, since the first one now belongs to a client in this database. The
    // running scan changes the notice but doesn't hold up the creation.
    NewClientFormData scanned = form("+79990001122");
    scanned.passportScanInProgress = true;
    EXPECT_EQ(create(scanned).notice, "Клиент создан в очереди нового API, фото добавится в фоне");
}

TEST_F(CurrentBackendCreationTest, MissingPointOrEmployeeIsRefused) {
    // Compared after the three refusals and before the last creation, which does write rows.
    const std::string before = rowCounts();
    EXPECT_EQ(failureText([&] {
                  create(form("+79161234567"), {}, {"", "", "emp-1", true});
              }),
              "Для создания клиента выберите точку.");
    // An employee id of one space counts as missing for a user who is not an administrator.
    EXPECT_EQ(failureText([&] {
                  create(form("+79161234567"), {}, {"point-1", "", " ", false});
              }),
              "Аккаунт обычного пользователя должен быть привязан к сотруднику.");
    // The form's phone is complete, but the typed text has just ten digits and no country or trunk
    // prefix, and the creation is refused.
    NewClientFormData tenDigits = form("+78123456789");
    tenDigits.typedPhone = "812 345-67-89";
    EXPECT_EQ(failureText([&] { create(tenDigits); }), "Client phone is invalid or ambiguous for identity creation");
    EXPECT_EQ(rowCounts(), before);
    // An administrator without an employee record creates without an actor.
    EXPECT_TRUE(create(form("+79161234567"), {}, {"point-1", "", "", true}).client);
}

TEST(ClientCreationList, SavedClientReplacesItsTwinsAndTheListIsSorted) {
    auto client = [](std::int64_t id, const char* entity, const char* last, const char* phone) {
        ClientRecord c;
        c.id = id;
        c.local_client_id = entity;
        c.last_name = last;
        c.phone = phone;
        return c;
    };
    const std::vector<ClientRecord> loaded = {client(1, "a", "Яковлев", "+79990000001"),
                                              client(2, "b", "Борисов", "8 916 123 45 67"),
                                              client(3, "c", "Антонов", "+79990000003")};
    // The saved client replaces two rows: "Антонов" shares its local id "c", and "Борисов" has the
    // same phone in another spelling. The differing numeric ids don't keep them apart. "Яковлев"
    // stays and sorts after "Воронов".
    const std::vector<ClientRecord> merged =
        mergeSavedClientIntoList(loaded, client(4, "c", "Воронов", "+79161234567"));
    std::vector<std::string> names;
    for (const ClientRecord& c : merged) names.push_back(c.last_name);
    EXPECT_EQ(names, (std::vector<std::string>{"Воронов", "Яковлев"}));
}

}  // namespace
}  // namespace nurv::testing
