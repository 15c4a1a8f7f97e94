// The chosen client's photo rows that the new-rental form takes from the
// client screens: the client's queued rows merged with its server photos
// (the server's rows win by local id), the merge published into the
// workspace's queue in place of that client's rows only.

#include "clients/screens/section/client_section_screen.h"
#include "core/sqlite/sqlite_database.h"
#include "shell/state/app_shell_runtime.h"

#include "clients_section_fixture.h"
#include "support/async_test.h"
#include "support/client_documents_routes.h"
#include "support/test_images.h"

#include <algorithm>

namespace nurv::testing {
namespace {

// Keeps the order of the rows it filters, so comparing its result with a list checks the order as
// well as the ids.
std::vector<std::string> rentalRowIds(const std::vector<ClientPhotoOutboxRow>& rows, std::int64_t clientId) {
    std::vector<std::string> ids;
    for (const ClientPhotoOutboxRow& row : rows)
        if (row.client_id == clientId) ids.push_back(row.local_id);
    return ids;
}

// Three rows meet here: one in the outbox table, one document on the server and another client's
// row held only in memory. The load must return the first two, and the queue must hold all three.
TEST_F(ClientsSectionWindowTest, TheRentalFormsPhotoRowsMergeTheServersAndReplaceOnlyThatClientsRows) {
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    // Holds a copy of the record, so later steps do not depend on the screen's list staying as it
    // is.
    std::optional<ClientRecord> known;
    for (const ClientRecord& client : screen()->rows())
        if (client.last_name == "Кузнецов") known = client;
    ASSERT_TRUE(known);
    ASSERT_TRUE(view->runtime().loadClientPhotoRows);
    const std::string bytes = filledImageBytes(30, 20, Qt::darkGreen);
    {
        // The handle lives only in this block, so the test holds none of its own while the load
        // runs.
        std::shared_ptr<SqliteDatabase> db = database->open();
        db->execute(
            "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, photo_kind, status, "
            "created_at, updated_at) VALUES ('rental-local-1', ?, 'photo.png', 'image/png', ?, 'face', 'Pending', "
            "'2026-01-02T10:00:00.000Z', '2026-01-02T10:00:00.000Z')",
            {known->id, "data:image/png;base64," + QByteArray::fromStdString(bytes).toBase64().toStdString()});
    }
    FakeClientDocumentsRoutes documents(server, kKnownClient);
    FakeClientDocumentsRoutes::Document passport;
    passport.id = "8c1d0000-0000-4000-8000-0000000000e2";
    passport.type = "passport";
    passport.mimeType = "image/png";
    // The same bytes as the local row's, yet both rows are expected: rows are matched by id, not
    // by picture.
    passport.bytes = bytes;
    documents.add(passport);
    // Another client's row of the workspace's queue stays as it is.
    ClientPhotoOutboxRow other;
    other.local_id = "other-client-row";
    // The offset only has to give an id that differs from the known client's.
    other.client_id = known->id + 1000;
    view->runtime().state.lists.workspace.clientPhotoQueue = {other};

    StartedTask<std::vector<ClientPhotoOutboxRow>> loading(view->runtime().loadClientPhotoRows(*known));
    ASSERT_TRUE(spinUntil([&] { return loading.done(); })) << server.requestLog();
    const std::vector<ClientPhotoOutboxRow> rows = loading.result();
    // A server photo's row id is "srv:" followed by the document's id, and it comes after the
    // local row.
    const std::vector<std::string> expected = {"rental-local-1", "srv:" + passport.id};
    EXPECT_EQ(rentalRowIds(rows, known->id), expected);
    EXPECT_EQ(rows.size(), 2u);
    const std::vector<ClientPhotoOutboxRow>& queue = view->runtime().state.lists.workspace.clientPhotoQueue;
    ASSERT_FALSE(queue.empty());
    EXPECT_EQ(queue.front().local_id, "other-client-row");
    EXPECT_EQ(rentalRowIds(queue, known->id), expected);
    EXPECT_EQ(documents.requestsTo("GET", documents.listPath()), 1u);
    // The fixture collects the shell's debug lines in log; rfind with position 0 matches only at
    // the start of a line.
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("rental_client_photo:load_error", 0) == 0;
    }));
}

}  // namespace
}  // namespace nurv::testing
