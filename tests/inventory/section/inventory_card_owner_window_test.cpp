// The bike card of the mounted inventory section against the fake server:
// a super-administrator gives unit 42 to a partner through "Владелец
// велосипеда" (the stored request, the server's log, the cached card by
// sqlite3 and the card's owner line after the reload), the server's
// refusals and a repeat after a lost answer, the card's "Обновить", and the
// add-inventory dialog's empty form.

#include "inventory/fleet/bike_owner_assignment.h"

#include "inventory/inventory_window_support.h"
#include "inventory_section_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace nurv::testing {
namespace {

constexpr const char* kPartnerKuznetsov = "7a110000-0000-4000-8000-00000000p001";
constexpr const char* kPartnerSever = "7a110000-0000-4000-8000-00000000p002";
const QString kOwnerDialog = QStringLiteral("bike-owner-change-dialog");
const QString kEditDialog = QStringLiteral("bike-edit-dialog");

// The share and terms version match those in bikeAnswer, so the list of partners and the answer to
// an assignment describe the same partner.
Json partnerRow(const char* id, const char* name, bool active) {
    return Json{{"id", id},      {"name", name},       {"share_bps", 3500},
                {"revision", 2}, {"terms_version", 1}, {"is_active", active}};
}

// Each test signs in, opens a card through the search and works the dialogs by clicks. The results
// are then read from three sides: the widgets, the requests recorded by the fake server, and the
// local database through rows().
class InventoryCardOwnerWindowTest : public InventorySectionFixture {
protected:
    // Signing in is left to the tests, since two of them set signInRole first. The partner list is
    // routed here because the owner dialog loads it on opening.
    void SetUp() override {
        InventorySectionFixture::SetUp();
        mountSection({});
        server.route(
            "GET", "/api/partner-rentals/partners",
            FakeResponse::json(200, Json{{"items", Json::array({partnerRow(kPartnerKuznetsov, "ИП Кузнецов", true),
                                                                partnerRow(kPartnerSever, "Север", false)})},
                                         {"limit", 100},
                                         {"offset", 0}}));
    }

