// The product card's pictures: the asset paths a product's names point to,
// the asset index that reduces them, the bike's own photo from the server,
// and the picture dialog with its strip.

#include "inventory/screens/photos/product_picture_preview.h"
#include "inventory/photos/product_picture_paths.h"

#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "core/net/app_http_client.h"
#include "ui/theme/app_colors.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <filesystem>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/bike_photo_routes.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"
#include "ui/ui_screenshots.h"

namespace nurv::testing {
namespace product_picture_tests {

namespace fs = std::filesystem;

// Works through three layers in turn: the functions that turn a part's texts into slugs and
// candidate paths, showProductPictures as it gathers those paths with the bike's photo, and
// ProductPictureDialog built straight from its inputs. The middle layer runs against a fake HTTP
// server and a photo store in a temporary folder. Its openDialog callback only collects the inputs
// in a vector, so what would reach the dialog can be compared without building one. The fixture
// owns the server, store and clock, and waits for running work before it lets them go.
constexpr char kBikeId[] = "c4d5e6f7-0000-4000-8000-000000000007";

// The expected vectors are compared whole, so order counts: slug by slug, and within a slug .jpg,
// .jpeg, .png, .webp. Two slugs give eight paths, the first slug's four in front.
std::vector<std::string> pathsOf(const std::vector<std::string>& slugs) {
    std::vector<std::string> paths;
    for (const std::string& slug : slugs)
        for (const char* extension : {".jpg", ".jpeg", ".png", ".webp"})
            paths.push_back("assets/images/shop_parts/" + slug + extension);
    return paths;
}

// JPEG is lossy, so a test can rely on the picture's width and height after decoding, but not on
// the exact colour.
std::string jpegOf(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    // The buffer writes into bytes through the pointer, so bytes has to be declared first and
    // outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes.toStdString();
}

PartStockRecord stockPart(std::string name, std::string sku, std::string category = {}) {
    PartStockRecord part;
    part.id = 42;
    part.name = std::move(name);
    part.sku = std::move(sku);
    part.category = std::move(category);
    return part;
}

// The rows pin down lower-casing, ё written as е, and a run of other characters becoming one dash
// that is dropped at either end. "A/B__C" gives "a-b-c", the two underscores making a single dash,
// and a blank text gives an empty slug.
TEST(ProductPictureSlug, AssetSlugTable) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Покрышка 26x2.10 лёгкая", "покрышка-26x2-10-легкая"},
        {" - -ABC-- ", "abc"},
        {"  ", ""},
        {"", ""},
        {"ЁЖ Ёлка", "еж-елка"},
        {"Ёлочный ЁЖ", "елочный-еж"},
        {"A/B__C", "a-b-c"},
        {"Камера 26x1.95", "камера-26x1-95"},
        {"Tube  !!", "tube"},
        {"Shimano Tourney TX-800", "shimano-tourney-tx-800"},
        {"--седло", "седло"},  // never a leading dash
    };
    for (const auto& [text, slug] : cases) EXPECT_EQ(assetSlug(text), slug) << text;
}

// The SKU leads, then the number 55555, then M315 out of SH-M315, and the full name comes last.
// BR315X stands in both name and SKU, and 55555 in both name and category, yet each is listed
// once.
TEST(ProductPictureAssetPaths, KeywordsTakeLatinCodesAfterNumbersAndSkipRepeats) {
    const PartStockRecord part = stockPart("Тормоз SH-M315 BR315X 55555", "BR315X", "Категория 55555");
    EXPECT_EQ(productImageKeywords(part),
              (std::vector<std::string>{"BR315X", "55555", "M315", "Тормоз SH-M315 BR315X 55555"}));
}

TEST(ProductPictureAssetPaths, CandidatesFollowKeywordOrderWithFourExtensionsEach) {
    struct Case {
        const char* name;
        std::optional<PartStockRecord> part;
        std::vector<std::string> slugs;
    };
    // A number counts with five to eight digits, so 1234 and 123456789 add nothing of their own
    // while 123456 is taken out of the SKU 516-123456. A number found only in the category comes
    // after the name, as 12345678 does.
    const std::vector<Case> cases = {
        {"no stock part", std::nullopt, {}},
        {"blank texts", stockPart(" ", "", "Прочее"), {}},
        {"sku, its number, then the name",
         stockPart("Цепь X10 12345678", "AB-1234", "Цепи"),
         {"ab-1234", "12345678", "цепь-x10-12345678"}},
        {"name and sku trimmed", stockPart(" Камера Kenda ", "KN-26"), {"kn-26", "камера-kenda"}},
        {"numbers of five to eight digits",
         stockPart("Цепь KMC 1234 123456789", "516-123456", "Подходит к 12345678"),
         {"516-123456", "123456", "цепь-kmc-1234-123456789", "12345678"}},
        {"repeats once", stockPart("10001", "10001", "10001"), {"10001"}},
    };
    for (const Case& c : cases) EXPECT_EQ(productAssetImageCandidates(c.part), pathsOf(c.slugs)) << c.name;
}

