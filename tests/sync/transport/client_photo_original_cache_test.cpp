// The full-size photo cache of the client photo queue over a real main
// database and photo store: the stored data address is decoded once into a
// file of the store; a photo without an address gives nothing.

#include "sync/transport/client_photo_original_cache.h"

#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

// Builds the cache over a real database and photo store in a temporary folder. The clock is
// declared before the store that points to it, so it is destroyed later.
class ClientPhotoOriginalCacheTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
        PhotoStoreSettings settings;
        // A callback and not a path: the store gets the folder by calling it, so the fixture must
        // still be alive then.
        settings.folder = [this] { return tempPath("photos"); };
        settings.clock = &clock;
        photos = std::make_unique<PhotoStore>(std::move(settings));
        cache = std::make_unique<ClientPhotoOriginalCache>(*database, *photos);
    }
    void TearDown() override {
        // Taken down in the reverse order of building, because the cache was given references to
        // the store and the database. The database goes before the base class does its own
        // cleanup.
        cache.reset();
        photos.reset();
        database.reset();
        TempDirTest::TearDown();
    }
    void queue(const std::string& localId, const std::string& dataUrl) {
        database->open()->execute(
            "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, status, created_at, "
            "updated_at) VALUES (?, 3, 'f.jpg', 'image/jpeg', ?, 'Pending', '2026-01-01T00:00:00Z', "
            "'2026-01-01T00:00:00Z')",
            {localId, dataUrl});
    }
    // The photo as a caller hands it over. With dataUrl left empty, the address has to come from
    // the queue row with the same local_id.
    static ClientPhotoOutboxRow row(const std::string& localId, const std::string& dataUrl = "") {
        ClientPhotoOutboxRow photo;
        photo.local_id = localId;
        photo.client_id = 3;
        photo.data_url = dataUrl;
        return photo;
    }
    // Binary mode keeps the bytes from being changed on the way. A file that cannot be opened
    // reads as an empty string.
    static std::string contentOf(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<PhotoStore> photos;
    std::unique_ptr<ClientPhotoOriginalCache> cache;
};

// The bytes tell which address was used: ABC comes from the queue row, XYZ from the record itself,
// which wins even though p-1 is queued. Spaces around the record's address do no harm.
TEST_F(ClientPhotoOriginalCacheTest, TheDecodedPhotoComesFromItsOwnOrItsStoredAddress) {
    queue("p-1", "data:image/jpeg;base64,QUJD");
    const struct {
        const char* name;
        ClientPhotoOutboxRow photo;
        std::optional<std::string> bytes;
    } cases[] = {
        {"stored address", row("p-1"), std::string("ABC")},
        {"own address first", row("p-1", " data:image/jpeg;base64,WFla "), std::string("XYZ")},
        {"no row", row("p-9"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(runTask(cache->decodeClientPhotoOriginal(c.photo)), c.bytes) << c.name;
}

TEST_F(ClientPhotoOriginalCacheTest, ThePhotoIsKeptAsAFileOfTheStoreAndReadFromItAgain) {
    queue("p-1", "data:image/jpeg;base64,QUJD");
    const PhotoFile file = runTask(cache->cacheClientPhotoOriginal(row("p-1")));
    ASSERT_TRUE(file);
    EXPECT_EQ(contentOf(*file), "ABC");
    // The file's place follows from the local id with the prefix "local:", so the same photo finds
    // the same file again.
    EXPECT_EQ(*file, photos->storedImageFile(kClientPhotoOriginalScope, "local:p-1", "original"));
    // Once kept, the queue's address is no longer needed.
    database->open()->execute("DELETE FROM client_photo_outbox");
    // Neither the record nor the queue holds an address any more, so this answer can come only
    // from the kept file.
    EXPECT_EQ(runTask(cache->cacheClientPhotoOriginal(row("p-1"))), file);
    // A photo without an address, or without an identity, has no file.
    EXPECT_EQ(runTask(cache->cacheClientPhotoOriginal(row("p-2"))), std::nullopt);
    EXPECT_EQ(runTask(cache->cacheClientPhotoOriginal(row(""))), std::nullopt);
}

TEST_F(ClientPhotoOriginalCacheTest, AStoredAddressAboveTheQueueLimitIsRefusedUnread) {
    // The limit of 26214400 bytes takes 34952536 base64 characters: 8738134 groups of four. This
    // text has 1024 more and would decode to 26215170 bytes. It is well-formed base64, so the size
    // is what gets it refused.
    queue("p-1", "data:image/jpeg;base64," + std::string(34953560, 'A'));
    EXPECT_THROW(runTask(cache->decodeClientPhotoOriginal(row("p-1"))), PayloadTooLargeError);
    // 25 * 1024 * 1024.
    EXPECT_EQ(cache->maxPhotoBytes(), 26214400);
}

}  // namespace
}  // namespace nurv::testing
