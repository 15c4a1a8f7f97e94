// The referral sources edited from the chooser: an administrator opens the
// catalogue editor with "Изменить список", adds a source and publishes it;
// the fake server receives the new revision and the chooser shows it. Also
// the editor's title rules, new ids and change detection.

#include "clients/screens/referral/referral_source_catalog.h"
#include "clients/screens/section/client_section_views.h"
#include "navigation/catalog/catalog_picker_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include "navigation/catalog/catalog_engine_fixture.h"
#include "ui_screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "support/clock_drive.h"
#include "support/shown_widget.h"

namespace nurv {
namespace {

using testing::catalogDocumentJson;
using testing::catalogRecord;
using testing::FakeResponse;

// The remaining fields keep their defaults, enabled among them, which is why the change test below
// can count switching it off as a change.
CatalogEntry entry(const std::string& id, const std::string& title) {
    CatalogEntry made;
    made.id = id;
    made.title = title;
    return made;
}

CatalogWorkingCopy copyOf(std::vector<CatalogEntry> records) {
    CatalogWorkingCopy copy;
    copy.records = std::move(records);
    return copy;
}

// Compares a list of entries with the loaded document as if it were the editor's working copy.
bool changed(const CatalogDocument& loaded, std::vector<CatalogEntry> records) {
    return catalogHasChanges(loaded, copyOf(std::move(records)));
}

TEST(CatalogTitleRules, LengthBlanksAndCaseInsensitiveRepeats) {
    const CatalogWorkingCopy records = copyOf({entry("rs_a", "Карты"), entry("rs_b", "Сайт")});
    // One message serves both ends of the range, so a blank title and an overlong one are refused
    // with the same words.
    const std::string tooLong = "Название — от 1 до 80 символов.";
    struct Case {
        std::string text;
        std::optional<std::string> excluded;
        std::optional<std::string> message;
    };
    // Length is counted after trimming: three blanks are length 0, 80 characters pass and 81 do
    // not. "  КАРТЫ " repeats "Карты" because case is ignored for Cyrillic too, and the message
    // quotes the trimmed text as it was typed. Excluding rs_a lets that entry keep its own title.
    // Runs of blanks inside a title are no reason to refuse it.
    const std::vector<Case> cases = {
        {"   ", std::nullopt, tooLong},
        {std::string(80, 'x'), std::nullopt, std::nullopt},
        {std::string(81, 'x'), std::nullopt, tooLong},
        {"  КАРТЫ ", std::nullopt, std::string("Название «КАРТЫ» уже есть в справочнике.")},
        {"Карты", std::string("rs_a"), std::nullopt},
        {"Друзья   и  соседи", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(validateCatalogTitle(records, c.text, false, c.excluded, std::nullopt), c.message);
    }
    // Tabs count as blanks: each inner run becomes one space, and the ends are trimmed.
    EXPECT_EQ(collapseSpaces("  Друзья \t и   соседи "), "Друзья и соседи");
    EXPECT_FALSE(validateAllCatalogTitles(records, false));
    // Two entries that differ only in case clash within the list as well; the message names the
    // first of the pair.
    EXPECT_EQ(validateAllCatalogTitles(copyOf({entry("rs_a", "Карты"), entry("rs_b", "карты")}), false),
              std::optional<std::string>("Название «Карты» уже есть в справочнике."));
}

TEST(CatalogTitleRules, NewIdsAreThePrefixAndTheMicrosecondsInBase36) {
    EXPECT_EQ(newCatalogRecordId("rs", 0), "rs_0");
    EXPECT_EQ(newCatalogRecordId("rs", 35), "rs_z");
    // 36 * 36 + 1 is 1297, that is one 1296, no 36 and one 1, so its digits are 101.
    EXPECT_EQ(newCatalogRecordId("exp", 36 * 36 + 1), "exp_101");
    const std::int64_t micros = 1766016000123456;
    const std::string id = newCatalogRecordId("rs", micros);
    ASSERT_TRUE(id.starts_with("rs_"));
    // Dropping the three characters of "rs_" and reading the rest in base 36 must give back the
    // same microseconds, so nothing is lost in the id.
    EXPECT_EQ(std::stoll(id.substr(3), nullptr, 36), micros);
}

TEST(CatalogTitleRules, AnyFieldOrOrderChangeIsAChange) {
    CatalogDocument loaded;
    loaded.entries = {entry("a", "А"), entry("b", "Б")};
    EXPECT_FALSE(changed(loaded, loaded.entries));
    // The same two entries swapped: order is part of what is published, so this alone counts as an
    // edit.
    std::vector<CatalogEntry> reordered = {loaded.entries[1], loaded.entries[0]};
    EXPECT_TRUE(changed(loaded, reordered));
    std::vector<CatalogEntry> hidden = loaded.entries;
    hidden[1].enabled = false;
    EXPECT_TRUE(changed(loaded, hidden));
    std::vector<CatalogEntry> withProperty = loaded.entries;
    withProperty[0].properties = Json{{"free_text", true}};
    EXPECT_TRUE(changed(loaded, withProperty));
    std::vector<CatalogEntry> system = loaded.entries;
    // The system flag is the exception: a difference in it alone does not count as an edit.
    system[0].system = true;
    EXPECT_FALSE(changed(loaded, system));
    std::vector<CatalogEntry> longer = loaded.entries;
    longer.push_back(entry("c", "В"));
    EXPECT_TRUE(changed(loaded, longer));
}

using testing::shownWidget;

// Signs in, publishes revision 1 with two sources, and wires the hooks to the real editor dialog
// instead of a script. The tests then drive the visible widgets by their object names.
class ReferralSourceEditorTest : public testing::CatalogEngineTest {
protected:
    void SetUp() override {
        CatalogEngineTest::SetUp();
        signIn();
        engine.publish(catalogDocumentJson(
            "referral_source", 1, Json::array({catalogRecord("rs_map", "Карты"), catalogRecord("rs_site", "Сайт")})));
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        window->show();
        current = client();
        // The hooks outlive the window, which TearDown destroys first. A QPointer turns null at
        // that moment, where a plain pointer would dangle.
        QPointer<QWidget> context(window.get());
        // The dialog gets the fixture's clock, so a test can choose the time from which a new
        // entry's id is made.
        testing::FakeClock* fakeClock = &clock;
        hooks = referralSourceCatalogHooks(
            [this] { return current; }, [] { return true; },
            [context, fakeClock](std::string prefix, CatalogRevisionOperations operations, std::string title) {
                return openCatalogPickerDialog(context, std::move(prefix), std::move(operations), std::move(title),
                                               fakeClock);
            });
    }
    void TearDown() override {
        // Closing a dialog resumes whatever was waiting for it, and that may leave or bring up
        // another one, as with the editor above the chooser. So the event loop is turned after
        // each pass and the search repeated. The window goes only after the dialogs.
        for (int round = 0; round < 3; ++round) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                    dialog->done(QDialog::Rejected);
            testing::turnUntilQuiet();
        }
        window.reset();
        // Dark mode is set for the whole application, so the screenshot test's choice would
        // otherwise carry over to later tests.
        setAppDarkMode(false);
        CatalogEngineTest::TearDown();
    }

    // Types the reason into the prompt and confirms it.
    void giveReason(const QString& reason) {
        // A failed assertion here leaves only this helper, not the test that called it, so the
        // test would carry on to its next check.
        auto* field = shownWidget<QLineEdit>(QStringLiteral("nurv-catalog-reason"));
        ASSERT_NE(field, nullptr);
        field->setText(reason);
        auto* confirm = shownWidget<QPushButton>(QStringLiteral("nurv-catalog-reason-confirm"));
        ASSERT_NE(confirm, nullptr);
        QTest::mouseClick(confirm, Qt::LeftButton);
    }

    std::size_t putCount() const {
        // Kept in one variable so that both iterators come from the same list.
        const auto requests = server.requests();
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [](const auto& request) {
            return request.method == "PUT" && request.path == "/api/v3/catalogs/referral_source";
        }));
    }