// The result follows the candidates' order, not the index's: 15007.png is listed first there but
// comes out second. A missing index (nullopt) means nothing is known and filters nothing, while an
// empty one is a real answer that leaves no picture.
TEST(ProductPictureAssetPaths, TheIndexKeepsWhatItListsAndWithoutItAllStay) {
    const std::vector<std::string> candidates = pathsOf({"седло", "15007"});
    EXPECT_EQ(productPicturesInAssetIndex(candidates, std::nullopt), candidates);
    const std::vector<std::string> index = {"assets/images/shop_parts/15007.png", "assets/images/other.png",
                                            "assets/images/shop_parts/седло.webp"};
    EXPECT_EQ(productPicturesInAssetIndex(candidates, index),
              (std::vector<std::string>{"assets/images/shop_parts/седло.webp", "assets/images/shop_parts/15007.png"}));
    EXPECT_TRUE(productPicturesInAssetIndex(candidates, std::vector<std::string>{}).empty());
}

class ProductPicturePreviewTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        PhotoStoreSettings settings;
        settings.folder = [this] { return tempPath("photo_thumbnails_v1"); };
        settings.clock = &clock;
        store = std::make_unique<PhotoStore>(std::move(settings));
        bike.id = 7;
        bike.name = "Велосипед Merida Big.Nine 20";
        bike.local_ref = kBikeId;
        context.resize(300, 200);
        context.show();
    }
    void TearDown() override {
        // Requests and store jobs can outlast a test's body. Both counts must reach zero before
        // the store is destroyed, or a late job could still use it.
        spinUntil([this] { return AppHttpClient::requestsInFlightInProcess() == 0 && store->jobsInFlight() == 0; });
        store.reset();
        // Dark mode is set for the whole application. Resetting it here also covers a test that
        // leaves early through a failed ASSERT while dark mode is on.
        setAppDarkMode(false);
        TempDirTest::TearDown();
    }
    // Builds a new card each time, with no assetIndex, so each test supplies its own. The
    // callbacks point back into the fixture, so a card must not outlive it.
    ProductPictureCard card() {
        ProductPictureCard c;
        c.entry.part = stockPart("Велосипед Merida Big.Nine 20", "80012345");
        c.entry.bike = bike;
        c.bikePhotos.api = &api;
        c.bikePhotos.photos = store.get();
        // The lambda captures nothing, so the coroutine has no captured state that could dangle if
        // it resumes after the lambda is gone.
        c.bikePhotos.deviceSession = []() -> QCoro::Task<std::optional<DeviceSession>> {
            DeviceSession device;
            device.deviceId = "dev-1";
            device.deviceKey = "key-1";
            device.pointId = "point-1";
            co_return device;
        };
        c.openDialog = [this](ProductPictureDialogInputs inputs) { opened.push_back(std::move(inputs)); };
        return c;
    }
    fs::path pictureFile(const std::string& name, QColor color) {
        const fs::path file = tempPath(name);
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(color);
        image.save(QString::fromStdString(file.string()), "PNG");
        return file;
    }

    // Members are initialised in this order and the later ones use the earlier: the server takes
    // the clock, the API client needs the server's base URL, and the routes register on the
    // server. Reordering them would hand over objects not yet constructed.
    FakeClock clock;
    FakeHttpServer server{&clock};
    ApiClient api{configFor(server.baseUrl()), fixedInstallationId, clock};
    FakeBikePhotoRoutes routes{server, kBikeId};
    std::unique_ptr<PhotoStore> store;
    InventoryItemRecord bike;
    QWidget context;
    std::vector<ProductPictureDialogInputs> opened;
};

TEST_F(ProductPicturePreviewTest, TheBikesPhotoAndTheIndexedCandidatesReachTheDialog) {
    FakeBikePhotoRoutes::Photo photo;
    photo.id = "ph-a";
    photo.title = "Сбоку";
    photo.bytes = jpegOf(640, 480, QColor(30, 140, 90));
    routes.add(photo);

    // The index shares just one path with the card's candidates, the .jpg of the SKU. The
    // unrelated x.png must not reach the dialog, since the index can only remove candidates, not
    // add any.
    ProductPictureCard withIndex = card();
    withIndex.assetIndex = [] {
        return std::vector<std::string>{"assets/images/shop_parts/80012345.jpg", "assets/images/shop_parts/x.png"};
    };
    runTask(showProductPictures(withIndex, QPointer<QWidget>(&context)));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].assetPaths, (std::vector<std::string>{"assets/images/shop_parts/80012345.jpg"}));
    ASSERT_TRUE(opened[0].bikePhotoFile);
    EXPECT_EQ(QImage(QString::fromStdString(opened[0].bikePhotoFile->string())).size(), QSize(640, 480));
    EXPECT_EQ(opened[0].entry.bike->id, 7);

    // An unreadable index keeps every candidate; a bike without photos gives none.
    routes.photos.clear();
    // The first pass may have left the photo in the store, so emptying the server's list is not
    // enough. The stored picture and the stored catalogue are cleared too, otherwise the old photo
    // could still turn up.
    runTask(store->invalidatePhotoKey(kBikePhotoPreviewScope, std::string(kBikeId) + ":ph-a"));
    runTask(store->writeBikePhotoCatalog(kBikeId, {}));
    ProductPictureCard unreadable = card();
    // The return type is spelled out because a body that only throws would be deduced as returning
    // void.
    unreadable.assetIndex = []() -> std::vector<std::string> { throw StateError("index is damaged"); };
    runTask(showProductPictures(unreadable, QPointer<QWidget>(&context)));
    ASSERT_EQ(opened.size(), 2u);
    // The SKU and the name give one slug each, and with four extensions that makes the eight
    // paths. The 20 in the name is too short to count as a number.
    EXPECT_EQ(opened[1].assetPaths, productAssetImageCandidates(unreadable.entry.part));
    EXPECT_EQ(opened[1].assetPaths.size(), 8u);  // the article is also the number found
    EXPECT_FALSE(opened[1].bikePhotoFile);
}

