// The clients section on the shell screen against the fake server: the
// signed-in cashier opens «Клиенты», creates a client from the list (the
// acquisition source first), sees it waiting for sync, changes its address,
// finds it by name and phone and sends it with a manual sync; the
// administrator charges a debt and is asked before a passport is erased.

#include "clients/flow/passport_capture.h"
#include "clients/screens/section/client_section_screen.h"
#include "clients/screens/section/clients_list_screen.h"
#include "clients/screens/section/shell_client_cards.h"
#include "core/async/background_worker_pool.h"
#include "core/database/ui_preference_store.h"
#include "core/photos/photo_store.h"
#include "rentals/operations/promotions/organization_settings_service.h"
#include "repairs/screens/workspace/repair_editor_wiring.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/home/work_desk_panel.h"
#include "shell/state/section_opening.h"
#include "shell/state/workspace_reload.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/kit/data_list_view.h"

#include "app_shell_view_fixture.h"
#include "clients/screens/section/client_image_sources.h"
#include "clients/screens/section/client_photo_hover_preview.h"
#include "core/sqlite/sqlite_database.h"
#include "scripted_passport_devices.h"
#include "support/client_documents_routes.h"
#include "support/sqlite3_cli.h"
#include "ui/photos/client_photo_gallery_dialog.h"
#include "ui/photos/client_photo_magnifier.h"
#include "ui/photos/photo_zoom_button.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QScrollArea>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cctype>
#include <filesystem>

#include "clients_section_fixture.h"

namespace nurv::testing {
namespace {

// The club card flow stands in as one that changes nothing; the names of
// the clients it was started for.
std::vector<std::string>& clubCardStarts() {
    // A function-local static is built on the first call and lives until the process ends, so its
    // entries outlast a single test. The two tests that read the list clear it first; without
    // that, a check such as size() == 1 would also count starts recorded by an earlier test.
    static std::vector<std::string> starts;
    return starts;
}
// The access state each start was given ("-" for none).
std::vector<std::string>& clubCardGivenStates() {
    static std::vector<std::string> states;
    return states;
}
// The JSON is stored as its compact dump, so a test can compare plain strings: an object whose
// status is missing becomes {"status":"missing"}. An absent state becomes "-", which no JSON
// object dumps to, so "nothing given" and "an object given" stay apart.
void recordGivenClubCardState(const std::optional<Json>& given) {
    clubCardGivenStates().push_back(given ? given->dump() : std::string("-"));
}
// Has the shape of the clubCardActivation hook. The parameters are taken by value so that they
// live in the coroutine's own frame, and the co_return of nullopt hands back no record. Nothing is
// awaited here, so the start is on record and the task complete as soon as the call returns.
QCoro::Task<std::optional<ClientRecord>> recordClubCardStart(ClientRecord client, std::optional<Json> given) {
    clubCardStarts().push_back(client.last_name);
    recordGivenClubCardState(given);
    co_return std::nullopt;
}

// One long story in which later steps build on the earlier ones: the client saved here is the
// third row of the list, the one whose address is edited, the one the searches look for and the
// one the sync must send. A step moved or dropped changes the counts expected further down.
TEST_F(ClientsSectionWindowTest, TheCashierCreatesAClientEditsFindsAndSyncsIt) {
    // A fatal assertion inside a helper leaves just that helper, and the test would run on against
    // a screen that was never opened. The wrapper checks for such a failure and ends the test as
    // well, which is why it stands around the void helpers that assert.
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    // The shell's placeholder for the section must be absent, which shows that a real clients
    // screen was put into the workspace frame. The two rows on the next line are the starting
    // point for the wait for three rows after the creation.
    EXPECT_EQ(view->workspaceFrame()->findChild<QWidget*>(QStringLiteral("section_placeholder_clients")), nullptr);
    EXPECT_EQ(tableRows().size(), 2u);
    EXPECT_TRUE(toolbar(QStringLiteral("clients-blacklist"))->isHidden()) << "a cashier has no blacklist right";
    saveShots(QStringLiteral("clients_list"));

    ASSERT_NO_FATAL_FAILURE(newClientWithSource(true));
    EXPECT_EQ(card()->windowTitle(), QStringLiteral("Новый клиент"));
    EXPECT_EQ(inCard<QLineEdit>(QStringLiteral("client-card-referral"))->text(), QStringLiteral("Яндекс"));
    // Without rental promotions the new client's card offers no promo code.
    EXPECT_EQ(card()->findChild<QLineEdit*>(QStringLiteral("client-card-promo-code")), nullptr);
    // A known client's phone disables «Создать» and names that client.
    type(inCard<QLineEdit>(QStringLiteral("client-card-phone-field")), QStringLiteral("8 999 123-45-67"));
    // The duplicate check has to see through the notation: the field holds 8 999 123-45-67, while
    // the message quotes the stored form +79991234567. Both the disabled button and the name in
    // the label hang on that match, so a comparison of the raw texts would fail here.
    EXPECT_FALSE(inCard<QPushButton>(QStringLiteral("client-card-create"))->isEnabled());
    EXPECT_EQ(inCard<QLabel>(QStringLiteral("client-card-phone-error"))->text(),
              QStringLiteral("Клиент уже зарегистрирован: Кузнецов Алексей · +79991234567"));
    // An invalid phone is refused by the save with nothing written.
    type(inCard<QLineEdit>(QStringLiteral("client-card-phone-field")), QStringLiteral("8 916"));
    // Both names are filled in while the phone is still the short 8 916, which leaves the phone as
    // the one wrong field. The button has to be enabled again at this point, as the refusal
    // awaited below comes from the save itself and not from the duplicate check.
    type(inCard<QLineEdit>(QStringLiteral("client-card-last-name")), QStringLiteral("Смирнова"));
    type(inCard<QLineEdit>(QStringLiteral("client-card-first-name")), QStringLiteral("Ольга"));
    click(inCard<QPushButton>(QStringLiteral("client-card-create")));
    // The predicate is polled because the save answers asynchronously. The status line streamed
    // after the assertion is evaluated on failure, so a wrong outcome prints the message that was
    // shown instead of just a timed-out wait.
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Нужны фамилия, имя и корректный телефон +7";
    })) << view->state().statusMessage();
    // The outbox is still empty after the refused save. This also sets the baseline for the
    // Pending check after the real creation, which expects exactly one row in the whole table.
    EXPECT_EQ(rows("SELECT count(*) FROM next_outbox_events"), std::vector<std::string>{"0"});

    // With the full number the same form becomes valid, and its error label hides. The leading 8
    // is a national prefix that is stored as +7, so 8 916 123-45-67 is found below as +79161234567
    // in the list and in the cached payload.
    type(inCard<QLineEdit>(QStringLiteral("client-card-phone-field")), QStringLiteral("8 916 123-45-67"));
    EXPECT_TRUE(inCard<QLabel>(QStringLiteral("client-card-phone-error"))->isHidden());
    shots(card(), QStringLiteral("clients_card_editor_new"));
    click(inCard<QPushButton>(QStringLiteral("client-card-create")));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Клиент создан локально для нового API и поставлен в очередь";
    })) << view->state().statusMessage();
    // The card redraws for the saved client.
    ASSERT_TRUE(runUntil([] { return inCard<QWidget>(QStringLiteral("client-card-view")) != nullptr; }));
    // The card now shows a stored client: the chip reports that the record still waits in the
    // queue, and the history is empty because the client has no rentals, bookings or debts yet.
    EXPECT_EQ(inCard<QLabel>(QStringLiteral("client-card-sync-chip"))->text(), QStringLiteral("очередь"));
    EXPECT_EQ(inCard<QLabel>(QStringLiteral("client-history-count"))->text(), QStringLiteral("нет записей"));

    // The list is refreshed separately from the card, so the third row gets a wait of its own. The
    // loop after it compares whole rows, with the columns joined by a vertical bar, and does not
    // depend on where in the order the new client lands.
    ASSERT_TRUE(runUntil([this] { return tableRows().size() == 3; }));
    bool listed = false;
    for (const std::string& row : tableRows())
        if (row == "Смирнова Ольга|ожидает синхронизации|+79161234567") listed = true;
    EXPECT_TRUE(listed) << ::testing::PrintToString(tableRows());
    // Reads the cached record straight from the database, so the check does not pass through the
    // code that draws the list. The two JSON fields are joined into one string: the phone in its
    // stored form and the source chosen before the card opened.
    EXPECT_EQ(
        rows("SELECT json_extract(payload_json,'$.phone') || '|' || json_extract(payload_json,'$.referral_source') "
             "FROM next_entity_cache WHERE entity_type='clients' AND json_extract(payload_json,'$.full_name')="
             "'Смирнова Ольга'"),
        std::vector<std::string>{"+79161234567|Яндекс"});
    // The creation is stored as one business operation beside the client's own row. The outbox
    // holds a single Pending event at this point, so the client and its command do not wait as two
    // separate sends.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.kind') FROM next_entity_cache WHERE "
                   "entity_type='business_operations'"),
              std::vector<std::string>{"client_resolve_or_create"});
    EXPECT_EQ(rows("SELECT status FROM next_outbox_events"), std::vector<std::string>{"Pending"});

    // The address changed twice and saved: one coalesced clients event.
    for (const QString& address : {QStringLiteral("Ленина 1"), QStringLiteral("Ленина 12")}) {
        // Each round edits the same field and saves again while the client's creation is still
        // unsent. The second save therefore meets a clients event that is already waiting, which
        // is the case the coalescing check after the loop is about.
        type(inCard<QLineEdit>(QStringLiteral("client-card-address")), address);
        click(inCard<QPushButton>(QStringLiteral("client-card-save")));
        ASSERT_TRUE(runUntil([this] {
            return view->state().statusMessage() == "Изменения клиента поставлены в очередь нового API";
        })) << view->state().statusMessage();
        // Both rounds wait for the same message. Overwriting the status line with a marker makes
        // the second round wait for its own save; without it the text left by the first round
        // would satisfy the wait at once.
        view->state().postStatus("-");
    }
    // Two saves leave one clients event instead of two. The creation itself is queued under
    // another entity type, so it does not enter this count. The query after it shows that the
    // later address is the one kept, and that the card's address is stored in the payload's
    // comment field.
    EXPECT_EQ(rows("SELECT count(*) FROM next_outbox_events WHERE entity_type='clients'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.comment') FROM next_entity_cache WHERE entity_type='clients' "
                   "AND json_extract(payload_json,'$.full_name')='Смирнова Ольга'"),
              std::vector<std::string>{"Ленина 12"});
    shots(card(), QStringLiteral("clients_card_editor_existing"));

    // A cashier may not charge a debt.
    click(inCard<QPushButton>(QStringLiteral("client-card-add-debt")));
    // Declared outside the predicate so that the dialog found by the last poll can be used after
    // the wait. The lambda both assigns and tests it, a pattern that the dialog waits in these
    // tests repeat.
    QDialog* refusal = nullptr;
    ASSERT_TRUE(runUntil([&] {
        refusal = shown<QDialog>(QStringLiteral("operationErrorDialog"));
        return refusal != nullptr;
    }));
    EXPECT_EQ(refusal->findChild<QLabel*>(QStringLiteral("operationErrorMessage"))->text(),
              QStringLiteral("Начислять долг клиенту может только администратор."));
    // The refusal is closed before the card under it, and pending events run in between so that
    // the flow that opened the refusal can finish. The list is used again once the card is really
    // gone.
    refusal->done(QDialog::Accepted);
    spinPending();
    card()->done(QDialog::Accepted);
    ASSERT_TRUE(runUntil([] { return card() == nullptr; }));

    // The name in lower case and the phone typed with 8 find the client.
    for (const QString& query : {QStringLiteral("смирнова"), QStringLiteral("8 916 123")}) {
        // Neither query matches the stored text letter for letter: the name is typed without its
        // capital, and the phone starts with 8 while the record starts with +7. Each must narrow
        // the three rows to one, so the search has to normalise both sides.
        search(query);
        ASSERT_TRUE(runUntil([this] { return tableRows().size() == 1; })) << query.toStdString();
        // Just the start of the row is compared, since the sync column after the name may change.
        // The length is taken in bytes: thirteen Cyrillic letters of two bytes and one space give
        // 27 in UTF-8, and substr counts in the same unit.
        EXPECT_EQ(tableRows().front().substr(0, std::string("Смирнова Ольга").size()), "Смирнова Ольга");
    }
    search(QStringLiteral("нет такого"));
    // An empty result is a state of its own: the rows go and a placeholder widget takes over. Its
    // message is read through the accessible name, so the check also covers what a screen reader
    // is told.
    ASSERT_TRUE(runUntil([this] { return screen()->rows().empty(); }));
    auto* placeholder = screen()->findChild<QWidget*>(QStringLiteral("clients-placeholder"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->accessibleName(), QStringLiteral("Клиенты не найдены"));

    // A manual sync sends the creation.
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    // Run after the wait for an idle workspace, so that no other action is under way when the sync
    // starts. The task is settled on the test's clock, after which the requests the fake server
    // recorded can be searched.
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    bool pushed = false;
    // Both the path and the command name in the body have to match, since a push of the address
    // edit alone would also go to the same path. The wait after the check lets the sync finish
    // before the test tears the window down.
    for (const RecordedRequest& request : server.requests())
        if (request.path == "/api/sync/push" && request.body.contains("client_resolve_or_create")) pushed = true;
    EXPECT_TRUE(pushed);
    ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));
}

