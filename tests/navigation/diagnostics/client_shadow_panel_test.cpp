/*
 * Checks the wording and the widget of a read-only comparison between a client's legacy state and
 * its shadow state. The label functions are tested first with known, unknown and missing values,
 * since the panel's text is made of the same words. The panel is then built from a
 * ClientShadowReadModel, once without a shadow view and once per theme with one, and its labels
 * are found by object name. The themed panels are also placed on a page and saved as screenshots.
 */
#include "navigation/diagnostics/client_shadow_panel.h"

#include "../../ui/ui_screenshots.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

TEST(ClientShadowLabels, CardConsentAndBlacklistWords) {
    // State codes are matched exactly: "Revoked" with a capital letter, an empty string and a
    // missing value all fall back to the "нет данных" label instead of failing.
    const struct {
        std::optional<std::string> state;
        const char* label;
    } cards[] = {{"active_verified", "активна, подтверждена"},
                 {"legacy_active_unverified", "активна в рабочем контуре"},
                 {"legacy_inactive", "не активна в рабочем контуре"},
                 {"issued_pending_consent", "выдана, ждёт согласия"},
                 {"consent_recorded", "согласие записано"},
                 {"revoked", "отозвана"},
                 {"Revoked", "нет данных"},
                 {"", "нет данных"},
                 {std::nullopt, "нет данных"}};
    for (const auto& c : cards) EXPECT_EQ(shadowCardLabel(c.state), QString::fromUtf8(c.label));
    // "granted" is not a known consent state here, so it reads as no data and is not shown as a
    // consent.
    const struct {
        std::optional<std::string> state;
        const char* label;
    } consents[] = {{"shadow_evidenced", "подтверждено в тени"},
                    {"legacy_unverifiable", "legacy, без проверки тенью"},
                    {"not_observed", "не наблюдалось"},
                    {"granted", "нет данных"},
                    {std::nullopt, "нет данных"}};
    for (const auto& c : consents) EXPECT_EQ(shadowConsentLabel(c.state), QString::fromUtf8(c.label));
    EXPECT_EQ(shadowBlacklistLabel(true), QStringLiteral("да"));
    EXPECT_EQ(shadowBlacklistLabel(false), QStringLiteral("нет"));
    // The blacklist flag has three states, and an unknown flag must not read as "нет".
    EXPECT_EQ(shadowBlacklistLabel(std::nullopt), QStringLiteral("нет данных"));

    // Version and method are independent parts: both are joined with a comma, one stands alone,
    // and with neither there is no line at all, which differs from an empty string.
    const struct {
        std::optional<std::string> version, method;
        std::optional<QString> line;
    } evidence[] = {
        {"2", "secondary_display_button", QStringLiteral("версия 2, подтверждено на втором экране")},
        {std::nullopt, "customer_device_button", QStringLiteral("подтверждено на устройстве клиента")},
        {"3", std::nullopt, QStringLiteral("версия 3")},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : evidence) {
        ClientShadowView view;
        view.consentVersion = c.version;
        view.confirmationMethod = c.method;
        EXPECT_EQ(shadowEvidenceLine(view), c.line);
    }
}

// The values label is named after its card, so "client-shadow-server" leads to
// "client-shadow-server-values".
QString valuesOf(QWidget& panel, const char* card) {
    return panel.findChild<QLabel*>(QString::fromLatin1(card) + QStringLiteral("-values"))->text();
}

TEST(ClientShadowPanelTest, ShowsBothViewsAndTheDriftLine) {
    ClientShadowReadModel comparison;
    // Only the legacy side is filled, so the server card has to show no data in its three fields,
    // and no drift label may be created.
    comparison.legacy.cardState = "legacy_active_unverified";
    comparison.legacy.blacklisted = false;
    ClientShadowDiagnosticsPanel noShadow(comparison);
    EXPECT_EQ(noShadow.objectName(), QStringLiteral("nurv-v3-client-shadow-read-panel"));
    EXPECT_EQ(noShadow.accessibleName(), QStringLiteral("Диагностика NURV 3, только чтение"));
    EXPECT_EQ(valuesOf(noShadow, "client-shadow-server"),
              QStringLiteral("Карта: нет данных    Согласие: нет данных    Чёрный список: нет данных"));
    EXPECT_EQ(valuesOf(noShadow, "client-shadow-legacy"),
              QStringLiteral("Карта: активна в рабочем контуре    Согласие: нет данных    Чёрный список: нет"));
    EXPECT_EQ(noShadow.findChild<QLabel*>(QStringLiteral("client-shadow-drift")), nullptr);

    // Aggregate initialisation goes by position, so reordering the fields of ClientShadowView
    // would change what these values mean.
    comparison.shadow =
        ClientShadowView{"issued_pending_consent", "shadow_evidenced", "2", "secondary_display_button", true};
    comparison.driftCodes = {"card_state_mismatch"};
    for (bool dark : {false, true}) {
        // The theme is set before the panel is constructed, so the panel is built under the mode
        // it is captured in.
        setAppDarkMode(dark);
        ClientShadowDiagnosticsPanel panel(comparison);
        EXPECT_TRUE(valuesOf(panel, "client-shadow-server").startsWith(QStringLiteral("Карта: выдана, ждёт согласия")));
        EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("client-shadow-server-evidence"))->text(),
                  QStringLiteral("версия 2, подтверждено на втором экране"));
        // The legacy view still has neither version nor method, so its evidence label is absent
        // and not merely blank.
        EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("client-shadow-legacy-evidence")), nullptr);
        EXPECT_NE(panel.findChild<QLabel*>(QStringLiteral("client-shadow-drift")), nullptr);
        QWidget page;
        testing::fillWithPageBackground(page);
        page.resize(620, 260);
        panel.setParent(&page);
        // Leaves a margin of 16 on each side: 16 + 588 + 16 = 620 across and 16 + 228 + 16 = 260
        // down.
        panel.setGeometry(16, 16, 588, 228);
        page.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&page));
        EXPECT_TRUE(testing::saveScreenshot(
            page, dark ? QStringLiteral("client_shadow_panel_dark") : QStringLiteral("client_shadow_panel_light")));
        // The page was declared after the panel and is destroyed first. As parent it would delete
        // the panel, which lives on the stack, so the panel is detached before the scope ends.
        panel.setParent(nullptr);
    }
    // Goes back to light mode so that tests running later in the same process do not start in
    // dark.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