TEST_F(ProductPicturePreviewTest, NothingOpensOnceTheCardHasGone) {
    auto* cardView = new QWidget();
    cardView->show();
    // The QPointer turns null when the widget is deleted, which lets the running task notice that
    // its card has gone.
    QPointer<QWidget> guarded(cardView);
    ProductPictureCard c = card();
    c.assetIndex = [] { return std::vector<std::string>{}; };
    routes.refusedLists = 1;
    // The bike's photo is asked from the server first; the card closes meanwhile.
    QCoro::Task<void> running = showProductPictures(c, guarded);
    delete cardView;
    runTask(std::move(running));
    EXPECT_TRUE(opened.empty());

    c.entry.bike.reset();  // a product without a bike asks the server nothing
    // Counted right before the call, so that requests made by the first half of the test do not
    // blur the comparison.
    const std::size_t requests = server.requestCount();
    runTask(showProductPictures(c, QPointer<QWidget>(&context)));
    // With no bike and an empty index there is nothing to show, yet the dialog is still opened.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(server.requestCount(), requests);
}

TEST_F(ProductPicturePreviewTest, TheDialogShowsEachPictureThatLoadsAndOffersSellOnlyWithIts) {
    ProductPictureDialogInputs inputs;
    inputs.entry.part = stockPart("Велосипед Merida Big.Nine 20", "80012345");
    inputs.assetPaths = {"assets/images/shop_parts/missing.jpg"};  // not among the resources: skipped
    inputs.bikePhotoFile = pictureFile("bike.png", QColor(200, 60, 40));
    // gone.png is only a path, no file is written for it. Of the four pictures named in the
    // inputs, two can load: the bike's photo and side.png.
    inputs.otherPictures = {pictureFile("side.png", QColor(40, 90, 200)), tempPath("gone.png")};
    int sold = 0;
    {
        ProductPictureDialog dialog(inputs);
        dialog.show();
        EXPECT_EQ(dialog.pictureCount(), 2);
        EXPECT_EQ(dialog.shownIndex(), 0);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("product-picture-caption"))->text(),
                  QStringLiteral("Фото велосипеда · 1 из 2"));
        // Tile names count from zero while the caption counts from one, so tile-1 is the picture
        // captioned "2 из 2".
        QTest::mouseClick(dialog.findChild<QToolButton*>(QStringLiteral("product-picture-tile-1")), Qt::LeftButton);
        EXPECT_EQ(dialog.shownIndex(), 1);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("product-picture-caption"))->text(),
                  QStringLiteral("Фото товара · 2 из 2"));
        // Without canSell the button is not created at all, rather than shown disabled.
        EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("product-picture-sell")), nullptr);
    }
    inputs.canSell = true;
    inputs.sell = [&sold] { ++sold; };
    ProductPictureDialog selling(inputs);
    selling.show();
    // One click has to run the callback exactly once and also close the dialog.
    QTest::mouseClick(selling.findChild<QPushButton*>(QStringLiteral("product-picture-sell")), Qt::LeftButton);
    EXPECT_EQ(sold, 1);
    EXPECT_FALSE(selling.isVisible());

    ProductPictureDialogInputs empty;
    empty.entry.part = stockPart("Звонок", "");
    ProductPictureDialog none(empty);
    EXPECT_EQ(none.pictureCount(), 0);
    EXPECT_EQ(none.findChild<QLabel*>(QStringLiteral("product-picture-shown"))->text(),
              QString::fromUtf8(kNoProductPicturesText));

    // The inputs still carry canSell from above, so both screenshots include the sell button. The
    // mode is switched before the dialog is built, so that it is constructed under the theme being
    // captured.
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        ProductPictureDialog themed(inputs);
        themed.show();
        spinPending();  // the layout settles before the grab
        auto* strip = themed.findChild<QScrollArea*>(QStringLiteral("product-picture-strip"));
        ASSERT_NE(strip, nullptr);
        EXPECT_FALSE(strip->horizontalScrollBar()->isVisible());  // two tiles fit
        EXPECT_TRUE(saveScreenshot(themed, dark ? QStringLiteral("product_picture_preview_dark")
                                                : QStringLiteral("product_picture_preview_light")));
    }
}

}  // namespace product_picture_tests
}  // namespace nurv::testing
