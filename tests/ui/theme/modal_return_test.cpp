// A modal dialog that closes gives the keyboard back to the window it
// blocked, or to the modal dialog still open under it; one closed while
// another window is active leaves that one active.
#include "ui/theme/modal_return.h"
#include "support/async_test.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace nurv {
namespace {

struct ModalReturnTest : ::testing::Test {
    ModalReturnWatch watch;
    std::unique_ptr<QWidget> main = std::make_unique<QWidget>();

    void SetUp() override {
        main->setWindowTitle(QStringLiteral("NURV Демо"));
        main->resize(400, 300);
        main->show();
        main->activateWindow();
        ASSERT_TRUE(testing::waitForWindowActive(main.get()));
    }

    QDialog* openDialog(QWidget* parent) {
        auto* dialog = new QDialog(parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->resize(200, 100);
        dialog->open();
        EXPECT_TRUE(testing::waitForWindowActive(dialog));
        return dialog;
    }
};

TEST_F(ModalReturnTest, TheBlockedWindowIsActiveAgainAfterEachDialogCloses) {
    for (int round = 0; round < 3; ++round) {
        QDialog* form = openDialog(main.get());
        QDialog* question = openDialog(form);
        // The question closes: the form under it is active again.
        question->reject();
        ASSERT_TRUE(testing::spinUntil([&] { return QApplication::activeWindow() == form; })) << round;
        form->reject();
        ASSERT_TRUE(testing::spinUntil([&] { return QApplication::activeWindow() == main.get(); })) << round;
    }
}

TEST_F(ModalReturnTest, ADialogClosedWhileAnotherWindowIsActiveLeavesThatOneActive) {
    auto* dialog = new QDialog(main.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    dialog->open();
    ASSERT_TRUE(testing::spinUntil([&] { return dialog->isVisible(); }));
    QWidget other;
    other.setWindowTitle(QStringLiteral("Другое окно"));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(testing::waitForWindowActive(&other));
    dialog->reject();
    testing::spinPending();
    EXPECT_EQ(QApplication::activeWindow(), &other);
}

}  // namespace
}  // namespace nurv