// In the dark theme the new client's scrolled cards lie on the dialog's dark
// surface to their edges: no light strip of the platform's fill beside them.
TEST_F(ClientsSectionWindowTest, TheNewClientCardsScrolledAreaIsDarkToItsEdgesInTheDarkTheme) {
    // The window is signed in first in whatever look is current, then switched, and the card is
    // opened last. The card is therefore built under the dark theme and not restyled while open.
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    setAppDarkMode(true);
    spinPending();
    ASSERT_NO_FATAL_FAILURE(newClientWithSource(false));
    auto* scroll = inCard<QScrollArea>(QStringLiteral("client-card-scroll"));
    ASSERT_NE(scroll, nullptr);
    // Pending events are handled before the grab so that the layout has its final geometry; the
    // viewport's size and place are read right after the picture and must describe the same state.
    spinPending();
    card()->repaint();
    const QImage image = card()->grab().toImage();
    // The grab has its origin at the card's top left corner, while the viewport knows its place
    // relative to its own parent. mapTo brings the viewport into the card's coordinates, so the
    // rectangle can index pixels of the image.
    const QRect area(scroll->viewport()->mapTo(card(), QPoint(0, 0)), scroll->viewport()->size());
    // The body's right margin, beside the cards, down the whole area.
    int light = 0;
    // Samples one column near the right edge, every fourth pixel down. QRect::right() is left +
    // width - 1, so for an area 400 wide starting at 0 it is 399 and the column is x = 396. Four
    // pixels are left out at the top and bottom to keep clear of the border rows.
    for (int y = area.top() + 4; y < area.bottom() - 4; y += 4)
        if (image.pixelColor(area.right() - 3, y).lightnessF() > 0.6) ++light;
    // The look belongs to the whole application and would carry over into the next test, so it is
    // put back before the count is judged.
    setAppDarkMode(false);
    spinPending();
    EXPECT_EQ(light, 0);
}

TEST_F(ClientsSectionWindowTest, TheRepairEditorsAddClientCreatesTheClientAndChoosesIt) {
    // The repair editor over the same shell: its «Добавить клиента» runs
    // the clients section's road.
    installRepairEditor(view->runtime(), view.get());
    // The right is set before signing in, so that it is in place when the session begins and the
    // work desk is built. The other tests that open the repair editor keep the same order.
    repairRights = true;
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    // The panel comes back as a raw pointer and is owned here, so it is destroyed with the test's
    // scope. It must stay alive while its button is looked up and clicked.
    std::unique_ptr<WorkDeskPanel> desk(view->buildWorkDesk());
    QPushButton* start = nullptr;
    // The button is found by its visible label, so renaming «Новый ремонт» in the interface has to
    // be followed here and in the two later tests that open the repair editor.
    for (QPushButton* button : desk->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Новый ремонт")) start = button;
    click(start);
    QDialog* editor = nullptr;
    ASSERT_TRUE(runUntil([&] { return (editor = shown<QDialog>(QStringLiteral("repair-editor-dialog"))) != nullptr; }))
        << view->state().statusMessage();
    auto* add = editor->findChild<QPushButton*>(QStringLiteral("repair-editor-add-client"));
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->isVisible());
    click(add);

    // The source first, then the new client form.
    QDialog* chooser = nullptr;
    // The inner parentheses mark the assignment as intended: the lambda stores the dialog and
    // returns the pointer, and a null pointer means to go on waiting.
    ASSERT_TRUE(runUntil([&] { return (chooser = shown<QDialog>(QStringLiteral("referral-source-chooser"))); }));
    QPushButton* yandex = nullptr;
    for (QPushButton* chip : chooser->findChildren<QPushButton*>())
        if (chip->text() == QStringLiteral("Яндекс")) yandex = chip;
    click(yandex);
    click(chooser->findChild<QPushButton*>(QStringLiteral("referral-source-continue")));
    QDialog* form = nullptr;
    ASSERT_TRUE(runUntil([&] { return (form = shown<QDialog>(QStringLiteral("new-client-form"))) != nullptr; }));
    type(form->findChild<QLineEdit*>(QStringLiteral("new-client-last-name")), QStringLiteral("Смирнова"));
    type(form->findChild<QLineEdit*>(QStringLiteral("new-client-first-name")), QStringLiteral("Ольга"));
    type(form->findChild<QLineEdit*>(QStringLiteral("new-client-phone")), QStringLiteral("8 916 123-45-67"));
    click(form->findChild<QPushButton*>(QStringLiteral("new-client-submit")));
    // The form closing by itself is the sign that the save went through; a refused save leaves it
    // open, as the test with the required passport scan shows.
    ASSERT_TRUE(runUntil([] { return shown<QDialog>(QStringLiteral("new-client-form")) == nullptr; }));

    // The editor takes the new client; the client and its command wait to be sent.
    editor = shown<QDialog>(QStringLiteral("repair-editor-dialog"));
    ASSERT_NE(editor, nullptr);
    // The label is searched for again on each poll, because the editor may create or replace it
    // when the chosen client arrives. A pointer taken before the wait could be null or belong to a
    // widget that has been removed.
    ASSERT_TRUE(runUntil([&] {
        auto* name = editor->findChild<QLabel*>(QStringLiteral("repair-editor-client-name"));
        return name != nullptr && name->text() == QStringLiteral("Смирнова Ольга");
    })) << view->state().statusMessage();
    EXPECT_EQ(
        rows("SELECT json_extract(payload_json,'$.phone') || '|' || json_extract(payload_json,'$.referral_source') "
             "FROM next_entity_cache WHERE entity_type='clients' AND json_extract(payload_json,'$.full_name')="
             "'Смирнова Ольга'"),
        std::vector<std::string>{"+79161234567|Яндекс"});
    // The road through the repair editor must leave the same trace as the one through the list:
    // one command of the same kind, with the client's phone and source stored alike.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.kind') FROM next_entity_cache WHERE "
                   "entity_type='business_operations'"),
              std::vector<std::string>{"client_resolve_or_create"});
    // Nothing of the repair is written before «Создать ремонт».
    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type='repairs'"),
              std::vector<std::string>{"0"});
    shots(editor, QStringLiteral("repair_editor_new_client_chosen"));
}

TEST_F(ClientsSectionWindowTest, ThePassportFilterShowsTheServersClientsAndKeepsThemWhenARefreshFails) {
    // The route handler holds references to these two variables. Changing passportStatus later
    // therefore changes the next answer without a new route, and passportRequests shows whether
    // the section asked again.
    int passportStatus = 200;
    int passportRequests = 0;
    server.route("GET", "/api/client-passports/missing", [&](const RecordedRequest& request) {
        ++passportRequests;
        EXPECT_EQ(request.header("x-device-id"), "windows-desk-3");
        EXPECT_EQ(request.header("x-device-key"), "device-key-3");
        if (passportStatus != 200) return FakeResponse::json(passportStatus, Json{{"detail", "down"}});
        // The id is sent back in capitals with a space on both sides, together with an id that no
        // client has. The filter has to trim, ignore case and drop the stranger, so the answer
        // with two ids still ends in one row.
        std::string upper = kListedClient;
        // std::toupper takes an int that must fit an unsigned char or be EOF. The cast keeps a
        // char with a negative value out of that call, which would be undefined behaviour.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return FakeResponse::json(200, Json{{"client_ids", Json::array({" " + upper + " ", "someone-else"})}});
    });
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    // Steps the combo box with the keyboard, as a user would: with the box closed, Down selects
    // the next entry and Up the previous one. The ASSERT inside leaves just the lambda, so the
    // calls are wrapped in ASSERT_NO_FATAL_FAILURE to stop the test too.
    const auto choose = [this](Qt::Key key) {
        auto* show = screen()->findChild<QComboBox*>();
        ASSERT_NE(show, nullptr);
        show->setFocus();
        QTest::keyClick(show, key);
    };
    const auto hint = [this] { return screen()->findChild<QLabel*>(QStringLiteral("clients-passport-missing-hint")); };
    EXPECT_FALSE(hint()->isVisible());

    ASSERT_NO_FATAL_FAILURE(choose(Qt::Key_Down));
    // The shell may rebuild the screen on the answer; the shown one counts.
    ASSERT_TRUE(runUntil([&] { return tableRows().size() == 1u && hint()->isVisible(); }))
        << view->state().statusMessage();
    // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
    // test. The bar after the name makes sure that the whole first column is that name.
    EXPECT_EQ(tableRows()[0].rfind("Петров Игорь|", 0), 0u) << tableRows()[0];
    // The count is of the clients shown, not of the ids received: the server sent two, and the
    // message says 1.
    EXPECT_EQ(view->state().statusMessage(), "Скан есть, паспорт не заполнен: 1");
    EXPECT_TRUE(hint()->text().endsWith(QStringLiteral("Клиентов: 1."))) << hint()->text().toStdString();
    EXPECT_EQ(passportRequests, 1);

    ASSERT_NO_FATAL_FAILURE(choose(Qt::Key_Up));
    // Going back to the unfiltered list brings both rows back and hides the hint. The request
    // count stays at 1 up to here, as the check for 2 after the next choice confirms.
    ASSERT_TRUE(runUntil([&] { return tableRows().size() == 2u && !hint()->isVisible(); }));
    // A failed request is not repeated, and the filter keeps the list it had.
    passportStatus = 503;
    ASSERT_NO_FATAL_FAILURE(choose(Qt::Key_Down));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() ==
               "Не удалось обновить список клиентов со сканом без паспорта, показан прежний. Проверьте связь с "
               "сервером.";
    })) << view->state().statusMessage();
    // Choosing the filter a second time does ask again, which makes this the second request, now
    // answered with 503. The count is checked once more after the rows have settled, because a
    // retry would show up as a third request in the meantime.
    EXPECT_EQ(passportRequests, 2);
    ASSERT_TRUE(runUntil([&] { return tableRows().size() == 1u && hint()->isVisible(); }));
    EXPECT_EQ(passportRequests, 2);
}

// Adds nothing to the base class. It gives the administrator's tests a suite name of their own
// while they share the set-up and helpers of the cashier's tests.
class ClientsSectionAdminWindowTest : public ClientsSectionWindowTest {};

// A booking of the client at another point keeps the card: the check reads
// every point's records, as the card's history does, not the current
// point's lists; a card without any is offered for deletion.
TEST_F(ClientsSectionAdminWindowTest, ACardWithABookingAtAnotherPointIsNotDeleted) {
    clientDeleteRight = true;
    ASSERT_NO_FATAL_FAILURE(signIn("admin"));
    constexpr const char* kOtherPoint = "8c1d0000-0000-4000-8000-0000000000f1";
    EntityCacheStore& cache = view->runtime().services.entityCache.get();
    // The other point and the booking that refers to it are written in one transaction, so no
    // reader can see the booking without its point.
    cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
        cache.upsertEntityCacheRow(db, std::nullopt, kOtherPoint, "rental_points",
                                   {{"id", kOtherPoint}, {"name", "Набережная"}}, 1, "upsert");
        // The booking is cancelled and its time has its end in the past, and still it has to
        // count: what protects the card is any record in its history, not just open business.
        cache.upsertEntityCacheRow(db, std::nullopt, "bk-elsewhere", "bookings",
                                   {{"id", "bk-elsewhere"},
                                    {"point_id", kOtherPoint},
                                    {"client_id", kKnownClient},
                                    {"status", "cancelled"},
                                    {"start_time", "2025-12-20T09:00:00Z"},
                                    {"end_time", "2025-12-20T11:00:00Z"},
                                    {"created_at", "2025-12-19T09:00:00Z"}},
                                   1, "upsert");
    });
    // The rows were written past the screen, so the workspace is reloaded before the check. The
    // loop that follows proves the premise of the test: the booking is missing from the lists in
    // memory, so a refusal cannot come from there.
    ASSERT_NO_FATAL_FAILURE(settleOnClock(clock, reloadWorkspaceData(&view->state())));
    for (const BookingRecord& booking : view->state().bookings)
        ASSERT_NE(booking.local_booking_id.value_or(""), "bk-elsewhere") << "the workspace holds this point only";
    // What the delete button must lead to for one client: a question when asked is true, or the
    // refusal on the status line when it is false.
    struct Case {
        const char* lastName;
        bool asked;
    };
    // The refused client comes first, then the one with no records. The trace adds the name to a
    // failure message, since both rounds run through the same lines.
    for (const Case& c : {Case{"Кузнецов", false}, Case{"Петров", true}}) {
        SCOPED_TRACE(c.lastName);
        ASSERT_TRUE(runUntil([this] { return screen() != nullptr && !view->state().busy; }));
        // Holds a copy of the record. The screen's rows may be replaced by a refresh while the
        // later waits run, and a pointer into them would then dangle.
        std::optional<ClientRecord> client;
        for (const ClientRecord& each : screen()->rows())
            if (each.last_name == c.lastName) client = each;
        ASSERT_TRUE(client);
        screen()->cards().selectClientAndLoadPhotos(*client);
        ASSERT_TRUE(runUntil([this] { return toolbar(QStringLiteral("clients-delete"))->isEnabled(); }));
        click(toolbar(QStringLiteral("clients-delete")));
        if (c.asked) {
            ASSERT_TRUE(runUntil([] { return shown<QDialog>(QStringLiteral("clientQuestionDialog")) != nullptr; }))
                << view->state().statusMessage();
            // The question is answered with no, so this round checks that deletion is offered
            // without carrying it out. That is why the outbox count after the loop can be zero for
            // both clients.
            shown<QDialog>(QStringLiteral("clientQuestionDialog"))->reject();
            ASSERT_TRUE(runUntil([] { return shown<QDialog>(QStringLiteral("clientQuestionDialog")) == nullptr; }));
        } else {
            ASSERT_TRUE(runUntil([this] {
                return view->state().statusMessage() ==
                       "Пока можно удалить только пустую карточку клиента: без прокатов, броней, ремонтов, "
                       "документов и остатков. Историю удалять небезопасно.";
            })) << view->state().statusMessage();
            // Gives a dialog that was only scheduled the chance to appear before its absence is
            // checked. Without this turn of the event loop the check could pass too early.
            spinPending();
            EXPECT_EQ(shown<QDialog>(QStringLiteral("clientQuestionDialog")), nullptr);
        }
    }
    // Neither the refusal nor the declined question may leave anything to send.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM next_outbox_events WHERE entity_type='clients'"),
              std::vector<std::string>{"0"});
}

