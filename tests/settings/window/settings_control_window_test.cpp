// A super-administrator on the next backend opens «Центр управления» →
// «Прокат» → «Каталог тарифов», changes a price, types a reason and sends
// the change as a draft, approves and publishes it: the fake server holds
// the three POSTs with their bodies, the status tells of the publication and
// no local draft of the common profile is left in the database; light and
// dark screenshots of the panel and its dialogs.

#include "settings/screens/control/settings_control_panel.h"
#include "settings/screens/control/settings_control_wiring.h"

#include "rental_settings_window_fixture.h"

#include <QApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

namespace nurv::testing {
namespace {

// Part of the review and publish routes, of the draft served in the head and of the names of its
// two buttons, so these places have to agree on it.
const char* const kWindowDraftId = "5b2f8c1e-3a4d-4e6f-9a1b-2c3d4e5f6a7b";
// As long as a SHA-256 written in hex, 64 characters. Review and publish must send it back as
// draft_request_sha256.
const std::string kWindowRequestSha(64, 'a');

class SettingsControlWindowTest : public RentalSettingsWindowTest {
protected:
    // Starts with a head that has no drafts. The three POST answers are fixed and do not touch
    // that head, so a test that wants the panel to see a draft has to call serveHeads again
    // itself.
    void SetUp() override {
        RentalSettingsWindowTest::SetUp();
        installSettingsControlScreens(*view);
        serveHeads(Json::array());
        const std::string drafts = "/api/nurv-settings/control/drafts";
        server.route(
            "POST", drafts,
            FakeResponse::json(200, Json{{"draft_id", kWindowDraftId}, {"request_sha256", kWindowRequestSha}}));
        server.route("POST", drafts + "/" + kWindowDraftId + "/review",
                     FakeResponse::json(200, Json{{"draft_id", kWindowDraftId}}));
        server.route("POST", drafts + "/" + kWindowDraftId + "/publish",
                     FakeResponse::json(200, Json{{"revision", 5}}));
    }
    // Sets what the next reads of the head return. Revision 4 with its envelope hash is the
    // version the panel reports as loaded, and the pair that a new draft must name as its
    // expected_head.
    void serveHeads(Json drafts) {
        server.route(
            "GET", "/api/nurv-settings/control/heads/common",
            FakeResponse::json(200, Json{{"profile", "common"},
                                         {"head", {{"envelope_sha256", std::string(64, '4')}, {"revision", 4}}},
                                         {"current_profile", nullptr},
                                         {"drafts", drafts},
                                         {"history", Json::array()}}));
    }
    // The draft is marked as the user's own and as open to both review and publication, so a
    // single signed-in user can take it through both steps. The state stays awaiting_review in
    // each later read, as the fake does not move it on.
    static Json pendingDraft(const Json& settings) {
        return Json{{"profile", "common"},
                    {"profile_document", {{"settings", settings}, {"expires_at", "2026-04-01T00:05:00Z"}}},
                    {"draft_id", kWindowDraftId},
                    {"request_sha256", kWindowRequestSha},
                    {"reason", "Летние цены"},
                    {"created_by_me", true},
                    {"can_review", true},
                    {"can_publish", true},
                    {"state", "awaiting_review"}};
    }
    // rfind with position 0 tests for a prefix without searching the rest of the path. Reads of
    // the head fall out by their method. The result is a copy: fetch it again after each further
    // step.
    std::vector<RecordedRequest> controlPosts() const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& r : server.requests())
            if (r.method == "POST" && r.path.rfind("/api/nurv-settings/control/", 0) == 0) found.push_back(r);
        return found;
    }
    // Gives an empty string while no status label is shown, so a poll simply goes on instead of
    // dereferencing null.
    std::string panelStatus() const {
        auto* text = shown<QLabel>(QStringLiteral("nurv_settings_status_text"));
        return text != nullptr ? text->text().toStdString() : std::string();
    }
    // Call it before the click that opens the dialog, as the tests below do. The title is captured
    // by value, so the callback does not depend on the caller's temporary string.
    void confirmNext(const QString& title) {
        whileShown<QDialog>(QStringLiteral("settings_confirm_dialog"), [title](QDialog* dialog) {
            // The three operations share one dialog name and one confirm button; the title is what
            // tells that the right question was asked.
            EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("settings_confirm_dialog_title"))->text(), title);
            dialog->findChild<QPushButton*>(QStringLiteral("confirm_nurv_settings_operation"))->click();
        });
    }
};

