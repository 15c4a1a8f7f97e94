/*
 * Checks which image a client's photo resolves to: a live photo row wins, then the address on the
 * client record, then nothing. The tests build a record, a list of rows and a context, hand them
 * to the source functions, and judge the answer by the kind of source it holds and by its cache
 * key. The fixture's store and fake clock are shared by the contexts it builds. Most sources are
 * only inspected; the face preview's loader is also run, to see what it is asked for. The last
 * test covers the dialog that shows one photo enlarged.
 */
#include "clients/screens/section/client_image_sources.h"

#include "core/net/api_client.h"
#include "core/photos/client_photo_ranking.h"
#include "ui/photos/client_photo_magnifier.h"
#include "ui/photos/photo_zoom_button.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

using testing::runTask;
using testing::spinUntil;

// Owns the store and the clock that contexts point to, so a context made by contextWith must not
// be used after the fixture is gone.
class ClientImageSourcesTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        PhotoStoreSettings settings;
        // The folder is a callback, so its path is worked out when the store asks for it and not
        // during SetUp.
        settings.folder = [this] { return tempPath("photos"); };
        settings.clock = &clock;
        store = std::make_unique<PhotoStore>(std::move(settings));
    }
    // The context borrows the client pointer, so the ApiClient has to outlive it. facePreview is
    // left unset here; the card test sets it on one context and uses a second, untouched one as
    // the backend without previews.
    ClientPhotoContext contextWith(ApiClient* api) {
        ClientPhotoContext context;
        context.store = store.get();
        context.api = api;
        context.clock = &clock;
        // Completes at once with no bytes: the tests need a loader to be present, not an image to
        // come out of it.
        context.fullImage = [](ClientPhotoOutboxRow) -> QCoro::Task<std::optional<std::string>> {
            Completion<std::optional<std::string>> done;
            done.setValue(std::nullopt);
            return done.wait();
        };
        return context;
    }
    // The id and the surname matter to the checks: 7 appears in the expected cache keys, and the
    // surname in what the face preview loader records.
    static ClientRecord client(std::optional<std::string> photoUrl) {
        ClientRecord record;
        record.id = 7;
        record.last_name = "Кузнецов";
        record.photo_url = std::move(photoUrl);
        return record;
    }
    // The local id and the creation time are fixed, so rows for clients 7 and 8 differ only in
    // client_id, and the same call gives the same cache key each time.
    static ClientPhotoOutboxRow faceRow(std::int64_t clientId) {
        ClientPhotoOutboxRow row;
        row.local_id = "p-1";
        row.client_id = clientId;
        row.created_at = Instant::fromMillisSinceEpoch(1767225600000);
        return row;
    }

    testing::FakeClock clock;
    std::unique_ptr<PhotoStore> store;
};

TEST_F(ClientImageSourcesTest, TheServersAddressIsUsedOnlyWithoutALivePhotoAndItsKeyOnlyOnTheServer) {
    struct Case {
        const char* name;
        const char* base;
        const char* key;
        std::optional<std::string> photoUrl;
        const char* expectedUrl;  // none: no source
        // Whether the X-API-Key header is expected on the request.
        bool withKey;
    };
    const std::vector<Case> cases = {
        {"relative with a slash", "https://api.example.ru", "k-1", "/media/c.jpg", "https://api.example.ru/media/c.jpg",
         true},
        {"relative without a slash", "https://api.example.ru/", "k-1", "media/c.jpg",
         "https://api.example.ru/media/c.jpg", true},
        {"absolute on the server", "https://api.example.ru", "k-1", "https://api.example.ru/m/c.jpg",
         "https://api.example.ru/m/c.jpg", true},
        {"absolute elsewhere", "https://api.example.ru", "k-1", "https://cdn.other.ru/c.jpg",
         "https://cdn.other.ru/c.jpg", false},
        {"a blank key", "https://api.example.ru", "", "/media/c.jpg", "https://api.example.ru/media/c.jpg", false},
        {"no address", "https://api.example.ru", "k-1", "  ", nullptr, false},
        {"relative without a base", "", "k-1", "/media/c.jpg", nullptr, false},
    };
    for (const Case& c : cases) {
        // The base address and the key are part of the client's configuration, so each case needs
        // its own client and a context pointing to it.
        ApiClient api{testing::configFor(c.base, c.key), testing::fixedInstallationId, clock};
        const ClientPhotoContext context = contextWith(&api);
        const std::optional<ClientImageSource> full = clientFullPhotoSource(client(c.photoUrl), {}, context);
        const std::optional<DeferredFileImage> small = remoteClientThumbnailSource(client(c.photoUrl), {}, context);
        // With no usable address both sizes must be absent together. The checks further down
        // dereference the results, so such a case stops here.
        if (c.expectedUrl == nullptr) {
            EXPECT_FALSE(full) << c.name;
            EXPECT_FALSE(small) << c.name;
            continue;
        }
        ASSERT_TRUE(full) << c.name;
        const auto* network = std::get_if<NetworkPhotoImage>(&*full);
        ASSERT_NE(network, nullptr) << c.name;
        EXPECT_EQ(network->url, c.expectedUrl) << c.name;
        // The key goes only to the configured server: the address on cdn.other.ru gets no header.
        // An empty key must leave the header out altogether, not send it blank.
        EXPECT_EQ(findHttpHeader(network->headers, "X-API-Key").has_value(), c.withKey) << c.name;
        if (c.withKey) {
            EXPECT_EQ(findHttpHeader(network->headers, "X-API-Key"), c.key) << c.name;
        }
        ASSERT_TRUE(small) << c.name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check; the rest of the key is left open.
        EXPECT_EQ(small->key.rfind("client-remote-thumbnail:7:", 0), 0u) << c.name;
    }
}

