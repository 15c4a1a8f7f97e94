// The catalogue editor over the fake catalogue engine: the first load (no
// support, stored copy), what each row offers (merged rows, discard of new
// and loaded records, duplicate titles, drag order toggling «Сохранить»),
// publishing with a reason (short reason, title error first, refusals), the
// journal (empty, "сейчас", the initial list, unparsable times, no actor),
// rollback, the dialog variant, and the journal's change lines and times.

#include "navigation/catalog/catalog_editor_list.h"
#include "core/base/errors.h"
#include "core/errors/state_refusal_text.h"
#include "navigation/catalog/business_catalogue_page.h"
#include "navigation/catalog/catalog_picker_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"

#include "navigation/catalog/catalog_engine_fixture.h"
#include "rentals/tariffs/screens/typed_text.h"
#include "ui_screenshots.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/clock_drive.h"
#include "support/shown_widget.h"

namespace nurv {
namespace {

using testing::catalogDocumentJson;
using testing::catalogRecord;
using testing::FakeResponse;

using testing::shownWidget;

// Builds a record as the engine's JSON holds it, switched on. The default parent is written as an
// explicit JSON null, which marks a top-level record; tests that need a hidden or merged record
// change the result afterwards.
Json engineRecord(const std::string& id, const std::string& title, Json parent = nullptr, bool system = false,
                  Json properties = Json::object()) {
    Json made = catalogRecord(id, title, true, std::move(properties));
    made["parent_id"] = std::move(parent);
    made["system"] = system;
    return made;
}

// Gives each test a signed-in client, a visible window and helpers that find the editor's widgets
// by object name. The window owns the editor through Qt's parent link, so the raw editor pointer
// is valid only while the window lives.
class CatalogEditorListTest : public testing::CatalogEngineTest {
protected:
    void SetUp() override {
        CatalogEngineTest::SetUp();
        signIn();
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        // The layout belongs to the window it is built on; open() later adds the editor to it.
        new QVBoxLayout(window.get());
        window->show();
    }
    // Closes what a test left open before the window goes. A coroutine that resumes when its
    // dialog closes may show another one, so the sweep runs three times and lets the event loop
    // settle after each.
    void TearDown() override {
        for (int round = 0; round < 3; ++round) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                    dialog->done(QDialog::Rejected);
            testing::turnUntilQuiet();
        }
        // The window deletes the editor as its child, so the pointer is dropped first.
        editor = nullptr;
        window.reset();
        // Dark mode is application-wide and would otherwise carry over into the next test.
        setAppDarkMode(false);
        CatalogEngineTest::TearDown();
    }

    // Allows every kind of edit, so a test switches off only what it needs. The clock is passed by
    // address and belongs to the fixture, which outlives the editor.
    CatalogEditorOptions options(const std::string& kind, bool hierarchical) {
        CatalogEditorOptions made;
        made.title = "Статусы";
        made.idPrefix = "st";
        made.operations = catalogRevisionOperations(client(), kind);
        made.hierarchical = hierarchical;
        made.renamingAllowed = true;
        made.hidingAllowed = true;
        made.addingAllowed = true;
        made.mergingAllowed = true;
        made.subrecordsAllowed = true;
        made.clock = &clock;
        return made;
    }

    // Shows an editor and waits for its first load.
    void open(CatalogEditorOptions made) {
        editor = new CatalogEditorList(std::move(made), window.get());
        window->layout()->addWidget(editor);
        editor->show();
        // A timeout fails the test but returns only from open(), because ASSERT leaves just the
        // function it stands in.
        ASSERT_TRUE(testing::spinUntil([&] { return !editor->state().busy; }));
    }

    // Gives null when there is no such widget; several tests rely on that to prove a row or button
    // is absent. Rows can be rebuilt after a change, so look a widget up again rather than keep
    // its pointer.
    template <typename T>
    T* child(const QString& name) {
        return editor->findChild<T*>(name);
    }
    QString problem() { return child<QLabel>(QStringLiteral("nurv-catalog-problem"))->text(); }
    QPushButton* saveButton() { return child<QPushButton>(QStringLiteral("nurv-catalog-save")); }

