/*
 * Checks the settings status head by building it from plain values and then finding its icon,
 * version chip and refresh button by object name. The table test ties those parts to the loaded
 * and conflict flags, the optional version and the optional callback. The screenshot test stacks
 * three typical states in one column and hands them to the tour helper.
 */
#include "shell/settings/settings_server_status_head.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "tours/tour_screenshots.h"

namespace nurv {
namespace {

TEST(SettingsServerStatusHeadTest, HeadShowsAttentionVersionAndRefresh) {
    struct Case {
        bool loaded, conflict;
        std::optional<std::int64_t> version;
        bool refreshGiven;
        bool attention;
        const char* icon;
    };
    // Attention is wanted when the settings are not loaded or are in conflict, so only the middle
    // row goes without it. The icon follows attention, not the version: the last row has version 7
    // and still shows cloud_off.
    const std::vector<Case> cases = {
        {false, false, std::nullopt, false, true, "cloud_off"},
        {true, false, 7, true, false, "cloud_done"},
        {true, true, 7, true, true, "cloud_off"},
    };
    for (const Case& c : cases) {
        int refreshes = 0;
        std::function<void()> onRefresh;
        if (c.refreshGiven) onRefresh = [&refreshes] { ++refreshes; };
        SettingsServerStatusHead head(c.loaded, c.conflict, QStringLiteral("Подключаемся к серверу настроек…"),
                                      c.version, onRefresh);
        head.show();
        EXPECT_EQ(head.attention(), c.attention);
        EXPECT_EQ(head.findChild<QLabel*>(QStringLiteral("nurv_settings_status_icon"))->property("iconName").toString(),
                  QString::fromUtf8(c.icon));
        auto* chip = head.findChild<QLabel*>(QStringLiteral("nurv_settings_status_version"));
        // Without a version the chip is not created at all, so the lookup by name must return null
        // rather than a label with empty text.
        EXPECT_EQ(chip != nullptr, c.version.has_value());
        if (chip != nullptr) {
            EXPECT_EQ(chip->text(), QStringLiteral("Версия 7"));
        }
        auto* refresh = head.findChild<QToolButton*>(QStringLiteral("refresh_nurv_settings_head"));
        // The button exists even without a callback, but disabled. The click count alone could not
        // show this, because with no callback nothing can raise the counter.
        EXPECT_EQ(refresh->isEnabled(), c.refreshGiven);
        EXPECT_EQ(refresh->toolTip(), QStringLiteral("Обновить с сервера"));
        QTest::mouseClick(refresh, Qt::LeftButton);
        EXPECT_EQ(refreshes, c.refreshGiven ? 1 : 0);
    }
}

TEST(SettingsServerStatusHeadTest, Screenshots) {
    testing::saveTourScreenshots(
        [] {
            auto box = std::make_unique<QWidget>();
            auto* column = new QVBoxLayout(box.get());
            // Adding a head to the layout makes the box its parent, so the raw new needs no
            // delete: the heads go when the box does.
            column->addWidget(new SettingsServerStatusHead(
                false, false, QStringLiteral("Подключаемся к серверу настроек…"), std::nullopt, {}));
            column->addWidget(
                new SettingsServerStatusHead(true, false, QStringLiteral("Настройки совпадают с сервером."), 7, [] {}));
            column->addWidget(new SettingsServerStatusHead(
                true, true, QStringLiteral("Черновик сделан из версии 6, на сервере версия 7."), 7, [] {}));
            return box;
        },
        QSize(640, 220), QStringLiteral("settings_status_head"));
}

}  // namespace
}  // namespace nurv