TEST_F(ClientImageSourcesTest, ALivePhotoWinsOverTheAddressAndIsKeyedByTheRow) {
    ApiClient api{testing::configFor("https://api.example.ru", "k-1"), testing::fixedInstallationId, clock};
    const ClientPhotoContext context = contextWith(&api);
    const ClientPhotoOutboxRow row = faceRow(7);
    const std::optional<ClientImageSource> full = clientFullPhotoSource(client("/media/c.jpg"), {row}, context);
    ASSERT_TRUE(full);
    // The kind of source tells where the photo comes from: a row gives a deferred memory image, an
    // address a network one. The pointer leads into full, which therefore has to live until the
    // last comparison of this test.
    const auto* memory = std::get_if<DeferredMemoryImage>(&*full);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->key, clientPhotoCacheKey(row, "original"));
    const std::optional<DeferredFileImage> small = remoteClientThumbnailSource(client("/media/c.jpg"), {row}, context);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->key, clientPhotoCacheKey(row, "thumbnail"));

    // Another client's row, or a deleted one, is no photo of this client.
    ClientPhotoOutboxRow deleted = row;
    // The blanks and the capital letter are deliberate input: the status must still be recognised
    // as deleted.
    deleted.status = " Deleted ";
    for (const ClientPhotoOutboxRow& other : {faceRow(8), deleted}) {
        const std::optional<ClientImageSource> source = clientFullPhotoSource(client("/media/c.jpg"), {other}, context);
        ASSERT_TRUE(source);
        // The record still has its address, so a row that does not count falls back to the network
        // photo and not to no photo.
        EXPECT_NE(std::get_if<NetworkPhotoImage>(&*source), nullptr);
    }
    // A changed creation time is a new photo with a new key.
    ClientPhotoOutboxRow later = row;
    // One second later than the original row, with the same local id and client.
    later.created_at = Instant::fromMillisSinceEpoch(1767225601000);
    EXPECT_NE(clientPhotoCacheKey(later, "original"), memory->key);
}