// The first key into the empty «Что меняем и зачем» of a page with nothing
// unsaved turns it into an unsaved change and the panel is drawn for it:
// the next key, 20 ms later, still reaches the field.
TEST_F(SettingsControlWindowTest, TheFirstKeysIntoTheEmptyReasonAreKept) {
    // Here the reason is the first change to the page, unlike in the next test, where a changed
    // tariff has already made the form unsaved.
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(openRentalManagement());
    ASSERT_NO_FATAL_FAILURE(selectTab(QStringLiteral("Каталог тарифов")));
    // Typing may start only once the published version has loaded; until then the form has no
    // settled state to be changed from.
    ASSERT_TRUE(runUntil([this] { return panelStatus() == "Загружена опубликованная версия 4."; })) << panelStatus();
    auto* reason = shown<QLineEdit>(QStringLiteral("nurv_settings_reason"));
    ASSERT_NE(reason, nullptr);
    ASSERT_EQ(reason->text(), QString());
    QWidget* window = reason->window();
    // The keys are posted to the native window and not to the field, so the window handle has to
    // exist and the field must hold the focus before the first key.
    ASSERT_NE(window->windowHandle(), nullptr);
    reason->setFocus();
    spinPending();
    ASSERT_TRUE(reason->hasFocus());
    // The first key turns the form into an unsaved one; the panel shows it
    // once the typing pauses, not between two keys.
    const QPointer<QWidget> drawn(shown(QStringLiteral("nurv_settings_title")));
    // QPointer turns null when its widget is deleted. The title thus serves as a probe: if the
    // panel is rebuilt, the old title dies and the pointer shows it.
    ASSERT_FALSE(drawn.isNull());
    // After a key the callback moves the test clock by 20 ms and lets waiting events run, so a
    // redraw that is due between two keys would happen here and be noticed.
    typeThroughEventQueue(window, QStringLiteral("Поверка"), [this] {
        clock.advance(std::chrono::milliseconds(20));
        QCoreApplication::processEvents();
    });
    spinPending();
    EXPECT_EQ(reason->text(), QStringLiteral("Поверка"));
    EXPECT_TRUE(reason->isEnabled());
    EXPECT_FALSE(drawn.isNull()) << "the panel was drawn anew under the typing";
    // The form is already unsaved, but the button that belongs to that state must not be there
    // yet: the redraw is still waiting for a pause in the typing.
    EXPECT_EQ(shown(QStringLiteral("reset_nurv_settings_to_server")), nullptr);
    // Advancing by the constant itself, with no key in between, lets the delayed redraw fall due
    // and keeps the test valid if the length of the pause changes.
    clock.advance(kReasonRedrawPause);
    spinPending();
    EXPECT_NE(shown(QStringLiteral("reset_nurv_settings_to_server")), nullptr) << "the unsaved form once paused";
    EXPECT_EQ(reason->text(), QStringLiteral("Поверка"));
    // The redraw has now happened, and the same field must have come through it with its text and
    // focus; reason is still dereferenced here, so replacing the field would break these lines.
    EXPECT_TRUE(reason->hasFocus());
}