    // Fills in the reason dialog and confirms it. The press on save only opens that dialog, so a
    // publish or rollback needs this call after the click.
    void giveReason(const QString& reason) {
        auto* field = shownWidget<QLineEdit>(QStringLiteral("nurv-catalog-reason"));
        ASSERT_NE(field, nullptr);
        field->setText(reason);
        QTest::mouseClick(shownWidget<QPushButton>(QStringLiteral("nurv-catalog-reason-confirm")), Qt::LeftButton);
    }

    // Counts recorded requests whose method and path both match exactly.
    std::size_t requestsOf(const std::string& method, const std::string& path) const {
        const auto requests = server.requests();
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [&](const auto& request) {
            return request.method == method && request.path == path;
        }));
    }

    std::unique_ptr<QWidget> window;
    CatalogEditorList* editor = nullptr;
};

TEST_F(CatalogEditorListTest, WithoutSupportAndWithoutACopyOnlyTheErrorShows) {
    // Nothing has been published for this kind and no copy was stored earlier, so the load has
    // neither source to show.
    open(options("status", true));
    EXPECT_EQ(problem(), QStringLiteral("Список недоступен: сервер ещё не поддерживает списки НУРВ 3.0, а на этом "
                                        "компьютере копии нет."));
    // Without a document the header is the bare title, with no revision after it.
    EXPECT_EQ(child<QLabel>(QStringLiteral("nurv-catalog-header"))->text(), QStringLiteral("Статусы"));
    EXPECT_FALSE(saveButton()->isVisible());
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("nurv-catalog-open-journal"))->isVisible());
    EXPECT_FALSE(child<QLineEdit>(QStringLiteral("nurv-catalog-new-title"))->isVisible());
    EXPECT_TRUE(editor->findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("^nurv-catalog-title-"))).isEmpty());
}

// The program's own English refusal reads as the general sentence after the
// step's words; its text goes to the editor's log.
TEST_F(CatalogEditorListTest, AnEnglishRefusalOfTheLoadIsToldInRussianAndItsTextGoesToTheLog) {
    CatalogEditorOptions made = options("status", true);
    made.operations.loadCurrentCatalog = []() -> QCoro::Task<std::optional<CatalogDelivery>> {
        throw StateError("catalog revision cursor missing");
        // Never reached, but the co_return makes this lambda a coroutine. The throw above is
        // therefore delivered when the task is awaited, as a failing load would deliver it, and
        // not at the call.
        co_return std::nullopt;
    };
    std::vector<std::string> log;
    made.log = [&log](const std::string& line) { log.push_back(line); };
    open(std::move(made));
    // The expected sentence comes from the same function the program uses, so this test checks how
    // the parts are joined and not the sentence's own wording.
    const std::string sentence = personRefusalShown(StateError("catalog revision cursor missing"), "unused", nullptr);
    EXPECT_EQ(problem().toStdString(), "Список не загрузился: " + sentence);
    // The line is prefixed with the id prefix "st" from options(). Comparing whole vectors also
    // proves that the failure is logged once.
    EXPECT_EQ(log, std::vector<std::string>{"catalog_editor:st load failed: catalog revision cursor missing"});
}

TEST_F(CatalogEditorListTest, AStoredCopyIsEditableButCannotBePublished) {
    engine.publish(
        catalogDocumentJson("status", 3, Json::array({engineRecord("a", "Открыт"), engineRecord("b", "Закрыт")})));
    // One successful load has to come before the 503 route below, since that load is what leaves a
    // copy to fall back on.
    ASSERT_TRUE(
        testing::runTask(catalogRevisionOperations(client(), "status").loadCurrentCatalog()));  // stores the copy
    server.route("GET", "/api/v3/catalogs/status", FakeResponse::json(503, Json::object()));
    open(options("status", true));
    EXPECT_EQ(child<QLabel>(QStringLiteral("nurv-catalog-header"))->text(),
              QStringLiteral("Статусы · Ревизия 3 · копия этого компьютера"));
    // The journal is not offered for a copy, although the header still shows its revision.
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("nurv-catalog-open-journal"))->isVisible());
    EXPECT_TRUE(child<QLabel>(QStringLiteral("nurv-catalog-offline"))->isVisible());
    auto* title = child<QLineEdit>(QStringLiteral("nurv-catalog-title-a"));
    ASSERT_NE(title, nullptr);
    // The typed text lands after the existing title, giving "Открыт сейчас"; the working copy is
    // checked straight away, without waiting.
    testing::typeText(title, QStringLiteral(" сейчас"));
    EXPECT_EQ(editor->state().copy->records[0].title, "Открыт сейчас");
    // The copy now differs from what was loaded, and save still stays off because the server did
    // not deliver this document.
    EXPECT_FALSE(saveButton()->isEnabled());
}

