/*
 * Checks the photo code of a bike from the stored entry to the upload, with no real network or
 * waiting. Plain values go through the entry and gallery functions first, where each step passes
 * its state on to the next. The download tests then send requests to a local fake server while a
 * fake clock stands in for time, so a time-out comes when the test moves the clock. The upload
 * tests replace the picker, the upload and the reload with coroutines that record what they were
 * given. Expected texts are compared word for word, so a change of wording in the photo code has
 * to be made here too.
 */
#include "core/errors/errors_http.h"
#include "core/photos/bounded_photo_download.h"
#include "shell/photos/bike_photo_entry.h"
#include "shell/photos/bike_photos_from_files.h"

#include <gtest/gtest.h>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <QFile>

namespace nurv {
namespace {

using namespace std::chrono_literals;
using nurv::testing::FakeResponse;

// A missing title falls back to the original name, then to a number one above the sort order:
// sort_order 4 gives "Фото 5". A missing subtitle joins the file id and the MIME type with " · ",
// and a missing source version joins revision, update time and file id with "|", leaving absent
// parts empty.
TEST(BikePhotoEntryTest, MissingFieldsAreFilledFromTheOthers) {
    struct Case {
        const char* json;
        BikePhotoEntry entry;
    };
    const std::vector<Case> cases = {
        {R"({"id":" p1 ","file_id":"f1"})", {"p1", "f1", "Фото 1", "f1", 0, "||f1"}},
        {R"({"file_id":"f1","mime_type":" image/jpeg ","sort_order":4})",
         {"", "f1", "Фото 5", "f1 · image/jpeg", 4, "||f1"}},
        {R"({"sort_order":"2","original_name":"рама.jpg","revision":7,"updated_at":"2026-05-01"})",
         {"", "", "рама.jpg", "", 2, "7|2026-05-01|"}},
        {R"({"id":3,"title":"Вид сбоку","subtitle":"после ремонта","sort_order":"x","source_version":" v9 "})",
         {"3", "", "Вид сбоку", "после ремонта", 0, "v9"}},
        {R"({"title":5,"mime_type":"image/png"})", {"", "", "Фото 1", "image/png", 0, "||"}},
    };
    // Texts are trimmed, a numeric id 3 becomes "3", a sort order of "2" is read as 2 and an
    // unreadable "x" as 0. A title that is a number counts as missing.
    for (const Case& c : cases) {
        const BikePhotoEntry entry = bikePhotoEntryFromServerMap(Json::parse(c.json));
        EXPECT_EQ(entry, c.entry) << c.json;
        // The stored form reads back as the same entry.
        EXPECT_EQ(bikePhotoEntryFromServerMap(bikePhotoEntryToJson(entry)), entry) << c.json;
    }
    // The comparison is on text, so the order of the keys in the stored form is part of what is
    // checked.
    EXPECT_EQ(bikePhotoEntryToJson(cases[0].entry).dump(),
              R"({"id":"p1","file_id":"f1","title":"Фото 1","subtitle":"f1","sort_order":0,"source_version":"||f1"})");
    // The record is referred to by its id, and by the file id when the id is empty, as in the
    // second case.
    EXPECT_EQ(photoRecordRef(cases[1].entry), "f1");
    EXPECT_EQ(photoRecordRef(cases[0].entry), "p1");
}

TEST(BikePhotoEntryTest, GalleryKeepsItsSelectionInRangeAndItsPhotosOnFailure) {
    // The title doubles as the id here, so an entry can be told apart by one letter.
    auto photo = [](int order, const char* title) { return BikePhotoEntry{title, "", title, "", order, ""}; };
    PhotoGalleryViewerState state;
    // The photos come sorted by their order value, not as they arrived. "b" and "a" share order 1
    // and "a" still ends up first, so a tie is not left to arrival.
    finishGalleryLoad(state, {photo(2, "c"), photo(1, "b"), photo(1, "a"), photo(3, "d"), photo(4, "e")}, true);
    ASSERT_EQ(state.photos.size(), 5u);
    EXPECT_EQ(state.photos[0].title, "a");
    EXPECT_EQ(state.photos[2].title, "c");
    // Index 2 is valid among five photos but not among the two of the next load, so it has to come
    // down to 1. The byte keys belong to the old photos and are dropped with them.
    state.selectedIndex = 2;
    state.bytesKeys = {"a"};
    beginGalleryLoad(state);
    EXPECT_TRUE(state.loading);
    finishGalleryLoad(state, {photo(1, "x"), photo(0, "y")}, true);
    EXPECT_EQ(state.selectedIndex, 1);
    EXPECT_TRUE(state.bytesKeys.empty());
    EXPECT_FALSE(state.loading);

    beginGalleryLoad(state);
    failGalleryLoad(state, "Сервер недоступен", true);
    EXPECT_EQ(state.errorText, "Сервер недоступен");
    EXPECT_EQ(state.photos.size(), 2u);
    EXPECT_FALSE(state.loading);
    // A viewer closed meanwhile is not updated.
    beginGalleryLoad(state);
    // With the last argument false the call changes nothing: loading stays on, and the empty list
    // does not replace the two photos.
    finishGalleryLoad(state, {}, false);
    EXPECT_TRUE(state.loading);
    EXPECT_EQ(state.photos.size(), 2u);
}

TEST(BikePhotoEntryTest, TemporaryFilesAndCatalogEntries) {
    EXPECT_EQ(temporaryPhotoFile("/p/a.jpg", 42, 1700000000123456).string(), "/p/a.jpg.tmp-42-1700000000123456");
    // Keys k0 to k39 are cut to the first 32, k0 to k31, and the array is dropped afterwards,
    // which leaves 31. The freed place is not given to k32. The cut follows insertion order: by
    // name k32 would stand 27th and be kept.
    Json wide = Json::object();
    for (int i = 0; i < 40; ++i) wide["k" + std::to_string(i)] = i;
    wide["k3"] = Json::array();
    const Json kept = sanitizePhotoCatalogEntry(wide);
    EXPECT_EQ(kept.size(), 31u);  // the first 32, less the array
    EXPECT_FALSE(kept.contains("k3"));
    EXPECT_TRUE(kept.contains("k31"));
    EXPECT_FALSE(kept.contains("k32"));
}

// The clock is declared before the server and the client because both are built on it. Members are
// destroyed in reverse order, so it also outlives them.
class BoundedPhotoDownloadTest : public ::testing::Test {
protected:
    HttpRequest get(const std::string& path) {
        HttpRequest request;
        request.method = "GET";
        request.url = server.baseUrl() + path;
        return request;
    }
    nurv::testing::FakeClock clock;
    nurv::testing::FakeHttpServer server{&clock};
    AppHttpClient client{clock};
};

TEST_F(BoundedPhotoDownloadTest, ExactLimitCompletesAndOneByteMoreKeepsNothing) {
    server.route("GET", "/fit", FakeResponse::text(200, std::string(1000, 'z'), "image/jpeg"));
    server.route("GET", "/over", FakeResponse::text(200, std::string(1001, 'z'), "image/jpeg"));
    server.route("GET", "/stream", FakeResponse::streamed(200, QByteArray(4096, 'x')));
    EXPECT_EQ(nurv::testing::runTask(readBoundedPhotoBody(client, get("/fit"), 1000, 30s)).body.size(), 1000u);
    // Both bodies pass the limit, one by a single byte and one sent as a stream, and both must end
    // in the same error instead of a shortened body.
    for (const char* path : {"/over", "/stream"}) {
        std::string text;
        nurv::testing::StartedTask<RawHttpResponse> task(readBoundedPhotoBody(client, get(path), 1000, 30s));
        ASSERT_TRUE(nurv::testing::spinUntil([&] { return task.done(); })) << path;
        ASSERT_TRUE(nurv::testing::failedWith<StateError>(task, &text)) << path;
        EXPECT_EQ(text, "Photo download exceeds the 1000 byte limit");
    }
}

TEST_F(BoundedPhotoDownloadTest, TimeOutIsFinalEvenWhenTheBodyGoesOn) {
    server.route("GET", "/slow", FakeResponse::streamed(200, QByteArray(10, 'x')));
    nurv::testing::StartedTask<RawHttpResponse> task(readBoundedPhotoBody(client, get("/slow"), 1000, 5s));
    // The clock may move only after the request has arrived and the client is connected. Time is
    // faked, so the five seconds pass at once.
    ASSERT_TRUE(nurv::testing::spinUntil([&] { return server.requestCount() == 1; }));
    ASSERT_TRUE(nurv::testing::waitUntilConnected(client));
    clock.advance(5s);
    ASSERT_TRUE(nurv::testing::spinUntil([&] { return task.done(); }));
    std::string text;
    ASSERT_TRUE(nurv::testing::failedWith<HttpTimeoutError>(task, &text));
    EXPECT_EQ(text, "Photo download timed out");
    // A finished task keeps its first outcome: another minute and the rest of the pending events
    // leave the same error in place.
    clock.advance(60s);
    nurv::testing::spinPending();
    EXPECT_TRUE(nurv::testing::failedWith<HttpTimeoutError>(task, &text));

    // The first argument is the time already spent and the second the whole limit: 10 s less 3 s
    // leaves 7 s. Spending exactly the limit already throws, and the error carries the full 10 s.
    EXPECT_EQ(remainingPhotoTime(3s, 10s), 7s);
    try {
        remainingPhotoTime(10s, 10s);
        ADD_FAILURE() << "no time-out";
    } catch (const HttpTimeoutError& error) {
        EXPECT_STREQ(error.what(), "Photo download timed out");
        EXPECT_EQ(error.timeout(), Duration(10s));
    }
}

TEST(OversizedErrorResponseTest, ShortBodyInTheNamedCharset) {
    const RawHttpResponse wide = oversizedErrorResponse(502, {{"content-type", "text/plain; charset=utf-16le"}});
    EXPECT_EQ(wide.status, 502);
    // Each character of this ASCII text takes two bytes in UTF-16, hence the doubled size. Without
    // a content type the text comes as it is.
    EXPECT_EQ(wide.body.size(), std::string("Response body exceeds the safe error limit").size() * 2);
    EXPECT_EQ(oversizedErrorResponse(500, {}).body, "Response body exceeds the safe error limit");
}

class BikePhotosFromFilesTest : public nurv::testing::TempDirTest {
protected:
    // A coroutine lambda reads its captures through the closure object, so the returned actions
    // must live until the tasks made from them are done.
    BikePhotoGalleryActions actions(std::vector<ChosenPhotoFile> chosen) {
        BikePhotoGalleryActions a;
        a.chooseImages = [chosen]() -> QCoro::Task<std::vector<ChosenPhotoFile>> { co_return chosen; };
        a.uploadBikePhoto = [this](std::string bytes, std::string name) -> QCoro::Task<void> {
            // The bytes "fail" play a refusal by the server. The throw happens inside the
            // coroutine, so it reaches whoever awaits the upload, and nothing is recorded.
            if (bytes == "fail") throw StateError("Сервер отклонил фото");
            uploads.emplace_back(name, bytes);
            co_return;
        };
        a.reloadGallery = [this]() -> QCoro::Task<void> {
            ++reloads;
            co_return;
        };
        return a;
    }
    std::vector<std::pair<std::string, std::string>> uploads;
    int reloads = 0;
};

TEST_F(BikePhotosFromFilesTest, UploadsInOrderSkipsEmptyFilesAndReloadsOnce) {
    const std::string path = tempPath("side.jpg").string();
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("from-disk");
    // Closing writes the buffered bytes out, so the upload below finds the whole content on disk.
    file.close();
    // Empty bytes and absent bytes differ: "empty.jpg" has content of no length and is skipped,
    // while "side.jpg" has none yet and is read from its path. A blank name is replaced by
    // "bike-photo.jpg".
    nurv::testing::runTask(addBikePhotosFromFiles(actions(
        {{"front.jpg", "one", ""}, {"empty.jpg", "", ""}, {"  ", "two", ""}, {"side.jpg", std::nullopt, path}})));
    EXPECT_EQ(uploads, (std::vector<std::pair<std::string, std::string>>{
                           {"front.jpg", "one"}, {"bike-photo.jpg", "two"}, {"side.jpg", "from-disk"}}));
    EXPECT_EQ(reloads, 1);
}

TEST_F(BikePhotosFromFilesTest, FailureStopsAtThatFileWithoutReloading) {
    struct Case {
        std::vector<ChosenPhotoFile> files;
        std::size_t uploaded;
        int reloads;
        bool fails;
    };
    // Choosing nothing is no failure and causes no reload. In the other cases the first file stays
    // uploaded, the failing one ends the run, and "c.jpg" is not tried.
    const std::vector<Case> cases = {
        {{}, 0, 0, false},
        {{{"a.jpg", "one", ""}, {"b.jpg", "fail", ""}, {"c.jpg", "three", ""}}, 1, 0, true},
        {{{"a.jpg", "one", ""}, {"gone.jpg", std::nullopt, "/no/such/file.jpg"}}, 1, 0, true},
    };
    for (const Case& c : cases) {
        // One fixture serves all the cases, so its records are cleared before each.
        uploads.clear();
        reloads = 0;
        bool failed = false;
        try {
            nurv::testing::runTask(addBikePhotosFromFiles(actions(c.files)));
        } catch (const StateError&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails);
        EXPECT_EQ(uploads.size(), c.uploaded);
        EXPECT_EQ(reloads, c.reloads);
    }
}

}  // namespace
}  // namespace nurv
