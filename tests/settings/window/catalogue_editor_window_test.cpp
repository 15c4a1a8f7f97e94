// A super-administrator opens «Центр управления» → «Справочники» →
// «Статусы», renames a status, moves another one down and saves with a
// reason: the fake engine receives the PUT with the expected revision and the
// new order, the workspace's status words change at once; the journal's
// «Вернуть этот вариант» sends the rollback, and the main database holds the
// envelope of the new revision. Without the catalogue engine the section
// lists only the older pages. Screenshots of the workspace, light and dark.

#include "navigation/settings/catalogs_workspace.h"
#include "settings/screens/catalogs/control_centre_catalogues.h"
#include "settings/screens/control/settings_control_wiring.h"
#include "shell/state/shell_catalog_engine.h"
#include "shell/state/workspace_point_switch.h"
#include "ui/status_labels.h"
#include "ui/theme/app_colors.h"

#include "rental_settings_window_fixture.h"
#include "support/catalog_engine_routes.h"
#include "ui_screenshots.h"

#include <QScrollArea>
#include <QScrollBar>

namespace nurv::testing {
namespace {

// Puts on top of catalogRecord the two keys these tests need. A nullptr parent becomes a JSON
// null, so the root of a tree carries "parent_id": null and does not merely lack the key.
Json statusRecord(const std::string& id, const std::string& title, Json parent, Json properties) {
    Json made = catalogRecord(id, title, true, std::move(properties));
    made["parent_id"] = std::move(parent);
    made["system"] = true;
    return made;
}

// The window with a fake catalogue engine behind it. The engine is not trusted by default: a test
// calls trustEngine first if it wants the shared catalogues, and the test of the older pages
// leaves that call out.
class CatalogueEditorWindowTest : public RentalSettingsWindowTest {
protected:
    void SetUp() override {
        RentalSettingsWindowTest::SetUp();
        // Both installers work on the view, so they follow the base set-up.
        installSettingsControlScreens(*view);
        installControlCentreCataloguePages(*view);
    }
    void TearDown() override {
        RentalSettingsWindowTest::TearDown();
        // The status words in force are the process's: the next test starts without them.
        setStatusLabelTable(StatusLabelTable{});
    }
    // Hands the runtime the keyring of the same signer the fake engine was built with, so the
    // signatures of the published documents match it. The lambda holds the fixture and asks the
    // signer at each call, not once here. The tests call this before they sign in.
    void trustEngine() {
        view->runtime().catalogEngine.loadKeyring = [this]() -> std::optional<PinnedRuleKeyring> {
            return signer.keyring();
        };
    }
    // An ASSERT here leaves only this function, not the test that called it. Callers therefore
    // wrap the call in ASSERT_NO_FATAL_FAILURE, as they do with giveReason.
    void openCatalogues() {
        ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-catalogs")));
        ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("nurv-catalogs-workspace")) != nullptr; }));
    }
    // Copies the recorded requests whose method and path both match exactly, in the order the
    // server lists them. A rollback's POST to the longer path is thus never counted among the
    // PUTs, and an empty result shows that nothing was saved.
    std::vector<RecordedRequest> catalogRequests(const std::string& method, const std::string& path) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& r : server.requests())
            if (r.method == method && r.path == path) found.push_back(r);
        return found;
    }
    // Answers the question for a reason that a save or a rollback raises. It waits for the field
    // first, since the question need not be up when the click returns, and it ends with the
    // confirming click: the caller waits for the engine's answer through the notice.
    void giveReason(const QString& reason) {
        QLineEdit* field = nullptr;
        // The predicate also assigns, so once the wait succeeds `field` points at the shown line
        // edit.
        ASSERT_TRUE(
            runUntil([&] { return (field = shown<QLineEdit>(QStringLiteral("nurv-catalog-reason"))) != nullptr; }));
        field->setFocus();
        typeText(field, reason);
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-reason-confirm")));
    }

    // Declared before the engine on purpose: members are built in this order and destroyed in
    // reverse, so the signer the engine is given exists first and goes last.
    CatalogSigner signer;
    FakeCatalogEngineRoutes engine{server, signer};
};

