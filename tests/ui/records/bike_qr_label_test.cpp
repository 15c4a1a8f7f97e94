#include "ui/records/bike_qr_label.h"
#include "core/text/inventory_number.h"
#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include "support/child_process.h"

#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

InventoryItemRecord item(std::int64_t legacyId, std::string name, std::optional<std::string> localRef, std::string qr,
                         std::optional<std::int64_t> number = std::nullopt) {
    InventoryItemRecord record;
    record.id = legacyId;
    record.name = std::move(name);
    record.local_ref = std::move(localRef);
    record.qr_code = std::move(qr);
    record.inventory_number = number;
    return record;
}

TEST(BikeQrPayload, FirstRuleThatApplies) {
    EXPECT_EQ(bikeQrPayload(item(15, "Городской 3", "local:inv-7", "  X-42 ")), "X-42");
    EXPECT_EQ(bikeQrPayload(item(15, "Городской 3", " local:inv-7 ", "  ")), "KR-BIKE:local:inv-7");
    EXPECT_EQ(bikeQrPayload(item(15, "Городской 3", std::nullopt, "")), "KR-BIKE:legacy:15");
    EXPECT_EQ(bikeQrPayload(item(0, " Городской 3 ", " ", "")),
              "KR-BIKE:fallback:%D0%93%D0%BE%D1%80%D0%BE%D0%B4%D1%81%D0%BA%D0%BE%D0%B9%203");
    EXPECT_EQ(bikeQrPayload(item(0, "   ", std::nullopt, "")), "KR-BIKE:fallback:unassigned");
}

TEST(FormatInventoryNumber, PaddedToThreeDigitsOrAnEllipsis) {
    EXPECT_EQ(formatInventoryNumber(7), "007");
    EXPECT_EQ(formatInventoryNumber(42), "042");
    EXPECT_EQ(formatInventoryNumber(1234), "1234");
    EXPECT_EQ(formatInventoryNumber(0), "…");
    EXPECT_EQ(formatInventoryNumber(-3), "…");
    EXPECT_EQ(formatInventoryNumber(std::nullopt), "…");
}

TEST(BikeQrTexts, AssignedAndUnassignedNumbers) {
    const BikeQrTexts seven = bikeQrTexts(item(1, "a", std::nullopt, "", 7));
    EXPECT_EQ(seven.badge, QStringLiteral("007"));
    EXPECT_EQ(seven.caption, QStringLiteral("Инвентарный № 007"));
    EXPECT_EQ(seven.description, QStringLiteral("QR инвентаря, номер 007"));
    for (const std::optional<std::int64_t> none : {std::optional<std::int64_t>(0), std::optional<std::int64_t>()}) {
        const BikeQrTexts texts = bikeQrTexts(item(1, "a", std::nullopt, "", none));
        EXPECT_EQ(texts.badge, QStringLiteral("…"));
        EXPECT_EQ(texts.caption, QStringLiteral("Номер назначится после синхронизации"));
        EXPECT_EQ(texts.description, QStringLiteral("QR инвентаря, номер будет назначен после синхронизации"));
    }
}

TEST(BikeQrLabel, ARenderedLabelDecodesToItsPayload) {
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    ASSERT_FALSE(zbarimg.isEmpty()) << "zbarimg (zbar-tools) is installed by scripts/setup";
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette pal = page.palette();
        pal.setColor(QPalette::Window, currentAppColors().surface);
        page.setPalette(pal);
        auto* column = new QVBoxLayout(&page);
        const InventoryItemRecord bike = item(0, "Городской 3", std::nullopt, "", 7);
        QWidget* label = buildBikeQrLabel(bike, &page);
        column->addWidget(label);
        page.resize(260, 260);
        page.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&page));
        EXPECT_EQ(label->accessibleDescription(), QStringLiteral("QR инвентаря, номер 007"));
        const QString shot = dark ? QStringLiteral("bike_qr_label_dark") : QStringLiteral("bike_qr_label_light");
        ASSERT_TRUE(testing::saveScreenshot(page, shot));

        QProcess process;
        process.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), testing::screenshotPath(shot)});
        ASSERT_TRUE(testing::waitUntilEnded(process));
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString(), bikeQrPayload(bike));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