// «Что меняем и зачем» typed as a keyboard does, 20 ms a key: every key is
// kept, the panel is not drawn anew under the typing, and emptying the
// field leaves the page where it was scrolled.
TEST_F(SettingsControlWindowTest, TheReasonKeepsEveryKeyTypedFastAndThePageStaysWhereItIs) {
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(openRentalManagement());
    ASSERT_NO_FATAL_FAILURE(selectTab(QStringLiteral("Каталог тарифов")));
    ASSERT_TRUE(runUntil([this] { return panelStatus() == "Загружена опубликованная версия 4."; })) << panelStatus();
    // The callback that fills in the editor is set up before the click that opens it.
    whileShown<TariffEditorDialog>(QStringLiteral("rental_tariff_editor"), [](TariffEditorDialog* dialog) {
        typeInto(dialog, QStringLiteral("rental_tariff_regular_price"), QStringLiteral("450"));
        spinPending();
        dialog->findChild<QPushButton*>(QStringLiteral("save_rental_tariff"))->click();
    });
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("edit_rental_tariff_hourly")));
    // The new price alone makes the form unsaved. The redraw for that state is therefore over
    // before the typing starts.
    ASSERT_TRUE(runUntil([this] { return panelStatus() == "Есть несохранённые изменения."; })) << panelStatus();
    auto* reason = shown<QLineEdit>(QStringLiteral("nurv_settings_reason"));
    ASSERT_NE(reason, nullptr);
    // The page that scrolls (a list inside it grows with it instead).
    QScrollArea* page = nullptr;
    // Climbs from the field to the nearest scroll area whose vertical bar is not switched off. An
    // inner area with ScrollBarAlwaysOff is passed over, because its scroll value would say
    // nothing about the page.
    for (QWidget* up = reason->parentWidget(); up != nullptr && page == nullptr; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up);
            area != nullptr && area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            page = area;
    ASSERT_NE(page, nullptr);
    page->ensureWidgetVisible(reason);
    spinPending();
    // Read after the pending events, when the page has come to rest. This is the position that
    // must still hold at the end.
    const int scrolled = page->verticalScrollBar()->value();
    // With a position of 0 a jump to the top could not be told from staying in place, so the test
    // needs a page that is really scrolled.
    ASSERT_GT(scrolled, 0) << "the reason lies below the page's first screen";
    QWidget* title = shown(QStringLiteral("nurv_settings_title"));
    ASSERT_NE(title, nullptr);
    const QPointer<QWidget> drawn(title);
    reason->setFocus();
    const QString typed = QStringLiteral("Летние цены на прокат с первого июня 202");
    // Fixes the amount of typing: 40 keys at 20 ms make 800 ms of test time. A shorter text would
    // make the test weaker without anyone noticing.
    ASSERT_EQ(typed.size(), 40);
    // One simulated gap between keys, used for the typing and again for the Backspace presses.
    const auto pause = [this] {
        clock.advance(std::chrono::milliseconds(20));
        QCoreApplication::processEvents();
    };
    QWidget* window = reason->window();
    ASSERT_NE(window->windowHandle(), nullptr);
    typeThroughEventQueue(window, typed, pause);
    spinPending();
    EXPECT_EQ(reason->text(), typed);
    EXPECT_FALSE(drawn.isNull()) << "the panel was drawn anew under the typing";
    // Emptied key by key.
    QApplication::postEvent(window->windowHandle(), new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier));
    QCoreApplication::processEvents();
    // Ctrl+A has selected the text, so the first Backspace removes all 40 characters and the
    // second meets an empty field. Neither may move the page. postEvent takes ownership of the key
    // events, so they are allocated with new and not deleted here.
    for (int key = 0; key < 2; ++key) {
        QApplication::postEvent(window->windowHandle(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier));
        QCoreApplication::processEvents();
        pause();
    }
    spinPending();
    EXPECT_EQ(reason->text(), QString());
    EXPECT_EQ(page->verticalScrollBar()->value(), scrolled);
    // Compares the pointers: the field must be the same object, not a new one with the same name.
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("nurv_settings_reason")), reason);
}