    std::unique_ptr<QWidget> window;
    // The hooks read this member at each call, so it is what decides which client they use.
    CatalogEngineClientPtr current;
    ReferralSourceCatalogHooks hooks;
};

TEST_F(ReferralSourceEditorTest, TheAdministratorAddsASourceFromTheChooserAndPublishesIt) {
    const ReferralSourceOptions options = testing::runTask(loadReferralSourceOptions(hooks, std::nullopt));
    ASSERT_TRUE(referralSourceListEditable(options, hooks));
    // The chooser runs as a started task because it stays open while the test works in the editor
    // above it. Its result is never read; the test looks at its buttons instead.
    testing::StartedTask<std::optional<std::string>> chooser(
        openReferralSourceDialog(window.get(), options, true, hooks.editCatalog));
    auto* edit = shownWidget<QPushButton>(QStringLiteral("referral-source-edit-list"));
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);

    auto* save = shownWidget<QPushButton>(QStringLiteral("nurv-catalog-save"));
    ASSERT_NE(save, nullptr);
    auto* dialog = shownWidget<QDialog>(QStringLiteral("nurv-catalog-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(save->isEnabled());  // nothing changed yet
    auto* header = dialog->findChild<QLabel*>(QStringLiteral("nurv-catalog-header"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), QStringLiteral("Откуда узнали · Ревизия 1"));
    ASSERT_NE(dialog->findChild<QLineEdit*>(QStringLiteral("nurv-catalog-title-rs_map")), nullptr);

    // A title already in the list is refused with the reason.
    auto* title = dialog->findChild<QLineEdit*>(QStringLiteral("nurv-catalog-new-title"));
    auto* add = dialog->findChild<QPushButton*>(QStringLiteral("nurv-catalog-add"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(add, nullptr);
    // Blanks and a small first letter do not make it a new title. The message quotes it trimmed,
    // in the case that was typed.
    title->setText(QStringLiteral(" карты "));
    QTest::mouseClick(add, Qt::LeftButton);
    auto* problem = dialog->findChild<QLabel*>(QStringLiteral("nurv-catalog-problem"));
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->text(), QStringLiteral("Название «карты» уже есть в справочнике."));
    // The refused title did not enter the working copy, so there is still nothing to save.
    EXPECT_FALSE(save->isEnabled());

    // Set before the click on the add button, because the new id is made from the clock at that
    // moment. The same number then gives the id by which the new row's field is found.
    clock.setNow(Instant::fromMicrosSinceEpoch(1766016000123456));
    title->setText(QStringLiteral("Телевидение"));
    QTest::mouseClick(add, Qt::LeftButton);
    const std::string newId = newCatalogRecordId("rs", 1766016000123456);
    auto* added = dialog->findChild<QLineEdit*>(QString::fromStdString("nurv-catalog-title-" + newId));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text(), QStringLiteral("Телевидение"));
    // A successful addition empties the input for the next title and removes the earlier refusal.
    EXPECT_TRUE(title->text().isEmpty());
    EXPECT_TRUE(problem->text().isEmpty());
    ASSERT_TRUE(save->isEnabled());

    // A reason under three characters is refused and nothing is sent.
    QTest::mouseClick(save, Qt::LeftButton);
    // Four characters with the blanks but two without them, so this shows that the reason is
    // trimmed before its length is checked.
    giveReason(QStringLiteral(" ок "));
    ASSERT_TRUE(testing::spinUntil(
        [&] { return problem->text() == QStringLiteral("Коротко напишите причину правки (от 3 символов)."); }));
    EXPECT_EQ(putCount(), 0u);

    // The refusal ended that attempt, so saving has to be started again to get a new prompt. The
    // edited list is still there, with the added source in it.
    QTest::mouseClick(save, Qt::LeftButton);
    giveReason(QStringLiteral("Реклама на ТВ"));
    // Options are numbered from 0, so after "Карты" and "Сайт" the new source is number 2.
    auto* option = shownWidget<QPushButton>(QStringLiteral("referral-source-option-2"));
    ASSERT_NE(option, nullptr);
    ASSERT_TRUE(testing::spinUntil([&] { return option->text() == QStringLiteral("Телевидение"); }));

    // The chooser shows the new title only after publishing has succeeded, so the requests can be
    // counted now. The refused reason added none, which leaves exactly one.
    ASSERT_EQ(putCount(), 1u);
    const auto requests = server.requests();
    const auto put =
        std::find_if(requests.begin(), requests.end(), [](const auto& request) { return request.method == "PUT"; });
    const Json body = put->json();
    // The request names the revision the edit started from and carries the whole list, not just
    // the new entry: two old records plus one at index 2. The server then stands at revision 2.
    EXPECT_EQ(body.at("expected_revision"), 1);
    EXPECT_EQ(body.at("reason"), "Реклама на ТВ");
    ASSERT_EQ(body.at("records").size(), 3u);
    EXPECT_EQ(body.at("records")[2].at("id"), newId);
    EXPECT_EQ(body.at("records")[2].at("title"), "Телевидение");
    EXPECT_EQ(engine.current("referral_source").at("revision"), 2);
    // The published revision is this computer's copy now.
    EXPECT_NE(stored(catalogCacheKey(*current, "referral_source")).value_or("").find("Телевидение"), std::string::npos);
}

TEST_F(ReferralSourceEditorTest, OfflineTheStoredCopyIsShownButCannotBePublished) {
    // This has to come before the route is replaced: once the server answers 503, the stored copy
    // is all the editor can show.
    ASSERT_TRUE(testing::runTask(readReferralSourceCatalog(current)));  // stores the copy
    server.route("GET", "/api/v3/catalogs/referral_source", FakeResponse::json(503, Json::object()));
    testing::StartedTask<std::optional<ReferralSourceOptions>> editing(hooks.editCatalog());
    auto* dialog = shownWidget<QDialog>(QStringLiteral("nurv-catalog-dialog"));
    ASSERT_NE(dialog, nullptr);
    auto* offline = shownWidget<QLabel>(QStringLiteral("nurv-catalog-offline"));
    ASSERT_NE(offline, nullptr);
    auto* header = dialog->findChild<QLabel*>(QStringLiteral("nurv-catalog-header"));
    // The header adds that this is the computer's own copy, after the same title and revision as
    // online.
    EXPECT_EQ(header->text(), QStringLiteral("Откуда узнали · Ревизия 1 · копия этого компьютера"));
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("nurv-catalog-title-rs_site"));
    ASSERT_NE(field, nullptr);
    // Typed with key presses, which a read-only field would ignore, so the changed text shows that
    // the fields stay editable. Saving must then be disabled because of the missing connection and
    // not for lack of a change.
    QTest::keyClicks(field, QStringLiteral(" 2"));
    EXPECT_EQ(field->text(), QStringLiteral("Сайт 2"));
    auto* save = dialog->findChild<QPushButton*>(QStringLiteral("nurv-catalog-save"));
    EXPECT_FALSE(save->isEnabled());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("nurv-catalog-close")), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return editing.done(); }));
    // Closing without publishing ends the edit with no options, which leaves the chooser nothing
    // new to show.
    EXPECT_FALSE(editing.result());
    EXPECT_EQ(putCount(), 0u);
}

