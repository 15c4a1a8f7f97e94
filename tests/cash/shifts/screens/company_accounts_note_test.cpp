// The company accounts note: its title and text, the bank pictogram drawn
// by the application, light and dark screenshots.

#include "cash/shifts/screens/company_accounts_note.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/ui_screenshots.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Builds the note on a themed page once per mode, finds its three labels by object name, compares
// the two texts, counts the pixels the icon really painted and saves one screenshot per mode.
TEST(CompanyAccountsNote, ShowsTheTitleTheTextAndTheIconInBothModes) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The mode is set before the page and the note are built, so both are created under the
        // mode being checked.
        setAppDarkMode(dark);
        QWidget page;
        registerAppPalette(&page, dark);
        fillWithPageBackground(page);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(24, 24, 24, 24);
        auto* note = new CompanyAccountsNote(&page);
        column->addWidget(note);
        page.resize(520, 120);
        page.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&page));
        auto* title = note->findChild<QLabel*>(QStringLiteral("company_accounts_title"));
        auto* text = note->findChild<QLabel*>(QStringLiteral("company_accounts_text"));
        auto* icon = note->findChild<QLabel*>(QStringLiteral("company_accounts_icon"));
        ASSERT_TRUE(title && text && icon);
        EXPECT_EQ(title->text(), QStringLiteral("Общие счета компании"));
        EXPECT_EQ(text->text(), QStringLiteral("СберБизнес и Т-Бизнес не зависят от выбранной точки."));
        const QImage drawn = icon->pixmap().toImage();
        ASSERT_FALSE(drawn.isNull());
        // A pixmap can be non-null and still fully transparent, so pixels with any opacity are
        // counted: a blank picture gives 0 and fails.
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) inked += qAlpha(drawn.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(inked, 50);
        EXPECT_TRUE(saveScreenshot(page, dark ? QStringLiteral("cash_company_accounts_note_dark")
                                              : QStringLiteral("cash_company_accounts_note_light")));
    }
    // The mode belongs to the application and outlives the page, so the tests that follow in this
    // process start in light.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing
