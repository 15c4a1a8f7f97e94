#include "shell/screens/deletion_confirmation.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/ui_screenshots.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "support/async_test.h"

namespace nurv {
namespace {

DeletionConfirmationDialog* openConfirmation() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<DeletionConfirmationDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

struct ChoiceCase {
    const char* button;  // objectName, or nullptr for Escape
    bool expected;
};

TEST(DeletionConfirmationTest, AnswersByTheChosenAction) {
    const std::vector<ChoiceCase> cases = {{"deletionConfirm", true}, {"deletionCancel", false}, {nullptr, false}};
    for (const ChoiceCase& c : cases) {
        QWidget window;
        window.resize(900, 600);
        window.show();
        testing::StartedTask<bool> answer(confirmDeletion(&window, "Удалить задачу?", "Позвонить клиенту"));
        ASSERT_TRUE(testing::spinUntil([] { return openConfirmation() != nullptr; }));
        DeletionConfirmationDialog* dialog = openConfirmation();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("deletionMessage"))->text(),
                  QStringLiteral("Позвонить клиенту"));
        EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("deletionConfirm"))->text(),
                  QStringLiteral("Удалить"));
        EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("deletionCancel"))->text(), QStringLiteral("Отмена"));
        if (c.button != nullptr) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromUtf8(c.button)), Qt::LeftButton);
        } else {
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        ASSERT_TRUE(testing::spinUntil([&] { return answer.done(); }));
        EXPECT_EQ(answer.result(), c.expected) << (c.button ? c.button : "Escape");
    }
}

TEST(DeletionConfirmationTest, NoContextAnswersFalse) {
    EXPECT_FALSE(testing::runTask(confirmDeletion(nullptr, "Удалить?", "")));
}

TEST(DeletionConfirmationTest, ScreenshotsLightAndDark) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        registerAppPalette(&window, dark);
        window.resize(900, 600);
        DeletionConfirmationDialog dialog("Удалить задачу?", "Позвонить клиенту о продлении проката", &window);
        dialog.adjustSize();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QImage image(dialog.size() + QSize(40, 40), QImage::Format_ARGB32);
        image.fill(currentAppColors().pageBackground);
        QPainter painter(&image);
        dialog.render(&painter, QPoint(20, 20), QRegion(), QWidget::DrawChildren);
        painter.end();
        EXPECT_TRUE(image.save(testing::screenshotPath(dark ? QStringLiteral("deletion_confirmation_dark")
                                                            : QStringLiteral("deletion_confirmation_light"))));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