// Follows one change through three POSTs. After each step the test waits for the window to be
// ready before the next click, and reads the recorded requests again.
TEST_F(SettingsControlWindowTest, ARentalPriceIsSentApprovedAndPublished) {
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(openRentalManagement());
    ASSERT_NO_FATAL_FAILURE(selectTab(QStringLiteral("Каталог тарифов")));
    ASSERT_TRUE(runUntil([this] { return panelStatus() == "Загружена опубликованная версия 4."; })) << panelStatus();
    // A new price of the hourly tariff.
    whileShown<TariffEditorDialog>(QStringLiteral("rental_tariff_editor"), [this](TariffEditorDialog* dialog) {
        // The editor takes roubles; the request checked below holds kopecks.
        typeInto(dialog, QStringLiteral("rental_tariff_regular_price"), QStringLiteral("450"));
        spinPending();
        dialog->findChild<QPushButton*>(QStringLiteral("save_rental_tariff"))->click();
    });
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("edit_rental_tariff_hourly")));
    ASSERT_TRUE(runUntil([this] { return panelStatus() == "Есть несохранённые изменения."; })) << panelStatus();
    auto* reason = shown<QLineEdit>(QStringLiteral("nurv_settings_reason"));
    ASSERT_NE(reason, nullptr);
    reason->setFocus();
    typeText(reason, QStringLiteral("Летние цены"));
    spinPending();
    // No advance of the clock is needed here: the form became unsaved with the tariff, before the
    // reason was typed.
    EXPECT_NE(shown(QStringLiteral("reset_nurv_settings_to_server")), nullptr);

    // «Создать черновик», confirmed: the server answers with the pending draft.
    SettingsProfileDocument published = defaultSettingsProfileDocument(SettingsProfile::common);
    // Must come before the click, since the review button appears only when a read of the head
    // lists the draft. The draft served here holds the default settings and not the new price, so
    // the price can be checked only in the body of the create request.
    serveHeads(Json::array({pendingDraft(encodeSettingsProfileForTarget(published, SettingsProfile::common))}));
    confirmNext(QStringLiteral("Создать черновик настроек?"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("create_nurv_settings_draft")));
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("review_nurv_settings_") + kWindowDraftId) != nullptr; }))
        << panelStatus();
    std::vector<RecordedRequest> posts = controlPosts();
    ASSERT_EQ(posts.size(), 1u);
    const Json create = posts[0].json();
    EXPECT_EQ(posts[0].path, "/api/nurv-settings/control/drafts");
    EXPECT_EQ(create["reason"], "Летние цены");
    EXPECT_EQ(create["profile"], "common");
    // Repeats the head that serveHeads gave out, hash and revision together, so the server can
    // tell which version the change was based on.
    EXPECT_EQ(create["expected_head"], (Json{{"envelope_sha256", std::string(64, '4')}, {"revision", 4}}));
    EXPECT_TRUE(create["rollback_target_revision"].is_null());
    EXPECT_EQ(posts[0].header("x-device-id"), "windows-desk-9");
    // canonical_settings is a string that itself contains JSON, so it is parsed a second time
    // before the tariffs can be read.
    const Json canonical = Json::parse(create["canonical_settings"].get<std::string>());
    // Stays null if no tariff has the id "hourly"; the price read from it is then null too, and
    // the comparison below fails as it should.
    Json hourly;
    for (const Json& tariff : canonical["settings"]["rental_tariffs"]["tariffs"])
        if (tariff["id"] == "hourly") hourly = tariff;
    // 450 roubles times 100 are 45000 kopecks.
    EXPECT_EQ(hourly["regular_price_kopecks"], 45000) << canonical["settings"]["rental_tariffs"].dump();

    // The button can be on the page while it is still disabled, so both conditions are awaited
    // before the click.
    ASSERT_TRUE(runUntil([this] {
        auto* review = shown<QPushButton>(QStringLiteral("review_nurv_settings_") + kWindowDraftId);
        return review != nullptr && review->isEnabled();
    }));
    confirmNext(QStringLiteral("Проверить и одобрить настройки?"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("review_nurv_settings_") + kWindowDraftId));
    // The server records the request before the window has dealt with the answer. Waiting for busy
    // to end as well keeps the next step from starting in the middle of that.
    ASSERT_TRUE(runUntil([this] { return controlPosts().size() == 2 && !view->state().busy; }));
    ASSERT_TRUE(runUntil([this] {
        auto* publish = shown<QPushButton>(QStringLiteral("publish_nurv_settings_") + kWindowDraftId);
        return publish != nullptr && publish->isEnabled();
    }));
    confirmNext(QStringLiteral("Опубликовать одобренные настройки?"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("publish_nurv_settings_") + kWindowDraftId));
    ASSERT_TRUE(runUntil([this] { return panelStatus() == "Новая версия опубликована и подписана сервером."; }))
        << panelStatus();
    // The earlier copy holds only the create request, so the list is fetched anew.
    posts = controlPosts();
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[1].path, std::string("/api/nurv-settings/control/drafts/") + kWindowDraftId + "/review");
    // Approval sends the hash of the draft and nothing else; the whole body is compared.
    EXPECT_EQ(posts[1].json(), (Json{{"draft_request_sha256", kWindowRequestSha}}));
    EXPECT_EQ(posts[2].path, std::string("/api/nurv-settings/control/drafts/") + kWindowDraftId + "/publish");
    EXPECT_EQ(posts[2].json()["draft_request_sha256"], kWindowRequestSha);
    // A UUID in text form has 36 characters: 32 hex digits and 4 hyphens.
    EXPECT_EQ(posts[2].json()["operation_id"].get<std::string>().size(), 36u);
    // Publishing is an operation of its own and must not reuse the id sent with the create
    // request.
    EXPECT_NE(posts[2].json()["operation_id"], create["operation_id"]);
    // No local draft of the common profile is left.
    EXPECT_TRUE(draftRow().empty()) << draftRow();
}