TEST_F(ReferralSourceEditorTest, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        // The palette is registered for the window before the editor opens, as the editor takes
        // this window for its context.
        registerAppPalette(window.get(), dark);
        testing::StartedTask<std::optional<ReferralSourceOptions>> editing(hooks.editCatalog());
        auto* field = shownWidget<QLineEdit>(QStringLiteral("nurv-catalog-title-rs_site"));
        ASSERT_NE(field, nullptr);
        auto* dialog = shownWidget<QDialog>(QStringLiteral("nurv-catalog-dialog"));
        ASSERT_NE(dialog, nullptr);
        // The title is only typed and not added, so the picture shows a filled input under the two
        // published sources.
        dialog->findChild<QLineEdit*>(QStringLiteral("nurv-catalog-new-title"))->setText(QStringLiteral("Телевидение"));
        // Lets pending layout and painting finish, so the picture does not catch the dialog half
        // drawn.
        testing::turnUntilQuiet();
        EXPECT_TRUE(testing::saveScreenshot(*dialog, dark ? QStringLiteral("catalog_picker_dialog_dark")
                                                          : QStringLiteral("catalog_picker_dialog_light")));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("nurv-catalog-close")), Qt::LeftButton);
        // The edit must be over before the next pass, which looks its widgets up by the same names
        // and could otherwise find those of the light dialog.
        ASSERT_TRUE(testing::spinUntil([&] { return editing.done(); }));
    }
}

}  // namespace
}  // namespace nurv
