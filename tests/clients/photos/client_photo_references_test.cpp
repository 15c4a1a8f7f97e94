/*
 * Checks the helpers that build, rank and merge client photo rows, and the loading of a selected
 * client's photos into a form. The helpers are plain functions tested on small values. The loading
 * tests use a fake form that records each loading marker and a gate that holds a load until the
 * test opens it, so two loads can overlap in a known order. The rule behind them is that a load
 * may clear only the marker it set itself.
 */
#include "clients/photos/client_photo_references.h"
#include "cache/records/client_record.h"
#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/photos/client_photo_form_rows.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace nurv::testing {
namespace client_photo_references_tests {

// The image address is not empty by default, so a test can see whether it was removed or replaced.
ClientPhotoOutboxRow photoRow(std::string localId, std::int64_t clientId, std::string dataUrl = "data:x") {
    ClientPhotoOutboxRow row;
    row.local_id = std::move(localId);
    row.client_id = clientId;
    row.data_url = std::move(dataUrl);
    row.filename = "f.jpg";
    return row;
}

ClientRecord clientWithId(std::int64_t id) {
    ClientRecord client;
    client.id = id;
    return client;
}

TEST(ClientPhotoDataUrl, MimeTrimmedAndBlankGivesOctetStream) {
    // The three bytes "abc" encode to YWJj without padding. Empty bytes are allowed and leave
    // nothing after the comma.
    EXPECT_EQ(buildDataUrl("abc", "  image/png "), "data:image/png;base64,YWJj");
    EXPECT_EQ(buildDataUrl("abc", ""), "data:application/octet-stream;base64,YWJj");
    EXPECT_EQ(buildDataUrl("", "   "), "data:application/octet-stream;base64,");
}

TEST(ClientPhotoDataUrl, TheJobTakesAListOfIntegersAndNeedsIt) {
    // The integers are byte values: 97, 98, 99 are "abc" and give YWJj, and the single 97 gives
    // YQ== with padding. A missing MIME type falls back to the octet stream, but missing bytes, or
    // bytes given as text, are a FormatError.
    EXPECT_EQ(encodeDataUrlJob(Json{{"bytes", Json::array({97, 98, 99})}, {"mimeType", "image/jpeg"}}).at("dataUrl"),
              "data:image/jpeg;base64,YWJj");
    EXPECT_EQ(encodeDataUrlJob(Json{{"bytes", Json::array({97})}}).at("dataUrl"),
              "data:application/octet-stream;base64,YQ==");
    EXPECT_THROW(encodeDataUrlJob(Json{{"mimeType", "image/png"}}), FormatError);
    EXPECT_THROW(encodeDataUrlJob(Json{{"bytes", "abc"}}), FormatError);
}

TEST(ClientPhotoKindRank, FacesThenAnyPassportThenTheRest) {
    // A lower rank comes first: 0 for faces, 1 for any kind of passport, 2 for the rest. Case and
    // outer spaces do not count.
    EXPECT_EQ(photoKindRank("  PASSPORT_BACK "), 1);
    EXPECT_EQ(photoKindRank("FACE"), 0);
    EXPECT_EQ(photoKindRank("contract"), 2);
    EXPECT_LT(comparePhotoDocumentsByKind(Json{{"type", "face"}}, Json{{"type", "scan_passport"}}), 0);
    // A document without a type ranks with the rest, 2 against 1 for the passport, so it sorts
    // after it.
    EXPECT_GT(comparePhotoDocumentsByKind(Json::object(), Json{{"type", "passport"}}), 0);
    EXPECT_EQ(comparePhotoDocumentsByKind(Json{{"type", "photo"}}, Json{{"type", "client_photo"}}), 0);
}

TEST(ClientPhotoRows, StrippedRowKeepsEverythingButTheImage) {
    ClientPhotoOutboxRow row = photoRow("srv:d-1", 7);
    row.server_document_id = "d-1";
    const ClientPhotoOutboxRow stripped = stripPhotoRowData(row);
    EXPECT_TRUE(stripped.data_url.empty());
    EXPECT_EQ(stripped.local_id, row.local_id);
    EXPECT_EQ(stripped.client_id, row.client_id);
    EXPECT_EQ(stripped.filename, row.filename);
    EXPECT_EQ(stripped.server_document_id, row.server_document_id);
    // The original keeps its image: stripping works on a copy.
    EXPECT_EQ(row.data_url, "data:x");
}

TEST(ClientPhotoRows, ReplacingOneClientsRowsKeepsTheOthers) {
    const std::vector<ClientPhotoOutboxRow> rows = {photoRow("a", 1), photoRow("b", 2), photoRow("c", 1)};
    EXPECT_TRUE(isPhotoRowOfClient(rows[0], clientWithId(1)));
    EXPECT_FALSE(isPhotoRowOfClient(rows[1], clientWithId(1)));
    // Rows a and c of client 1 go, b of client 2 stays, and the new rows are appended after those
    // that were kept.
    const auto replaced = replaceClientPhotoRows(rows, clientWithId(1), {photoRow("d", 1)});
    ASSERT_EQ(replaced.size(), 2u);
    EXPECT_EQ(replaced[0].local_id, "b");
    EXPECT_EQ(replaced[1].local_id, "d");
}

TEST(ClientPhotoRows, MergeByLocalIdReplacesInPlace) {
    // The incoming a takes over position 0 although it comes second in its list, b keeps its
    // place, and the unknown c goes to the end.
    const auto merged = mergeClientPhotoRowsByLocalId({photoRow("a", 1, "old"), photoRow("b", 1)},
                                                      {photoRow("c", 1), photoRow("a", 1, "new")});
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].local_id, "a");
    EXPECT_EQ(merged[0].data_url, "new");
    EXPECT_EQ(merged[2].local_id, "c");
}

