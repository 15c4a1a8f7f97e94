/*
 * Runs the real confirmation against a shown window and checks the boolean its task yields for
 * each way of closing it, the exact texts, and the case without a parent. A pass starts the task,
 * spins until the dialog turns up among the top-level widgets, sends one input, and spins again
 * until the task is done before reading the result.
 */
#include "shell/screens/deletion_confirmation.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "dialog_screenshots.h"
#include "support/async_test.h"

namespace nurv {
namespace {

// The task exposes no dialog pointer, so the dialog is found by type among the visible top-level
// widgets. nullptr means none is showing, which lets the caller poll it.
DeletionConfirmationDialog* openConfirmation() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<DeletionConfirmationDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

struct ChoiceCase {
    const char* button;  // objectName, "outside" for a press beside it, or nullptr for Escape
    bool expected;
};

TEST(DeletionConfirmationTest, AnswersByTheChosenAction) {
    const std::vector<ChoiceCase> cases = {
        {"deletionConfirm", true}, {"deletionCancel", false}, {nullptr, false}, {"outside", false}};
    for (const ChoiceCase& c : cases) {
        QWidget window;
        window.resize(900, 600);
        window.show();
        // Declared after the window, so at the end of a pass the task is destroyed first, while
        // the parent still exists.
        testing::StartedTask<bool> answer(confirmDeletion(&window, "Удалить задачу?", "Позвонить клиенту"));
        ASSERT_TRUE(testing::spinUntil([] { return openConfirmation() != nullptr; }));
        DeletionConfirmationDialog* dialog = openConfirmation();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("deletionMessage"))->text(),
                  QStringLiteral("Позвонить клиенту"));
        EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("deletionConfirm"))->text(),
                  QStringLiteral("Удалить"));
        EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("deletionCancel"))->text(), QStringLiteral("Отмена"));
        // The null check comes first because building a std::string from nullptr is undefined.
        if (c.button != nullptr && std::string(c.button) == "outside") {
            QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
        } else if (c.button != nullptr) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromUtf8(c.button)), Qt::LeftButton);
        } else {
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        ASSERT_TRUE(testing::spinUntil([&] { return answer.done(); }));
        // The fallback label keeps a null const char* out of the stream.
        EXPECT_EQ(answer.result(), c.expected) << (c.button ? c.button : "Escape");
    }
}

TEST(DeletionConfirmationTest, NoContextAnswersFalse) {
    EXPECT_FALSE(testing::runTask(confirmDeletion(nullptr, "Удалить?", "")));
}

TEST(DeletionConfirmationTest, ScreenshotsLightAndDark) {
    testing::saveDialogScreenshots(
        [](QWidget* window) -> std::unique_ptr<QDialog> {
            return std::make_unique<DeletionConfirmationDialog>("Удалить задачу?",
                                                                "Позвонить клиенту о продлении проката", window);
        },
        QStringLiteral("deletion_confirmation"));
}

}  // namespace
}  // namespace nurv
