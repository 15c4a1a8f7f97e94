// The reason dialog of a shared layout change and the reset choice, driven
// by keyboard and mouse offscreen, with light and dark screenshots.

#include "navigation/editor/layout_change_reason_dialog.h"
#include "navigation/editor/layout_reset_choice_dialog.h"

#include "../../ui/ui_screenshots.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace nurv {
namespace {

template <typename T>
T* child(QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST(LayoutChangeReasonDialog, PrefilledReasonContinuesTrimmed) {
    LayoutChangeReasonDialog dialog("Настройка интерфейса Windows для сотрудников");
    dialog.show();
    auto* field = child<QLineEdit>(dialog, "windows_layout_global_reason");
    EXPECT_EQ(field->text(), QStringLiteral("Настройка интерфейса Windows для сотрудников"));
    EXPECT_EQ(field->maxLength(), 500);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("  Kassa 1  "));
    QTest::mouseClick(child<QPushButton>(dialog, "continue_layout_reason"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), "Kassa 1");
    EXPECT_EQ(dialog.QDialog::result(), QDialog::Accepted);
}

TEST(LayoutChangeReasonDialog, ShortReasonStaysOpenWithError) {
    const struct { const char* typed; } cases[] = {{""}, {"  ab  "}};
    for (const auto& c : cases) {
        LayoutChangeReasonDialog dialog("");
        dialog.show();
        auto* field = child<QLineEdit>(dialog, "windows_layout_global_reason");
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_FALSE(dialog.result()) << c.typed;
        EXPECT_TRUE(dialog.isVisible());
        auto* error = child<QLabel>(dialog, "windows_layout_global_reason_error");
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(), QString::fromUtf8(kLayoutReasonTooShortError));
    }
}

TEST(LayoutChangeReasonDialog, CancelGivesNothing) {
    LayoutChangeReasonDialog dialog("Настройка");
    dialog.show();
    QTest::mouseClick(child<QPushButton>(dialog, "cancel_layout_reason"), Qt::LeftButton);
    EXPECT_FALSE(dialog.result());
    EXPECT_FALSE(dialog.isVisible());
}

TEST(LayoutResetChoiceDialog, EachOptionGivesItsScope) {
    const struct {
        const char* key;
        std::optional<LayoutResetScope> scope;
    } cases[] = {
        {"reset_windows_layout_personal", LayoutResetScope::personal},
        {"reset_windows_layout_global", LayoutResetScope::global},
        {"cancel_layout_reset", std::nullopt},
    };
    for (const auto& c : cases) {
        LayoutResetChoiceDialog dialog;
        dialog.show();
        QTest::mouseClick(child<QPushButton>(dialog, c.key), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), c.scope) << c.key;
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(LayoutEditorDialogs, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        LayoutChangeReasonDialog reason("Настройка интерфейса Windows для сотрудников");
        reason.show();
        QTest::mouseClick(child<QLineEdit>(reason, "windows_layout_global_reason"), Qt::LeftButton);
        reason.findChild<QLineEdit*>("windows_layout_global_reason")->clear();
        QTest::keyClick(reason.findChild<QLineEdit*>("windows_layout_global_reason"), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(testing::saveScreenshot(reason, QStringLiteral("layout_change_reason_dialog") + suffix));
        LayoutResetChoiceDialog choice;
        choice.show();
        QApplication::processEvents();
        EXPECT_TRUE(testing::saveScreenshot(choice, QStringLiteral("layout_reset_choice_dialog") + suffix));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