TEST_F(CatalogueEditorWindowTest, AStatusIsRenamedMovedPublishedAndRolledBack) {
    trustEngine();
    // One root and three children, at places 0 to 3. Only the children carry an entity and a
    // stage, the pair by which statusLabel is asked for a word further down.
    engine.publish(catalogDocumentJson(
        "status", 1,
        Json::array({statusRecord("st_rental", "Прокат", nullptr, Json::object()),
                     statusRecord("st_active", "Активен", "st_rental", Json{{"entity", "rental"}, {"stage", "active"}}),
                     statusRecord("st_closed", "Закрыт", "st_rental", Json{{"entity", "rental"}, {"stage", "closed"}}),
                     statusRecord("st_annulled", "Аннулирован", "st_rental",
                                  Json{{"entity", "rental"}, {"stage", "annulled"}})})));
    ASSERT_NO_FATAL_FAILURE(openCatalogues());
    // Two of the four older entries that the test without the engine finds listed; the other two,
    // expense_category and legacy_part_category, are not checked here.
    for (const char* older : {"legacy_rental_categories", "legacy_service_category"})
        EXPECT_EQ(shown(QStringLiteral("nurv-catalogs-entry-") + older), nullptr) << older;
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-status")));
    QLineEdit* title = nullptr;
    ASSERT_TRUE(runUntil(
        [&] { return (title = shown<QLineEdit>(QStringLiteral("nurv-catalog-title-st_annulled"))) != nullptr; }));
    EXPECT_EQ(labelText(QStringLiteral("nurv-catalog-header")), QStringLiteral("Статусы · Ревизия 1"));
    // Statuses are neither hidden, added nor merged.
    EXPECT_EQ(shown(QStringLiteral("nurv-catalog-enabled-st_active")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("nurv-catalog-new-title")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("nurv-catalog-merge-st_active")), nullptr);

    title->setFocus();
    // With the old title selected, the typed word replaces it; otherwise the letters would be
    // added to «Аннулирован».
    title->selectAll();
    typeText(title, QStringLiteral("Отменён"));
    // Swaps st_active (place 1) with st_closed (place 2). The move comes after the typing in
    // another row, so the title not yet saved has to outlast the change of order.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-down-st_active")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-save")));
    ASSERT_NO_FATAL_FAILURE(giveReason(QStringLiteral("Понятнее для кассы")));
    // The notice appears with the new revision, so the wait covers the whole way to the engine and
    // back. If it runs out, the page's own problem text is printed with the failure.
    ASSERT_TRUE(runUntil([this] {
        return labelText(QStringLiteral("nurv-catalog-notice")) == QStringLiteral("Сохранено: ревизия 2.");
    })) << labelText(QStringLiteral("nurv-catalog-problem")).toStdString();

    const std::vector<RecordedRequest> puts = catalogRequests("PUT", "/api/v3/catalogs/status");
    // The rename and the move travel together in a single request, which names revision 1, the one
    // the person was editing.
    ASSERT_EQ(puts.size(), 1u);
    const Json body = puts[0].json();
    EXPECT_EQ(body.at("expected_revision"), 1);
    EXPECT_EQ(body.at("reason"), "Понятнее для кассы");
    std::vector<std::string> order;
    for (const Json& record : body.at("records")) order.push_back(record.at("id").get<std::string>());
    EXPECT_EQ(order, (std::vector<std::string>{"st_rental", "st_closed", "st_active", "st_annulled"}));
    // st_annulled was not moved, so it is still the last record, at place 3.
    EXPECT_EQ(body.at("records")[3].at("title"), "Отменён");
    // The rental lists' word for an annulled rental is the published one at once.
    EXPECT_EQ(statusLabel("rental", "annulled", "Аннулирован"), "Отменён");

    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-open-journal")));
    // The journal has to show revision 2 as the current one before the older revision is restored.
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("nurv-catalog-current-2")) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-restore-1")));
    ASSERT_NO_FATAL_FAILURE(giveReason(QStringLiteral("Вернули прежние слова")));
    // A rollback does not return the counter to 1: the old content is published again as a new
    // revision, 3.
    ASSERT_TRUE(runUntil([this] {
        return labelText(QStringLiteral("nurv-catalog-notice")) == QStringLiteral("Сохранено: ревизия 3.");
    })) << labelText(QStringLiteral("nurv-catalog-problem")).toStdString();
    const std::vector<RecordedRequest> rollbacks = catalogRequests("POST", "/api/v3/catalogs/status/rollback");
    ASSERT_EQ(rollbacks.size(), 1u);
    // The two numbers differ in role: 1 is the revision whose content is wanted, 2 is the one in
    // force that the rollback expects to replace.
    EXPECT_EQ(rollbacks[0].json().at("to_revision"), 1);
    EXPECT_EQ(rollbacks[0].json().at("expected_revision"), 2);
    EXPECT_EQ(rollbacks[0].json().at("reason"), "Вернули прежние слова");
    // Revision 1's title and the word passed in are the same, so this line shows that «Отменён» is
    // no longer in force.
    EXPECT_EQ(statusLabel("rental", "annulled", "Аннулирован"), "Аннулирован");
    // Reads the stored envelope straight from the database file, past the window. The lines come
    // back as text, hence "3" and not the number.
    EXPECT_EQ(sqlite3Lines(*database->filePath(),
                           "SELECT json_extract(value, '$.document.revision') FROM app_meta WHERE key = "
                           "'nurv3.catalog.41.status.v1'"),
              (std::vector<std::string>{"3"}));

    // The statuses' editor again, then each theme: the switch restyles the
    // shown editor in place.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-referral_source")));
    spinPending();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-status")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("nurv-catalog-title-st_active")) != nullptr; }));
    // A QPointer turns null when its widget is destroyed. If a theme switch built the editor anew,
    // the comparison below would fail even if the new field happened to get the old address.
    const QPointer<QWidget> editor = shown(QStringLiteral("nurv-catalog-title-st_active"));
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        spinPending();
        EXPECT_EQ(shown(QStringLiteral("nurv-catalog-title-st_active")), editor.data());
        QWidget* workspace = shown(QStringLiteral("nurv-catalogs-workspace"));
        ASSERT_NE(workspace, nullptr);
        EXPECT_TRUE(saveScreenshot(*workspace->parentWidget(), dark ? QStringLiteral("catalogs_workspace_dark")
                                                                    : QStringLiteral("catalogs_workspace_light")));
    }
    // The theme is set for the whole application, not for this window, so light is put back.
    setAppDarkMode(false);
}

