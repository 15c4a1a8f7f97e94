/*
 * Pins down the rules that pick a client's photos out of the outbox rows: who owns a row, which
 * face photos are dropped as repeats of a document scan, and how text keys are formed. Rows are
 * built in memory by a small helper and passed straight to the selection functions, so no database
 * or server takes part. The ownership test covers the filter on a single row, and the list test
 * then relies on that filter together with the payload comparison. The last test checks the
 * payload, scan and key helpers on their own.
 */
#include "core/photos/client_photo_selection.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// The defaults describe a plain face photo with no image data, so a test names only the fields
// that matter to its case.
ClientPhotoOutboxRow photo(std::string localId, std::int64_t clientId, std::string kind = "face",
                           std::string dataUrl = "", std::string filename = "photo.jpg") {
    ClientPhotoOutboxRow row;
    row.local_id = std::move(localId);
    row.client_id = clientId;
    row.photo_kind = std::move(kind);
    row.data_url = std::move(dataUrl);
    row.filename = std::move(filename);
    return row;
}

std::vector<std::string> localIds(const std::vector<ClientPhotoOutboxRow>& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows) ids.push_back(row.local_id);
    return ids;
}

TEST(ClientPhotoSelectionTest, RowsBelongToTheClientByLocalIdServerOwnerAndStatus) {
    const ClientPhotoOwner client{7, std::string(" srv-7 "), std::nullopt};
    struct Case {
        const char* name;
        ClientPhotoOutboxRow row;
        bool belongs;
    };
    // The row is taken by value, so each change applies to a copy and one table entry can't affect
    // another.
    auto with = [](ClientPhotoOutboxRow row, auto change) {
        change(row);
        return row;
    };
    const Case cases[] = {
        {"same client", photo("p1", 7), true},
        {"other client with the same server owner",
         with(photo("p2", 8), [](auto& r) { r.server_owner_client_id = "srv-7"; }), false},
        {"server owner differs", with(photo("p3", 7), [](auto& r) { r.server_owner_client_id = "srv-9"; }), false},
        {"server owner matches after trimming",
         with(photo("p4", 7), [](auto& r) { r.server_owner_client_id = "srv-7 "; }), true},
        {"blank server owner", with(photo("p5", 7), [](auto& r) { r.server_owner_client_id = "  "; }), true},
        {"blank local id", photo("  ", 7), false},
        {"removed in any case", with(photo("p6", 7), [](auto& r) { r.status = " Removed "; }), false},
        {"tombstone", with(photo("p7", 7), [](auto& r) { r.status = "TOMBSTONE"; }), false},
        {"sent", with(photo("p8", 7), [](auto& r) { r.status = "Sent"; }), true},
    };
    for (const Case& c : cases) EXPECT_EQ(photoBelongsToClient(c.row, client), c.belongs) << c.name;

    // Without a server id on the client there is nothing to compare the row's server owner with,
    // so the local client id 7 decides alone and "srv-9" does not exclude the row.
    const ClientPhotoOwner withoutServerId{7, std::nullopt, std::nullopt};
    EXPECT_TRUE(photoBelongsToClient(with(photo("p9", 7), [](auto& r) { r.server_owner_client_id = "srv-9"; }),
                                     withoutServerId));
}

TEST(ClientPhotoSelectionTest, FacePhotoRepeatingAScanIsHiddenUnlessDuplicatesAreAsked) {
    const ClientPhotoOwner client{7, std::nullopt, std::nullopt};
    // Payloads are compared after trimming and without the header. "face-dup" repeats the scan's
    // AAAA, and "face-dup2" repeats CCCC from "doc-by-name", which counts as a scan through its
    // file name although its kind is face. An empty payload is not treated as a repeat.
    const std::vector<ClientPhotoOutboxRow> rows = {
        photo("face-dup", 7, "face", "data:image/jpeg;base64,AAAA"),
        photo("scan", 7, "Passport_main", " data:image/jpeg;base64,AAAA "),
        photo("face-other", 7, "face", "data:image/jpeg;base64,BBBB"),
        photo("doc-by-name", 7, "face", "data:image/jpeg;base64,CCCC", "Document_1.JPG"),
        photo("face-dup2", 7, "face", "CCCC"),
        photo("no-data", 7, "face", ""),
        photo("other-client", 8, "face", "data:image/jpeg;base64,AAAA"),
    };
    EXPECT_EQ(localIds(listClientPhotos(client, rows)),
              (std::vector<std::string>{"scan", "face-other", "doc-by-name", "no-data"}));
    // Asking for duplicates brings back both repeats in their input order, but the row of client 8
    // stays out.
    EXPECT_EQ(localIds(listClientPhotos(client, rows, true)),
              (std::vector<std::string>{"face-dup", "scan", "face-other", "doc-by-name", "face-dup2", "no-data"}));
}

TEST(ClientPhotoSelectionTest, DataPayloadScanTestAndKeys) {
    // Only the first comma ends the header, so a later comma remains part of the payload.
    EXPECT_EQ(dataUrlPayload(photo("a", 1, "face", "  data:x;base64,QUJD,more ")), "QUJD,more");
    EXPECT_EQ(dataUrlPayload(photo("a", 1, "face", " QUJD ")), "QUJD");
    EXPECT_EQ(dataUrlPayload(photo("a", 1, "face", "   ")), "");
    EXPECT_TRUE(isDocumentScanPhoto(photo("a", 1, "DOCUMENT_back")));
    EXPECT_FALSE(isDocumentScanPhoto(photo("a", 1, "face", "", "selfie.jpg")));

    ClientPhotoOutboxRow keyed = photo(" loc-1 ", 1);
    EXPECT_EQ(clientPhotoIdentityKey(keyed), "local:loc-1");
    // A blank server id counts as absent, so the key falls back to the local id instead of
    // becoming a bare "server:".
    keyed.server_document_id = "  ";
    EXPECT_EQ(clientPhotoIdentityKey(keyed), "local:loc-1");
    keyed.server_document_id = " doc-9 ";
    EXPECT_EQ(clientPhotoIdentityKey(keyed), "server:doc-9");

    // The number serves as the key text, sign included, until a server id that is not blank
    // replaces it.
    EXPECT_EQ(clientKeyText(ClientPhotoOwner{-12, std::nullopt, std::nullopt}), "-12");
    EXPECT_EQ(clientKeyText(ClientPhotoOwner{12, std::string(" "), std::nullopt}), "12");
    EXPECT_EQ(clientKeyText(ClientPhotoOwner{12, std::string(" srv-12 "), std::nullopt}), "srv-12");
}

}  // namespace
}  // namespace nurv
