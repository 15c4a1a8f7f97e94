/*
 * Builds detail fields from different label, value and highlight arguments and checks them through
 * child labels found by object name. One test asserts on text, a property and the style sheet; the
 * other stacks three fields in a panel and saves one image per colour mode. The dark-mode setting
 * outlives a single panel, so the screenshot test sets it before building each one and returns it
 * to light at the end.
 */
#include "shell/screens/operation_detail_field.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/ui_screenshots.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace nurv {
namespace {

QLabel* valueOf(const OperationDetailField& field) {
    return field.findChild<QLabel*>(QStringLiteral("operationDetailValue"));
}

TEST(OperationDetailFieldTest, EmptyValueShowsADashAndHighlightUsesTheDangerColour) {
    // Two spaces rather than an empty string, so whitespace alone has to count as no value.
    const OperationDetailField empty(QStringLiteral("Точка"), QStringLiteral("  "));
    EXPECT_EQ(valueOf(empty)->text(), QStringLiteral("—"));
    EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("operationDetailLabel"))->text(), QStringLiteral("Точка"));
    const OperationDetailField reason(QStringLiteral("Причина"), QStringLiteral("Смена закрыта"), true);
    EXPECT_TRUE(valueOf(reason)->property("highlighted").toBool());
    // The colour is read from the current theme, so a palette change needs no edit here.
    EXPECT_TRUE(valueOf(reason)->styleSheet().contains(currentAppColors().danger.name()));
    const OperationDetailField plain(QStringLiteral("Сумма"), QStringLiteral("1 500 ₽"));
    EXPECT_FALSE(valueOf(plain)->styleSheet().contains(currentAppColors().danger.name()));
}

TEST(OperationDetailFieldTest, ScreenshotsLightAndDark) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget panel;
        registerAppPalette(&panel, dark);
        testing::fillWithPageBackground(panel);
        // The layout belongs to the panel and reparents the fields added to it, so each pass frees
        // them with the panel.
        auto* column = new QVBoxLayout(&panel);
        column->addWidget(new OperationDetailField(QStringLiteral("Операция"), QStringLiteral("Закрытие проката")));
        column->addWidget(new OperationDetailField(QStringLiteral("Точка"), QString()));
        column->addWidget(
            new OperationDetailField(QStringLiteral("Причина отказа"), QStringLiteral("Смена уже закрыта."), true));
        panel.resize(360, 180);
        panel.show();
        EXPECT_TRUE(testing::saveScreenshot(panel, dark ? QStringLiteral("operation_detail_field_dark")
                                                        : QStringLiteral("operation_detail_field_light")));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