TEST_F(ClientsSectionAdminWindowTest, TheAdministratorChargesADebtAndIsAskedBeforeErasingAPassport) {
    ASSERT_NO_FATAL_FAILURE(signIn("admin"));
    EXPECT_FALSE(toolbar(QStringLiteral("clients-blacklist"))->isHidden());
    // The blacklisted client's card shows the banner.
    std::optional<ClientRecord> listed;
    std::optional<ClientRecord> known;
    for (const ClientRecord& client : screen()->rows()) {
        if (client.last_name == "Петров") listed = client;
        if (client.last_name == "Кузнецов") known = client;
    }
    ASSERT_TRUE(listed && known);
    // Opens the card by the client's id through the hook for found records, without going through
    // the list. The returned value is deliberately dropped; the wait for card() tells when the
    // dialog is there.
    static_cast<void>(view->runtime().foundClientEditor(FoundRecord{"client", "next", kListedClient}));
    ASSERT_TRUE(runUntil([] { return card() != nullptr; })) << view->state().statusMessage();
    ASSERT_NE(inCard<QWidget>(QStringLiteral("client-blacklist-banner")), nullptr);
    EXPECT_EQ(inCard<QLabel>(QStringLiteral("client-blacklist-reason"))->text(),
              QStringLiteral("Не вернул велосипед вовремя"));
    shots(card(), QStringLiteral("clients_card_view_blacklisted"));
    card()->done(QDialog::Accepted);
    ASSERT_TRUE(runUntil([] { return card() == nullptr; }));

    // A debt for the known client.
    static_cast<void>(view->runtime().foundClientEditor(FoundRecord{"client", "next", kKnownClient}));
    ASSERT_TRUE(runUntil([] { return card() != nullptr; }));
    // The card shows just the series and number. The stored text is longer, as the check at the
    // end of this test shows: from «Серия и номер: 4510 123456 выдан ОВД» the fact line takes
    // «4510 123456».
    EXPECT_EQ(inCard<QLabel>(QStringLiteral("client-card-fact-passport"))->text(), QStringLiteral("4510 123456"));
    click(inCard<QPushButton>(QStringLiteral("client-card-add-debt")));
    QDialog* debt = nullptr;
    ASSERT_TRUE(runUntil([&] {
        debt = shown<QDialog>(QStringLiteral("client-debt-dialog"));
        return debt != nullptr;
    }));
    EXPECT_EQ(debt->findChild<QWidget*>(QStringLiteral("client-debt-inventory")), nullptr) << "never rented";
    // The amount is typed with a decimal comma. It has to arrive in the payload as the number
    // 1500.25 and in the status line as 1 500,25 with a grouped thousand, so one input covers both
    // the parsing and the formatting.
    QTest::keyClicks(debt->findChild<QLineEdit*>(QStringLiteral("client-debt-amount")), QStringLiteral("1500,25"));
    auto* reason = debt->findChild<QPlainTextEdit*>(QStringLiteral("client-debt-reason"));
    reason->setFocus();
    keys(reason, QStringLiteral("Погнут обод"));
    shots(debt, QStringLiteral("clients_debt_dialog"));
    click(debt->findChild<QPushButton*>(QStringLiteral("client-debt-submit")));
    // The responsible employee is chosen among the point's employees, not
    // taken from the signed-in account.
    QDialog* picker = nullptr;
    ASSERT_TRUE(runUntil([&] {
        picker = shown<QDialog>(QStringLiteral("responsible-employee-picker"));
        return picker != nullptr;
    }));
    QPushButton* mechanic = nullptr;
    int offered = 0;
    // The rows of the picker are recognised by their object name prefix. The close button carries
    // the same prefix, so it is left out by its full name; otherwise it would raise the number of
    // employees offered from 2 to 3.
    for (QPushButton* row : picker->findChildren<QPushButton*>()) {
        if (!row->objectName().startsWith(QStringLiteral("responsible-employee-")) ||
            row->objectName() == QStringLiteral("responsible-employee-close"))
            continue;
        ++offered;
        if (row->text().startsWith(QStringLiteral("Иванов Пётр"))) mechanic = row;
    }
    EXPECT_EQ(offered, 2);
    ASSERT_NE(mechanic, nullptr);
    shots(picker, QStringLiteral("clients_debt_responsible_picker"));
    click(mechanic);
    // The amount on the status line contains non-breaking spaces, one between the thousands and
    // one before the currency sign. Ordinary spaces in the expected text would look the same on
    // screen and never match.
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Долг 1\u00a0500,25\u00a0₽ добавлен клиенту";
    })) << view->state().statusMessage();
    // The stored id is that of the employee picked in the dialog, although the administrator is
    // the one signed in.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.employee_id') FROM next_entity_cache WHERE "
                   "entity_type='client_debts'"),
              std::vector<std::string>{kMechanicEmployee});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.amount') || '|' || json_extract(payload_json,'$.status') || "
                   "'|' || json_extract(payload_json,'$.client_id') FROM next_entity_cache WHERE "
                   "entity_type='client_debts'"),
              std::vector<std::string>{std::string("1500.25|open|") + kKnownClient});
    // The table of operations holds the debt's command alone: opening the two cards before it has
    // queued nothing.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.kind') FROM next_entity_cache WHERE "
                   "entity_type='business_operations'"),
              std::vector<std::string>{"client_debt_create"});
    // The history shows the open debt.
    ASSERT_TRUE(runUntil([] {
        // The label is looked up inside the predicate and tested for null, since the card redraws
        // after the debt is stored and may be without it for a moment. The failure message makes
        // the same null test before it reads the text.
        auto* count = inCard<QLabel>(QStringLiteral("client-history-count"));
        return count != nullptr && count->text() == QStringLiteral("1 запись");
    })) << (inCard<QLabel>(QStringLiteral("client-history-count")) == nullptr
                ? std::string("no card")
                : inCard<QLabel>(QStringLiteral("client-history-count"))->text().toStdString());
    EXPECT_EQ(inCard<QLabel>(QStringLiteral("client-history-entry-status"))->text(), QStringLiteral("Открыт"));
    shots(card(), QStringLiteral("clients_card_history"));

    // The passport emptied and saved: the question first; kept, the old text
    // comes back.
    auto* passport = inCard<QPlainTextEdit>(QStringLiteral("client-passport-editor"));
    ASSERT_NE(passport, nullptr);
    EXPECT_FALSE(passport->isReadOnly()) << "an administrator may edit a stored passport";
    // Emptying the field is just an edit; the question comes with the save. The dialog is then
    // answered with Rejected, which refuses the erasing but not the save, so the usual success
    // message still follows.
    passport->clear();
    click(inCard<QPushButton>(QStringLiteral("client-card-save")));
    QDialog* question = nullptr;
    ASSERT_TRUE(runUntil([&] {
        question = shown<QDialog>(QStringLiteral("client-passport-clear-dialog"));
        return question != nullptr;
    }));
    shots(question, QStringLiteral("clients_passport_clear_question"));
    question->done(QDialog::Rejected);
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Изменения клиента поставлены в очередь нового API";
    })) << view->state().statusMessage();
    // The log line carries created=false, which shows that the save updated the existing client
    // instead of adding a second one. The query after it proves that the old passport text was
    // written back unchanged.
    EXPECT_TRUE(std::find(log.begin(), log.end(),
                          std::string("client_save:ok entity_id=") + kKnownClient + " created=false") != log.end());
    EXPECT_EQ(rows(std::string("SELECT json_extract(payload_json,'$.document_number') FROM next_entity_cache WHERE "
                               "entity_id='") +
                   kKnownClient + "'"),
              std::vector<std::string>{"Серия и номер: 4510 123456 выдан ОВД"});
    card()->done(QDialog::Accepted);
    ASSERT_TRUE(runUntil([] { return card() == nullptr; }));
}

// A data address of a small PNG, red on its left half.
std::string redPhotoDataUrl() {
    // 60 by 40 is not square, and the two halves differ in colour. Tests can therefore recognise
    // this very picture by its size, and the enlarged view can be told from the square avatar.
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so painting on the image is
    // finished before it is saved. The red covers x from 0 to 29, half of the width of 60.
    QPainter(&image).fillRect(0, 0, 30, 40, Qt::red);
    QByteArray bytes;
    // The buffer writes into bytes and has to be opened before the image is saved into it. The
    // prefix added on return is 22 characters long, a length on which the mirror test relies when
    // it cuts the prefix off again.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return "data:image/png;base64," + bytes.toBase64().toStdString();
}

// The client's queued passport photo is older than a hundred photos of
// another client: the card and its gallery still find it.
TEST_F(ClientsSectionWindowTest, TheCardCountsTheClientsOwnPhotosBehindAHundredNewerOfAnotherClient) {
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    std::optional<ClientRecord> known;
    std::optional<ClientRecord> other;
    // The conditional picks the variable to assign to. Everyone but the known client goes into
    // other, and the last one stays; any client different from the known one will do here.
    for (const ClientRecord& client : screen()->rows()) (client.last_name == "Кузнецов" ? known : other) = client;
    ASSERT_TRUE(known);
    ASSERT_TRUE(other);
    {
        std::shared_ptr<SqliteDatabase> db = database->open();
        // Inserts one queued photo. The client is given by the local numeric id, not by the
        // server's id, and the same time goes into both created_at and updated_at, so the order of
        // the rows follows that one argument.
        const auto put = [&](const std::string& localId, std::int64_t client, const char* kind,
                             const std::string& created) {
            db->execute(
                "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, "
                "photo_kind, status, created_at, updated_at) VALUES (?, ?, 'photo.png', 'image/png', ?, ?, "
                "'Pending', ?, ?)",
                {localId, client, redPhotoDataUrl(), kind, created, created});
        };
        put("own-passport", known->id, "passport", "2026-01-01T08:00:00.000Z");
        // Seconds run over into minutes: i = 59 gives 09:00:59, i = 60 gives 09:01:00, and the
        // last, i = 99, gives 09:01:39. All hundred are later than the known client's photo of
        // 08:00, which makes that one the oldest of 101 rows.
        for (int i = 0; i < 100; ++i) {
            char created[32];
            std::snprintf(created, sizeof created, "2026-01-01T09:%02d:%02d.000Z", i / 60, i % 60);
            put("other-" + std::to_string(i), other->id, "face", created);
        }
    }
    // The rows went straight into the database, so the list held in memory is read again by hand.
    // The size of 100 for 101 rows shows that this list is capped, which is the condition the test
    // needs before the card is opened.
    view->runtime().state.lists.workspace.clientPhotoQueue = view->runtime().lists.listClientPhotoOutbox();
    ASSERT_EQ(view->runtime().state.lists.workspace.clientPhotoQueue.size(), 100u);

    static_cast<void>(view->runtime().foundClientEditor(FoundRecord{"client", "next", kKnownClient}));
    ASSERT_TRUE(runUntil([] { return card() != nullptr; }));
    ASSERT_TRUE(runUntil([] { return inCard<QLabel>(QStringLiteral("client-card-photo-chip")) != nullptr; }));
    // The chip counts the client's own photo although a hundred others are newer. The gallery
    // opened next has to reach the same number, so both must look the photos up by client instead
    // of trusting the capped list.
    EXPECT_EQ(inCard<QLabel>(QStringLiteral("client-card-photo-chip"))->text(), QStringLiteral("фото: 1"));
    click(inCard<QPushButton>(QStringLiteral("client-card-gallery")));
    ClientPhotoGalleryDialog* gallery = nullptr;
    ASSERT_TRUE(runUntil([&] {
        gallery = shown<ClientPhotoGalleryDialog>(QStringLiteral("client-photo-gallery"));
        return gallery != nullptr;
    }));
    EXPECT_EQ(gallery->findChild<QLabel*>(QStringLiteral("client-photo-gallery-count"))->text(),
              QStringLiteral("фото: 1"));
    // The gallery lies over the card, so it is closed first and its end is awaited. The card is
    // closed after that.
    gallery->done(QDialog::Rejected);
    ASSERT_TRUE(
        runUntil([] { return shown<ClientPhotoGalleryDialog>(QStringLiteral("client-photo-gallery")) == nullptr; }));
    card()->done(QDialog::Accepted);
    ASSERT_TRUE(runUntil([] { return card() == nullptr; }));
}