// «Прокат» → «Каталог тарифов»: each of a tariff card's own actions shows
// its result on the page at once, on the same page: a saved price on its
// card, an archived tariff marked «В архиве», a copy as a card of its own.
TEST_F(SettingsControlWindowTest, EachTariffCardsActionShowsOnThePageAtOnce) {
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(openRentalManagement());
    ASSERT_NO_FATAL_FAILURE(selectTab(QStringLiteral("Каталог тарифов")));
    ASSERT_TRUE(runUntil([this] { return panelStatus() == "Загружена опубликованная версия 4."; })) << panelStatus();
    // Joins the texts of the labels that are not hidden within the card. isVisibleTo asks about
    // the card and not the screen, so the result does not depend on whether the card's own parents
    // are shown. A missing card gives an empty string.
    const auto cardText = [](const QString& id) {
        QStringList texts;
        if (QWidget* card = shown(QStringLiteral("rental_tariff_") + id))
            for (const QLabel* label : card->findChildren<QLabel*>())
                if (label->isVisibleTo(card)) texts << label->text();
        return texts.join(u'\n');
    };
    // Counts cards by their visible edit buttons, whatever the tariff's id, because the id of a
    // copy is not known beforehand.
    const auto cards = [] {
        int count = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (const QPushButton* edit : top->findChildren<QPushButton*>())
                if (edit->objectName().startsWith(QStringLiteral("edit_rental_tariff_")) && edit->isVisible()) ++count;
        return count;
    };
    // The base for the copy check: after the copy there must be exactly one card more.
    const int before = cards();
    ASSERT_GT(before, 0);
    // Prepares the answer to the editor for the next click. The price is captured by value,
    // because the callback may run after this lambda has returned.
    const auto savePrice = [this](const QString& price) {
        whileShown<TariffEditorDialog>(QStringLiteral("rental_tariff_editor"), [this, price](TariffEditorDialog* d) {
            typeInto(d, QStringLiteral("rental_tariff_regular_price"), price);
            spinPending();
            d->findChild<QPushButton*>(QStringLiteral("save_rental_tariff"))->click();
        });
    };
    // For each action: the button to click, what to prepare before the click, and what the page
    // must then show. The rows run in order on one page, so the archived tariff is the one that
    // got its new price in the first row.
    const struct {
        const char* action;
        std::function<void()> answer;
        std::function<bool()> shows;
    } cases[] = {
        {"edit_rental_tariff_hourly", [&] { savePrice(QStringLiteral("450")); },
         [&] {
             // The \D asks for a character that is not a digit after 450, so a price of 4500 does
             // not pass.
             return cardText(QStringLiteral("hourly"))
                 .contains(QRegularExpression(QStringLiteral("Обычная цена: 450\\D")));
         }},
        {"copy_rental_tariff_hourly", [&] { savePrice(QStringLiteral("470")); }, [&] { return cards() == before + 1; }},
        {"toggle_rental_tariff_hourly", [] {},
         [&] {
             // Archiving has to show in two places: the mark on the card and the button, which now
             // offers the way back.
             return cardText(QStringLiteral("hourly")).contains(QStringLiteral("В архиве")) &&
                    shown<QPushButton>(QStringLiteral("toggle_rental_tariff_hourly")) != nullptr &&
                    shown<QPushButton>(QStringLiteral("toggle_rental_tariff_hourly"))->text() ==
                        QStringLiteral("Вернуть из архива");
         }},
    };
    // Kept to compare addresses later: a page built anew would be another object.
    RentalManagementWorkspace* workspace = page();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // The result must not be there before the click; otherwise the wait below would pass
        // without the action having done anything.
        EXPECT_FALSE(c.shows()) << "shown before the action: " << cardText(QStringLiteral("hourly")).toStdString();
        c.answer();
        ASSERT_NO_FATAL_FAILURE(clickShown(QString::fromLatin1(c.action)));
        EXPECT_TRUE(runUntil(c.shows)) << cardText(QStringLiteral("hourly")).toStdString();
        EXPECT_EQ(page(), workspace) << "the page stays, not built anew";
        // All three actions change only the unsaved form; nothing has been sent to the server as a
        // draft.
        EXPECT_EQ(panelStatus(), "Есть несохранённые изменения.");
    }
}

}  // namespace
}  // namespace nurv::testing