// Keeps the form's state in public fields that a test can set and read. The markers list holds
// every value the loading marker was given, including the clearing, so a short-lived marker can
// still be checked after the load has ended.
class FakePhotoForm final : public ClientPhotoFormTarget {
public:
    bool open = true;
    std::vector<ClientPhotoOutboxRow> rows;
    std::optional<std::int64_t> loading;
    std::vector<std::optional<std::int64_t>> markers;
    int rebuilds = 0;
    bool formOpen() override { return open; }
    std::vector<ClientPhotoOutboxRow> formPhotoRows() override { return rows; }
    void setFormPhotoRows(std::vector<ClientPhotoOutboxRow> next) override {
        rows = std::move(next);
        ++rebuilds;
    }
    std::optional<std::int64_t> photosLoadingClientId() override { return loading; }
    void setPhotosLoadingClientId(std::optional<std::int64_t> id) override {
        loading = id;
        markers.push_back(id);
        ++rebuilds;
    }
};

// Holds a load back until open() is called. The rows and the fail flag are read only after that,
// so a test may set them while a load is already waiting.
struct Gate {
    Completion<void> opened;
    std::vector<ClientPhotoOutboxRow> rows;
    bool fail = false;
    void open() { opened.setValue(); }
};

// The shared pointer is taken by value and so lives in the coroutine's frame, which keeps the gate
// alive while the load is suspended.
QCoro::Task<std::vector<ClientPhotoOutboxRow>> waitAtGate(std::shared_ptr<Gate> gate) {
    co_await gate->opened;
    if (gate->fail) throw std::runtime_error("load failed");
    co_return gate->rows;
}

// The client id is ignored; what a load returns depends on its gate alone.
ClientPhotoRowsLoader loaderThrough(std::shared_ptr<Gate> gate) {
    return [gate](std::int64_t) { return waitAtGate(gate); };
}

TEST(NewRentalFormPhotos, LoadedRowsMergeAndTheMarkerClears) {
    auto form = std::make_shared<FakePhotoForm>();
    form->rows = {photoRow("a", 2)};
    auto gate = std::make_shared<Gate>();
    gate->rows = {photoRow("p", 1)};
    // Opened before the load starts, so the load can run through without being held.
    gate->open();
    runTask(loadSelectedClientPhotos(form, 1, loaderThrough(gate)));
    ASSERT_EQ(form->rows.size(), 2u);
    EXPECT_EQ(form->rows[1].local_id, "p");
    // The marker is set to client 1 and then cleared. Row a belongs to client 2, so it neither
    // counts as already loaded nor gets lost in the merge.
    EXPECT_EQ(form->markers, (std::vector<std::optional<std::int64_t>>{1, std::nullopt}));
    // The client's rows are there now: nothing is loaded again.
    runTask(loadSelectedClientPhotos(form, 1, loaderThrough(gate)));
    // A further load would have added two more markers.
    EXPECT_EQ(form->markers.size(), 2u);
}

TEST(NewRentalFormPhotos, ALaterChoiceKeepsItsMarkerWhenTheEarlierLoadEnds) {
    auto form = std::make_shared<FakePhotoForm>();
    auto first = std::make_shared<Gate>();
    first->fail = true;
    // The task runs up to the closed gate as soon as it is created, which is why the marker is
    // already set on the next line.
    QCoro::Task<void> earlier = loadSelectedClientPhotos(form, 1, loaderThrough(first));
    EXPECT_EQ(form->loading, 1);
    auto second = std::make_shared<Gate>();
    QCoro::Task<void> later = loadSelectedClientPhotos(form, 2, loaderThrough(second));
    EXPECT_EQ(form->loading, 2);
    first->open();
    // The failure reaches the caller, and the earlier load still has to end without clearing
    // marker 2, because that marker now belongs to the later choice.
    EXPECT_THROW(runTask(std::move(earlier)), std::runtime_error);
    EXPECT_EQ(form->loading, 2);
    second->open();
    runTask(std::move(later));
    // The later load finds its own id in the marker and clears it.
    EXPECT_EQ(form->loading, std::nullopt);
    EXPECT_TRUE(form->rows.empty());  // an empty result leaves the list alone
}

}  // namespace client_photo_references_tests
}  // namespace nurv::testing
