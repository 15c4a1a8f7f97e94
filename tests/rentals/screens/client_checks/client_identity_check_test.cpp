/*
 * Drives the photo identity check through a fake form and compares its answer, the key it stores
 * and the photo file it asks for. A helper starts the coroutine, waits for its dialog under the
 * test window, lets a callback change the form while the dialog is open, then clicks a button
 * found by object name. The fake form is the shared state: the callback alters it, and the check
 * has to notice that when it resumes. Separate tests cover the key derived from a client and save
 * the dialog's picture in the light and dark themes.
 */
#include "rentals/screens/client_checks/confirm_client_identity_by_photo.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui_screenshots.h"

#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "support/async_test.h"

namespace nurv {
namespace {

QImage identityPhoto() {
    QImage image(240, 300, QImage::Format_RGB32);
    // A newly constructed QImage has undefined pixels, so the fill has to come before the shapes
    // are painted.
    image.fill(QColor(0x6a, 0x8c, 0xaf));
    QPainter painter(&image);
    painter.setBrush(QColor(0xf1, 0xc2, 0x9b));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(120, 120), 60, 75);
    painter.drawRoundedRect(40, 210, 160, 100, 40, 40);
    return image;
}

// Without a second argument the client has only its numeric local id, which is the case that makes
// the key fall back to that number.
ClientRecord identityClient(std::int64_t id, std::optional<std::string> serverId = std::nullopt) {
    ClientRecord client;
    client.id = id;
    client.last_name = "Петров";
    client.first_name = "Иван";
    client.middle_name = "Сергеевич";
    client.local_client_id = std::move(serverId);
    return client;
}

// The fields are public so a test can change them while the check waits. The form is passed to the
// coroutine by pointer and must outlive it.
class FakeIdentityForm : public ClientIdentityCheckForm {
public:
    explicit FakeIdentityForm(QWidget* window) : window_(window) {}
    bool open = true;
    std::optional<ClientRecord> chosen;
    std::optional<QImage> photo = identityPhoto();
    // Stays empty until the check stores a key, so "never confirmed" can be told apart from any
    // stored value.
    std::optional<std::string> confirmedKey;
    std::optional<std::string> askedFile;

    bool formOpen() override { return open; }
    std::optional<ClientRecord> chosenClient() override { return chosen; }
    QCoro::Task<std::optional<QImage>> clientPhotoImage(ClientRecord client,
                                                        std::optional<std::string> photoFile) override {
        static_cast<void>(client);
        askedFile = std::move(photoFile);
        co_return photo;
    }
    void setPhotoConfirmedClientKey(std::string key) override { confirmedKey = std::move(key); }
    QPointer<QWidget> dialogParent() override { return window_; }

private:
    QPointer<QWidget> window_;
};

// Starts the check and presses a button of its dialog, after `before`.
bool runIdentityCheck(FakeIdentityForm& form, QWidget& window, const ClientRecord& client, const char* button,
                      const std::function<void()>& before = {}) {
    testing::StartedTask<bool> check(confirmClientIdentityByPhoto(&form, client, std::string("/tmp/passport.jpg")));
    // A check that completes without suspending opens no dialog; the button name and `before` are
    // then ignored and the result is read directly.
    if (!check.done()) {
        // The dialog is searched for among the window's children, which works because the form
        // hands that window out as the dialog's parent.
        EXPECT_TRUE(testing::spinUntil(
            [&] { return window.findChild<QDialog*>(QStringLiteral("clientIdentityDialog")) != nullptr; }));
        auto* dialog = window.findChild<QDialog*>(QStringLiteral("clientIdentityDialog"));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("clientIdentityName"))->text(),
                  QStringLiteral("Петров Иван Сергеевич"));
        // Runs while the check is suspended on its open dialog, so the change falls between the
        // first look at the form and the answer.
        if (before) before();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromUtf8(button)), Qt::LeftButton);
        EXPECT_TRUE(testing::spinUntil([&] { return check.done(); }));
        // deleteLater only posts an event; delivering it here removes a dialog released that way
        // before the caller's window is destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return check.result();
}

TEST(ClientPhotoKey, ServerIdElseLocalId) {
    // The server id is trimmed, so " 3f2a " gives "3f2a". A blank one counts as absent and gives
    // the local id "12", and a negative local id keeps its sign.
    EXPECT_EQ(clientPhotoKey(identityClient(12, " 3f2a ")), "3f2a");
    EXPECT_EQ(clientPhotoKey(identityClient(12, "  ")), "12");
    EXPECT_EQ(clientPhotoKey(identityClient(-4)), "-4");
}

TEST(ConfirmClientIdentityByPhoto, Table) {
    struct Row {
        const char* what;
        bool hasPhoto;
        const char* button;
        std::function<void(FakeIdentityForm&)> meanwhile;
        bool answer;
        std::optional<std::string> confirmed;
    };
    // A missing photo lets the rental go on (true) but stores no key, since nobody compared a
    // face. The last two rows press the confirm button and still expect false: once the chosen
    // client differs or the form is closed, the confirmation no longer applies.
    const Row rows[] = {
        {"no photo", false, "", {}, true, std::nullopt},
        {"confirmed", true, "clientIdentityConfirm", {}, true, std::string("srv-1")},
        {"back", true, "clientIdentityBack", {}, false, std::nullopt},
        {"another client chosen meanwhile", true, "clientIdentityConfirm",
         [](FakeIdentityForm& form) { form.chosen = identityClient(2, "srv-2"); }, false, std::nullopt},
        {"form closed meanwhile", true, "clientIdentityConfirm", [](FakeIdentityForm& form) { form.open = false; },
         false, std::nullopt},
    };
    for (const Row& row : rows) {
        QWidget window;
        window.show();
        FakeIdentityForm form(&window);
        form.chosen = identityClient(1, "srv-1");
        if (!row.hasPhoto) form.photo.reset();
        const bool answer = runIdentityCheck(form, window, identityClient(1, "srv-1"), row.button, [&] {
            // Calling an empty std::function throws, and several rows leave `meanwhile` empty,
            // hence the test before the call.
            if (row.meanwhile) row.meanwhile(form);
        });
        EXPECT_EQ(answer, row.answer) << row.what;
        EXPECT_EQ(form.confirmedKey, row.confirmed) << row.what;
        // Holds for the row without a photo too: the path is passed to the form unchanged before
        // the outcome is known.
        EXPECT_EQ(form.askedFile, std::optional<std::string>("/tmp/passport.jpg")) << row.what;
    }
}

TEST(ConfirmClientIdentityByPhoto, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        registerAppPalette(&window, dark);
        // Declared after `window`, so it is destroyed first and detaches from its parent; in the
        // opposite order the parent would delete a dialog that the unique_ptr still owns.
        std::unique_ptr<QDialog> dialog =
            buildClientIdentityDialog(identityPhoto(), QStringLiteral("Петров Иван Сергеевич"), &window);
        dialog->adjustSize();
        dialog->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog.get()));
        EXPECT_TRUE(testing::saveScreenshot(
            *dialog, dark ? QStringLiteral("client_identity_dark") : QStringLiteral("client_identity_light")));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