TEST_F(CatalogEditorListTest, ADragAloneEnablesSaveAndDraggingBackDisablesIt) {
    engine.publish(catalogDocumentJson(
        "status", 1, Json::array({engineRecord("a", "А"), engineRecord("b", "Б"), engineRecord("c", "В")})));
    // A flat catalogue shows its records in a list widget, whose model is moved here in place of a
    // real mouse drag.
    open(options("status", false));
    auto* list = child<QListWidget>(QStringLiteral("nurv-catalog-records"));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(saveButton()->isEnabled());
    // The last argument names the row to insert before, counted prior to the move: 3 is past the
    // end, so А, Б, В becomes Б, В, А.
    ASSERT_TRUE(list->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));  // "А" dropped below "В"
    // The drop reaches the working copy through the event loop, so the new order has to be
    // awaited.
    ASSERT_TRUE(testing::spinUntil([&] { return editor->state().copy->records[2].id == "a"; }));
    EXPECT_TRUE(saveButton()->isEnabled());
    list = child<QListWidget>(QStringLiteral("nurv-catalog-records"));
    // The list is looked up on each pass, because the one found before the move may have been
    // replaced. The next move needs a visible list holding all three rows.
    ASSERT_TRUE(testing::spinUntil([&] {
        list = child<QListWidget>(QStringLiteral("nurv-catalog-records"));
        return list != nullptr && list->isVisible() && list->count() == 3;
    }));
    // Moves "А" from row 2 to before row 0, which restores the loaded order.
    ASSERT_TRUE(list->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
    ASSERT_TRUE(testing::spinUntil([&] { return editor->state().copy->records[0].id == "a"; }));
    // Save follows a comparison with the loaded records, not a flag that once set stays set.
    EXPECT_FALSE(saveButton()->isEnabled());
}

TEST_F(CatalogEditorListTest, RowsOfMergedNewAndLoadedRecords) {
    // A merged record is hidden and points at the record that took its place. It is still listed,
    // but its controls are locked.
    Json merged = engineRecord("m", "Старое", nullptr, false, Json{{"x", 1}});
    merged["merged_into"] = "a";
    merged["enabled"] = false;
    engine.publish(catalogDocumentJson(
        "status", 1, Json::array({engineRecord("a", "Живое"), merged, engineRecord("s", "Системное", nullptr, true)})));
    // Both details hooks are set so that rows carry a details button. The editor hook answers "no
    // change", and no test step presses the button.
    CatalogEditorOptions made = options("status", false);
    made.detailsText = [](const CatalogEntry&) { return std::string("Подробно"); };
    made.detailsEditor = [](QPointer<QWidget>, CatalogEntry) -> QCoro::Task<std::optional<Json>> {
        co_return std::nullopt;
    };
    open(std::move(made));
    EXPECT_FALSE(child<QLineEdit>(QStringLiteral("nurv-catalog-title-m"))->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(QStringLiteral("nurv-catalog-enabled-m"))->isEnabled());
    EXPECT_EQ(child<QCheckBox>(QStringLiteral("nurv-catalog-enabled-m"))->text(), QStringLiteral("Объединена"));
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("nurv-catalog-details-m"))->isEnabled());
    // The note shows the title of the target record, found through merged_into, and not its id.
    EXPECT_EQ(child<QLabel>(QStringLiteral("nurv-catalog-note-m"))->text(), QStringLiteral("Объединена с «Живое»"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("nurv-catalog-note-s"))->text(),
              QStringLiteral("Системная запись: можно переименовать и скрыть"));
    EXPECT_NE(child<QLabel>(QStringLiteral("nurv-catalog-lock-s")), nullptr);
    // A system record can be renamed or hidden but not merged into another.
    EXPECT_FALSE(child<QToolButton>(QStringLiteral("nurv-catalog-merge-s"))->isEnabled());
    EXPECT_EQ(child<QCheckBox>(QStringLiteral("nurv-catalog-enabled-a"))->text(), QStringLiteral("Показывать"));

    // A loaded record cannot be discarded; a new one can, leaving no trace.
    auto* loadedDiscard = child<QToolButton>(QStringLiteral("nurv-catalog-discard-a"));
    EXPECT_FALSE(loadedDiscard->isEnabled());
    EXPECT_EQ(loadedDiscard->toolTip(), QStringLiteral("Запись из истории можно только скрыть"));
    // New ids are the prefix plus the clock's microseconds in base 36: 36 is written "10", so the
    // record added below must be "st_10".
    clock.setNow(Instant::fromMicrosSinceEpoch(36));
    auto* field = child<QLineEdit>(QStringLiteral("nurv-catalog-new-title"));
    field->setText(QStringLiteral("Новое"));
    QTest::mouseClick(child<QPushButton>(QStringLiteral("nurv-catalog-add")), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return child<QToolButton>(QStringLiteral("nurv-catalog-discard-st_10")); }));
    auto* fresh = child<QToolButton>(QStringLiteral("nurv-catalog-discard-st_10"));
    EXPECT_TRUE(fresh->isEnabled());
    EXPECT_EQ(fresh->toolTip(), QStringLiteral("Убрать новую запись"));
    EXPECT_TRUE(saveButton()->isEnabled());
    // Discarding the added record brings the copy back to the three loaded ones, so nothing is
    // left to save.
    QTest::mouseClick(fresh, Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return editor->state().copy->records.size() == 3; }));
    EXPECT_FALSE(saveButton()->isEnabled());

    // A duplicate title is refused and the typed text stays.
    field->setText(QStringLiteral(" живое "));
    // The title is compared without outer spaces and without regard to letter case, so " живое "
    // clashes with "Живое". The message quotes the trimmed text as typed.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(problem(), QStringLiteral("Название «живое» уже есть в справочнике."));
    EXPECT_EQ(field->text(), QStringLiteral(" живое "));
    EXPECT_EQ(editor->state().copy->records.size(), 3u);
}

