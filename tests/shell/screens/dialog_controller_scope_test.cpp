/*
 * Opens a small form through the dialog helper and checks two things for each way of closing it:
 * the optional string the task yields, and that the caller's disposal callbacks ran exactly once,
 * in the order given. The form reports only through the finish callback, while the callbacks write
 * to locals of the test, so those locals must outlive the task. Passing no parent must still
 * dispose, with no value as the answer.
 */
#include "shell/screens/dialog_controller_scope.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <string>
#include <vector>

namespace nurv {
namespace {

// Matching on the object name as well as the type keeps other visible dialogs from being picked
// up; nullptr means the form is not on screen.
QDialog* openFormDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible() && dialog->objectName() == "controllerOwningDialog") {
            return dialog;
        }
    }
    return nullptr;
}

// A form with "Сохранить" (closes with the typed name) and "Отмена".
QWidget* form(DialogFinish<std::string> finish) {
    // Created without a parent and handed to the caller. The layout reparents both buttons to it,
    // so they are deleted with it.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* save = new QPushButton(QStringLiteral("Сохранить"));
    save->setObjectName(QStringLiteral("formSave"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"));
    cancel->setObjectName(QStringLiteral("formCancel"));
    layout->addWidget(save);
    layout->addWidget(cancel);
    // finish is captured by value because the click comes long after form() has returned and its
    // parameter is gone.
    QObject::connect(save, &QPushButton::clicked, [finish] { finish(std::string("Иванов")); });
    QObject::connect(cancel, &QPushButton::clicked, [finish] { finish(std::nullopt); });
    return content;
}

TEST(DialogControllerScopeTest, ControllersDisposedOnceInOrderHoweverClosed) {
    struct Case {
        const char* button;  // nullptr: Escape
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {{"formSave", "Иванов"}, {"formCancel", std::nullopt}, {nullptr, std::nullopt}};
    for (const Case& c : cases) {
        QWidget window;
        window.resize(800, 600);
        window.show();
        // Declared before the task, since the disposal callbacks hold a reference to it and run as
        // the dialog closes.
        std::vector<std::string> disposed;
        std::vector<DialogController> controllers = {[&] { disposed.push_back("name"); },
                                                     [&] { disposed.push_back("phone"); }};
        testing::StartedTask<std::optional<std::string>> shown(
            showDialogOwningControllers<std::string>(form, &window, controllers));
        ASSERT_TRUE(testing::spinUntil([] { return openFormDialog() != nullptr; }));
        QDialog* dialog = openFormDialog();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog));
        // Nothing may be disposed while the form is still on screen and could be using its
        // controllers.
        EXPECT_TRUE(disposed.empty());
        if (c.button != nullptr) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromUtf8(c.button)), Qt::LeftButton);
        } else {
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
        EXPECT_EQ(shown.result(), c.expected);
        // Comparing the whole vector catches a missed disposal, a repeated one and a wrong order
        // at once.
        EXPECT_EQ(disposed, (std::vector<std::string>{"name", "phone"}));
    }
}

TEST(DialogControllerScopeTest, PressOutsideClosesOnlyADismissibleDialog) {
    for (const bool dismissible : {true, false}) {
        QWidget window;
        window.resize(800, 600);
        window.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));
        int disposed = 0;
        testing::StartedTask<std::optional<std::string>> shown(
            showDialogOwningControllers<std::string>(form, &window, {[&] { ++disposed; }}, dismissible));
        ASSERT_TRUE(testing::spinUntil([] { return openFormDialog() != nullptr; }));
        QDialog* dialog = openFormDialog();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog));
        // Dismissible goes with non-modal: a modal dialog would block the press on the parent
        // window that is meant to close it.
        EXPECT_EQ(dialog->isModal(), !dismissible);
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(780, 580));
        QCoreApplication::processEvents();
        // Checked after a single round of events, without spinning, so the dismissible dialog has
        // to finish promptly and the other must still be open.
        EXPECT_EQ(shown.done(), dismissible) << dismissible;
        // The dialog that ignored the press is closed by its own button; otherwise the wait below
        // would never be satisfied.
        if (!dismissible)
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("formCancel")), Qt::LeftButton);
        ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
        EXPECT_EQ(shown.result(), std::nullopt);
        EXPECT_EQ(disposed, 1);
    }
}

TEST(DialogControllerScopeTest, NoContextDisposesAndAnswersNone) {
    int disposed = 0;
    const auto result =
        testing::runTask(showDialogOwningControllers<std::string>(form, nullptr, {[&] { ++disposed; }}));
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(disposed, 1);
}

}  // namespace
}  // namespace nurv
