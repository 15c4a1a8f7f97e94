// The client card's editor opened on a stored client and saved unchanged
// with «Сохранить», as the card fills its inputs and runs the save: the
// stored client keeps every text as it was, trailing spaces included, and
// the passport kept in the note stays in the note.

#include "clients/flow/client_editor_save.h"

#include "cache/records/projections/client_projection.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clients_fixture.h"
#include "fake_client_shell.h"
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Shared by both tests and by storedTexts, which looks up this one row.
constexpr const char* kEditedClient = "c1c1c1c1-0000-4000-8000-000000000001";

class ClientEditorSaveTest : public ClientsDatabaseTest {
protected:
    void SetUp() override {
        ClientsDatabaseTest::SetUp();
        shell = std::make_unique<FakeClientEditorShell>(*database, clock, *identity, *store);
    }
    void TearDown() override {
        shell.reset();
        ClientsDatabaseTest::TearDown();
    }
    // quote() turns a missing key into the word NULL; without it a single missing text would make
    // the whole joined string NULL. It also puts quotes around each value, so 'Сайт ' and 'Сайт'
    // differ visibly.
    std::string storedTexts() {
        return sql(
            "SELECT quote(json_extract(payload_json,'$.full_name')) || '|' || "
            "quote(json_extract(payload_json,'$.phone')) || '|' || "
            "quote(json_extract(payload_json,'$.document_number')) || '|' || "
            "quote(json_extract(payload_json,'$.document_note')) || '|' || "
            "quote(json_extract(payload_json,'$.comment')) || '|' || "
            "quote(json_extract(payload_json,'$.referral_source')) FROM next_entity_cache WHERE entity_id = '" +
            std::string(kEditedClient) + "'");
    }
    std::unique_ptr<FakeClientEditorShell> shell;
};

TEST_F(ClientEditorSaveTest, AClientSavedUnchangedKeepsItsStoredTexts) {
    struct Case {
        const char* name;
        Json payload;
    };
    const std::vector<Case> cases = {
        {"texts with trailing spaces",
         {{"id", kEditedClient},
          {"full_name", "Петров Пётр Ильич "},
          {"phone", "+79161234567"},
          {"document_number", "4510 123456 "},
          {"comment", "ул. Лесная, 5 "},
          {"referral_source", "Сайт "},
          {"club_card", false}}},
        {"the passport kept in the note",
         {{"id", kEditedClient},
          {"full_name", "Петров Пётр"},
          {"phone", "+79161234567"},
          {"document_note", "паспорт 4510 123456, выдан ОВД"},
          {"comment", "ул. Лесная, 5"},
          {"club_card", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases seed the same id, so each starts on a fixture set up anew. The pair stays
        // balanced: the framework's own TearDown matches the last SetUp here.
        TearDown();
        SetUp();
        seedRow("clients", kEditedClient, c.payload, 3);
        const ClientRecord client =
            projectClientRecord(*store->entityCache().findCachedEntityById("clients", kEditedClient));
        // Read before the save, so the comparison is with what was really stored, not with a
        // retyped copy.
        const std::string before = storedTexts();
        shell->selected = client;
        shell->loaded = {client};
        // The inputs are derived from the record and left alone, which is what a person does who
        // opens the card and presses save.
        shell->inputs = clientEditorInputsOf(client);
        runTask(saveClientFromEditor(*shell));
        // The usual change notice is expected even though no text differs.
        EXPECT_EQ(shell->notices, std::vector<std::string>{kClientChangedNotice});
        EXPECT_EQ(storedTexts(), before);
    }
}

// A text the person changed is saved trimmed, as before.
TEST_F(ClientEditorSaveTest, AChangedTextIsSavedTrimmed) {
    seedRow(
        "clients", kEditedClient,
        {{"id", kEditedClient}, {"full_name", "Петров Пётр"}, {"phone", "+79161234567"}, {"comment", "ул. Лесная, 5 "}},
        3);
    const ClientRecord client =
        projectClientRecord(*store->entityCache().findCachedEntityById("clients", kEditedClient));
    shell->selected = client;
    shell->inputs = clientEditorInputsOf(client);
    // The address input is stored under the comment key, so the result appears in the fifth place
    // of the joined texts.
    shell->inputs.address = " ул. Полевая, 7 ";
    // Only the first name is edited, and full_name is put together again: "Петров" and "Павел "
    // become "Петров Павел", with no space at the end.
    shell->inputs.firstName = "Павел ";
    runTask(saveClientFromEditor(*shell));
    // The order is name, phone, document number, document note, comment, source. The three NULLs
    // are keys the seeded payload never had, so the save must not turn them into empty strings.
    EXPECT_EQ(storedTexts(), "'Петров Павел'|'+79161234567'|NULL|NULL|'ул. Полевая, 7'|NULL");
}

}  // namespace
}  // namespace nurv::testing
