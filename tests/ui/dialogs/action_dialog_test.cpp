/*
 * Drives the action dialog as a user would, over a shown window, and checks its size, its ways of
 * closing, its redraws and its growth. Most tests start showActionDialog as a StartedTask, fetch
 * the open dialog from QApplication, send clicks or keys, and then spin the event loop until the
 * task is done. The growth test instead builds a dialog directly and shows it itself. The
 * fixture's window must be visible first, since the dialogs take their limits from it.
 */
#include "ui/dialogs/action_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/application_content.h"
#include "ui_screenshots.h"

#include "support/async_test.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::StartedTask;

// A shell window with the application content wrapper around it.
class ActionDialogTest : public ::testing::Test {
protected:
    // Builds the window at 1280 by 800, the size from which the expected widths and heights below
    // follow, and waits until it is exposed so that dialogs open over a window really on screen.
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("workspaceWindow"));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        shell = new QLabel(QStringLiteral("Рабочее место"));
        shell->setObjectName(QStringLiteral("workspaceShell"));
        layout->addWidget(wrapApplicationContent(shell));
        window->resize(1280, 800);
        window->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(window.get()));
    }
    // The dark mode switch outlives a test, so it is put back to light here even when an assertion
    // ended the test early.
    void TearDown() override {
        window.reset();
        setAppDarkMode(false);
    }

    // Returns a builder that makes fresh widgets on each call, which a redraw needs. The counter
    // is held by pointer, so it must outlive every call of the builder; with null nothing is
    // counted.
    static DialogContentBuilder body(int* builds = nullptr) {
        return [builds](DialogRebuild) -> QWidget* {
            if (builds) ++*builds;
            auto* content = new QWidget();
            auto* layout = new QVBoxLayout(content);
            auto* name = new QLineEdit(QStringLiteral("Замена покрышки"));
            name->setObjectName(QStringLiteral("serviceName"));
            layout->addWidget(new QLabel(QStringLiteral("Название услуги")));
            layout->addWidget(name);
            layout->addStretch();
            return content;
        };
    }

    // Gives null when no modal widget is open or when it is of another type, so callers assert on
    // it before use.
    static ActionDialog* openDialog() { return qobject_cast<ActionDialog*>(QApplication::activeModalWidget()); }

    std::unique_ptr<QWidget> window;
    QLabel* shell = nullptr;
};

TEST_F(ActionDialogTest, WidthLimitsOfTheWindow) {
    // Twice the base width is allowed where it fits: 2 * 560 = 1120 within 1280.
    EXPECT_EQ(ActionDialog::widthLimit(560, 1280), 1120);
    // Here 1120 does not fit, so the window less 48 decides: 1000 - 48 = 952.
    EXPECT_EQ(ActionDialog::widthLimit(560, 1000), 952);
    EXPECT_EQ(ActionDialog::widthLimit(440, 1280), 880);
    // The height keeps 64 free: 800 - 64 = 736.
    EXPECT_EQ(ActionDialog::heightLimit(800), 736);
    // Without a third argument 24 is taken off the available width: 500 - 24 = 476, below the
    // wanted 620.
    EXPECT_DOUBLE_EQ(fitDialogWidthFor(500, 620), 476);
    EXPECT_DOUBLE_EQ(fitDialogWidthFor(250, 620), 226);
    EXPECT_DOUBLE_EQ(fitDialogWidthFor(1400, 620, 48), 620);
    EXPECT_DOUBLE_EQ(fitDialogWidthFor(400, 620, 36), 364);
    EXPECT_DOUBLE_EQ(fitDialogWidthFor(1400, 200), 200);
    // An available width of zero counts as unknown and gives the wanted width back, not a negative
    // one.
    EXPECT_DOUBLE_EQ(fitDialogWidthFor(0, 620), 620);
    EXPECT_DOUBLE_EQ(fitDialogWidth(shell, 980), 980);
}