TEST_F(CatalogEditorListTest, TheTitleErrorComesFirstAndAShortReasonSendsNothing) {
    engine.publish(
        catalogDocumentJson("status", 1, Json::array({engineRecord("a", "Открыт"), engineRecord("b", "Закрыт")})));
    open(options("status", true));
    auto* title = child<QLineEdit>(QStringLiteral("nurv-catalog-title-a"));
    title->clear();
    // Leaves a single space in the field. Trimmed, that is zero characters and falls outside the
    // range 1 to 80.
    testing::typeText(title, QStringLiteral(" "));
    // Save reacts to a difference from the loaded records; the titles are judged when it is
    // pressed.
    ASSERT_TRUE(saveButton()->isEnabled());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    EXPECT_EQ(problem(), QStringLiteral("Название — от 1 до 80 символов."));
    // Lets the event loop run out first, so that a reason dialog opening late would still be
    // caught by the loop below.
    testing::turnUntilQuiet();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_NE(top->objectName(), QStringLiteral("nurv-catalog-reason-dialog")) << "asked for a reason";

    testing::typeText(title, QStringLiteral("Открыт!"));
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    // Six characters as typed but two once trimmed, which is below the minimum of 3.
    giveReason(QStringLiteral("  ок  "));
    ASSERT_TRUE(testing::spinUntil(
        [&] { return problem() == QStringLiteral("Коротко напишите причину правки (от 3 символов)."); }));
    EXPECT_EQ(requestsOf("PUT", "/api/v3/catalogs/status"), 0u);
    // The field keeps the earlier space before the newly typed text, since a refusal does not
    // rewrite what the person entered.
    EXPECT_EQ(title->text(), QStringLiteral(" Открыт!"));

    // A refused publish keeps the working copy and shows the server's text.
    server.route("PUT", "/api/v3/catalogs/status",
                 FakeResponse::json(
                     409, Json{{"detail", {{"code", "revision_conflict"}, {"message", "Справочник изменился."}}}}));
    // The same edit is sent again, now with a long enough reason, so it gets as far as the
    // server's 409.
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    giveReason(QStringLiteral("Восклицание"));
    ASSERT_TRUE(testing::spinUntil([&] { return problem() == QStringLiteral("Справочник изменился."); }));
    // The working copy holds the title without the leading space that the field still shows.
    EXPECT_EQ(editor->state().copy->records[0].title, "Открыт!");
    EXPECT_TRUE(saveButton()->isEnabled());
}

