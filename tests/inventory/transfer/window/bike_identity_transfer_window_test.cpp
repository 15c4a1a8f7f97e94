// The number and QR transfer on the shell screen against the fake server:
// the signed-in administrator starts the transfer for a new bike, types 42,
// checks on the server, gives a reason and the word; the server gets the
// preview and the execution with both ids, the expected revisions, the
// preview token and the reason; after the pull the new bike's printed QR
// label reads back (zbarimg) as the old sticker's code.

#include "inventory/screens/transfer/identity_source_card_dialog.h"
#include "inventory/screens/transfer/identity_transfer_confirm_dialog.h"
#include "inventory/screens/transfer/shell_bike_identity_transfer.h"

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/store/entity_cache_store.h"
#include "core/sqlite/sqlite_database.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/state/app_shell_runtime.h"
#include "ui/records/bike_qr_label.h"

#include "app_shell_view_fixture.h"
#include "inventory/inventory_window_support.h"
#include "support/async_test.h"
#include "support/bike_identity_transfer_routes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace nurv::testing {
namespace {

// Plays the whole transfer in a live shell window: the fixture prepares the server's answers,
// starts the shell, fills the local cache and signs in through the login form, and each test then
// starts openBikeIdentityTransfer as a task and acts as the user in its dialogs. The same two
// cards are given to the fake server and to the cache with revisions 5 and 2, since the requests
// are expected to carry the revisions known locally. The outcome is read from the recorded
// requests, the server's swap flag and the cache. The server's card routes are set up before the
// sign-in.
constexpr const char* kTransferPoint = "7d1f0000-0000-4000-8000-000000000001";
constexpr const char* kTransferEmployee = "7d1f0000-0000-4000-8000-000000000002";
constexpr const char* kOldBike = "7d1f0000-0000-4000-8000-000000000010";
constexpr const char* kNewBike = "7d1f0000-0000-4000-8000-000000000011";
constexpr const char* kOldSticker = "KR-BIKE:7d1f0000-0000-4000-8000-000000000010";
constexpr const char* kNewSticker = "KR-BIKE:7d1f0000-0000-4000-8000-000000000011";

// Stands in for the sync work of the sign-in: each step ends at once and no snapshot is ever due.
// The sign-in can finish without sync routes on the fake server, and these steps do not touch the
// rows the test put into the cache.
class TransferSyncSteps final : public SignInSyncSteps {
public:
    QCoro::Task<int> importReferenceBootstrap() override { co_return 0; }
    QCoro::Task<void> pushOutboxEvents() override { co_return; }
    QCoro::Task<void> runPointScopeSnapshotIfRequired() override { co_return; }
    bool isAuthoritativeSnapshotDue() override { return false; }
    QCoro::Task<void> runAuthoritativeSnapshotSync() override { co_return; }
    QCoro::Task<void> syncThenRefreshCashDrawer() override { co_return; }
    QCoro::Task<void> syncCatalogSearchLearning() override { co_return; }
};

// The code a phone camera reads from the label as it is drawn on screen.
std::string scanTransferLabel(QWidget& label) {
    // The label gets its style and its full size before it is grabbed; a label that was not laid
    // out could be drawn cut off and the code would not read.
    label.ensurePolished();
    label.adjustSize();
    return scanQrImage(label.grab().toImage());
}

// One builder serves the server's card and the cached row, so both sides start with the same
// fields. The id is not part of it and is added for the cache by put.
Json transferBikePayload(const char* name, const char* status, int number, const char* sticker) {
    return Json{{"name", name}, {"status", status},           {"inventory_number", number}, {"qr_code", sticker},
                {"size", "L"},  {"point_id", kTransferPoint}, {"category", "Горные"},       {"price", 350}};
}

class BikeIdentityTransferWindowTest : public AppShellViewTest {
protected:
    // The runtime gets only the address of this object, so it is a member of the fixture and
    // outlives the shell that TearDown takes apart.
    TransferSyncSteps steps;

    void TearDown() override {
        // A test that stops at a failed assertion can leave a dialog open, and closing one may let
        // the flow show the next. Each round closes what is visible and lets the flow react; the
        // fixed number of rounds means this cannot go on forever.
        for (int round = 0; round < 3; ++round) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                    dialog->done(QDialog::Rejected);
            spinPending();
        }
        // The base goes last, so that open dialogs are closed while the shell behind them still
        // exists.
        AppShellViewTest::TearDown();
    }