// The source chooser shows every option from the moment it opens, in the
// theme it is opened in; the card of a known client in a 1600-pixel window
// stands its photo beside the details.
TEST_F(ClientsSectionWindowTest, TheChooserShowsEveryOptionOnOpeningAndTheWideCardStandsSideBySide) {
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    // The chooser is opened afresh in both looks, after the switch, so that its option buttons are
    // created and laid out under the look being checked.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setAppDarkMode(dark);
        spinPending();
        click(toolbar(QStringLiteral("clients-new")));
        QDialog* chooser = nullptr;
        ASSERT_TRUE(runUntil([&] { return (chooser = shown<QDialog>(QStringLiteral("referral-source-chooser"))); }));
        spinPending();
        std::vector<QPushButton*> chips;
        for (QPushButton* chip : chooser->findChildren<QPushButton*>())
            if (chip->objectName().startsWith(QStringLiteral("referral-source-option-"))) chips.push_back(chip);
        // The options are collected by object name prefix, so the continue and cancel buttons,
        // whose names continue differently, do not count. A new acquisition source has to be
        // followed by a new number here.
        ASSERT_EQ(chips.size(), 7u);
        for (QPushButton* chip : chips) {
            EXPECT_TRUE(chip->isVisible()) << chip->text().toStdString();
            // Two bounds are checked: the chip against the whole dialog, in the dialog's
            // coordinates, and the chip against its direct parent. A chip may lie inside the
            // dialog and still be cut off by a parent that is too small, which the second check
            // finds.
            const QRect inDialog(chip->mapTo(chooser, QPoint(0, 0)), chip->size());
            EXPECT_TRUE(chooser->rect().contains(inDialog)) << chip->text().toStdString();
            EXPECT_TRUE(chip->parentWidget()->rect().contains(chip->geometry())) << chip->text().toStdString();
        }
        chooser->repaint();
        EXPECT_TRUE(saveScreenshot(*chooser, dark ? QStringLiteral("clients_referral_chooser_opened_dark")
                                                  : QStringLiteral("clients_referral_chooser_opened_light")));
        // Leaves the chooser without choosing, so neither round creates a client, and waits for it
        // to vanish so that the next round cannot find the old dialog.
        click(chooser->findChild<QPushButton*>(QStringLiteral("referral-source-cancel")));
        ASSERT_TRUE(runUntil([] { return shown<QDialog>(QStringLiteral("referral-source-chooser")) == nullptr; }));
    }
    setAppDarkMode(false);
    spinPending();

    host->resize(1600, 1000);
    spinPending();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setAppDarkMode(dark);
        spinPending();
        static_cast<void>(view->runtime().foundClientEditor(FoundRecord{"client", "next", kKnownClient}));
        ASSERT_TRUE(runUntil([] { return inCard<QWidget>(QStringLiteral("client-card-view")) != nullptr; }));
        // A layout may need several passes, as one resize posts events that lead to another. The
        // positions are measured after three rounds of pending events.
        for (int turn = 0; turn < 3; ++turn) spinPending();
        QWidget* photo = inCard<QWidget>(QStringLiteral("client-card-photo"));
        QWidget* name = inCard<QWidget>(QStringLiteral("client-card-name"));
        ASSERT_NE(photo, nullptr);
        ASSERT_NE(name, nullptr);
        // The photo and the name may sit in different parent widgets, whose own coordinates cannot
        // be compared. Both are therefore mapped into the card.
        const QPoint photoAt = photo->mapTo(card(), QPoint(0, 0));
        const QPoint nameAt = name->mapTo(card(), QPoint(0, 0));
        // The two checks together mean side by side: the name begins to the right of the photo's
        // right edge, and it begins above the photo's lower edge. In a stacked layout the name
        // would start below it.
        EXPECT_GT(nameAt.x(), photoAt.x() + photo->width()) << "the details stand right of the photo";
        EXPECT_LT(nameAt.y(), photoAt.y() + photo->height());
        EXPECT_EQ(photo->width(), 380);
        card()->repaint();
        EXPECT_TRUE(saveScreenshot(
            *card(), dark ? QStringLiteral("clients_card_1600_dark") : QStringLiteral("clients_card_1600_light")));
        card()->done(QDialog::Accepted);
        ASSERT_TRUE(runUntil([] { return card() == nullptr; }));
    }
    setAppDarkMode(false);
}

// The search typed key by key, the event loop turning between the keys as a
// person types: every key lands in the field, which keeps the keyboard, and
// the list follows; each row leads with the client's avatar.
TEST_F(ClientsSectionWindowTest, TheSearchTypedKeyByKeyKeepsTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    auto* field = screen()->findChild<QLineEdit*>(QStringLiteral("clients-search"));
    click(field);
    ASSERT_TRUE(runUntil([&] { return field->hasFocus(); }));
    for (const QChar c : QStringLiteral("Кузнецов")) {
        // The key is sent to whichever widget holds the focus, not to the field itself. If a
        // refresh of the list took the focus away after one letter, the following letters would go
        // elsewhere and the text at the end would be incomplete.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "the keyboard went nowhere";
        // The letter travels in the event's text, so the key code can stay unknown: a line edit
        // inserts the text. Click stands for a press followed by a release.
        QTest::sendKeyEvent(QTest::Click, focused, Qt::Key_unknown, QString(c), Qt::NoModifier);
        for (int turn = 0; turn < 3; ++turn) spinPending();
    }
    // The field is looked up a second time, so that the text and the focus are checked on the one
    // now on screen, even if the search rebuilt it.
    auto* shownField = screen()->findChild<QLineEdit*>(QStringLiteral("clients-search"));
    EXPECT_EQ(shownField->text(), QStringLiteral("Кузнецов"));
    EXPECT_TRUE(shownField->hasFocus());
    ASSERT_TRUE(runUntil([this] { return tableRows().size() == 1; })) << ::testing::PrintToString(tableRows());
    const DataListRow* row = screen()->table()->listModel()->rowAt(0);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->leading.isNull()) << "the initial's avatar";
}

TEST_F(ClientsSectionWindowTest, TheCardShowsTheClientsPhotosAndTheGalleryDeletesAQueuedOne) {
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    std::optional<ClientRecord> known;
    for (const ClientRecord& client : screen()->rows())
        if (client.last_name == "Кузнецов") known = client;
    ASSERT_TRUE(known);
    constexpr const char* kDocument = "8c1d0000-0000-4000-8000-0000000000d1";
    {
        std::shared_ptr<SqliteDatabase> db = database->open();
        // One helper for two kinds of row. With a document id the row is a mirror of a server
        // photo: status Server, with the document and its owner filled in. Without one it is a
        // local photo in status Pending, and both server columns stay null.
        const auto put = [&](const std::string& localId, const char* kind, const char* created,
                             std::optional<std::string> document) {
            db->execute(
                "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, "
                "photo_kind, status, created_at, updated_at, server_document_id, server_owner_client_id) "
                "VALUES (?, ?, 'photo.png', 'image/png', ?, ?, ?, ?, ?, ?, ?)",
                {localId, known->id, redPhotoDataUrl(), kind, document ? "Server" : "Pending", created, created,
                 document ? Json(*document) : Json(nullptr), document ? Json(kKnownClient) : Json(nullptr)});
        };
        // The face photo is a day newer than the passport photo. The local row is the one that the
        // delete button removes later, while the mirror row, recognisable by the srv: prefix
        // before the document id, has to stay.
        put("photo-local-1", "face", "2026-01-02T10:00:00.000Z", std::nullopt);
        put(std::string("srv:") + kDocument, "passport", "2026-01-01T10:00:00.000Z", std::string(kDocument));
    }
    view->runtime().state.lists.workspace.clientPhotoQueue = view->runtime().lists.listClientPhotoOutbox();
    server.route("DELETE", std::string("/api/clients/") + kKnownClient + "/documents/" + kDocument,
                 FakeResponse::json(200, Json{{"ok", true}}));
    const std::string avatarPath = std::string("/api/clients/") + kKnownClient + "/avatar";
    // The list's row takes its face preview of the new photos first.
    ASSERT_TRUE(runUntil([] { return !clientFacePreviewsLoading(); }));
    ASSERT_NO_FATAL_FAILURE(settleRowAvatars());
    // The list's row has already asked for the avatar by now. Its requests are counted first and
    // subtracted later, so that the number checked belongs to the card alone.
    const auto askedBeforeCard =
        std::count_if(server.requests().begin(), server.requests().end(),
                      [&](const RecordedRequest& request) { return request.target == avatarPath; });

    static_cast<void>(view->runtime().foundClientEditor(FoundRecord{"client", "next", kKnownClient}));
    ASSERT_TRUE(runUntil([] { return card() != nullptr; }));
    // The panel shows the face photo instead of the initials.
    EXPECT_EQ(inCard<QLabel>(QStringLiteral("client-card-initials")), nullptr);
    ASSERT_NE(inCard<ClientPhotoMagnifier>(QStringLiteral("client-card-photo-view")), nullptr);
    // The card may be rebuilt meanwhile: the newest panel is asked each time.
    ASSERT_TRUE(runUntil([] {
        // Waits for a panel that not only exists but has its image, as the picture is loaded after
        // the card is drawn. The size checked next is the inserted photo's own, 60 by 40.
        auto* panel = inCard<ClientPhotoMagnifier>(QStringLiteral("client-card-photo-view"));
        return panel != nullptr && !panel->image().isNull();
    }));
    EXPECT_EQ(inCard<ClientPhotoMagnifier>(QStringLiteral("client-card-photo-view"))->image().size(), QSize(60, 40));
    // The face preview asked the server's avatar first (there is none),
    // then took the face photo's stored thumbnail.
    const auto avatarRequests = [&] {
        return std::count_if(server.requests().begin(), server.requests().end(),
                             [&](const RecordedRequest& request) { return request.target == avatarPath; }) -
               askedBeforeCard;
    };
    EXPECT_EQ(avatarRequests(), 1);
    // Walks the photo store's directory and counts regular files, leaving out the folders between
    // them. Here it gives 1, and after the deletion 2, so the first thumbnail is kept when the
    // second is added.
    const auto storedFiles = [&] {
        int files = 0;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(screen()->cards().photoStore().photoStoreDirectory()))
            if (entry.is_regular_file()) ++files;
        return files;
    };
    EXPECT_EQ(storedFiles(), 1) << "the face photo's thumbnail is a file of the photo store";
    shots(card(), QStringLiteral("clients_card_with_photo"));

    // Uses EXPECT instead of ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a lambda that returns a pointer. On failure the caller receives null and stops at
    // its own ASSERT_NE.
    const auto openGallery = [&]() -> ClientPhotoGalleryDialog* {
        click(inCard<QPushButton>(QStringLiteral("client-card-gallery")));
        ClientPhotoGalleryDialog* gallery = nullptr;
        EXPECT_TRUE(runUntil([&] {
            gallery = shown<ClientPhotoGalleryDialog>(QStringLiteral("client-photo-gallery"));
            return gallery != nullptr;
        }));
        return gallery;
    };
    ClientPhotoGalleryDialog* gallery = openGallery();
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(gallery->findChild<QLabel*>(QStringLiteral("client-photo-gallery-count"))->text(),
              QStringLiteral("фото: 2"));
    auto* magnifier = gallery->findChild<ClientPhotoMagnifier*>(QStringLiteral("client-photo-magnifier"));
    ASSERT_TRUE(runUntil([&] { return !magnifier->image().isNull(); }));
    auto* right = gallery->findChild<QPushButton*>(QStringLiteral("client-photo-gallery-rotate-right"));
    // Four turns to the right come back to the start: the expected values are 1, 2, 3 and then 4 %
    // 4 = 0. A counter that kept growing would fail on the last click.
    for (int turn = 1; turn <= 4; ++turn) {
        click(right);
        EXPECT_EQ(magnifier->quarterTurns(), turn % 4);
    }
    shots(gallery, QStringLiteral("clients_card_gallery"));

    // The queued photo: its row goes, after the question.
    click(gallery->findChild<QPushButton*>(QStringLiteral("client-photo-gallery-delete")));
    // The question belongs to the delete button clicked just before, with the gallery still open
    // beneath it. Nothing is removed until the confirm button is clicked.
    QDialog* question = nullptr;
    ASSERT_TRUE(runUntil([&] {
        question = shown<QDialog>(QStringLiteral("clientQuestionDialog"));
        return question != nullptr;
    }));
    click(question->findChild<QPushButton*>(QStringLiteral("clientQuestionConfirm")));
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == "Фото клиента удалено"; }))
        << view->state().statusMessage();
    // The row left over is the mirror of the server photo, so the photo deleted was the queued
    // one.
    EXPECT_EQ(rows("SELECT local_id FROM client_photo_outbox ORDER BY local_id"),
              std::vector<std::string>{std::string("srv:") + kDocument});
    // Both dialogs must be gone before the card is read again, since the card is redrawn for the
    // smaller set of photos.
    ASSERT_TRUE(runUntil([] {
        return shown<ClientPhotoGalleryDialog>(QStringLiteral("client-photo-gallery")) == nullptr &&
               shown<QDialog>(QStringLiteral("clientQuestionDialog")) == nullptr;
    }));

    // The mirrored server photo stays: only the queued row was removed. The
    // panel's face preview is now cut from the passport (its red half passes
    // for skin), at 320 pixels, after the avatar was asked again for the new
    // photo set.
    ASSERT_TRUE(
        runUntil([] { return card() != nullptr && inCard<QPushButton>(QStringLiteral("client-card-gallery")); }));
    ASSERT_TRUE(runUntil([] {
        auto* panel = inCard<ClientPhotoMagnifier>(QStringLiteral("client-card-photo-view"));
        return panel != nullptr && !panel->image().isNull();
    }));
    EXPECT_EQ(inCard<ClientPhotoMagnifier>(QStringLiteral("client-card-photo-view"))->image().size(), QSize(320, 320));
    // The card asked again for the new photo set: at least once, as the
    // card may be rebuilt meanwhile (above) and each new panel asks.
    EXPECT_GE(avatarRequests(), 2);
    EXPECT_EQ(storedFiles(), 2) << "the cut face is stored beside the first thumbnail";
    card()->done(QDialog::Accepted);
    ASSERT_TRUE(runUntil([] { return card() == nullptr; }));
}