TEST_F(CatalogEditorListTest, TheJournalAndARollbackToTheInitialList) {
    engine.publish(catalogDocumentJson("status", 2, Json::array({engineRecord("a", "Открыт")})));
    // A fixed route replaces the engine's own history so that odd entries can be served: a change
    // that is not an object, and a revision with no actor, no changes and a time that cannot be
    // parsed.
    server.route(
        "GET", "/api/v3/catalogs/status/history",
        FakeResponse::json(
            200, Json{{"revisions",
                       Json::array({
                           Json{{"revision", 2},
                                {"actor", "Анна"},
                                {"published_at", "2026-03-05T07:04:00Z"},
                                {"reason", "Новые слова"},
                                {"changes", Json::array({
                                                Json{{"change", "renamed"}, {"from", "Открыто"}, {"title", "Открыт"}},
                                                "not a map",
                                            })}},
                           Json{{"revision", 1}, {"published_at", "вчера"}, {"reason", "Первая"}},
                       })}}));
    open(options("status", true));
    QTest::mouseClick(child<QPushButton>(QStringLiteral("nurv-catalog-open-journal")), Qt::LeftButton);
    // Waits for the history and also for the end of the busy state, because the restore button is
    // pressed later.
    ASSERT_TRUE(testing::spinUntil([&] { return editor->state().history.has_value() && !editor->state().busy; }));
    EXPECT_EQ(child<QLabel>(QStringLiteral("nurv-catalog-header"))->text(),
              QStringLiteral("Статусы: журнал · Ревизия 2"));
    auto* current = child<QFrame>(QStringLiteral("nurv-catalog-revision-2"));
    ASSERT_NE(current, nullptr);
    EXPECT_NE(child<QLabel>(QStringLiteral("nurv-catalog-current-2")), nullptr);  // "сейчас"
    // The current revision has no restore button, as there is nothing to go back to.
    EXPECT_EQ(child<QPushButton>(QStringLiteral("nurv-catalog-restore-2")), nullptr);
    QStringList texts;
    for (QLabel* label : current->findChildren<QLabel*>()) texts << label->text();
    // The editor shows local time. The expected text is converted from UTC in the same way, so the
    // test passes in any time zone.
    const QString expectedTime =
        QDateTime(QDate(2026, 3, 5), QTime(7, 4), Qt::UTC).toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Ревизия 2 · Анна · ") + expectedTime)) << texts.join('|').toStdString();
    // The list of changes holds two items, but the text has one line after the reason: the plain
    // string is skipped without spoiling the card.
    EXPECT_TRUE(texts.contains(QStringLiteral("Причина: Новые слова\n«Открыто» → «Открыт»")));
    QStringList older;
    for (QLabel* label : child<QFrame>(QStringLiteral("nurv-catalog-revision-1"))->findChildren<QLabel*>())
        older << label->text();
    // A missing actor reads "неизвестно", and the unparsable time is shown as it came.
    EXPECT_TRUE(older.contains(QStringLiteral("Ревизия 1 · неизвестно · вчера")));
    // The initial list has its own card below the real revisions; the "unchanged" card is kept for
    // an empty journal.
    ASSERT_NE(child<QFrame>(QStringLiteral("nurv-catalog-initial")), nullptr);
    EXPECT_EQ(child<QFrame>(QStringLiteral("nurv-catalog-unchanged")), nullptr);

    // Revision 0 stands for the initial list, so its restore button carries the number 0.
    QTest::mouseClick(child<QPushButton>(QStringLiteral("nurv-catalog-restore-0")), Qt::LeftButton);
    auto* prompt = shownWidget<QDialog>(QStringLiteral("nurv-catalog-reason-dialog"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Вернуть исходный список?"));
    giveReason(QStringLiteral("Как было"));
    // The fake engine keeps no revision 0: its refusal keeps the journal.
    ASSERT_TRUE(testing::spinUntil([&] { return problem() == QStringLiteral("Версия не найдена."); }));
    // The failed rollback leaves the person in the journal, with the problem shown there.
    EXPECT_TRUE(editor->state().journalView);
    const auto requests = server.requests();
    const auto rollback = std::find_if(requests.begin(), requests.end(), [](const auto& request) {
        return request.method == "POST" && request.path == "/api/v3/catalogs/status/rollback";
    });
    // The iterator is dereferenced below, so a missing request has to stop the test here.
    ASSERT_NE(rollback, requests.end());
    EXPECT_EQ(rollback->json().at("to_revision"), 0);
    // The rollback names the revision the editor had loaded as well as the target, so the request
    // says which state it was based on.
    EXPECT_EQ(rollback->json().at("expected_revision"), 2);
    EXPECT_EQ(rollback->json().at("reason"), "Как было");
}

TEST_F(CatalogEditorListTest, AnUnchangedCatalogueHasAnEmptyJournal) {
    engine.publish(catalogDocumentJson("status", 1, Json::array({engineRecord("a", "Открыт")})));
    // The document is at revision 1 while the history is empty, so both the "unchanged" card and
    // the initial list appear.
    server.route("GET", "/api/v3/catalogs/status/history", FakeResponse::json(200, Json{{"revisions", Json::array()}}));
    open(options("status", true));
    QTest::mouseClick(child<QPushButton>(QStringLiteral("nurv-catalog-open-journal")), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return editor->state().history.has_value(); }));
    EXPECT_NE(child<QFrame>(QStringLiteral("nurv-catalog-unchanged")), nullptr);
    EXPECT_NE(child<QFrame>(QStringLiteral("nurv-catalog-initial")), nullptr);  // revision 1 is above 0
    QTest::mouseClick(child<QPushButton>(QStringLiteral("nurv-catalog-back")), Qt::LeftButton);
    EXPECT_FALSE(editor->state().journalView);
}