TEST_F(ClientImageSourcesTest, TheCardsPanelShowsTheFacePreviewWhenThereIsAPhotoOrAnAddress) {
    ApiClient api{testing::configFor("https://api.example.ru", "k-1"), testing::fixedInstallationId, clock};
    ClientPhotoContext current = contextWith(&api);
    std::vector<std::string> asked;
    // Notes the surname and the number of rows it was given, so one row is recorded as
    // "Кузнецов:1" and none as "Кузнецов:0". The preview itself is empty.
    current.facePreview = [&asked](ClientRecord person,
                                   std::vector<ClientPhotoOutboxRow> rows) -> QCoro::Task<PhotoFile> {
        asked.push_back(person.last_name + ":" + std::to_string(rows.size()));
        Completion<PhotoFile> done;
        done.setValue(std::nullopt);
        return done.wait();
    };
    const ClientPhotoContext legacy = contextWith(&api);
    struct Case {
        const char* name;
        std::optional<std::string> photoUrl;
        std::optional<std::string> serverId;
        bool withRow;
        bool card;   // the card offers the face preview
        bool hover;  // the list's hover offers it
    };
    // The third case separates the two places: a server id with neither photo nor address is
    // enough for the hover, but not for the card.
    const std::vector<Case> cases = {
        {"a live photo", std::nullopt, std::nullopt, true, true, true},
        {"an address only", "/media/c.jpg", std::nullopt, false, true, true},
        {"a server id only", std::nullopt, "8c1d0000-0000-4000-8000-000000000004", false, false, true},
        {"nothing", std::nullopt, std::nullopt, false, false, false},
    };
    for (const Case& c : cases) {
        ClientRecord person = client(c.photoUrl);
        person.local_client_id = c.serverId;
        const std::vector<ClientPhotoOutboxRow> rows =
            c.withRow ? std::vector<ClientPhotoOutboxRow>{faceRow(7)} : std::vector<ClientPhotoOutboxRow>{};
        const std::optional<DeferredFileImage> card = clientCardPhotoSource(person, rows, current);
        EXPECT_EQ(card.has_value(), c.card) << c.name;
        EXPECT_EQ(clientHoverPhotoSource(person, rows, current).has_value(), c.hover) << c.name;
        if (card) {
            EXPECT_EQ(card->key.rfind("client-face-preview:local:7:", 0), 0u) << c.name << " " << card->key;
            // Cleared after the sources are built, so the list afterwards holds just what running
            // this card's loader asked for.
            asked.clear();
            static_cast<void>(runTask(card->loader()));
            EXPECT_EQ(asked, std::vector<std::string>{"Кузнецов:" + std::to_string(rows.size())}) << c.name;
        }
        // Without a face preview loader (the legacy backend): the small photo.
        const std::optional<DeferredFileImage> small = clientCardPhotoSource(person, rows, legacy);
        const std::optional<DeferredFileImage> expected = remoteClientThumbnailSource(person, rows, legacy);
        // Presence is compared first, as the keys can be read only when both sources exist.
        ASSERT_EQ(small.has_value(), expected.has_value()) << c.name;
        if (small) {
            EXPECT_EQ(small->key, expected->key) << c.name;
        }
    }
    // A new photo set is a new face preview.
    ClientPhotoOutboxRow later = faceRow(7);
    later.created_at = Instant::fromMillisSinceEpoch(1767225601000);
    // Both calls have a row and no address, the input of the first case above, so each has a
    // source to take the key from.
    EXPECT_NE(clientCardPhotoSource(client(std::nullopt), {faceRow(7)}, current)->key,
              clientCardPhotoSource(client(std::nullopt), {later}, current)->key);
}

TEST_F(ClientImageSourcesTest, TheEnlargedPhotoIsSizedByTheWindowAndTellsAFailure) {
    struct Case {
        QSize window;
        QSize expected;
    };
    // The expected sizes are 82 percent of the window, held between 640 by 460 and 1120 by 860. A
    // 1000 by 700 window gives 820 by 574; 400 by 300 would give 328 by 246 and is raised to the
    // minimum; 2000 by 1400 would give 1640 by 1148 and is cut to the maximum.
    for (const Case& c :
         std::vector<Case>{{{1000, 700}, {820, 574}}, {{400, 300}, {640, 460}}, {{2000, 1400}, {1120, 860}}}) {
        EXPECT_EQ(enlargedPhotoSize(c.window), c.expected) << c.window.width();
    }
    EnlargedPhotoSettings settings;
    settings.title = QStringLiteral("Паспорт");
    settings.image = []() -> QCoro::Task<QImage> {
        Completion<QImage> done;
        // A null image is how the loader reports a failure.
        done.setValue(QImage());
        return done.wait();
    };
    EnlargedPhotoDialog failed(settings);
    // The text appears only once the loading task has ended, so the test waits for it before
    // looking at the image.
    ASSERT_TRUE(
        spinUntil([&] { return failed.magnifier()->emptyText() == QString::fromUtf8(kEnlargedPhotoFailedText); }));
    EXPECT_TRUE(failed.magnifier()->image().isNull());
    // No subtitle was set, so the label must not be created at all, not merely be empty.
    EXPECT_EQ(failed.findChild<QLabel*>(QStringLiteral("photo-enlarged-subtitle")), nullptr);
    settings.subtitle = QStringLiteral("Серверное фото");
    // Four quarter turns are a full circle, so 5 must come out as 1.
    settings.quarterTurns = 5;
    QImage red(30, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    settings.image = [red]() -> QCoro::Task<QImage> {
        Completion<QImage> done;
        done.setValue(red);
        return done.wait();
    };
    EnlargedPhotoDialog shown(settings);
    ASSERT_TRUE(spinUntil([&] { return !shown.magnifier()->image().isNull(); }));
    EXPECT_EQ(shown.magnifier()->quarterTurns(), 1);
    ASSERT_NE(shown.findChild<QLabel*>(QStringLiteral("photo-enlarged-subtitle")), nullptr);
}

}  // namespace
}  // namespace nurv