// The new client's club card switch reprices the workspace's selected bike
// at once: a bike whose category has no loaded tariff keeps its price and
// the status line says why; without a selected bike only the flag changes,
// and the flag reaches the save, which starts the club card flow.
TEST_F(ClientsSectionWindowTest, TheNewClientsClubCardSwitchRepricesTheSelectedBike) {
    clubCardStarts().clear();
    clubCardGivenStates().clear();
    view->runtime().clubCardActivation = recordClubCardStart;
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    ASSERT_TRUE(view->runtime().rentalPriceForClubCard) << "the rental section prices the switch";
    ASSERT_NO_FATAL_FAILURE(newClientWithSource(false));
    auto* cardSwitch = inCard<QCheckBox>(QStringLiteral("client-card-club-card-switch"));
    ASSERT_NE(cardSwitch, nullptr);
    EXPECT_FALSE(cardSwitch->isChecked());

    // No bike selected: the status line stays as it was.
    view->state().selectedInventoryItem.reset();
    // With no bike selected there is nothing to price. The text is remembered and compared after
    // the click to show that the switch changed its own flag and left the status line alone.
    const std::string before = view->state().statusMessage();
    cardSwitch->click();
    EXPECT_TRUE(cardSwitch->isChecked());
    spinPending();
    EXPECT_EQ(view->state().statusMessage(), before);

    // A bike of a category whose tariff is not loaded: its price cannot be
    // computed, which the status line says.
    InventoryItemRecord adult;
    // The record is given just a name and a category, and the category is what leads to the
    // missing tariff. The click that follows turns the switch off, so repricing is shown to run in
    // that direction as well.
    adult.name = "Stels Navigator 500";
    adult.category = "adult";
    view->state().selectedInventoryItem = adult;
    cardSwitch->click();
    EXPECT_FALSE(cardSwitch->isChecked());
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Для adult сначала загрузи действующий тариф.";
    })) << view->state().statusMessage();
    // The message expected next is the same as the one just seen. The dash replaces it first, so
    // the second wait proves that switching on again reported the problem anew.
    view->state().postStatus("—");
    cardSwitch->click();
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Для adult сначала загрузи действующий тариф.";
    })) << view->state().statusMessage();
    // A bike of the built-in price list is priced without a word.
    InventoryItemRecord city;
    city.name = "Городской";
    city.category = "Городской";
    view->state().selectedInventoryItem = city;
    view->state().postStatus("—");
    // Two clicks, off and on again, so both directions are priced without a message, and the dash
    // posted before them is still there. The switch ends checked, which the save below needs in
    // order to start the club card.
    cardSwitch->click();
    cardSwitch->click();
    EXPECT_TRUE(cardSwitch->isChecked());
    spinPending();
    EXPECT_EQ(view->state().statusMessage(), "—");
    view->state().selectedInventoryItem.reset();

    type(inCard<QLineEdit>(QStringLiteral("client-card-last-name")), QStringLiteral("Смирнова"));
    type(inCard<QLineEdit>(QStringLiteral("client-card-first-name")), QStringLiteral("Ольга"));
    type(inCard<QLineEdit>(QStringLiteral("client-card-phone-field")), QStringLiteral("8 916 123-45-67"));
    click(inCard<QPushButton>(QStringLiteral("client-card-create")));
    ASSERT_TRUE(runUntil([] { return clubCardStarts().size() == 1; })) << view->state().statusMessage();
    EXPECT_EQ(clubCardStarts().front(), "Смирнова");
    // A card just asked for has no access at the server yet: its code is
    // issued at once.
    EXPECT_EQ(clubCardGivenStates(), std::vector<std::string>{R"({"status":"missing"})"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.phone') FROM next_entity_cache WHERE entity_type='clients' "
                   "AND json_extract(payload_json,'$.full_name')='Смирнова Ольга'"),
              std::vector<std::string>{"+79161234567"});
}