    void signInAsAdministrator() {
        SessionUser admin;
        admin.id = "41";
        admin.login = "irina";
        admin.role = "admin";
        admin.fullName = "Ирина Волкова";
        admin.employeeText = kTransferEmployee;
        // Derived from the same text as the line above, so the two forms of the employee id cannot
        // disagree.
        admin.employeeNumber = employeeNumberOfText(kTransferEmployee);
        admin.permissions = R"({"__complete":true,"inventory":{"access":true,"create":true,"edit":true}})";
        admin.active = true;
        // The answers have to be in place before showAndStart, because the shell may call the
        // server as soon as it runs.
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-7", "refresh-7", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(admin)));
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-7"},
                                                  {"api_key", "device-key-7"},
                                                  {"point_id", kTransferPoint},
                                                  {"scope_all", false}}));
        // A refresh hands out access-8 in place of access-7, which is why the tests check only the
        // beginning of the token in the requests.
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-8", "refresh-8", "bearer"})));
        // Set before the start, so that no sign-in can run with the real sync steps.
        view->runtime().session.syncOverride = &steps;
        showAndStart();
        // Startup has to settle before the cache is filled and the login form is used.
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            const auto put = [&](const char* type, const std::string& id, Json payload, std::int64_t revision) {
                // The id goes into the payload as well as into the row key. The payload is taken
                // by value because it is changed here.
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, revision, "upsert");
            };
            // The rows refer to each other: the user names the employee, and the employee and both
            // bikes name this point.
            put("rental_points", kTransferPoint, {{"name", "Набережная"}}, 1);
            put("employees", kTransferEmployee, {{"name", "Волкова Ирина"}, {"point_id", kTransferPoint}}, 1);
            put("users", "41", {{"username", "irina"}, {"employee_id", kTransferEmployee}}, 1);
            // Revisions 5 and 2 have to equal those of the server's cards in the tests; they come
            // back as the expected revisions in the requests.
            put("bikes", kOldBike, transferBikePayload("Stels Navigator", "sold", 42, kOldSticker), 5);
            put("bikes", kNewBike, transferBikePayload("Forward Sporting 2026", "available", 318, kNewSticker), 2);
        });
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("irina"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        // Enter in the password field submits the form, so no button is needed.
        QTest::keyClick(password, Qt::Key_Return);
        ASSERT_TRUE(runUntil([this] { return view->workspaceFrame() != nullptr && !view->state().busy; }))
            << view->state().statusMessage();
        // The sign-in's background refresh ends with its own status line;
        // the transfer's line must not race it.
        ASSERT_TRUE(runUntil([this] {
            // Either result ends the wait, a time of success or an error text, so a failed refresh
            // does not hold the test until the timeout.
            const SignInState& signIn = view->state().signIn;
            return signIn.lastSuccessfulSyncAt.has_value() || !signIn.lastSyncErrorText.empty();
        })) << view->state().statusMessage();
    }

    std::string lastLogLines() const {
        std::string text = view->state().statusMessage();
        for (std::size_t i = log.size() > 8 ? log.size() - 8 : 0; i < log.size(); ++i) text += "\n" + log[i];
        return text;
    }

    // Reads the cache anew on each call, so a call after the transfer shows the new state, while a
    // record taken earlier keeps its old values. An unknown id gives an empty result.
    std::optional<InventoryItemRecord> cachedBike(const char* id) {
        for (const InventoryItemRecord& bike : view->runtime().services.listReader.get().listCachedBikes())
            if (bike.local_ref == std::optional<std::string>(id)) return bike;
        return std::nullopt;
    }
};