    // A failed ASSERT leaves only this helper, not the test that called it. Callers that must stop
    // wrap the call in ASSERT_NO_FATAL_FAILURE. The check for an enabled widget matters because a
    // disabled one would ignore the click, and the test would fail later in some wait.
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // The card of the unit the search puts first.
    void openCardOf(const QString& query) {
        ASSERT_NO_FATAL_FAILURE(search(query));
        // The search result has to reach the table before the position of its first row is read.
        for (int turn = 0; turn < 3; ++turn) spinPending();
        DataListView* table = screen()->table();
        const QPoint at(120, table->visualRect(table->listModel()->index(0)).center().y());
        // The row is clicked first because the open button works on the selected unit.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        for (int turn = 0; turn < 3; ++turn) spinPending();
        click(screen()->findChild<QPushButton*>(QStringLiteral("inventory-open")));
        ASSERT_TRUE(runUntil([] { return shownDialog(kEditDialog) != nullptr; })) << view->state().statusMessage();
    }
    // "Изменить владельца" up to the loaded dialog.
    void openOwnerChange() {
        click(newestIn<QPushButton>(kEditDialog, QStringLiteral("bike-card-owner-change")));
        // The dialog appears before its data does. Waiting for the progress widget to go as well
        // keeps the tests from reading the choice or the labels too early.
        ASSERT_TRUE(runUntil([] {
            return shownDialog(kOwnerDialog) != nullptr &&
                   newestIn<QWidget>(kOwnerDialog, QStringLiteral("bike-owner-change-progress")) == nullptr;
        }));
    }
    static QString ownerText(const char* name) {
        QLabel* label = newestIn<QLabel>(kOwnerDialog, QString::fromUtf8(name));
        return label == nullptr ? QStringLiteral("<none>") : label->text();
    }
    static void choose(int index) {
        QComboBox* choice = newestIn<QComboBox>(kOwnerDialog, QStringLiteral("bike-owner-change-choice"));
        ASSERT_NE(choice, nullptr);
        choice->setCurrentIndex(index);
        // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the
        // signal is sent by hand to act as a real choice.
        emit choice->activated(index);
        for (int turn = 0; turn < 3; ++turn) spinPending();
    }
    // Matches the exact path of one bike, so requests for other bikes do not count. The pointers
    // refer to entries of the server's log, so they must be used before the log is cleared.
    std::vector<const RecordedRequest*> assignments(const std::string& bike) const {
        std::vector<const RecordedRequest*> found;
        for (const RecordedRequest& request : server.requests())
            if (request.path == "/api/partner-rentals/bikes/" + bike + "/assignment") found.push_back(&request);
        return found;
    }
    // The confirmation the server gives to an assignment. It names the active partner, the one
    // that choose(1) selects, and the caller supplies the bike's new revision.
    Json bikeAnswer(const std::string& bike, const std::string& name, std::int64_t revision) const {
        return Json{{"id", bike},
                    {"name", name},
                    {"status", "available"},
                    {"point_id", kInventoryPoint},
                    {"partner_id", kPartnerKuznetsov},
                    {"partner_name", "ИП Кузнецов"},
                    {"partner_share_bps", 3500},
                    {"partner_terms_version", 1},
                    {"revision", revision}};
    }
};

TEST_F(InventoryCardOwnerWindowTest, TheSuperAdministratorGivesUnit42ToAPartnerAndTheCardShowsIt) {
    // Must come before signIn. The role decides whether the card has the owner change button at
    // all; an administrator's card has none.
    signInRole = "super_admin";
    ASSERT_NO_FATAL_FAILURE(signIn());
    Json answer = bikeAnswer(kBike42, "Merida Big Nine", 4);
    answer["inventory_number"] = 42;
    answer["qr_code"] = kBike42Sticker;
    // The route has to be in place before the confirm button is clicked, as the request goes out
    // on that click.
    server.route("POST", std::string("/api/partner-rentals/bikes/") + kBike42 + "/assignment",
                 FakeResponse::json(200, answer));

    ASSERT_NO_FATAL_FAILURE(openCardOf(QStringLiteral("042")));
    QLabel* ownerRow = newestIn<QLabel>(kEditDialog, QStringLiteral("bike-card-value-owner"));
    ASSERT_NE(ownerRow, nullptr);
    EXPECT_EQ(ownerRow->text(), QStringLiteral("Свой велосипед"));
    ASSERT_NO_FATAL_FAILURE(openOwnerChange());

    EXPECT_EQ(ownerText("bike-owner-change-bike"), QStringLiteral("№ 42 · Merida Big Nine"));
    EXPECT_EQ(ownerText("bike-owner-change-current"), QStringLiteral("Сейчас: Свой велосипед"));
    QComboBox* choice = newestIn<QComboBox>(kOwnerDialog, QStringLiteral("bike-owner-change-choice"));
    ASSERT_NE(choice, nullptr);
    // The inactive partner is not offered; the bike's own owner is chosen.
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(0), QStringLiteral("Свой велосипед"));
    EXPECT_EQ(choice->itemText(1), QStringLiteral("ИП Кузнецов"));
    // Index 0 is the current owner, and confirming is disabled while the choice would change
    // nothing.
    EXPECT_EQ(choice->currentIndex(), 0);
    QPushButton* submit = newestIn<QPushButton>(kOwnerDialog, QStringLiteral("bike-owner-change-submit"));
    ASSERT_NE(submit, nullptr);
    EXPECT_EQ(submit->text(), QStringLiteral("Подтвердить владельца"));
    EXPECT_FALSE(submit->isEnabled());