// A JPEG of a blue square with a yellow corner: what the fake server's
// avatar answers.
std::string serverAvatarJpeg() {
    // The size of 120 by 120 tells this picture apart from the queued photo of 60 by 40. The
    // yellow square covers a third of each side, so small pixel coordinates land on yellow and
    // large ones on blue.
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(QColor(30, 80, 200));
    QPainter(&image).fillRect(0, 0, 40, 40, QColor(250, 210, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG is lossy and does not keep the exact colours, so the tests compare channels with limits
    // instead of equality: red 250 is checked as above 200, and blue 200 as above 150.
    image.save(&buffer, "JPEG", 92);
    return bytes.toStdString();
}

// The pointer moving over a widget without a button held.
void pointerAt(QWidget* widget, QPoint position) {
    // The event carries the position twice, relative to the widget and on the screen. It does not
    // move the real pointer, so what happens depends on the widget's handling of the event alone.
    QMouseEvent move(QEvent::MouseMove, QPointF(position), QPointF(widget->mapToGlobal(position)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so an event on the stack is right
    // here. When the call returns the widget has dealt with the move, and the caller can check the
    // result without waiting.
    QCoreApplication::sendEvent(widget, &move);
}

TEST_F(ClientsSectionWindowTest, TheListShowsTheServersPhotoOnHoverAndTheCardEnlargesItsPhoto) {
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    std::optional<ClientRecord> known;
    for (const ClientRecord& client : screen()->rows())
        if (client.last_name == "Кузнецов") known = client;
    ASSERT_TRUE(known);
    {
        std::shared_ptr<SqliteDatabase> db = database->open();
        db->execute(
            "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, photo_kind, status, "
            "created_at, updated_at) VALUES ('photo-face-1', ?, 'photo.png', 'image/png', ?, 'face', 'Pending', "
            "'2026-01-02T10:00:00.000Z', '2026-01-02T10:00:00.000Z')",
            {known->id, redPhotoDataUrl()});
    }
    view->runtime().state.lists.workspace.clientPhotoQueue = view->runtime().lists.listClientPhotoOutbox();
    const std::string avatarPath = std::string("/api/clients/") + kKnownClient + "/avatar";
    // The rows' first loads (there was no avatar yet) have ended.
    ASSERT_TRUE(runUntil([] { return !clientFacePreviewsLoading(); }));
    // Requests made while the server had no avatar are counted before the route is added. The
    // later count subtracts them and so begins with the first request that can succeed.
    const auto askedBeforeServed =
        std::count_if(server.requests().begin(), server.requests().end(),
                      [&](const RecordedRequest& request) { return request.target == avatarPath; });
    server.route("GET", avatarPath, FakeResponse::text(200, serverAvatarJpeg(), "image/jpeg"));
    // The list's row takes the face preview of the new photo set first: the
    // server's avatar, stored.
    ASSERT_NO_FATAL_FAILURE(settleRowAvatars());
    const QString popupName = QStringLiteral("client-photo-hover-popup-") + QString::fromUtf8(kKnownClient);

    // Hovers over the known client's name and returns the opened popup, or null when none opened.
    // It is called once per look, and finds the screen, the row and the cell anew each time, since
    // a change of look may rebuild them.
    const auto hoverKnown = [&]() -> ClientPhotoHoverCard* {
        EXPECT_TRUE(runUntil([this] { return screen() != nullptr && screen()->table()->isVisible(); }));
        ClientsListScreen* list = screen();
        int row = -1;
        for (int i = 0; i < static_cast<int>(list->rows().size()); ++i)
            if (list->rows()[static_cast<std::size_t>(i)].last_name == "Кузнецов") row = i;
        EXPECT_GE(row, 0);
        QWidget* viewport = list->table()->viewport();
        const QRect cell = list->table()->cellRect(row, 0);
        pointerAt(viewport, cell.center());
        // The hover area is taken at once when the pointer arrives, while the popup has to wait
        // for the clock. Checking both separates an ignored pointer from one whose delay is still
        // running.
        EXPECT_NE(list->photoHover()->hoverArea(), nullptr);
        // Not before the delay has passed on the clock.
        EXPECT_EQ(list->photoHover()->openPopup(), nullptr);
        // Pins the delay to the millisecond: after 449 there is no popup, and one more, 450 in
        // all, opens it. The test's clock is moved by hand, so a slow machine cannot change the
        // result.
        clock.advance(std::chrono::milliseconds(449));
        EXPECT_EQ(list->photoHover()->openPopup(), nullptr);
        clock.advance(std::chrono::milliseconds(1));
        auto* card = qobject_cast<ClientPhotoHoverCard*>(list->photoHover()->openPopup());
        EXPECT_NE(card, nullptr);
        // The checks that follow would read through the pointer, and EXPECT does not stop the
        // lambda. The early return prevents that, and the caller's ASSERT_NE ends the test.
        if (card == nullptr) return nullptr;
        EXPECT_EQ(card->objectName(), popupName);
        EXPECT_TRUE(runUntil([&] { return !card->loading(); }));
        // Beside the name cell, right of it, inside the window.
        const QRect placed = card->geometry();
        // The cell's rectangle is in the viewport's coordinates and the popup's geometry in those
        // of its parent, so the cell is mapped to that parent before the two are compared.
        const QRect cellInWindow(viewport->mapTo(card->parentWidget(), cell.topLeft()), cell.size());
        // QRect::right() is the last column inside the rectangle. Adding 1 gives the first one
        // beyond it, and 12 is the gap: for a cell from 0 with width 200, right() is 199 and the
        // popup starts at 212.
        EXPECT_EQ(placed.left(), cellInWindow.right() + 1 + 12);
        EXPECT_EQ(placed.size(), QSize(360, 380));
        EXPECT_TRUE(QRect(QPoint(0, 0), card->parentWidget()->size()).contains(placed));
        return card;
    };

    // While a guarded action runs the name offers no photo.
    {
        ASSERT_TRUE(runUntil([this] { return screen() != nullptr && screen()->table()->isVisible(); }));
        ClientsListScreen* list = screen();
        int row = -1;
        for (int i = 0; i < static_cast<int>(list->rows().size()); ++i)
            if (list->rows()[static_cast<std::size_t>(i)].last_name == "Кузнецов") row = i;
        ASSERT_GE(row, 0);
        // The flag is set directly, without starting a real action. The pointer then gets no hover
        // area at all, and even the full 450 ms open nothing. The flag is cleared again, as the
        // hover that follows needs an idle workspace.
        view->state().busy = true;
        pointerAt(list->table()->viewport(), list->table()->cellRect(row, 0).center());
        EXPECT_EQ(list->photoHover()->hoverArea(), nullptr);
        clock.advance(std::chrono::milliseconds(450));
        EXPECT_EQ(list->photoHover()->openPopup(), nullptr);
        view->state().busy = false;
    }
    ClientPhotoHoverCard* popup = hoverKnown();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->failed());
    // The server's avatar, stored once: its yellow corner and its size.
    EXPECT_EQ(popup->image().size(), QSize(120, 120));
    EXPECT_GT(qRed(popup->image().pixel(5, 5)), 200);
    // Asked once since it is served: by the list's row; the hover shows the
    // stored file.
    const auto avatarRequests = [&] {
        return std::count_if(server.requests().begin(), server.requests().end(),
                             [&](const RecordedRequest& request) { return request.target == avatarPath; }) -
               askedBeforeServed;
    };
    ASSERT_EQ(avatarRequests(), 1);
    const RecordedRequest* avatar = server.lastRequestTo(avatarPath);
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->header("x-device-id"), "windows-desk-3");
    EXPECT_EQ(avatar->header("accept"), "image/webp,image/*");
    ASSERT_TRUE(saveScreenshot(*host, QStringLiteral("clients_hover_photo_light")));

    // Leaving the name closes it.
    const QRect phone = screen()->table()->cellRect(0, 1);
    // The pointer moves to a cell outside the name column, and the popup must be gone when the
    // call returns. Unlike the opening, the closing has no delay, so the clock is not advanced.
    pointerAt(screen()->table()->viewport(), phone.center());
    EXPECT_EQ(screen()->photoHover()->openPopup(), nullptr);

    setAppDarkMode(true);
    for (int turn = 0; turn < 3; ++turn) spinPending();
    ASSERT_TRUE(runUntil([this] { return screen() != nullptr && !screen()->rows().empty(); }));
    popup = hoverKnown();
    ASSERT_NE(popup, nullptr);
    host->repaint();
    EXPECT_TRUE(saveScreenshot(*host, QStringLiteral("clients_hover_photo_dark")));
    EXPECT_EQ(avatarRequests(), 1);  // the stored file is shown again
    setAppDarkMode(false);
    for (int turn = 0; turn < 3; ++turn) spinPending();

    // The card's photo panel shows the same face preview: the server's
    // avatar from the store, not asked again; its zoom enlarges the photo.
    static_cast<void>(view->runtime().foundClientEditor(FoundRecord{"client", "next", kKnownClient}));
    ASSERT_TRUE(runUntil([] {
        auto* panel = inCard<ClientPhotoMagnifier>(QStringLiteral("client-card-photo-view"));
        return panel != nullptr && !panel->image().isNull();
    }));
    // A copy of the image is kept, so the checks below do not depend on the panel, which may be
    // replaced when the card is rebuilt.
    const QImage panelImage = inCard<ClientPhotoMagnifier>(QStringLiteral("client-card-photo-view"))->image();
    EXPECT_EQ(panelImage.size(), QSize(120, 120));
    EXPECT_GT(qRed(panelImage.pixel(5, 5)), 200);
    EXPECT_GT(qBlue(panelImage.pixel(100, 100)), 150);
    EXPECT_EQ(avatarRequests(), 1);
    // Opened once per look, so that the dialog takes that look's colours.
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        for (int turn = 0; turn < 3; ++turn) spinPending();
        ASSERT_TRUE(
            runUntil([] { return card() != nullptr && inCard<PhotoZoomButton>(QStringLiteral("photo-zoom-button")); }));
        auto* zoom = inCard<PhotoZoomButton>(QStringLiteral("photo-zoom-button"));
        EXPECT_EQ(zoom->toolTip(), QStringLiteral("Увеличить фото"));
        click(zoom);
        EnlargedPhotoDialog* enlarged = nullptr;
        // Waits for the image as well as for the dialog, because the photo is loaded after the
        // dialog appears and its size is checked next.
        ASSERT_TRUE(runUntil([&] {
            enlarged = shown<EnlargedPhotoDialog>(QStringLiteral("photo-enlarged-dialog"));
            return enlarged != nullptr && !enlarged->magnifier()->image().isNull();
        }));
        // The enlarged picture is the client's own photo of 60 by 40, not the avatar of 120 by 120
        // that the panel shows. Enlarging therefore goes to the photo itself and not to its
        // preview.
        EXPECT_EQ(enlarged->magnifier()->image().size(), QSize(60, 40));
        EXPECT_EQ(enlarged->size(), enlargedPhotoSize(enlarged->parentWidget()->size()));
        EXPECT_EQ(enlarged->findChild<QLabel*>(QStringLiteral("photo-enlarged-title"))->text(),
                  QStringLiteral("Кузнецов Алексей"));
        enlarged->repaint();
        EXPECT_TRUE(saveScreenshot(*enlarged, dark ? QStringLiteral("clients_enlarged_photo_dark")
                                                   : QStringLiteral("clients_enlarged_photo_light")));
        click(enlarged->findChild<QPushButton*>(QStringLiteral("photo-enlarged-close")));
        ASSERT_TRUE(
            runUntil([] { return shown<EnlargedPhotoDialog>(QStringLiteral("photo-enlarged-dialog")) == nullptr; }));
    }
    setAppDarkMode(false);
    for (int turn = 0; turn < 3; ++turn) spinPending();
    card()->done(QDialog::Accepted);
    ASSERT_TRUE(runUntil([] { return card() == nullptr; }));
}

// The rows lead with the client's face: the server's avatar for a client
// who has one; a client whose preview fails keeps the initial and is never
// asked again, in either look.
TEST_F(ClientsSectionWindowTest, TheListRowsShowTheFacePreviewAndKeepTheInitialWhereItFails) {
    const std::string knownAvatar = std::string("/api/clients/") + kKnownClient + "/avatar";
    const std::string listedAvatar = std::string("/api/clients/") + kListedClient + "/avatar";
    // Served before signing in, so the first load of the rows already finds it. The other client's
    // avatar gets no route, which makes its request the failing case of this test.
    server.route("GET", knownAvatar, FakeResponse::text(200, serverAvatarJpeg(), "image/jpeg"));
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    const auto requestsTo = [&](const std::string& path) {
        return std::count_if(server.requests().begin(), server.requests().end(),
                             [&](const RecordedRequest& request) { return request.target == path; });
    };
    const auto clientNamed = [this](const std::string& lastName) -> std::optional<ClientRecord> {
        for (const ClientRecord& client : screen()->rows())
            if (client.last_name == lastName) return client;
        return std::nullopt;
    };
    // The row's avatar as drawn; the face's yellow corner at (8, 8).
    const auto avatarOf = [this](const std::string& lastName) -> QImage {
        ClientsListScreen* list = screen();
        for (int i = 0; i < static_cast<int>(list->rows().size()); ++i)
            if (list->rows()[static_cast<std::size_t>(i)].last_name == lastName) {
                const DataListRow* row = list->table()->listModel()->rowAt(i);
                // Takes the picture from the row's own model data, so no painting of the table is
                // needed. A missing row or name gives a null image, which showsFace answers with
                // false, and a wait can simply poll again.
                return row == nullptr ? QImage() : row->leading.pixmap(36, 36).toImage();
            }
        return QImage();
    };
    const auto showsFace = [](const QImage& avatar) {
        if (avatar.isNull()) return false;
        // In the source the yellow corner takes 40 of 120 pixels. Scaled to 36 that is 12, so (8,
        // 8) lies inside it, and it is still within the circle if the avatar is drawn round. The
        // limits leave room for scaling and JPEG losses.
        const QColor corner = avatar.pixelColor(8, 8);
        return corner.red() > 200 && corner.green() > 160 && corner.blue() < 120;
    };
    const std::optional<ClientRecord> listed = clientNamed("Петров");
    ASSERT_TRUE(listed);
    // Builds the client's preview source from the same record and photo rows to get its key. With
    // the key the test can ask whether loading has failed, which the row itself does not reveal,
    // as it shows the initial both before and after.
    const std::optional<DeferredFileImage> listedSource = clientRowAvatarSource(
        *listed, screen()->cards().clientPhotoRows(*listed), clientPhotoContextOf(screen()->cards()));
    ASSERT_TRUE(listedSource) << "a client with a server id is offered a face preview";

    ASSERT_TRUE(runUntil([&] { return showsFace(avatarOf("Кузнецов")); }));
    // The failure has to be on record before the requests are counted. Otherwise the initial might
    // be seen just because the preview was still being loaded, and the count could be taken too
    // early.
    ASSERT_TRUE(runUntil([&] { return isFailedClientFacePreview(listedSource->key); }));
    const QImage initial = avatarOf("Петров");
    ASSERT_FALSE(initial.isNull());
    EXPECT_FALSE(showsFace(initial));
    EXPECT_EQ(requestsTo(knownAvatar), 1);
    EXPECT_EQ(requestsTo(listedAvatar), 1);
    ASSERT_TRUE(saveScreenshot(*host, QStringLiteral("clients_list_face_avatars_light")));

    // The dark look restyles the rows in place: the stored preview stays and
    // the failed one is not tried again.
    setAppDarkMode(true);
    for (int turn = 0; turn < 3; ++turn) spinPending();
    ASSERT_TRUE(runUntil([&] { return screen() != nullptr && showsFace(avatarOf("Кузнецов")); }));
    EXPECT_FALSE(showsFace(avatarOf("Петров")));
    host->repaint();
    EXPECT_TRUE(saveScreenshot(*host, QStringLiteral("clients_list_face_avatars_dark")));
    // The same counts as before the change of look: one request for the avatar that was stored and
    // one for the avatar that failed. A reload or a second try would raise one of them.
    EXPECT_EQ(requestsTo(knownAvatar), 1);
    EXPECT_EQ(requestsTo(listedAvatar), 1);
    setAppDarkMode(false);
    for (int turn = 0; turn < 3; ++turn) spinPending();
}

TEST_F(ClientsSectionWindowTest, TheGalleryDeletesAServerPhotoOnTheServerAndDropsItsMirror) {
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    std::optional<ClientRecord> known;
    for (const ClientRecord& client : screen()->rows())
        if (client.last_name == "Кузнецов") known = client;
    ASSERT_TRUE(known);
    constexpr const char* kDocument = "8c1d0000-0000-4000-8000-0000000000d2";
    {
        std::shared_ptr<SqliteDatabase> db = database->open();
        // The photo exists as a mirror only: status Server, with the document's id and its owner
        // on the server. Deleting it therefore needs the server, in contrast to the Pending photo
        // of the earlier gallery test.
        db->execute(
            "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, photo_kind, status, "
            "created_at, updated_at, server_document_id, server_owner_client_id) VALUES (?, ?, 'photo.png', "
            "'image/png', ?, 'passport', 'Server', '2026-01-01T10:00:00.000Z', '2026-01-01T10:00:00.000Z', ?, ?)",
            {std::string("srv:") + kDocument, known->id, redPhotoDataUrl(), kDocument, kKnownClient});
    }
    view->runtime().state.lists.workspace.clientPhotoQueue = view->runtime().lists.listClientPhotoOutbox();
    const std::string path = std::string("/api/clients/") + kKnownClient + "/documents/" + kDocument;
    // The answer returns the deleted document with revision 3. That number appears again at the
    // end of the test, where the cached document reads delete/3, so the revision is taken from the
    // answer.
    server.route(
        "DELETE", path,
        FakeResponse::json(
            200, Json{{"document",
                       Json{{"id", kDocument}, {"client_id", kKnownClient}, {"type", "passport"}, {"revision", 3}}}}));

    static_cast<void>(view->runtime().foundClientEditor(FoundRecord{"client", "next", kKnownClient}));
    ASSERT_TRUE(runUntil([] { return card() != nullptr; }));
    // Nothing runs: the gallery opens writable.
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    click(inCard<QPushButton>(QStringLiteral("client-card-gallery")));
    ClientPhotoGalleryDialog* gallery = nullptr;
    ASSERT_TRUE(runUntil([&] {
        gallery = shown<ClientPhotoGalleryDialog>(QStringLiteral("client-photo-gallery"));
        return gallery != nullptr;
    }));
    click(gallery->findChild<QPushButton*>(QStringLiteral("client-photo-gallery-delete")));
    QDialog* question = nullptr;
    ASSERT_TRUE(runUntil([&] {
        question = shown<QDialog>(QStringLiteral("clientQuestionDialog"));
        return question != nullptr;
    }));
    click(question->findChild<QPushButton*>(QStringLiteral("clientQuestionConfirm")));
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == "Фото клиента удалено"; }))
        << view->state().statusMessage();
    // Counts the requests that match both method and path, so reads of the same document are left
    // out. One click on the confirm button must lead to exactly one deletion.
    const auto deletes =
        std::count_if(server.requests().begin(), server.requests().end(),
                      [&](const RecordedRequest& r) { return r.method == "DELETE" && r.target == path; });
    EXPECT_EQ(deletes, 1);
    // The mirror row goes, but the document does not vanish without trace: its cache entry is kept
    // with the operation delete, as the next query shows.
    EXPECT_TRUE(rows("SELECT local_id FROM client_photo_outbox").empty());
    EXPECT_EQ(rows(std::string("SELECT operation || '/' || revision FROM next_entity_cache WHERE entity_type = "
                               "'client_documents' AND entity_id = '") +
                   kDocument + "'"),
              std::vector<std::string>{"delete/3"});
    ASSERT_TRUE(
        runUntil([] { return shown<ClientPhotoGalleryDialog>(QStringLiteral("client-photo-gallery")) == nullptr; }));
    ASSERT_TRUE(runUntil([] { return card() != nullptr; }));
    card()->done(QDialog::Accepted);
    ASSERT_TRUE(runUntil([] { return card() == nullptr; }));
}