TEST_F(BikeIdentityTransferWindowTest, TheOldStickerOpensTheNewBikeAfterTheTransfer) {
    serving::TransferBikeCard oldCard{kOldBike, 5, transferBikePayload("Stels Navigator", "sold", 42, kOldSticker)};
    serving::TransferBikeCard newCard{kNewBike, 2,
                                      transferBikePayload("Forward Sporting 2026", "available", 318, kNewSticker)};
    FakeBikeIdentityTransferRoutes routes(server, oldCard, newCard);
    signInAsAdministrator();
    const std::optional<InventoryItemRecord> target = cachedBike(kNewBike);
    ASSERT_TRUE(target);
    ASSERT_EQ(target->revision, 2);
    // Forgets the requests of the sign-in, so that what is searched and counted below belongs to
    // the transfer.
    server.clearRequests();

    // The task runs while the test goes on, because the flow waits for the answers given in its
    // dialogs below.
    StartedTask<void> flow(openBikeIdentityTransfer(QPointer<QWidget>(view.get()), &view->runtime(), *target));
    ASSERT_TRUE(runUntil([] { return shownWidget<IdentitySourceCardDialog>() != nullptr; })) << lastLogLines();
    IdentitySourceCardDialog* source = shownWidget<IdentitySourceCardDialog>();
    QTest::keyClicks(source->findChild<QLineEdit*>(QStringLiteral("bike-identity-source-number")),
                     QStringLiteral("42"));
    auto* next = source->findChild<QPushButton*>(QStringLiteral("bike-identity-source-continue"));
    ASSERT_TRUE(next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);

    ASSERT_TRUE(runUntil([] { return shownWidget<IdentityTransferConfirmDialog>() != nullptr; }))
        << view->state().statusMessage();
    // By the time the confirmation is open the server has been asked for one preview, and nothing
    // has been executed yet.
    EXPECT_EQ(server.requestCount(FakeBikeIdentityTransferRoutes::kPreviewPath), 1u);
    EXPECT_EQ(server.requestCount(FakeBikeIdentityTransferRoutes::kExecutePath), 0u);
    IdentityTransferConfirmDialog* confirm = shownWidget<IdentityTransferConfirmDialog>();
    auto* submit = confirm->findChild<QPushButton*>(QStringLiteral("bike-identity-transfer-submit"));
    confirm->findChild<QPlainTextEdit*>(QStringLiteral("bike-identity-transfer-reason"))
        ->insertPlainText(QStringLiteral("Старая наклейка переклеена на новый велосипед"));
    // A good reason alone does not open the button; the word is still missing.
    EXPECT_FALSE(submit->isEnabled());
    confirm->findChild<QLineEdit*>(QStringLiteral("bike-identity-transfer-confirmation"))
        ->insert(QStringLiteral("ПЕРЕНЕСТИ"));
    ASSERT_TRUE(submit->isEnabled());
    QTest::mouseClick(submit, Qt::LeftButton);
    // The end of the flow and the end of the busy state are waited for separately, as the cache
    // and the status line are read after both.
    ASSERT_TRUE(runUntil([&] { return flow.done(); })) << view->state().statusMessage();
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));

    // Both requests with the session token and the device identity.
    const RecordedRequest* preview = nullptr;
    const RecordedRequest* execute = nullptr;
    for (const RecordedRequest& request : server.requests()) {
        if (request.path == FakeBikeIdentityTransferRoutes::kPreviewPath) preview = &request;
        if (request.path == FakeBikeIdentityTransferRoutes::kExecutePath) execute = &request;
    }
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(execute, nullptr) << server.requestLog();
    EXPECT_EQ(preview->method, "POST");
    // The whole body is compared, so a field too many would fail as well.
    EXPECT_EQ(preview->json(), (Json{{"source_bike_id", kOldBike},
                                     {"target_bike_id", kNewBike},
                                     {"source_expected_revision", 5},
                                     {"target_expected_revision", 2}}));
    // This body is checked field by field, because its operation id is not known in advance.
    const Json body = execute->json();
    EXPECT_EQ(body["source_bike_id"], kOldBike);
    EXPECT_EQ(body["target_bike_id"], kNewBike);
    EXPECT_EQ(body["source_expected_revision"], 5);
    EXPECT_EQ(body["target_expected_revision"], 2);
    EXPECT_EQ(body["preview_token"], FakeBikeIdentityTransferRoutes::kToken);
    EXPECT_EQ(body["reason"], "Старая наклейка переклеена на новый велосипед");
    EXPECT_EQ(body["confirmation"], "ПЕРЕНЕСТИ");
    // 36 characters is the length of a UUID written with its four hyphens; the value itself is not
    // checked.
    EXPECT_EQ(body["operation_id"].get<std::string>().size(), 36u);
    for (const RecordedRequest* request : {preview, execute}) {
        EXPECT_TRUE(request->header("Authorization").starts_with("Bearer access-")) << request->path;
        EXPECT_EQ(request->header("X-Device-Id"), "windows-desk-7") << request->path;
    }
    // The server's side of the exchange; the checks below look at the local side.
    EXPECT_TRUE(routes.swapped());

    // The pull brought the swapped cards: the old sticker now opens the new bike.
    EXPECT_EQ(view->state().statusMessage(), "Номер 042 и QR перенесены на «Forward Sporting 2026».");
    // Read again from the cache, because target is still the card as it was before the transfer.
    const std::optional<InventoryItemRecord> swapped = cachedBike(kNewBike);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(swapped->inventory_number, 42);
    // The card had revision 2, so 3 shows that the cache took the server's changed card and did
    // not only repaint the number.
    EXPECT_EQ(swapped->revision, 3);
    std::unique_ptr<QWidget> label(buildBikeQrLabel(*swapped));
    label->show();
    // The sticker text contains the id of the old bike, yet it is read from the label of the new
    // one: the label has to draw the stored code and not build one from the card's own id.
    EXPECT_EQ(scanTransferLabel(*label), kOldSticker);
    const std::optional<InventoryItemRecord> old = cachedBike(kOldBike);
    ASSERT_TRUE(old);
    // The two cards trade places: the old bike gets the sticker and the number 318 that the new
    // one had, so neither card is left without them.
    EXPECT_EQ(old->qr_code, kNewSticker);
    EXPECT_EQ(old->inventory_number, 318);
}