TEST_F(CatalogEditorListTest, APublishRefreshesInPlaceAndReachesTheWorkspace) {
    engine.publish(
        catalogDocumentJson("status", 1, Json::array({engineRecord("a", "Открыт"), engineRecord("b", "Закрыт")})));
    CatalogEditorOptions made = options("status", true);
    // The callback is stored in the editor, which TearDown destroys after this body has ended.
    // Shared ownership keeps the vector alive for as long as the callback.
    auto applied = std::make_shared<std::vector<std::int64_t>>();
    made.workspaceApply = [applied](const CatalogDocument& document) { applied->push_back(document.revision); };
    open(std::move(made));
    // With two records, moving the first one down puts "b" at the top.
    QTest::mouseClick(child<QToolButton>(QStringLiteral("nurv-catalog-down-a")), Qt::LeftButton);
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    giveReason(QStringLiteral("Порядок"));
    ASSERT_TRUE(testing::spinUntil([&] { return editor->state().notice.has_value(); }));
    EXPECT_EQ(*editor->state().notice, "Сохранено: ревизия 2.");
    // Exactly one entry: the first load of revision 1 is not reported to the workspace, and the
    // publish is reported once, with its new number.
    EXPECT_EQ(*applied, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(child<QLabel>(QStringLiteral("nurv-catalog-header"))->text(), QStringLiteral("Статусы · Ревизия 2"));
    // The published document becomes the new base for comparison, so save turns off without
    // reopening the editor.
    EXPECT_FALSE(saveButton()->isEnabled());
    EXPECT_EQ(engine.current("status").at("records")[0].at("id"), "b");
}

TEST_F(CatalogEditorListTest, TheDialogVariantClosesWithTheDocumentAndShowsNoNotice) {
    engine.publish(catalogDocumentJson("referral_source", 1, Json::array({engineRecord("rs_a", "Сайт")})));
    // The task is started and left waiting on its dialog while the test works the widgets below.
    // The fixture's editor stays null here, so child() cannot be used.
    testing::StartedTask<std::optional<CatalogDocument>> picking(openCatalogPickerDialog(
        window.get(), "rs", catalogRevisionOperations(client(), "referral_source"), "Откуда узнали", &clock));
    auto* field = shownWidget<QLineEdit>(QStringLiteral("nurv-catalog-title-rs_a"));
    ASSERT_NE(field, nullptr);
    testing::typeText(field, QStringLiteral(" и карты"));
    auto* dialog = shownWidget<QDialog>(QStringLiteral("nurv-catalog-dialog"));
    // Save is searched for inside this dialog, because the editor belongs to it and not to the
    // fixture's window.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("nurv-catalog-save")), Qt::LeftButton);
    giveReason(QStringLiteral("Уточнение"));
    ASSERT_TRUE(testing::spinUntil([&] { return picking.done(); }));
    ASSERT_TRUE(picking.result());
    // The caller receives the published document, with the server's revision 2 and the new title,
    // not the copy it started from.
    EXPECT_EQ(picking.result()->revision, 2);
    EXPECT_EQ(picking.result()->entries[0].title, "Сайт и карты");
}

TEST_F(CatalogEditorListTest, APageShowsItsFallbackWithoutTheCatalogue) {
    BusinessCataloguePageOptions made;
    // Nothing is published for the menu, so the page's load finds no catalogue and the fallback
    // takes the editor's place.
    made.editor = options("menu", true);
    made.fallback = catalogueFallbackText("Нет меню.");
    auto* page = new BusinessCataloguePage(std::move(made), window.get());
    window->layout()->addWidget(page);
    ASSERT_TRUE(testing::spinUntil([&] { return !page->loading(); }));
    // No editor is built at all in this state, so callers of editor() must expect null.
    EXPECT_EQ(page->editor(), nullptr);
    auto* fallback = page->findChild<QLabel*>(QStringLiteral("nurv-catalogue-fallback"));
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->text(), QStringLiteral("Нет меню."));
}

