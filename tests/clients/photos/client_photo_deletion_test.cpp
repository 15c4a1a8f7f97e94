/*
 * Checks how photos leave the client_photo_outbox table and how a row's image address and document
 * id are read back. Rows are inserted straight into the fixture's database, a function under test
 * runs on it, and the table or the returned value shows the result. A row whose local id starts
 * with "srv:" mirrors a document of the server: deleteLocalClientPhoto leaves it alone, while
 * dropMirrorRowsOfDocument is the one that removes it.
 */
#include "clients/photos/client_photo_deletion.h"
#include "sync/transport/client_photo_data_url.h"

#include "core/base/errors.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "clients_fixture.h"

namespace nurv::testing {
namespace {

class ClientPhotoDeletionTest : public ClientsDatabaseTest {
protected:
    // Inserts a Pending row of client 3. A missing document is bound as JSON null, so the column
    // holds SQL NULL and not an empty text.
    void put(const std::string& localId, const std::string& dataUrl, std::optional<std::string> document) {
        db().execute(
            "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, status, created_at, "
            "updated_at, server_document_id) VALUES (?, 3, 'f.jpg', 'image/jpeg', ?, 'Pending', "
            "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', ?)",
            {localId, dataUrl, document ? Json(*document) : Json(nullptr)});
    }
    // The inner SELECT sorts first, so the joined text does not depend on the order of insertion.
    std::string ids() {
        return sql(
            "SELECT group_concat(local_id, ' ') FROM (SELECT local_id FROM client_photo_outbox ORDER BY local_id)");
    }
};

TEST_F(ClientPhotoDeletionTest, OnlyAQueuedRowIsDeletedLocally) {
    put("p-1", "data:,a", std::nullopt);
    put("srv:doc-1", "data:,b", std::string("doc-1"));
    struct Case {
        const char* localId;
        bool deleted;
    };
    // The id is trimmed before the lookup: " p-1 " deletes p-1, while a blank id and an unknown
    // one both give false without an error.
    for (const Case c : {Case{"srv:doc-1", false}, Case{"  ", false}, Case{"p-2", false}, Case{" p-1 ", true}}) {
        EXPECT_EQ(deleteLocalClientPhoto(db(), c.localId), c.deleted) << c.localId;
    }
    EXPECT_EQ(ids(), "srv:doc-1");
}

TEST_F(ClientPhotoDeletionTest, MirrorRowsOfADocumentAreDroppedByEitherId) {
    // The first row can be matched only by its local id "srv:doc-1", the second only by its
    // server_document_id, so both ways of matching are needed to reach two dropped rows.
    put("srv:doc-1", "data:,a", std::nullopt);
    put("p-9", "data:,b", std::string("doc-1"));
    put("srv:doc-2", "data:,c", std::string("doc-2"));
    const std::vector<std::string> dropped = dropMirrorRowsOfDocument(db(), "doc-1");
    EXPECT_EQ(dropped.size(), 2u);
    EXPECT_EQ(ids(), "srv:doc-2");
    // A blank document id must match nothing; doc-2 is still there afterwards.
    EXPECT_TRUE(dropMirrorRowsOfDocument(db(), " ").empty());
    EXPECT_EQ(ids(), "srv:doc-2");
}

TEST_F(ClientPhotoDeletionTest, TheStoredDataAddressIsReadOnlyWithinItsLimit) {
    put("p-1", "  data:image/png;base64,AAAA ", std::nullopt);
    put("p-2", "", std::nullopt);
    ClientPhotoOutboxRow row;
    row.client_id = 3;
    row.local_id = "p-1";
    EXPECT_EQ(readClientPhotoDataUrl(db(), row), "data:image/png;base64,AAAA");
    row.local_id = "p-2";
    EXPECT_EQ(readClientPhotoDataUrl(db(), row), std::nullopt);
    // No such row exists. That reads the same as the stored but empty address of p-2: no value, no
    // error.
    row.local_id = "p-3";
    EXPECT_EQ(readClientPhotoDataUrl(db(), row), std::nullopt);
    // The row's own address wins.
    row.data_url = " data:,x ";
    EXPECT_EQ(readClientPhotoDataUrl(db(), row), "data:,x");

    // One character over the limit: the size error, the value never read.
    put("p-big", std::string(static_cast<std::size_t>(kClientPhotoDataUrlMaxLength) + 1, 'A'), std::nullopt);
    // The address left in the row would win over the stored one, so it has to be cleared for the
    // read to reach the table at all.
    row.data_url.clear();
    row.local_id = "p-big";
    try {
        readClientPhotoDataUrl(db(), row);
        ADD_FAILURE() << "no error";
    } catch (const PayloadTooLargeError& error) {
        EXPECT_NE(std::string(error.what()).find("26215170"), std::string::npos) << error.what();
    }
}

TEST_F(ClientPhotoDeletionTest, AMirrorRowNamesItsDocument) {
    ClientPhotoOutboxRow row;
    struct Case {
        const char* localId;
        std::optional<std::string> document;
        const char* expected;
    };
    // The id after "srv:" serves when the document column is empty, and a stored document id is
    // trimmed. A bare "srv:" names no document and gives an empty text.
    for (const Case& c : {Case{"srv:doc-1", std::nullopt, "doc-1"}, Case{"p-1", std::string(" doc-2 "), "doc-2"},
                          Case{"p-1", std::nullopt, ""}, Case{"srv:", std::nullopt, ""}}) {
        row.local_id = c.localId;
        row.server_document_id = c.document;
        EXPECT_EQ(serverDocumentIdOf(row), c.expected) << c.localId;
    }
}

}  // namespace
}  // namespace nurv::testing
