/*
 * Checks that deferred images load through coroutines, that a decoded file image is cached while a
 * failed load is not, and that stored interface preferences belong to one user. Each test makes
 * its own cache or store, and runTask drives a resolve to its end before the next assertion. The
 * preference test depends on its order, since each bindPreferenceUser call decides which keys the
 * later reads and writes use.
 */
#include "ui/deferred_image.h"
#include "ui/user_view_preference.h"

#include "support/async_test.h"
#include "support/data_location.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

namespace nurv {
namespace {

QByteArray pngBytes() {
    // The uneven 4 by 3 size lets the size check tell this decoded picture from an empty or
    // swapped one.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class DeferredImageTest : public testing::TempDirTest {};

TEST_F(DeferredImageTest, AnEmptyFileFailsAndLoadsAgainNextTime) {
    const std::filesystem::path file = tempPath("photo.png");
    // Opening for writing creates a zero-byte file; the temporary QFile closes it when the
    // statement ends.
    QFile(QString::fromStdString(file.string())).open(QIODevice::WriteOnly);
    int loads = 0;
    DeferredFileImage source{"bike-7", [&loads, file]() -> QCoro::Task<std::optional<std::filesystem::path>> {
                                 ++loads;
                                 co_return std::optional<std::filesystem::path>(file);
                             }};
    DeferredImageCache cache;
    try {
        testing::runTask(cache.resolve(source));
        ADD_FAILURE() << "an empty file loaded";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Deferred image bike-7 is unavailable");
    }
    // A failure leaves no entry, so the next resolve has to call the loader again.
    EXPECT_FALSE(cache.contains("bike-7"));
    QFile written(QString::fromStdString(file.string()));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(pngBytes());
    // Closing flushes the PNG to disk before the loader hands out the same path again.
    written.close();
    const QImage image = testing::runTask(cache.resolve(source));
    EXPECT_EQ(image.size(), QSize(4, 3));
    EXPECT_EQ(image.text(QStringLiteral("debugLabel")), QStringLiteral("DeferredFileImage(bike-7)"));
    testing::runTask(cache.resolve(source));
    EXPECT_EQ(loads, 2);  // the decoded image came from the cache
}

TEST_F(DeferredImageTest, MemoryImagesNeedBytes) {
    DeferredImageCache cache;
    DeferredMemoryImage none{"client-1", []() -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; }};
    EXPECT_THROW(testing::runTask(cache.resolve(none)), StateError);
    // The key is that of the failed source above, so the earlier failure must not block this one.
    DeferredMemoryImage bytes{"client-1", []() -> QCoro::Task<std::optional<QByteArray>> {
                                  co_return std::optional<QByteArray>(pngBytes());
                              }};
    EXPECT_EQ(testing::runTask(cache.resolve(bytes)).text(QStringLiteral("debugLabel")),
              QStringLiteral("DeferredMemoryImage(client-1)"));
}

TEST_F(DeferredImageTest, ViewPreferenceBeforeSignInStoresNothing) {
    AppDataLocation location = testing::dataLocationIn(tempDir());
    MainDatabase database(location);
    UiPreferenceStore store(database);
    saveUserViewPreference(store, "rentals.sort", "date");
    // With no user bound there is no key, so the save above had nowhere to write.
    EXPECT_FALSE(store.userViewPreferenceKey("rentals.sort").has_value());
    store.bindPreferenceUser(std::string("12"));
    saveUserViewPreference(store, "rentals.sort", "date");
    EXPECT_EQ(store.readUserViewPreference("rentals.sort"), "date");
    EXPECT_EQ(readAppMetaValue(database, "ui.user.12.rentals.sort"), "date");
    store.persistListFilterValue("reports.date.from", "2026-01-02");
    // Spaces around the id do not count: " 12 " reads what was stored under "12".
    store.bindPreferenceUser(std::string(" 12 "));
    EXPECT_EQ(store.readListFilterValue("reports.date.from"), "2026-01-02");
    store.bindPreferenceUser(std::string("13"));
    EXPECT_FALSE(store.readListFilterValue("reports.date.from").has_value());
}

}  // namespace
}  // namespace nurv
