/*
 * Checks that queueing a client photo leaves exactly one complete row in the outbox table, or a
 * refusal message and no row at all. A test writes a real file into the temporary folder, sends it
 * through the current or the legacy backend with one shared helper, and then reads the table back
 * with plain SQL, so the stored text is judged and not just the returned row. The fixture's worker
 * pool takes part in every queueing call, and the helper runs the task to its end before the table
 * is read.
 */
#include "clients/photos/queue_client_photo.h"

#include "core/async/background_worker_pool.h"
#include "core/base/errors.h"
#include "core/text/base64.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "clients_fixture.h"
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// The first bytes of a PNG file, enough for the type to be found from them.
const std::string kQueuePhotoPngBytes = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "rest-of-image";

class QueueClientPhotoTest : public ClientsDatabaseTest {
protected:
    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = tempPath(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Makes a file of an exact size without building its bytes in memory. The inner braces close
    // the stream before the resize, and the grown part reads as zeros, so the content carries no
    // image signature.
    std::string writeFileOfSize(const std::string& name, std::int64_t size) {
        const std::filesystem::path path = tempPath(name);
        { std::ofstream(path, std::ios::binary); }
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
        return path.string();
    }
    // The spaces around the local id are deliberate: the current backend has to accept a padded
    // id, while an id of nothing but spaces is refused further down.
    ClientRecord savedClient() {
        ClientRecord client;
        client.id = 41;
        client.local_client_id = " 5f0c1a2e-0000-4000-8000-000000000041 ";
        return client;
    }
    // The legacy call gets only the numeric id, so the local id of the record cannot influence it.
    // The current call gets the whole record.
    ClientPhotoOutboxRow queue(bool legacy, const ClientRecord& client, const std::string& path,
                               const std::string& kind) {
        if (legacy) return runTask(queueLegacyClientPhoto(*database, clock, client.id, path, kind, &pool));
        return runTask(queueClientPhoto(*database, clock, client, path, kind, &pool));
    }
    std::string photoRows() { return sql("SELECT COUNT(*) FROM client_photo_outbox"); }
    // As a member of the derived fixture the pool is destroyed before the base class's members,
    // the database among them.
    BackgroundWorkerPool pool;
};

TEST_F(QueueClientPhotoTest, APhotoIsOnePendingRowOnEitherBackend) {
    const std::string png = writeFile("face.png", kQueuePhotoPngBytes);
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "current");
        // Without this the second pass would find the first pass's row, and the count of one at
        // the end would fail.
        db().execute("DELETE FROM client_photo_outbox");
        const ClientPhotoOutboxRow row = queue(legacy, savedClient(), png, "passport");
        ASSERT_EQ(row.local_id.size(), 32u);
        EXPECT_EQ(row.local_id.find_first_not_of("0123456789abcdef"), std::string::npos);
        // In SQL, joining NULL with || makes the whole result NULL, so the three nullable columns
        // go through quote(), which turns NULL into the text NULL.
        EXPECT_EQ(sql("SELECT client_id || '|' || filename || '|' || mime_type || '|' || photo_kind || '|' || status "
                      "|| '|' || created_at || '|' || updated_at || '|' || attempt_count || '|' || "
                      "quote(last_error) || '|' || quote(next_attempt_at) || '|' || quote(server_photo_id) FROM "
                      "client_photo_outbox WHERE local_id = '" +
                      row.local_id + "'"),
                  "41|face.png|image/png|passport|Pending|2026-01-01T00:00:00.000Z|2026-01-01T00:00:00.000Z|0|NULL|"
                  "NULL|NULL");
        const std::string dataUrl = sql("SELECT data_url FROM client_photo_outbox");
        const std::string header = "data:image/png;base64,";
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. It is fatal because the substr below would be meaningless without the
        // header.
        ASSERT_EQ(dataUrl.rfind(header, 0), 0u);
        // The picture contains zero bytes, so the comparison also shows that the content was not
        // cut at the first of them.
        EXPECT_EQ(decodeBase64(dataUrl.substr(header.size())), kQueuePhotoPngBytes);
        EXPECT_EQ(photoRows(), "1");
    }
}

TEST_F(QueueClientPhotoTest, TheTypeFallsBackToJpegAndTheLegacyBackendTakesAnyClient) {
    ClientRecord unsynced = savedClient();
    unsynced.id = -3;
    unsynced.local_client_id.reset();
    // Neither the name, which has no extension, nor the five bytes tell a type, so the fallback
    // has to supply it.
    const std::string unknown = writeFile("scan", std::string("\x01\x02\x03\x04\x05", 5));
    const ClientPhotoOutboxRow row = queue(true, unsynced, unknown, "face");
    EXPECT_EQ(row.mime_type, "image/jpeg");
    // The header data:image/jpeg;base64, is 23 characters long: 5 for data:, 10 for the type and 8
    // for the rest.
    EXPECT_EQ(sql("SELECT client_id || ' ' || mime_type || ' ' || substr(data_url, 1, 23) FROM client_photo_outbox"),
              "-3 image/jpeg data:image/jpeg;base64,");
}

TEST_F(QueueClientPhotoTest, RefusedPhotosWriteNothing) {
    ClientRecord noEntity = savedClient();
    noEntity.local_client_id = "   ";
    const std::string png = writeFile("face.png", kQueuePhotoPngBytes);
    const std::string empty = writeFileOfSize("empty.jpg", 0);
    const std::string tooLarge = writeFileOfSize("large.jpg", kPhotoFileMaxBytes + 1);
    const struct {
        const char* name;
        bool legacy;
        ClientRecord client;
        std::string path;
        std::string message;
    } cases[] = {
        {"no entity id", false, noEntity, png, "Client does not have a new API entity id"},
        {"empty path", false, savedClient(), "", "filePath: must not be empty"},
        {"empty file", false, savedClient(), empty, "Фото пустое"},
        {"empty file, legacy", true, savedClient(), empty, "Фото пустое"},
        {"missing file", true, savedClient(), tempPath("none.jpg").string(), "Фото пустое"},
        {"one byte too many", false, savedClient(), tooLarge,
         "Photo is too large: 26214401 bytes, maximum is 26214400"},
        {"one byte too many, legacy", true, savedClient(), tooLarge,
         "Photo is too large: 26214401 bytes, maximum is 26214400"},
    };
    // The table is not emptied between cases, so a row left by one case would also show up in the
    // counts of the cases after it.
    for (const auto& c : cases) {
        try {
            queue(c.legacy, c.client, c.path, "face");
            ADD_FAILURE() << c.name << ": queued";
        } catch (const AppError& error) {
            // Only AppError is caught. An exception of another type leaves the loop and fails the
            // test.
            EXPECT_EQ(std::string(error.what()), c.message) << c.name;
        }
        EXPECT_EQ(photoRows(), "0") << c.name;
    }
}

TEST_F(QueueClientPhotoTest, AFileAtTheLimitIsQueuedWhole) {
    const std::string atLimit = writeFileOfSize("limit.jpg", kPhotoFileMaxBytes);
    // 26214400 is 3 * 8738133 + 1, so the last byte still takes a full padded group: 8738134
    // groups of 4 characters. The length is taken inside SQL, which avoids fetching the long text.
    queue(false, savedClient(), atLimit, "face");
    // 26214400 bytes are 34952536 base64 characters after the header.
    EXPECT_EQ(sql("SELECT length(data_url) - length('data:image/jpeg;base64,') FROM client_photo_outbox"), "34952536");
}

}  // namespace
}  // namespace nurv::testing