TEST_F(ActionDialogTest, OpensAtTheWindowsWidthAndClosesOnTheButton) {
    // The two widths cover both cases of the limit: doubled base width at 1280, window less its
    // margin at 1000.
    for (int width : {1280, 1000}) {
        window->resize(width, 800);
        StartedTask<void> shown(showActionDialog(shell, body(), QStringLiteral("Новая услуга")));
        ActionDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->width(), width == 1280 ? 1120 : 952);
        EXPECT_EQ(dialog->maximumHeight(), 736);
        EXPECT_NE(dialog->findChild<QLineEdit*>(QStringLiteral("serviceName")), nullptr);
        EXPECT_EQ(dialog->findChild<QToolButton*>(QStringLiteral("actionDialogClose"))->toolTip(),
                  QStringLiteral("Закрыть окно"));
        QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("actionDialogClose")), Qt::LeftButton);
        // The task finishes through the event loop, so its end is waited for and not read right
        // after the click.
        ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(ActionDialogTest, AFalseGuardKeepsItOpenAndEscapeRunsTheGuard) {
    int asked = 0;
    bool allow = false;
    ActionDialogOptions options;
    // Both variables are captured by reference, so setting allow later changes the answer of the
    // dialog that is already open.
    options.closeGuard = [&asked, &allow](QWidget*) -> QCoro::Task<bool> {
        ++asked;
        co_return allow;
    };
    StartedTask<void> shown(showActionDialog(shell, body(), QStringLiteral("Редактирование услуги"), options));
    ActionDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("actionDialogClose")), Qt::LeftButton);
    // A refused close gives no state to wait for, so pending events are run to let the guard
    // answer before the checks.
    testing::spinPending();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(dialog->isVisible());
    // The key goes to the text field and not to the dialog, which proves that Escape reaches the
    // guard while someone is typing.
    QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("serviceName")), Qt::Key_Escape);
    testing::spinPending();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(shown.done());
    allow = true;
    QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("serviceName")), Qt::Key_Escape);
    ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
    EXPECT_EQ(asked, 3);
}

TEST_F(ActionDialogTest, EscapeClosesAnOpenDialogAndNothingOnTheBareWindow) {
    // With no dialog open, Escape must leave the main window alone.
    QTest::keyClick(shell, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    StartedTask<void> shown(showActionDialog(shell, body(), QStringLiteral("Новая запчасть")));
    ActionDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("serviceName")), Qt::Key_Escape);
    ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
    EXPECT_TRUE(window->isVisible());

    // A plain dialog is the top route as well.
    QDialog plain(window.get());
    plain.setObjectName(QStringLiteral("plainDialog"));
    plain.open();
    ASSERT_EQ(QApplication::activeModalWidget(), &plain);
    QTest::keyClick(&plain, Qt::Key_Escape);
    // Read without spinning the loop: the dialog has to be hidden by the time the key press
    // returns.
    EXPECT_FALSE(plain.isVisible());
}

TEST_F(ActionDialogTest, FooterCloseAndRebuild) {
    int builds = 0;
    ActionDialogOptions options;
    DialogRebuild rebuild;
    // The builder hands out its redraw callback, kept in a local so that the test can call it from
    // outside. Both locals are declared before the task and so are destroyed after it.
    options.footerBuilder = [&rebuild](DialogRebuild again, DialogClose close) -> QWidget* {
        rebuild = again;
        auto* done = new QPushButton(QStringLiteral("Сохранить"));
        done->setObjectName(QStringLiteral("footerSave"));
        QObject::connect(done, &QPushButton::clicked, [close] { close(); });
        return done;
    };
    StartedTask<void> shown(showActionDialog(shell, body(&builds), QStringLiteral("Новая услуга"), options));
    ActionDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(builds, 1);
    // Goes through the helper with a live shell, so the body is built a second time.
    refreshDialogIfWorkspaceMounted(shell, rebuild);
    EXPECT_EQ(builds, 2);
    for (const char* band : {"actionDialogHeader", "actionDialogFooter"}) {
        const QWidget* found = dialog->findChild<QWidget*>(QString::fromLatin1(band));
        ASSERT_NE(found, nullptr) << band;
        EXPECT_EQ(found->layout()->contentsMargins(), QMargins(14, 10, 14, 10)) << band;
    }
    const QWidget* bodyFrame = dialog->findChild<QWidget*>(QStringLiteral("actionDialogBodyFrame"));
    ASSERT_NE(bodyFrame, nullptr);
    EXPECT_EQ(bodyFrame->layout()->contentsMargins(), QMargins(12, 12, 12, 12));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("footerSave")), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
    // With a null shell the helper does nothing. The direct call after it shows that the kept
    // callback can still be called once the dialog has closed, and that the count stays at 2.
    refreshDialogIfWorkspaceMounted(nullptr, rebuild);
    EXPECT_EQ(builds, 2);
    rebuild();
    EXPECT_EQ(builds, 2) << "a closed dialog is not redrawn";
}