    ASSERT_NO_FATAL_FAILURE(choose(1));
    saveLiveDialogShots(*shownDialog(kOwnerDialog), QStringLiteral("inventory_owner_change"));
    // The button is looked up again and the earlier pointer is not used, because taking the
    // pictures rebuilds the dialog and its widgets.
    click(newestIn<QPushButton>(kOwnerDialog, QStringLiteral("bike-owner-change-submit")));
    // After a confirmed assignment the dialog closes by itself, so its disappearance is the sign
    // of success.
    ASSERT_TRUE(runUntil([] { return shownDialog(kOwnerDialog) == nullptr; })) << server.requestLog();

    // One request, stored first and applied with the server's answer.
    const std::vector<std::string> intent = rows(
        "SELECT operation_id || '|' || actor_id || '|' || owner_label || '|' || state FROM "
        "next_partner_bike_assignment_intents WHERE bike_id = '" +
        std::string(kBike42) + "'");
    ASSERT_EQ(intent.size(), 1u);
    // The operation id is different on each run, so it is cut out of the stored row, up to the
    // first "|", and then expected in the request as well.
    const std::string operationId = intent[0].substr(0, intent[0].find('|'));
    EXPECT_EQ(intent[0], operationId + "|31|Партнёр: ИП Кузнецов|applied");
    const std::vector<const RecordedRequest*> sent = assignments(kBike42);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->method, "POST");
    // The whole body is compared, so an extra field would fail too. The expected revision 3 is the
    // one the bike had before the change; the answer raises it to 4.
    EXPECT_EQ(sent[0]->json(),
              (Json{{"expected_bike_revision", 3}, {"operation_id", operationId}, {"partner_id", kPartnerKuznetsov}}));
    // rfind with position 0 tests only the beginning of the header, because the rest of the token
    // varies.
    EXPECT_EQ(sent[0]->header("authorization").rfind("Bearer access-", 0), 0u);
    // The cached bike takes its revision and partner from the server's answer: 4, the partner's id
    // and the partner's name.
    EXPECT_EQ(rows("SELECT revision || '|' || json_extract(payload_json, '$.partner_id') || '|' || "
                   "json_extract(payload_json, '$.partner_name') FROM next_entity_cache WHERE entity_type = 'bikes' "
                   "AND entity_id = '" +
                   std::string(kBike42) + "'"),
              std::vector<std::string>{std::string("4|") + kPartnerKuznetsov + "|ИП Кузнецов"});

    // The card reloaded its bike: the new owner shows.
    ASSERT_TRUE(runUntil([] {
        // The label is looked up on each try, since the reload may replace the card's widgets.
        QLabel* row = newestIn<QLabel>(kEditDialog, QStringLiteral("bike-card-value-owner"));
        return row != nullptr && row->text() == QStringLiteral("Партнёр: ИП Кузнецов");
    }));
    saveLiveDialogShots(*shownDialog(kEditDialog), QStringLiteral("inventory_owner_change_card"));
}

