/*
 * Builds the identity dialog directly from an image and the facts derived from a client record,
 * then inspects its widgets without running the surrounding check. The cases cover the chips, the
 * name shown for a nameless client, the height limit, a photo that failed to load and magnifying
 * by mouse press. Widgets are found by object name, so renaming one in the dialog breaks these
 * tests.
 */
#include "rentals/screens/client_checks/confirm_client_identity_by_photo.h"
#include "ui/photos/client_photo_magnifier.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui_screenshots.h"

#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

// An empty `last` leaves the first name empty as well, which gives a client with no name at all.
ClientRecord client(bool card, std::string phone, std::string canonical, std::string last = "Петров") {
    ClientRecord record;
    record.id = 5;
    // Reads `last` before the next line moves from it; swapping the two would test a moved-from
    // string.
    record.first_name = last.empty() ? "" : "Иван";
    record.last_name = std::move(last);
    record.has_card = card;
    record.phone = std::move(phone);
    record.phone_normalized = std::move(canonical);
    return record;
}

// Collects the labels in the order findChildren returns them, so comparing the lists checks the
// order of the chips as well as their texts.
QStringList chipTexts(QDialog& dialog) {
    QStringList texts;
    for (QLabel* chip : dialog.findChild<QWidget*>(QStringLiteral("clientIdentityChips"))->findChildren<QLabel*>()) {
        texts << chip->text();
    }
    return texts;
}

TEST(ClientIdentityDialog, ChipsShowTheCardAndThePhone) {
    struct Case {
        ClientRecord record;
        QStringList chips;
    };
    // The normalized phone wins over the typed one. When it is blank, the typed phone is shown
    // trimmed but otherwise as entered, and with neither there is no phone chip. The first chip is
    // present in each case and depends only on the card flag.
    const std::vector<Case> cases = {
        {client(true, "8 900 000-00-01", "+79000000001"),
         {QStringLiteral("Клубная карта"), QStringLiteral("+79000000001")}},
        {client(false, " 8 900 000-00-01 ", "  "), {QStringLiteral("Клиент"), QStringLiteral("8 900 000-00-01")}},
        {client(false, "", ""), {QStringLiteral("Клиент")}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QDialog> dialog =
            buildClientIdentityDialog(QImage(10, 10, QImage::Format_RGB32), clientIdentityFacts(c.record));
        EXPECT_EQ(chipTexts(*dialog), c.chips);
    }
}

TEST(ClientIdentityDialog, AClientWithoutANameIsShownAsSuch) {
    ClientRecord nameless = client(false, "", "", "");
    nameless.first_name.clear();
    EXPECT_EQ(clientIdentityFacts(nameless).name, QStringLiteral("Без имени"));
}

TEST(ClientIdentityDialog, ContentHeightIsTwoThirdsOfTheWindowButNotBelow360) {
    // The pairs fit 66 percent with a floor of 360: 1000 gives 660 and 600 gives 396. A window of
    // 500 would give 330 and is raised to 360, while 545 gives 359.7 and sits right at the edge of
    // the floor.
    for (const auto& [window, limit] :
         std::vector<std::pair<int, int>>{{500, 360}, {1000, 660}, {545, 360}, {600, 396}}) {
        EXPECT_EQ(clientIdentityContentMaxHeight(window), limit) << window;
    }
}

TEST(ClientIdentityDialog, APhotoThatDidNotLoadShowsTheTextAndConfirmStaysAvailable) {
    // A null QImage stands for the failed load. The magnifier must still exist and hold the null
    // image, and the confirm button must still accept the dialog, so a broken photo does not block
    // the employee.
    std::unique_ptr<QDialog> dialog =
        buildClientIdentityDialog(QImage(), clientIdentityFacts(client(true, "", "+79000000001")));
    dialog->show();
    auto* photo = dialog->findChild<ClientPhotoMagnifier*>(QStringLiteral("clientIdentityPhoto"));
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->image().isNull());
    auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("clientIdentityConfirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->isEnabled());
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST(ClientIdentityDialog, ThePhotoCanBeMagnified) {
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The temporary painter ends with this statement, so painting is finished before the image is
    // handed to the dialog.
    QPainter(&image).fillRect(0, 0, 150, 150, Qt::red);
    std::unique_ptr<QDialog> dialog = buildClientIdentityDialog(image, clientIdentityFacts(client(false, "", "")));
    dialog->resize(600, 700);
    dialog->show();
    // The press below is computed from the photo widget's size, which has to be settled by showing
    // the dialog first.
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog.get()));
    auto* photo = dialog->findChild<ClientPhotoMagnifier*>(QStringLiteral("clientIdentityPhoto"));
    // Presses 20 pixels up and left of the centre, so the point lies on the picture. There is no
    // release before the zoom point is read, so the test observes the state while the button is
    // held.
    QTest::mousePress(photo, Qt::LeftButton, Qt::NoModifier, QPoint(photo->width() / 2 - 20, photo->height() / 2 - 20));
    EXPECT_TRUE(photo->zoomPoint().has_value());
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        window.resize(900, 1000);
        registerAppPalette(&window, dark);
        std::unique_ptr<QDialog> shown =
            buildClientIdentityDialog(image, clientIdentityFacts(client(true, "", "+79000000001")), &window);
        shown->resize(600, 640);
        shown->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(shown.get()));
        EXPECT_TRUE(testing::saveScreenshot(*shown, dark ? QStringLiteral("client_identity_check_dark")
                                                         : QStringLiteral("client_identity_check_light")));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