TEST_F(BikeIdentityTransferWindowTest, BlockersLeaveBothCardsAsTheyWere) {
    serving::TransferBikeCard oldCard{kOldBike, 5, transferBikePayload("Stels Navigator", "sold", 42, kOldSticker)};
    serving::TransferBikeCard newCard{kNewBike, 2,
                                      transferBikePayload("Forward Sporting 2026", "available", 318, kNewSticker)};
    FakeBikeIdentityTransferRoutes routes(server, oldCard, newCard);
    // Set before the flow starts, so that the preview already brings the blocker to the dialog.
    routes.setBlockers(
        Json::array({Json{{"code", "bike_has_active_booking"}, {"message", "На велосипед есть бронь"}}}));
    signInAsAdministrator();
    const std::optional<InventoryItemRecord> target = cachedBike(kNewBike);
    ASSERT_TRUE(target);
    StartedTask<void> flow(openBikeIdentityTransfer(QPointer<QWidget>(view.get()), &view->runtime(), *target));
    ASSERT_TRUE(runUntil([] { return shownWidget<IdentitySourceCardDialog>() != nullptr; })) << lastLogLines();
    IdentitySourceCardDialog* source = shownWidget<IdentitySourceCardDialog>();
    // Typed with the zero as it is shown on screen, and still the card numbered 42 is found.
    QTest::keyClicks(source->findChild<QLineEdit*>(QStringLiteral("bike-identity-source-number")),
                     QStringLiteral("042"));
    QTest::mouseClick(source->findChild<QPushButton*>(QStringLiteral("bike-identity-source-continue")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([] { return shownWidget<IdentityTransferConfirmDialog>() != nullptr; }))
        << lastLogLines() << server.requestLog();
    IdentityTransferConfirmDialog* confirm = shownWidget<IdentityTransferConfirmDialog>();
    confirm->findChild<QPlainTextEdit*>(QStringLiteral("bike-identity-transfer-reason"))
        ->insertPlainText(QStringLiteral("Старая наклейка"));
    confirm->findChild<QLineEdit*>(QStringLiteral("bike-identity-transfer-confirmation"))
        ->insert(QStringLiteral("ПЕРЕНЕСТИ"));
    // The reason and the word are as good as in the successful transfer, so it is the blocker that
    // keeps the button closed.
    EXPECT_FALSE(confirm->findChild<QPushButton*>(QStringLiteral("bike-identity-transfer-submit"))->isEnabled());
    QTest::mouseClick(confirm->findChild<QPushButton*>(QStringLiteral("bike-identity-transfer-cancel")),
                      Qt::LeftButton);
    // The cancel has to end the whole flow and not just close the dialog.
    ASSERT_TRUE(runUntil([&] { return flow.done(); }));
    // No execution was sent, so the server swapped nothing and the cached new bike below still has
    // its own sticker.
    EXPECT_EQ(server.requestCount(FakeBikeIdentityTransferRoutes::kExecutePath), 0u);
    EXPECT_FALSE(routes.swapped());
    EXPECT_EQ(cachedBike(kNewBike)->qr_code, kNewSticker);
}

}  // namespace
}  // namespace nurv::testing