// A refusal by code (409) ends the request: it is stored as rejected and cannot be sent again.
// After 403 and 503 it stays pending, and the dialog keeps the button for repeating it. The last
// part then repeats the 503 case with a server that confirms.
TEST_F(InventoryCardOwnerWindowTest, RefusalsAndALostAnswerKeepTheStoredRequestAsTheServerSays) {
    signInRole = "super_admin";
    ASSERT_NO_FATAL_FAILURE(signIn());
    struct Case {
        const char* query;
        const char* bike;
        int status;
        Json body;
        std::string message;
        std::string state;
        QString close;
        bool submitShown;
    };
    // Each case uses another bike, so the stored request of one case cannot affect the next within
    // the same sign-in.
    const std::vector<Case> cases{
        {"042", kBike42, 409, Json{{"detail", Json{{"code", "partner_bike_booked"}}}},
         "На велосипед есть действующая бронь. Сначала разреши её штатным способом.", "rejected|partner_bike_booked",
         QStringLiteral("Закрыть"), false},
        {"142", kBike142, 403, Json{{"detail", "forbidden"}},
         "Изменение владельца доступно только суперадминистратору. Проверь текущий аккаунт.", "pending|",
         QStringLiteral("Продолжить позже"), true},
        {"420", kBike420, 503, Json::object(),
         "Назначение не подтверждено. Заявка сохранена на этом компьютере; прежний владелец остаётся в карточке. "
         "После подключения повтори исходный запрос.",
         "pending|", QStringLiteral("Продолжить позже"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        server.route("POST", std::string("/api/partner-rentals/bikes/") + c.bike + "/assignment",
                     FakeResponse::json(c.status, c.body));
        ASSERT_NO_FATAL_FAILURE(openCardOf(QString::fromUtf8(c.query)));
        ASSERT_NO_FATAL_FAILURE(openOwnerChange());
        ASSERT_NO_FATAL_FAILURE(choose(1));
        click(newestIn<QPushButton>(kOwnerDialog, QStringLiteral("bike-owner-change-submit")));
        // The status label and the end of the progress are awaited together, so the texts below
        // belong to the finished attempt.
        ASSERT_TRUE(runUntil([] {
            return newestIn<QLabel>(kOwnerDialog, QStringLiteral("bike-owner-change-status")) != nullptr &&
                   newestIn<QWidget>(kOwnerDialog, QStringLiteral("bike-owner-change-progress")) == nullptr;
        })) << server.requestLog();
        EXPECT_EQ(ownerText("bike-owner-change-status").toStdString(), c.message);
        // The stored request is shown in all three cases, the rejected one included.
        EXPECT_EQ(ownerText("bike-owner-change-pending"), QStringLiteral("Сохранённая заявка: Партнёр: ИП Кузнецов"));
        EXPECT_EQ(newestIn<QPushButton>(kOwnerDialog, QStringLiteral("bike-owner-change-close"))->text(), c.close);
        EXPECT_EQ(newestIn<QPushButton>(kOwnerDialog, QStringLiteral("bike-owner-change-submit")) != nullptr,
                  c.submitShown);
        // ifnull turns a missing error code into empty text. Without it the whole joined value
        // would be NULL, as SQL's || gives NULL when either side is NULL.
        EXPECT_EQ(rows("SELECT state || '|' || ifnull(error_code, '') FROM next_partner_bike_assignment_intents "
                       "WHERE bike_id = '" +
                       std::string(c.bike) + "'"),
                  std::vector<std::string>{c.state});
        if (c.status == 409) saveLiveDialogShots(*shownDialog(kOwnerDialog), QStringLiteral("inventory_owner_refused"));
        // Closing the dialog does not drop a pending request. The save below and the repeat at the
        // end both rely on that.
        click(newestIn<QPushButton>(kOwnerDialog, QStringLiteral("bike-owner-change-close")));
        ASSERT_TRUE(runUntil([] { return shownDialog(kOwnerDialog) == nullptr; }));
        // The pending request blocks the card's own save.
        if (c.status == 403) {
            click(newestIn<QPushButton>(kEditDialog, QStringLiteral("bike-card-save")));
            // The refusal is reported in the section's status message, which has to mention the
            // owner assignment.
            ASSERT_TRUE(runUntil([this] {
                return view->state().statusMessage().find("назначение владельца") != std::string::npos;
            })) << view->state().statusMessage();
            ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
            for (int turn = 0; turn < 3; ++turn) spinPending();
            // The blocked save has queued nothing. Two assignments have been sent by now, so the
            // zero also shows that they do not pass through this outbox.
            EXPECT_EQ(rows("SELECT count(*) FROM next_outbox_events"), std::vector<std::string>{"0"});
            EXPECT_EQ(rows("SELECT json_extract(payload_json, '$.name') FROM next_entity_cache WHERE entity_type = "
                           "'bikes' AND entity_id = '" +
                           std::string(c.bike) + "'"),
                      std::vector<std::string>{"Stels Navigator 142"});
        }
        // The card is closed before the next round, so that openCardOf waits for a new card and
        // does not find the old one.
        if (QDialog* card = shownDialog(kEditDialog)) card->done(QDialog::Rejected);
        ASSERT_TRUE(runUntil([] { return shownDialog(kEditDialog) == nullptr; }));
    }

    // Reopened after the lost answer, the dialog repeats the stored request
    // unchanged; the server's confirmation applies it.
    Json answer = bikeAnswer(kBike420, "Forward Sporting 420", 3);
    // Replaces the 503 answer for the same path, so the next attempt is confirmed.
    server.route("POST", std::string("/api/partner-rentals/bikes/") + kBike420 + "/assignment",
                 FakeResponse::json(200, answer));
    ASSERT_NO_FATAL_FAILURE(openCardOf(QStringLiteral("420")));
    ASSERT_NO_FATAL_FAILURE(openOwnerChange());
    EXPECT_EQ(ownerText("bike-owner-change-pending"), QStringLiteral("Сохранённая заявка: Партнёр: ИП Кузнецов"));
    // With a stored request there is no choice of owner: the only thing to send is the request as
    // it was saved.
    EXPECT_EQ(newestIn<QComboBox>(kOwnerDialog, QStringLiteral("bike-owner-change-choice")), nullptr);
    QPushButton* repeat = newestIn<QPushButton>(kOwnerDialog, QStringLiteral("bike-owner-change-submit"));
    ASSERT_NE(repeat, nullptr);
    EXPECT_EQ(repeat->text(), QStringLiteral("Повторить сохранённый запрос"));
    saveLiveDialogShots(*shownDialog(kOwnerDialog), QStringLiteral("inventory_owner_repeat"));
    // The pictures rebuilt the dialog.
    click(newestIn<QPushButton>(kOwnerDialog, QStringLiteral("bike-owner-change-submit")));
    ASSERT_TRUE(runUntil([] { return shownDialog(kOwnerDialog) == nullptr; })) << server.requestLog();
    const std::vector<const RecordedRequest*> sent = assignments(kBike420);
    ASSERT_EQ(sent.size(), 2u);
    // Equal bodies mean the same operation_id and the same expected revision, so the repeat is the
    // same operation and not a second assignment.
    EXPECT_EQ(sent[1]->body, sent[0]->body);
    EXPECT_EQ(
        rows("SELECT state FROM next_partner_bike_assignment_intents WHERE bike_id = '" + std::string(kBike420) + "'"),
        std::vector<std::string>{"applied"});
}

// Signs in with the fixture's own role, unlike the two tests above, and therefore expects no owner
// change button.
TEST_F(InventoryCardOwnerWindowTest, AnAdministratorsCardRefreshesTheRentalDataAndOffersNoOwnerChange) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openCardOf(QStringLiteral("042")));
    EXPECT_EQ(newestIn<QPushButton>(kEditDialog, QStringLiteral("bike-card-owner-change")), nullptr);
    // Work started by the sign-in has to end first. Otherwise its requests and messages could be
    // taken for those of the refresh.
    ASSERT_TRUE(runUntil([this] { return !view->state().busy && !view->state().syncRunning; }));
    serving::FeedChange renamed;
    renamed.entityType = "bikes";
    renamed.entityId = kBike42;
    // One above the revision 3 that the device holds for this bike, so the change is newer than
    // the cached card.
    renamed.revision = 4;
    renamed.payload = Json{{"id", kBike42},          {"name", "Merida Big Nine (после ТО)"},
                           {"status", "available"},  {"point_id", kInventoryPoint},
                           {"inventory_number", 42}, {"qr_code", kBike42Sticker}};
    // The refresh first takes the snapshot the device owes since its point
    // binding (here it carries no table), then the feed.
    server.route("GET", "/api/sync/snapshot", FakeResponse::json(200, serving::snapshotAnswer(6, Json::object())));
    server.route("GET", "/api/sync/pull", FakeResponse::json(200, serving::feedPageAnswer(7, {renamed})));
    server.route("POST", "/api/sync/ack", FakeResponse::json(200, serving::acknowledgementAnswer()));
    // Cleared just before the click, so a pull found in the log afterwards belongs to this
    // refresh.
    server.clearRequests();
    const std::string before = view->state().statusMessage();
    click(newestIn<QPushButton>(kEditDialog, QStringLiteral("bike-card-refresh")));
    // The pull is awaited first because the idle check that follows is already true before the
    // refresh starts and would pass at once.
    ASSERT_TRUE(runUntil([this] {
        for (const RecordedRequest& request : server.requests())
            if (request.path == "/api/sync/pull") return true;
        return false;
    })) << server.requestLog();
    ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));
    EXPECT_NE(view->state().statusMessage(), before);
    // The rental data refresh reports the one change it took with the
    // workspace's counts.
    const WorkspaceLists& refreshed = view->state().lists.workspace;
    // "принято 1" is the single change in the feed page. The other two counts are taken from the
    // workspace, so the check does not depend on how many bikes and rentals the fixture holds.
    EXPECT_EQ(view->state().statusMessage(), "Прокат обновлен из Next API: принято 1, свободно " +
                                                 std::to_string(refreshed.freeBikeCount) + ", активно " +
                                                 std::to_string(refreshed.openRentals.size()));
    // The server's change of 42 reached the cache and the workspace.
    EXPECT_EQ(rows("SELECT revision || '|' || json_extract(payload_json, '$.name') FROM next_entity_cache WHERE "
                   "entity_type = 'bikes' AND entity_id = '" +
                   std::string(kBike42) + "'"),
              std::vector<std::string>{"4|Merida Big Nine (после ТО)"});
    // The cache and the list in memory are checked separately, since an updated row in the
    // database does not prove that the workspace was rebuilt from it.
    bool listed = false;
    for (const InventoryItemRecord& bike : view->state().lists.workspace.bikes)
        listed = listed || bike.name == "Merida Big Nine (после ТО)";
    EXPECT_TRUE(listed);
    shownDialog(kEditDialog)->done(QDialog::Rejected);
    ASSERT_TRUE(runUntil([] { return shownDialog(kEditDialog) == nullptr; }));

    // "Добавить инвентарь" after a selected unit: an empty form at the
    // user's point, without the card and its owner change.
    ASSERT_TRUE(runUntil([this] {
        // The button can be missing or disabled for a while after the card closes, and click would
        // fail on it, so both are awaited.
        auto* button = screen()->findChild<QPushButton*>(QStringLiteral("inventory-add"));
        return button != nullptr && button->isEnabled();
    }));
    click(screen()->findChild<QPushButton*>(QStringLiteral("inventory-add")));
    ASSERT_TRUE(runUntil([] { return shownDialog(QStringLiteral("add-inventory-dialog")) != nullptr; }));
    const QString add = QStringLiteral("add-inventory-dialog");
    // Unit 42 is still the last one opened. The missing card and the empty name show that nothing
    // of it is carried into the new form.
    EXPECT_EQ(newestIn<QWidget>(add, QStringLiteral("bike-card")), nullptr);
    EXPECT_EQ(newestIn<QPushButton>(add, QStringLiteral("bike-card-owner-change")), nullptr);
    // The add form and the edit card share object names such as "bike-card-name", so each lookup
    // is limited to the dialog by its name.
    QLineEdit* name = newestIn<QLineEdit>(add, QStringLiteral("bike-card-name"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->text().isEmpty());
    QComboBox* point = newestIn<QComboBox>(add, QStringLiteral("bike-card-point"));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->currentText(), QStringLiteral("Центр"));
    QComboBox* category = newestIn<QComboBox>(add, QStringLiteral("bike-card-category"));
    ASSERT_NE(category, nullptr);
    // Compares the value stored with the entry, not its visible text, so another label for the
    // category would not break the check.
    EXPECT_EQ(category->currentData().toString(), QStringLiteral("adult"));
}

}  // namespace
}  // namespace nurv::testing