// A save keeps the page as the person left it: the chosen entry, the
// scrolled page and the row under the pointer stay where they were, and the
// next click on another entry chooses it.
TEST_F(CatalogueEditorWindowTest, ASaveKeepsTheChosenEntryAndTheScrolledPage) {
    trustEngine();
    Json records = Json::array({statusRecord("st_rental", "Прокат", nullptr, Json::object())});
    // With the root this makes 25 rows, enough for the page to scroll, and st_20 lies far down
    // among them.
    for (int i = 1; i <= 24; ++i)
        records.push_back(statusRecord("st_" + std::to_string(i), "Статус " + std::to_string(i), "st_rental",
                                       Json{{"entity", "rental"}, {"stage", "stage_" + std::to_string(i)}}));
    engine.publish(catalogDocumentJson("status", 1, records));
    ASSERT_NO_FATAL_FAILURE(openCatalogues());
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-status")));
    QLineEdit* title = nullptr;
    ASSERT_TRUE(
        runUntil([&] { return (title = shown<QLineEdit>(QStringLiteral("nurv-catalog-title-st_20"))) != nullptr; }));
    spinPending();
    auto* frame = qobject_cast<QScrollArea*>(shown(QStringLiteral("superadmin-center-page-frame")));
    ASSERT_NE(frame, nullptr);
    QScrollBar* bar = frame->verticalScrollBar();
    // A scroll bar clamps its value to the maximum, so on a shorter page the 150 set next would
    // not be reached.
    ASSERT_GT(bar->maximum(), 150) << "the statuses' page scrolls";
    bar->setValue(150);
    spinPending();
    title->setFocus(Qt::MouseFocusReason);
    title->selectAll();
    typeText(title, QStringLiteral("Выдан"));
    spinPending();
    // (The click brings «Сохранить» into sight first.)
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-save")));
    // The place to keep is read only now, because the click on save may itself have scrolled the
    // page away from 150.
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    // Measured against the frame and not the scrolled content, so it changes both when the page
    // scrolls and when rows above grow or shrink. An equal bar value alone would miss the second
    // case.
    const QPoint titleAt = title->mapTo(frame, QPoint(0, 0));
    ASSERT_NO_FATAL_FAILURE(giveReason(QStringLiteral("Короче")));
    ASSERT_TRUE(runUntil([this] {
        return labelText(QStringLiteral("nurv-catalog-notice")) == QStringLiteral("Сохранено: ревизия 2.");
    })) << labelText(QStringLiteral("nurv-catalog-problem")).toStdString();
    // Lets the work queued behind the notice finish, so that the checks see the page settled.
    spinPending();
    auto* workspace = qobject_cast<CatalogsWorkspace*>(shown(QStringLiteral("nurv-catalogs-workspace")));
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->chosenKey(), "status");
    EXPECT_EQ(labelText(QStringLiteral("nurv-catalog-header")), QStringLiteral("Статусы · Ревизия 2"));
    EXPECT_EQ(shown(QStringLiteral("superadmin-center-page-frame")), frame) << "the page is not built anew";
    EXPECT_EQ(bar->value(), scrolled);
    // Looked up again by name: the row's field may be a new widget after the save, as long as it
    // shows the saved title at the same place.
    QLineEdit* saved = shown<QLineEdit>(QStringLiteral("nurv-catalog-title-st_20"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->text(), QStringLiteral("Выдан"));
    EXPECT_EQ(saved->mapTo(frame, QPoint(0, 0)), titleAt) << "the row stays under the pointer";

    // One click and no wait for the choice: a click lost to a late redraw of the list would leave
    // "status" chosen.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-referral_source")));
    EXPECT_EQ(workspace->chosenKey(), "referral_source") << "the first click after the save chooses";
}