TEST_F(ClientsSectionWindowTest, TheCardMirrorsTheClientsServerPhotosOnceAndTheGalleryShowsThem) {
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    FakeClientDocumentsRoutes documents(server, kKnownClient);
    FakeClientDocumentsRoutes::Document face;
    face.id = "8c1d0000-0000-4000-8000-0000000000f1";
    face.type = "face";
    face.mimeType = "image/png";
    // Cuts off the prefix of 22 characters, data:image/png;base64, with its comma, and decodes the
    // rest. The fake server then answers with the raw bytes of the picture, and not with a data
    // address.
    face.bytes = QByteArray::fromBase64(QByteArray::fromStdString(redPhotoDataUrl().substr(22))).toStdString();
    documents.add(face);
    const std::string mirrorQuery =
        "SELECT local_id || '|' || status || '|' || server_owner_client_id FROM "
        "client_photo_outbox";
    const std::string mirrored = "srv:" + face.id + "|Server|" + kKnownClient;

    // The fake clock stands still meanwhile: the requests keep their time.
    const auto mirroredInQueue = [&] {
        // Reads the queue held in memory, not the table. The mirror is complete for the screen
        // once the new row has arrived there, and the database is checked separately right after
        // the wait.
        const std::vector<ClientPhotoOutboxRow>& queue = view->runtime().state.lists.workspace.clientPhotoQueue;
        return std::any_of(queue.begin(), queue.end(),
                           [&](const ClientPhotoOutboxRow& row) { return row.local_id == "srv:" + face.id; });
    };
    static_cast<void>(view->runtime().foundClientEditor(FoundRecord{"client", "next", kKnownClient}));
    // On failure both the server's request log and the application's log are printed, because the
    // wait depends on several requests and the status line would not tell which one was missing.
    ASSERT_TRUE(spinUntil([&] { return card() != nullptr && mirroredInQueue(); }))
        << server.requestLog() << ::testing::PrintToString(log);
    EXPECT_EQ(rows(mirrorQuery), std::vector<std::string>{mirrored});
    EXPECT_EQ(documents.requestsTo("GET", documents.downloadPath(face.id)), 1u);
    const RecordedRequest* download = nullptr;
    // Keeps the last request for the download path. One download has just been counted, so this is
    // that request, and its headers show that the device identifies itself and asks for images.
    for (const RecordedRequest& request : server.requests())
        if (request.path == documents.downloadPath(face.id)) download = &request;
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->header("x-device-id"), "windows-desk-3");
    EXPECT_EQ(download->header("accept"), "image/*");

    // The card read the queue again and its gallery shows the server photo.
    ASSERT_TRUE(runUntil([this] {
        return !view->state().busy && card() != nullptr &&
               inCard<QPushButton>(QStringLiteral("client-card-gallery")) != nullptr;
    }));
    click(inCard<QPushButton>(QStringLiteral("client-card-gallery")));
    ClientPhotoGalleryDialog* gallery = nullptr;
    ASSERT_TRUE(runUntil([&] {
        gallery = shown<ClientPhotoGalleryDialog>(QStringLiteral("client-photo-gallery"));
        return gallery != nullptr;
    }));
    EXPECT_EQ(gallery->findChild<QLabel*>(QStringLiteral("client-photo-gallery-count"))->text(),
              QStringLiteral("фото: 1"));
    auto* magnifier = gallery->findChild<ClientPhotoMagnifier*>();
    ASSERT_NE(magnifier, nullptr);
    ASSERT_TRUE(runUntil([&] { return !magnifier->image().isNull(); }));
    EXPECT_EQ(magnifier->image().size(), QSize(60, 40));
    click(gallery->findChild<QPushButton*>(QStringLiteral("client-photo-gallery-close")));
    ASSERT_TRUE(
        runUntil([] { return shown<ClientPhotoGalleryDialog>(QStringLiteral("client-photo-gallery")) == nullptr; }));
    card()->done(QDialog::Accepted);
    ASSERT_TRUE(runUntil([] { return card() == nullptr; }));

    // Opening the card again lists the documents again but downloads nothing.
    const std::size_t lists = documents.requestsTo("GET", documents.listPath());
    static_cast<void>(view->runtime().foundClientEditor(FoundRecord{"client", "next", kKnownClient}));
    ASSERT_TRUE(
        runUntil([&] { return card() != nullptr && documents.requestsTo("GET", documents.listPath()) > lists; }));
    // A second download would follow the listing, so its absence is checked after the workspace is
    // idle and the pending events are handled.
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    spinPending();
    EXPECT_EQ(documents.requestsTo("GET", documents.downloadPath(face.id)), 1u);
    EXPECT_EQ(rows(mirrorQuery), std::vector<std::string>{mirrored});
    card()->done(QDialog::Accepted);
    ASSERT_TRUE(runUntil([] { return card() == nullptr; }));
}

// Writes a picture to disk and returns its path, which is what the scripted picker and scanner
// hand over. The tests use different sizes so that each picture can be recognised later.
std::string writePassportJpeg(const std::filesystem::path& file, QSize size, QColor fill) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    // Paints a patch whose size follows the picture: at 300 by 200 it starts at (10, 10) and is 75
    // wide and 100 high. The temporary painter is finished before the image is saved.
    QPainter(&image).fillRect(10, 10, size.width() / 4, size.height() / 2, QColor(200, 150, 120));
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "JPEG", 90));
    return file.string();
}

// The repair editor's «Добавить клиента» opens the new client form with the
// workspace's rules: promotions on give the promo code field, a required
// passport scan refuses a client without a picture or a scan, and the form
// takes the passport from its own camera, gallery or scanner; a scan still
// running at «Добавить» goes to the new client when it ends.
// «Оформить клубную карту» in the new client form of another form: the
// activation follows the save; when it fails the client stays saved, the
// log keeps the reason and the notice tells what was not issued.
// The activation's answer waits for the test's word (the save's own
// refresh posts its status first).
std::shared_ptr<QPromise<void>>& clubCardAnswer() {
    // Empty until a test puts a promise in. The coroutine below reads it when it starts, so the
    // test has to create and start the promise before the activation can be called.
    static std::shared_ptr<QPromise<void>> answer;
    return answer;
}
// Like recordClubCardStart it notes the name and the state first, so the test can see the start
// while the answer is still open. After that it waits for the test and always ends in an error.
QCoro::Task<std::optional<ClientRecord>> failClubCardStart(ClientRecord client, std::optional<Json> given) {
    clubCardStarts().push_back(client.last_name);
    recordGivenClubCardState(given);
    // The shared pointer is copied into the coroutine's frame. The promise then stays alive while
    // the coroutine is suspended, even if the slot is given a new one.
    const std::shared_ptr<QPromise<void>> answer = clubCardAnswer();
    QFuture<void> answered = answer->future();
    // Suspends until the test calls finish() on the promise. The exception after it is raised
    // inside the coroutine and reaches whoever awaits the task; its text is expected in the log
    // line later.
    co_await answered;
    throw StateError("сервер недоступен");
}