// A message that comes in under the fields after the dialog opened grows
// it: the buttons stay in view, the field being typed in stays where it
// was, and the dialog does not get lower again when the message goes.
TEST_F(ActionDialogTest, AMessageShownAfterItOpensGrowsItWithTheFieldsInPlace) {
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->addWidget(new QLabel(QStringLiteral("Причина удаления")));
    auto* reason = new QLineEdit;
    column->addWidget(reason);
    auto* message = new QLabel;
    message->setWordWrap(true);
    // A hidden widget takes no room in a layout, so the first size hint leaves the message out.
    message->hide();
    column->addWidget(message);
    auto* confirm = new QPushButton(QStringLiteral("Удалить"));
    ActionDialogOptions options;
    options.width = 440;
    const std::unique_ptr<ActionDialog> dialog = makeBodyActionDialog(
        window.get(), form, QStringLiteral("Удаление записи"), {confirm}, QStringLiteral("deletionDialog"), options);
    // Opening at exactly the hinted height leaves no spare room that could take in the message, so
    // the dialog itself has to grow.
    dialog->resize(440, dialog->sizeHint().height());
    dialog->show();
    ASSERT_TRUE(testing::waitForWindowExposed(dialog.get()));
    const QPoint reasonAt = reason->mapTo(dialog.get(), QPoint());
    const int opened = dialog->height();
    // Maps the button into dialog coordinates and asks for its whole rectangle to lie inside, so a
    // button cut at the edge fails too.
    const auto inView = [&] {
        return dialog->rect().contains(QRect(confirm->mapTo(dialog.get(), QPoint()), confirm->size()));
    };
    ASSERT_TRUE(inView());
    QStringList lines;
    // Eight copies joined by spaces make one long text that wraps over several lines at a width of
    // 440.
    for (int i = 0; i < 8; ++i) lines << QStringLiteral("Запись уже изменили на другой точке, проверьте её.");
    message->setText(lines.join(u' '));
    message->show();
    // Handling a layout request can post further events, so a few turns are run to let the size
    // settle.
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_GT(dialog->height(), opened);
    EXPECT_TRUE(inView()) << "height " << dialog->height() << ", button at "
                          << confirm->mapTo(dialog.get(), QPoint()).y();
    EXPECT_EQ(reason->mapTo(dialog.get(), QPoint()), reasonAt);
    const int grown = dialog->height();
    message->hide();
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    // Compared with the grown height and not the opening one: hiding the message must not shrink
    // the dialog.
    EXPECT_EQ(dialog->height(), grown);
    EXPECT_EQ(reason->mapTo(dialog.get(), QPoint()), reasonAt);
}

TEST_F(ActionDialogTest, ARedrawAfterAThemeSwitchTakesTheNewThemeInFrameAndHeader) {
    DialogRebuild rebuild;
    ActionDialogOptions options;
    options.footerBuilder = [&rebuild](DialogRebuild again, DialogClose) -> QWidget* {
        rebuild = again;
        return new QPushButton(QStringLiteral("Сохранить"));
    };
    StartedTask<void> shown(showActionDialog(shell, body(), QStringLiteral("Новая услуга"), options));
    ActionDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    const auto titleStyle = [dialog] {
        return dialog->findChild<QLabel*>(QStringLiteral("actionDialogTitle"))->styleSheet();
    };
    // A copy of the style text, taken before the redraw, to compare with afterwards.
    const QString lightTitle = titleStyle();
    EXPECT_TRUE(lightTitle.contains(currentAppColors().text.name()));
    setAppDarkMode(true);
    rebuild();
    // Deletes at once the widgets queued by deleteLater, so the lookups by name below find the new
    // header and the count of one holds.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const AppColors& dark = currentAppColors();
    EXPECT_TRUE(titleStyle().contains(dark.text.name())) << titleStyle().toStdString();
    EXPECT_NE(titleStyle(), lightTitle);
    EXPECT_TRUE(dialog->styleSheet().contains(dark.overlaySurface.name())) << dialog->styleSheet().toStdString();
    EXPECT_EQ(dialog->findChildren<QWidget*>(QStringLiteral("actionDialogHeader")).size(), 1);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("actionDialogTitle"))->property("fullText").toString(),
              QStringLiteral("Новая услуга"));
    dialog->reject();
    ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
}

TEST_F(ActionDialogTest, ScreenshotsLightAndDark) {
    for (bool dark : {false, true}) {
        // The mode is set before the dialog is built, so its widgets take their colours from the
        // right theme from the start.
        setAppDarkMode(dark);
        ActionDialogOptions options;
        options.footerBuilder = [](DialogRebuild, DialogClose) -> QWidget* {
            return new QPushButton(QStringLiteral("Сохранить"));
        };
        StartedTask<void> shown(showActionDialog(shell, body(), QStringLiteral("Новая услуга"), options));
        ActionDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        // A fixed height of 360 keeps the picture independent of the height the dialog opened at.
        dialog->resize(dialog->width(), 360);
        EXPECT_TRUE(testing::saveScreenshot(*dialog, dark ? "action_dialog_dark" : "action_dialog_light"));
        dialog->requestRouteClose();
        ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
    }
}

}  // namespace
}  // namespace nurv