// A renamed status not yet saved holds a section switch and a point
// switch: «Вернуться» keeps the page and the typed title, «Закрыть без
// сохранения» drops the change and lets the window go on.
TEST_F(CatalogueEditorWindowTest, ARenamedStatusAsksBeforeTheSectionIsLeft) {
    trustEngine();
    engine.publish(catalogDocumentJson("status", 1,
                                       Json::array({statusRecord("st_annulled", "Аннулирован", nullptr,
                                                                 Json{{"entity", "rental"}, {"stage", "annulled"}})})));
    ASSERT_NO_FATAL_FAILURE(openCatalogues());
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-status")));
    QLineEdit* title = nullptr;
    ASSERT_TRUE(runUntil(
        [&] { return (title = shown<QLineEdit>(QStringLiteral("nurv-catalog-title-st_annulled"))) != nullptr; }));
    title->setFocus();
    title->selectAll();
    typeText(title, QStringLiteral("Отменён"));
    spinPending();

    // The answer is named before the switch that raises the question. What openSection returns is
    // dropped, as the test judges by what stays on the screen.
    answerQuestion(QStringLiteral("confirmDiscardBack"));
    static_cast<void>(openSection(&view->state(), AppSection::clients));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("confirmDiscardDialog")) == nullptr; }));
    spinPending();
    ASSERT_NE(shown(QStringLiteral("superadmin-control-centre")), nullptr);
    // The same widget, not just the same text: staying must not rebuild the editor.
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("nurv-catalog-title-st_annulled")), title);
    EXPECT_EQ(title->text(), QStringLiteral("Отменён"));
    // Another point asks the same, and «Вернуться» keeps the point too.
    const auto pointId = [this] { return view->state().selectedPoint ? view->state().selectedPoint->id : -1; };
    // The point before the switch, or -1 if none is chosen. A switch let through would leave 77
    // instead.
    const std::int64_t point = pointId();
    // The title is still unsaved after the first «Вернуться», so the same change raises the
    // question a second time.
    answerQuestion(QStringLiteral("confirmDiscardBack"));
    static_cast<void>(switchWorkspacePoint(&view->state(), RentalPoint{77, "Сосновый бор"}));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("confirmDiscardDialog")) == nullptr; }));
    spinPending();
    EXPECT_EQ(pointId(), point);
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("nurv-catalog-title-st_annulled")), title);
    EXPECT_EQ(title->text(), QStringLiteral("Отменён"));

    // Now the other answer: the section switch that was held above goes through, and the control
    // centre disappears.
    answerQuestion(QStringLiteral("confirmDiscardClose"));
    static_cast<void>(openSection(&view->state(), AppSection::clients));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("superadmin-control-centre")) == nullptr; }));
    // Covers the whole test: neither the two returns nor the discard sent the typed title to the
    // engine.
    EXPECT_TRUE(catalogRequests("PUT", "/api/v3/catalogs/status").empty());
}

// Neither trustEngine nor publish is called, so the runtime has no keyring from this fixture and
// no catalogue to show.
TEST_F(CatalogueEditorWindowTest, WithoutTheEngineOnlyTheOlderPagesAreListed) {
    ASSERT_NO_FATAL_FAILURE(openCatalogues());
    for (const char* older :
         {"legacy_rental_categories", "expense_category", "legacy_service_category", "legacy_part_category"})
        EXPECT_NE(shown(QStringLiteral("nurv-catalogs-entry-") + older), nullptr) << older;
    // The entries that come with the engine. The first test opens two of them, status and
    // referral_source, by the same names.
    for (const char* shared : {"payment_method", "point_profile", "menu", "status", "referral_source"})
        EXPECT_EQ(shown(QStringLiteral("nurv-catalogs-entry-") + shared), nullptr) << shared;
    // The register and shift entries of a super-administrator: the shift windows only.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-shiftSettings")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("kassa-and-shifts-workspace")) != nullptr; }));
    EXPECT_NE(shown(QStringLiteral("nurv-catalogs-entry-shift_windows")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("nurv-catalogs-entry-kassa")), nullptr);
    EXPECT_NE(shown(QStringLiteral("superadmin-nav-clientDocuments")), nullptr);
}

}  // namespace
}  // namespace nurv::testing