TEST(CatalogJournalTexts, ChangeLines) {
    struct Case {
        Json change;
        std::string text;
    };
    // Pairs each kind of change with its line. The last one is an unknown kind, which must give a
    // neutral word and not an error; "imported" and "reordered" carry no title.
    const std::vector<Case> cases = {
        {{{"change", "added"}, {"title", "Карты"}}, "добавлено «Карты»"},
        {{{"change", "renamed"}, {"from", "А"}, {"title", "Б"}}, "«А» → «Б»"},
        {{{"change", "hidden"}, {"title", "А"}}, "скрыто «А»"},
        {{{"change", "shown"}, {"title", "А"}}, "снова показано «А»"},
        {{{"change", "moved"}, {"title", "А"}}, "перенесено «А»"},
        {{{"change", "merged"}, {"title", "А"}, {"into", "Б"}}, "объединено «А» → «Б»"},
        {{{"change", "imported"}}, "перенесено из НУРВ 2.x как было"},
        {{{"change", "properties"}, {"title", "А"}}, "изменены свойства «А»"},
        {{{"change", "reordered"}}, "изменён порядок"},
        {{{"change", "exploded"}}, "изменение"},
    };
    // The JSON is printed on failure, since the loop alone would not show which case broke.
    for (const Case& c : cases) EXPECT_EQ(describeCatalogChange(c.change), c.text) << c.change.dump();
}

TEST(CatalogJournalTexts, RevisionTimes) {
    const QString local =
        QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC).toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    // Seconds are dropped from the shown time, and a fraction of a second is accepted with the
    // same result.
    EXPECT_EQ(formatRevisionTime(Json("2026-01-02T03:04:05Z")), local.toStdString());
    EXPECT_EQ(formatRevisionTime(Json("2026-01-02T03:04:05.123Z")), local.toStdString());
    EXPECT_EQ(formatRevisionTime(Json("вчера вечером")), "вчера вечером");
    // A value that is not a string is shown as its JSON text.
    EXPECT_EQ(formatRevisionTime(Json(17)), "17");
}