TEST_F(ClientsSectionWindowTest, ANewClientWithTheClubCardTickedGetsTheActivationAfterTheSave) {
    clubCardStarts().clear();
    clubCardGivenStates().clear();
    // A finished promise cannot be used again, so the test makes a new one. start() marks it as
    // running, and the future handed to the coroutine stays open until finish().
    clubCardAnswer() = std::make_shared<QPromise<void>>();
    clubCardAnswer()->start();
    view->runtime().clubCardActivation = failClubCardStart;
    installRepairEditor(view->runtime(), view.get());
    repairRights = true;
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    std::unique_ptr<WorkDeskPanel> desk(view->buildWorkDesk());
    for (QPushButton* button : desk->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Новый ремонт")) click(button);
    QDialog* editor = nullptr;
    ASSERT_TRUE(runUntil([&] { return (editor = shown<QDialog>(QStringLiteral("repair-editor-dialog"))) != nullptr; }))
        << view->state().statusMessage();
    click(editor->findChild<QPushButton*>(QStringLiteral("repair-editor-add-client")));
    QDialog* chooser = nullptr;
    ASSERT_TRUE(runUntil([&] { return (chooser = shown<QDialog>(QStringLiteral("referral-source-chooser"))); }));
    for (QPushButton* chip : chooser->findChildren<QPushButton*>())
        if (chip->text() == QStringLiteral("Яндекс")) click(chip);
    click(chooser->findChild<QPushButton*>(QStringLiteral("referral-source-continue")));
    QDialog* form = nullptr;
    ASSERT_TRUE(runUntil([&] { return (form = shown<QDialog>(QStringLiteral("new-client-form"))) != nullptr; }));
    type(form->findChild<QLineEdit*>(QStringLiteral("new-client-last-name")), QStringLiteral("Орлова"));
    type(form->findChild<QLineEdit*>(QStringLiteral("new-client-first-name")), QStringLiteral("Анна"));
    type(form->findChild<QLineEdit*>(QStringLiteral("new-client-phone")), QStringLiteral("8 916 555-20-30"));
    auto* card = form->findChild<QCheckBox*>(QStringLiteral("new-client-club-card"));
    ASSERT_NE(card, nullptr);
    // On the box itself (the row is wider than the box and its words).
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(8, card->height() / 2));
    ASSERT_TRUE(card->isChecked());
    click(form->findChild<QPushButton*>(QStringLiteral("new-client-submit")));
    // The activation has been called and is now waiting for its answer. The client is read from
    // the database in this state, which proves that it was saved before the activation ended.
    ASSERT_TRUE(runUntil([] { return clubCardStarts().size() == 1; })) << view->state().statusMessage();
    EXPECT_EQ(clubCardStarts().front(), "Орлова");
    EXPECT_EQ(clubCardGivenStates(), std::vector<std::string>{R"({"status":"missing"})"});
    const std::vector<std::string> created = rows(
        "SELECT json_extract(payload_json,'$.id') FROM next_entity_cache WHERE entity_type='clients' AND "
        "json_extract(payload_json,'$.full_name')='Орлова Анна'");
    ASSERT_EQ(created.size(), 1u);
    // The activation's window is open while the save's refresh ends.
    ASSERT_TRUE(waitForWorkspaceLoad());
    clubCardAnswer()->finish();
    // The expected line is put together from the id of the saved client and the text of the thrown
    // error, so both have to reach the log.
    const std::string line = "club_card:offline_activation_deferred client_id=" + created[0] + " сервер недоступен";
    ASSERT_TRUE(runUntil([&] { return std::find(log.begin(), log.end(), line) != log.end(); })) << line;
    EXPECT_EQ(view->state().statusMessage(),
              "Клубная карта сохранена локально. QR и соглашение ещё не выданы сервером.");
    // The editor still takes the saved client.
    editor = shown<QDialog>(QStringLiteral("repair-editor-dialog"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(runUntil([&] {
        auto* name = editor->findChild<QLabel*>(QStringLiteral("repair-editor-client-name"));
        return name != nullptr && name->text() == QStringLiteral("Орлова Анна");
    })) << view->state().statusMessage();
    // Closes the repair editor without creating a repair; the test is about the client alone.
    editor->done(QDialog::Rejected);
}

TEST_F(ClientsSectionWindowTest, TheNewClientFormOfOtherFormsTakesThePassportAndTheWorkspaceRules) {
    installRepairEditor(view->runtime(), view.get());
    repairRights = true;
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    // The organisation's settings as a refresh takes them (stored and held).
    ASSERT_NE(view->runtime().organizationSettings(), nullptr);
    view->runtime().organizationSettings()->applyOrganizationSettingsDocument(
        Json{{"contract", "rental_promo.v1"}, {"enabled", true}, {"revision", 2}});
    // Set directly in the loaded workspace and before the form is opened, since the form takes its
    // rules from there.
    view->state().workspace.workflowSettings.passportScanRequired = true;
    ScriptedPassportPicker picker;
    ScriptedPassportScanner scanner;
    // The devices are handed over as pointers to local objects. They have to be taken back before
    // the test ends if the screen still exists, which the last lines do.
    screen()->cards().usePassportDevices(&picker, &scanner);
    std::unique_ptr<WorkDeskPanel> desk(view->buildWorkDesk());
    for (QPushButton* button : desk->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Новый ремонт")) click(button);
    QDialog* editor = nullptr;
    ASSERT_TRUE(runUntil([&] { return (editor = shown<QDialog>(QStringLiteral("repair-editor-dialog"))) != nullptr; }))
        << view->state().statusMessage();
    click(editor->findChild<QPushButton*>(QStringLiteral("repair-editor-add-client")));
    QDialog* chooser = nullptr;
    ASSERT_TRUE(runUntil([&] { return (chooser = shown<QDialog>(QStringLiteral("referral-source-chooser"))); }));
    for (QPushButton* chip : chooser->findChildren<QPushButton*>())
        if (chip->text() == QStringLiteral("Яндекс")) click(chip);
    click(chooser->findChild<QPushButton*>(QStringLiteral("referral-source-continue")));
    QDialog* form = nullptr;
    ASSERT_TRUE(runUntil([&] { return (form = shown<QDialog>(QStringLiteral("new-client-form"))) != nullptr; }));
    // Finds a part of the form by name and returns null when it is absent. The checks can thus ask
    // whether the promo field and the three passport buttons exist without knowing their widget
    // types.
    const auto part = [&](const char* name) { return form->findChild<QWidget*>(QString::fromLatin1(name)); };
    ASSERT_NE(part("new-client-promo"), nullptr);
    for (const char* button : {"client-passport-camera", "client-passport-gallery", "client-passport-scan"})
        EXPECT_NE(part(button), nullptr) << button;
    type(form->findChild<QLineEdit*>(QStringLiteral("new-client-last-name")), QStringLiteral("Зайцева"));
    type(form->findChild<QLineEdit*>(QStringLiteral("new-client-first-name")), QStringLiteral("Мария"));
    type(form->findChild<QLineEdit*>(QStringLiteral("new-client-phone")), QStringLiteral("8 916 700-10-20"));
    type(form->findChild<QLineEdit*>(QStringLiteral("new-client-promo")), QStringLiteral(" spring "));
    click(form->findChild<QPushButton*>(QStringLiteral("new-client-submit")));
    ASSERT_TRUE(runUntil([&] {
        auto* notice = form->findChild<QLabel*>(QStringLiteral("new-client-notice"));
        return notice->isVisible() && notice->text() == QStringLiteral("Скан паспорта обязателен для создания клиента");
    }));
    // The refused save leaves the very same dialog open, with what was typed still in it. That is
    // why the second attempt below does not fill in the names and the phone again.
    EXPECT_EQ(shown<QDialog>(QStringLiteral("new-client-form")), form);

    // The gallery's picture shows; a scan then replaces it and runs on.
    picker.answer = writePassportJpeg(tempDir() / "form_passport.jpg", QSize(300, 200), Qt::white);
    click(form->findChild<QPushButton*>(QStringLiteral("client-passport-gallery")));
    ASSERT_TRUE(runUntil([&] {
        auto* caption = form->findChild<QLabel*>(QStringLiteral("client-passport-caption"));
        return caption != nullptr && caption->isVisible() && caption->text() == QStringLiteral("form_passport.jpg");
    }));
    click(form->findChild<QPushButton*>(QStringLiteral("client-passport-scan")));
    ASSERT_EQ(scanner.runs.size(), 1u);
    ASSERT_TRUE(runUntil([&] {
        auto* caption = form->findChild<QLabel*>(QStringLiteral("client-passport-caption"));
        return caption != nullptr && caption->isVisible() && caption->text() == QStringLiteral("Сканирование запущено");
    }));
    // The passport is required and no scanned file exists yet, but a scan that is running
    // satisfies the rule. The form closes, and the scan has to find its client later.
    click(form->findChild<QPushButton*>(QStringLiteral("new-client-submit")));
    ASSERT_TRUE(runUntil([] { return shown<QDialog>(QStringLiteral("new-client-form")) == nullptr; }));
    editor = shown<QDialog>(QStringLiteral("repair-editor-dialog"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(runUntil([&] {
        auto* name = editor->findChild<QLabel*>(QStringLiteral("repair-editor-client-name"));
        return name != nullptr && name->text() == QStringLiteral("Зайцева Мария");
    })) << view->state().statusMessage();
    // The code was typed as " spring " and is stored as SPRING, so the spaces are trimmed and the
    // letters put in capitals before the command is queued.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.registration_promo_code') FROM next_entity_cache WHERE "
                   "entity_type='business_operations'"),
              std::vector<std::string>{"SPRING"});
    const std::vector<std::string> created = rows(
        "SELECT json_extract(payload_json,'$.id') FROM next_entity_cache WHERE entity_type='clients' AND "
        "json_extract(payload_json,'$.full_name')='Зайцева Мария'");
    ASSERT_EQ(created.size(), 1u);
    // Nothing is queued yet, although a gallery picture had been chosen before: the scan replaced
    // it. When the scan ends there is exactly one passport photo, not two.
    EXPECT_TRUE(rows("SELECT local_id FROM client_photo_outbox").empty());
    // Setting the value ends the scan with the path of its file. The form is closed by now, so the
    // result must be attached to the client that was saved from it.
    scanner.runs[0].setValue(writePassportJpeg(tempDir() / "form_scan.jpg", QSize(420, 300), QColor(230, 235, 240)));
    ASSERT_TRUE(runUntil([this] { return rows("SELECT photo_kind FROM client_photo_outbox").size() == 1; }))
        << view->state().statusMessage();
    EXPECT_EQ(rows("SELECT photo_kind FROM client_photo_outbox"), std::vector<std::string>{"passport"});
    // «Новый ремонт» opened its editor over the repair section: the clients
    // screen may be gone with its devices.
    if (ClientsListScreen* list = screen()) list->cards().usePassportDevices(nullptr, nullptr);
    editor->done(QDialog::Rejected);
}

TEST_F(ClientsSectionWindowTest, TheNewClientsPassportIsChosenThenScannedAndGoesWithTheSavedClient) {
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    ScriptedPassportPicker picker;
    ScriptedPassportScanner scanner;
    // The reference is used to the end of the test, so the clients screen that owns the cards has
    // to stay in place. This test opens its card within the clients section and does not leave it.
    ShellClientCards& cards = screen()->cards();
    cards.usePassportDevices(&picker, &scanner);
    ASSERT_NO_FATAL_FAILURE(newClientWithSource(false));
    // Looks the label up on each call, as the form is rebuilt when the picture or the scan
    // changes. The text is returned by value and does not depend on the label afterwards.
    const auto caption = [] { return inCard<QLabel>(QStringLiteral("client-passport-caption"))->text(); };
    ASSERT_NE(inCard<QWidget>(QStringLiteral("client-passport-panel")), nullptr);
    EXPECT_EQ(caption(), QStringLiteral("Фото паспорта не выбрано"));
    EXPECT_NE(inCard<QPushButton>(QStringLiteral("client-passport-camera")), nullptr);
    EXPECT_EQ(inCard<QWidget>(QStringLiteral("client-passport-remove")), nullptr);
    // Without a camera the form does not offer one.
    picker.camera = false;
    // Changing the scripted picker tells the form nothing, so the dialog is asked to redraw. The
    // camera button goes while the gallery button stays, and the same call brings the camera back
    // afterwards.
    cards.refreshOpenClientDialog();
    ASSERT_TRUE(runUntil([] { return inCard<QPushButton>(QStringLiteral("client-passport-camera")) == nullptr; }));
    EXPECT_NE(inCard<QPushButton>(QStringLiteral("client-passport-gallery")), nullptr);
    picker.camera = true;
    cards.refreshOpenClientDialog();

    // A chosen file: captured, shown, removable.
    picker.answer = " " + writePassportJpeg(tempDir() / "chosen_passport.jpg", QSize(300, 200), Qt::white) + " ";
    // The picker's answer has a space at both ends. The capture still finds the file, and the
    // caption shows its name without the folder.
    click(inCard<QPushButton>(QStringLiteral("client-passport-gallery")));
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == "Фото паспорта выбрано"; }))
        << view->state().statusMessage();
    ASSERT_TRUE(runUntil([&] { return caption() == QStringLiteral("chosen_passport.jpg"); }));
    // One click asks the picker once, with the gallery as the source. The options checked next
    // limit the picture's width and fix the JPEG quality, while the test picture, being smaller,
    // keeps its size of 300 by 200.
    EXPECT_EQ(picker.asked, std::vector<PassportImageSource>{PassportImageSource::gallery});
    EXPECT_EQ(picker.lastOptions.maxWidth, 2400);
    EXPECT_EQ(picker.lastOptions.jpegQuality, 88);
    EXPECT_EQ(inCard<ClientPhotoMagnifier>(QStringLiteral("client-passport-picture"))->image().size(), QSize(300, 200));
    click(inCard<QWidget>(QStringLiteral("client-passport-remove")));
    ASSERT_TRUE(runUntil([&] { return caption() == QStringLiteral("Фото паспорта не выбрано"); }));
    EXPECT_FALSE(cards.passportCapture().capturedPicture);

    // A scan: the form says it runs in the background, then shows its file.
    click(inCard<QPushButton>(QStringLiteral("client-passport-scan")));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Сканирование паспорта запущено. Можно сохранить клиента и продолжать.";
    })) << view->state().statusMessage();
    ASSERT_EQ(scanner.runs.size(), 1u);
    ASSERT_TRUE(runUntil([&] { return caption() == QStringLiteral("Сканирование запущено"); }));
    EXPECT_NE(inCard<QLabel>(QStringLiteral("client-passport-scan-title")), nullptr);
    // While a scan runs a second one cannot be started, but a picture may still be chosen from the
    // gallery.
    EXPECT_FALSE(inCard<QPushButton>(QStringLiteral("client-passport-scan"))->isEnabled());
    EXPECT_TRUE(inCard<QPushButton>(QStringLiteral("client-passport-gallery"))->isEnabled());
    shots(card(), QStringLiteral("clients_card_passport_scanning"));
    const std::string scanned =
        writePassportJpeg(tempDir() / "scanned_passport.jpg", QSize(420, 300), QColor(230, 235, 240));
    scanner.runs[0].setValue(scanned);
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == "Скан паспорта готов"; }))
        << view->state().statusMessage();
    ASSERT_TRUE(runUntil([&] { return caption() == QStringLiteral("scanned_passport.jpg"); }));
    EXPECT_EQ(inCard<ClientPhotoMagnifier>(QStringLiteral("client-passport-picture"))->image().size(), QSize(420, 300));
    shots(card(), QStringLiteral("clients_card_passport_photo"));

    // The save takes the scan along as the new client's passport photo.
    type(inCard<QLineEdit>(QStringLiteral("client-card-last-name")), QStringLiteral("Орлова"));
    type(inCard<QLineEdit>(QStringLiteral("client-card-first-name")), QStringLiteral("Анна"));
    type(inCard<QLineEdit>(QStringLiteral("client-card-phone-field")), QStringLiteral("8 917 555-12-34"));
    click(inCard<QPushButton>(QStringLiteral("client-card-create")));
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == "Фото паспорта поставлено в очередь"; }))
        << view->state().statusMessage();
    // The capture is emptied by the save: neither the picture nor a pending scan stays behind, so
    // the next new client does not inherit this passport.
    EXPECT_FALSE(cards.passportCapture().capturedPicture);
    EXPECT_FALSE(cards.passportCapture().pendingScan);
    const std::vector<std::string> created = rows(
        "SELECT entity_id || '|' || json_extract(payload_json,'$.phone') FROM next_entity_cache WHERE "
        "entity_type='clients' AND json_extract(payload_json,'$.full_name')='Орлова Анна'");
    ASSERT_EQ(created.size(), 1u);
    // The id is the part before the first bar of the query's result. It is needed for the upload
    // path below, and the phone after the bar shows 8 917 555-12-34 stored as +79175551234.
    const std::string entityId = created.front().substr(0, created.front().find('|'));
    EXPECT_EQ(created.front(), entityId + "|+79175551234");
    ASSERT_TRUE(cards.selectedClient());
    // Joins four facts into one line: the kind, the local id of the selected client, the status,
    // and 1 for a data address that begins as a JPEG. LIKE gives 1 or 0 in SQLite, so the last
    // part works as a yes or no.
    EXPECT_EQ(rows("SELECT photo_kind || '|' || client_id || '|' || status || '|' || "
                   "(data_url LIKE 'data:image/jpeg;base64,%') FROM client_photo_outbox"),
              std::vector<std::string>{"passport|" + std::to_string(cards.selectedClient()->id) + "|Pending|1"});

    // A manual sync sends the client, then its passport photo.
    const std::string upload = "/api/clients/" + entityId + "/documents/upload";
    // The path contains the new client's id, so the route can be added only after the save. It
    // must be there before the sync, which uploads the photo to it.
    server.route("POST", upload,
                 FakeResponse::json(200, Json{{"document", Json{{"id", "8c1d0000-0000-4000-8000-0000000000e1"},
                                                                {"client_id", entityId},
                                                                {"type", "passport"},
                                                                {"revision", 1}}}}));
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));
    bool pushed = false;
    bool uploaded = false;
    for (const RecordedRequest& request : server.requests()) {
        // Two separate flags are used because one sync has to do both: push the client's command
        // and upload the photo. The photo's row then carries the status Applied and the document
        // id from the server's answer.
        if (request.path == "/api/sync/push" && request.body.contains("client_resolve_or_create")) pushed = true;
        if (request.method == "POST" && request.path == upload) uploaded = true;
    }
    EXPECT_TRUE(pushed);
    EXPECT_TRUE(uploaded);
    EXPECT_EQ(rows("SELECT status || '|' || server_document_id FROM client_photo_outbox"),
              std::vector<std::string>{"Applied|8c1d0000-0000-4000-8000-0000000000e1"});
    // The picker and the scanner are locals of this test, so the cards let go of them before they
    // are destroyed.
    cards.usePassportDevices(nullptr, nullptr);
    card()->done(QDialog::Accepted);
    ASSERT_TRUE(runUntil([] { return card() == nullptr; }));
}

TEST_F(ClientsSectionWindowTest, AScanStillRunningAtTheSaveIsAttachedToTheNewClientWhenItEnds) {
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    ScriptedPassportPicker picker;
    ScriptedPassportScanner scanner;
    ShellClientCards& cards = screen()->cards();
    cards.usePassportDevices(&picker, &scanner);
    ASSERT_NO_FATAL_FAILURE(newClientWithSource(false));
    click(inCard<QPushButton>(QStringLiteral("client-passport-scan")));
    ASSERT_EQ(scanner.runs.size(), 1u);
    type(inCard<QLineEdit>(QStringLiteral("client-card-last-name")), QStringLiteral("Зайцев"));
    type(inCard<QLineEdit>(QStringLiteral("client-card-first-name")), QStringLiteral("Пётр"));
    type(inCard<QLineEdit>(QStringLiteral("client-card-phone-field")), QStringLiteral("8 918 444-00-11"));
    // The client is created while the scan has no result yet. The status line then speaks of a
    // scan in the background, which tells this case from the save with a finished picture.
    click(inCard<QPushButton>(QStringLiteral("client-card-create")));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Сканирование паспорта идет в фоне. Можно продолжать оформление.";
    })) << view->state().statusMessage();
    ASSERT_TRUE(cards.selectedClient());
    // Kept as a copy, since the selection may change while the scan is still running. Its local id
    // is the key under which the running scan is looked up and the photo is queued.
    const ClientRecord saved = *cards.selectedClient();
    // The scan has moved from the form to the client: it is listed as running under the client's
    // id, the form's capture no longer holds it, and nothing is in the photo queue until it ends.
    EXPECT_TRUE(cards.passportScanRunning(saved.id));
    EXPECT_FALSE(cards.passportCapture().pendingScan) << "the form's capture went with the client";
    EXPECT_TRUE(rows("SELECT local_id FROM client_photo_outbox").empty());

    scanner.runs[0].setValue(writePassportJpeg(tempDir() / "late_scan.jpg", QSize(400, 280), QColor(225, 230, 238)));
    // The queue gets the scan (a background refresh may have taken the
    // status line since, so the log tells it).
    ASSERT_TRUE(runUntil([&] { return !cards.passportScanRunning(saved.id); }));
    // Checked once the scan is no longer listed for the client. The queued photo must carry the id
    // of the client saved earlier, and the log line after it names the same id.
    EXPECT_EQ(rows("SELECT photo_kind || '|' || client_id FROM client_photo_outbox"),
              std::vector<std::string>{"passport|" + std::to_string(saved.id)});
    EXPECT_NE(std::find(log.begin(), log.end(), "client_photo:queued client_id=" + std::to_string(saved.id)),
              log.end());
    cards.usePassportDevices(nullptr, nullptr);
    card()->done(QDialog::Accepted);
    ASSERT_TRUE(runUntil([] { return card() == nullptr; }));
}

}  // namespace
}  // namespace nurv::testing