// Saves pictures of the editor, its dialogs and the journal in both themes. The checks cover only
// that each widget appears and each picture is written; the pictures' content is not compared.
TEST_F(CatalogEditorListTest, Screenshots) {
    const Json menuScreen = Json{{"screen", "rentals"}};
    engine.publish(catalogDocumentJson(
        "menu", 5,
        Json::array({engineRecord("g1", "Работа"), engineRecord("r", "Прокат", "g1", false, menuScreen),
                     engineRecord("k", "Касса", "g1", true, Json{{"screen", "cash"}}), engineRecord("g2", "Отчёты")})));
    // A merged record is added to the flat list so that its locked row is in the picture too.
    Json merged = engineRecord("rs_old", "Реклама в газете");
    merged["merged_into"] = "rs_a";
    merged["enabled"] = false;
    engine.publish(catalogDocumentJson(
        "referral_source", 3, Json::array({engineRecord("rs_a", "Сайт"), engineRecord("rs_b", "Карты"), merged})));
    window->resize(900, 560);
    for (const bool dark : {false, true}) {
        // The mode, the palette and the theme are set before the editor is built, so it is created
        // under the colours it is pictured in.
        setAppDarkMode(dark);
        registerAppPalette(window.get(), dark);
        applyActiveTheme(window.get());
        testing::fillWithPageBackground(*window);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        CatalogEditorOptions tree = options("menu", true);
        tree.title = "Меню";
        tree.moveTargets = menuMoveTargets;
        tree.mergingAllowed = false;
        open(std::move(tree));
        testing::turnUntilQuiet();
        EXPECT_TRUE(testing::saveScreenshot(*window, QStringLiteral("catalog_editor_tree") + suffix));
        // The task stops at its dialog and must stay alive until that dialog has been closed. The
        // three started in this block are awaited together further down.
        testing::StartedTask<void> moving(editor->moveCatalogEntry("r"));
        auto* move = shownWidget<QDialog>(QStringLiteral("nurv-catalog-move-dialog"));
        ASSERT_NE(move, nullptr);
        EXPECT_TRUE(testing::saveScreenshot(*move, QStringLiteral("catalog_move_dialog") + suffix));
        move->reject();
        testing::StartedTask<void> adding(editor->addCatalogSubcategory("g2"));
        auto* childDialog = shownWidget<QDialog>(QStringLiteral("nurv-catalog-child-dialog"));
        ASSERT_NE(childDialog, nullptr);
        EXPECT_TRUE(testing::saveScreenshot(*childDialog, QStringLiteral("catalog_child_dialog") + suffix));
        childDialog->reject();
        testing::StartedTask<std::optional<std::string>> asking(
            editor->askCatalogEditReason(QStringLiteral("Сохранить справочник?")));
        auto* reason = shownWidget<QDialog>(QStringLiteral("nurv-catalog-reason-dialog"));
        ASSERT_NE(reason, nullptr);
        EXPECT_TRUE(testing::saveScreenshot(*reason, QStringLiteral("catalog_reason_dialog") + suffix));
        reason->reject();
        // These coroutines run on the editor, so all of them have to finish before it is deleted.
        ASSERT_TRUE(testing::spinUntil([&] { return moving.done() && adding.done() && asking.done(); }));
        // Deleting the tree editor takes it out of the window's layout, leaving room for the flat
        // one that open() creates next.
        delete editor;

        CatalogEditorOptions flat = options("referral_source", false);
        flat.title = "Откуда узнали";
        open(std::move(flat));
        testing::turnUntilQuiet();
        EXPECT_TRUE(testing::saveScreenshot(*window, QStringLiteral("catalog_editor_flat") + suffix));
        // Merging is pictured on the flat catalogue, because the tree options above switch it off.
        testing::StartedTask<void> merging(editor->mergeCatalogEntry("rs_b"));
        auto* merge = shownWidget<QDialog>(QStringLiteral("nurv-catalog-merge-dialog"));
        ASSERT_NE(merge, nullptr);
        EXPECT_TRUE(testing::saveScreenshot(*merge, QStringLiteral("catalog_merge_dialog") + suffix));
        merge->reject();
        ASSERT_TRUE(testing::spinUntil([&] { return merging.done(); }));
        // Set after the editor has loaded, as the history is requested only when the journal is
        // opened. The two revisions give the picture a merge line and an added line.
        server.route("GET", "/api/v3/catalogs/referral_source/history",
                     FakeResponse::json(
                         200, Json{{"revisions",
                                    Json::array({
                                        Json{{"revision", 3},
                                             {"actor", "Анна"},
                                             {"published_at", "2026-03-05T07:04:00Z"},
                                             {"reason", "Объединили газету с сайтом"},
                                             {"changes", Json::array({Json{{"change", "merged"},
                                                                           {"title", "Реклама в газете"},
                                                                           {"into", "Сайт"}}})}},
                                        Json{{"revision", 2},
                                             {"actor", "Борис"},
                                             {"published_at", "2026-03-01T10:00:00Z"},
                                             {"reason", "Новый источник"},
                                             {"changes", Json::array({Json{{"change", "added"}, {"title", "Карты"}}})}},
                                    })}}));
        QTest::mouseClick(child<QPushButton>(QStringLiteral("nurv-catalog-open-journal")), Qt::LeftButton);
        ASSERT_TRUE(testing::spinUntil([&] { return editor->state().history.has_value() && !editor->state().busy; }));
        testing::turnUntilQuiet();
        EXPECT_TRUE(testing::saveScreenshot(*window, QStringLiteral("catalog_journal") + suffix));
        delete editor;
        // Cleared because the editor has just been deleted by hand, while the window lives on
        // until TearDown.
        editor = nullptr;
    }
}

}  // namespace
}  // namespace nurv
