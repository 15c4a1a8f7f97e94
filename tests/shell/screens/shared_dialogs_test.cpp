/*
 * Opens the shared dialogs over a real window and drives them with synthetic clicks and keys,
 * checking what they show, what closes them and what they pass on. Showing a dialog starts a task
 * that stays pending; the test spins the event loop until the dialog is found by object name, acts
 * on it, then spins until the task is done. That order matters, because the lookup gives null
 * before the dialog is visible. Probes and small factories supply the content and record their
 * inputs, while the local changes cases read a seeded database in a temporary directory.
 */
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "shell/screens/dialog_frame_size.h"
#include "shell/screens/knowledge_base_dialog.h"
#include "shell/screens/local_changes_dialog.h"
#include "shell/screens/operations_journal_dialog.h"
#include "shell/screens/passport_notices_dialog.h"
#include "sync/screens/operations_journal_view.h"
#include "ui/kit/data_list_view.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "dialog_screenshots.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

// Gives null both when no such dialog exists and when it is hidden. Skipping hidden ones matters
// in the loops that open the same name again, where a closed dialog may still be among the
// top-level widgets. The pointer is borrowed and must not be deleted.
QDialog* shownDialog(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible() && dialog->objectName() == name) return dialog;
    }
    return nullptr;
}

// A window with a button where a press outside the dialog lands.
struct Backdrop {
    Backdrop() {
        // The size is relied on further down: a dialog framed for a 900 by 600 window is expected
        // to be 852 by 552.
        window.resize(900, 600);
        button = new QPushButton(QStringLiteral("Под диалогом"), &window);
        button->setGeometry(10, 10, 160, 40);
        // The lambda holds this with no context object. The connection ends with the button, which
        // the window destroys as its child, so it cannot outlive the struct.
        QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicks; });
        window.show();
        // A fatal ASSERT returns from the function and cannot be used in a constructor, so a
        // window that never appears is only recorded as a failure here.
        EXPECT_TRUE(nurv::testing::waitForWindowExposed(&window));
    }
    QWidget window;
    QPushButton* button;
    int buttonClicks = 0;
};

TEST(DialogFrameSizeTest, WindowLessInsetWithinTheLimits) {
    struct Case {
        QSize window;
        QSize expected;
    };
    // The frame is the window less 48 on each axis, held between 760 by 520 and 1180 by 760. 900
    // by 600 gives 852 by 552; 2000 by 1200 is cut to the upper limits; 500 by 400 is raised to
    // the lower ones, even though that exceeds the window. In the last row the axes are limited
    // separately: 1228 - 48 is exactly 1180, while 500 - 48 = 452 is raised to 520.
    const std::vector<Case> cases = {
        {{900, 600}, {852, 552}}, {{2000, 1200}, {1180, 760}}, {{500, 400}, {760, 520}}, {{1228, 500}, {1180, 520}}};
    for (const Case& c : cases) {
        QWidget window;
        window.resize(c.window);
        EXPECT_EQ(dialogFrameSize(&window, kWideDialogLimits), c.expected) << c.window.width();
    }
    // With no window to measure, the upper limits are used as they are.
    EXPECT_EQ(dialogFrameSize(nullptr, kWideDialogLimits), QSize(1180, 760));
}

TEST(KnowledgeBaseDialogTest, OpensAtTheStartAndClosesByAPressOutsideOrEscape) {
    struct Case {
        std::optional<std::string> topic;
        std::optional<NurvKnowledgeCategory> category;
        std::optional<std::string> expectedTopic;
    };
    // The topic is trimmed, so " layout_editor " arrives without its spaces, and one made only of
    // spaces counts as no topic. The category passes through unchanged, also when the topic is
    // dropped.
    const std::vector<Case> cases = {
        {std::string(" layout_editor "), std::nullopt, std::string("layout_editor")},
        {std::string("  "), NurvKnowledgeCategory::repairs, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Backdrop backdrop;
        std::vector<KnowledgeBaseStart> starts;
        // Reads the start position while the view is being built, so the single entry expected
        // below shows both that the factory ran once and what the view would open with.
        KnowledgeBaseViewFactory view = [&](const KnowledgeBaseBodyInputs& inputs) {
            starts.push_back(inputs.state->start());
            return new QLabel(QStringLiteral("Статьи"));
        };
        // The task has to be started rather than run to its end: it finishes only when the dialog
        // closes, which the steps below bring about.
        testing::StartedTask<void> shown(showKnowledgeBaseDialog(&backdrop.window, view, c.topic, c.category));
        ASSERT_TRUE(testing::spinUntil([] { return shownDialog(QStringLiteral("knowledge_base_dialog")) != nullptr; }));
        QDialog* dialog = shownDialog(QStringLiteral("knowledge_base_dialog"));
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog));
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].topicId, c.expectedTopic);
        EXPECT_EQ(starts[0].category, c.category);
        // The label was created without an object name, so finding it by this one shows that the
        // dialog names the factory's widget itself.
        EXPECT_NE(dialog->findChild<QLabel*>(QStringLiteral("knowledge_base_view")), nullptr);
        // A press inside keeps it open.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        // Pending events are handled first, so that a close wrongly triggered by the press would
        // have taken effect before the check.
        QCoreApplication::processEvents();
        EXPECT_FALSE(shown.done());
        // Only the row with a category closes by Escape; the other two close by the press outside.
        if (c.category) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            // The press outside closes it and does not reach the button behind.
            QTest::mouseClick(backdrop.button, Qt::LeftButton);
        }
        ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
        // Holds for both ways of closing: Escape never touches the button, and the outside press
        // must be swallowed rather than passed on.
        EXPECT_EQ(backdrop.buttonClicks, 0);
        shown.result();
        // The window behind takes presses again.
        QTest::mouseClick(backdrop.button, Qt::LeftButton);
        EXPECT_EQ(backdrop.buttonClicks, 1);
    }
}

// With a null parent the task must finish by itself without calling the view factory. Were a
// dialog opened, nothing here would close it and the run would not end normally.
TEST(KnowledgeBaseDialogTest, WithoutContextNothingOpens) {
    int built = 0;
    testing::runTask(showKnowledgeBaseDialog(nullptr, [&](const KnowledgeBaseBodyInputs&) {
        ++built;
        return new QLabel;
    }));
    EXPECT_EQ(built, 0);
}

// The stand-in of the journal panel: it keeps what it was given.
struct JournalPanelProbe {
    // Stays empty until the factory is called, so an empty value afterwards means that no panel
    // was built.
    std::optional<OperationsJournalPanelInputs> inputs;
    // The returned function writes through this, so the probe must outlive every dialog that holds
    // it.
    OperationsJournalPanelFactory factory() {
        return [this](OperationsJournalPanelInputs given) {
            inputs = std::move(given);
            return new QLabel(QStringLiteral("Записи журнала"));
        };
    }
};

TEST(OperationsJournalDialogTest, LegacyBackendRefusesPagesUnsent) {
    struct Case {
        BackendKind backend;
        bool refused;
    };
    for (const Case& c : std::vector<Case>{{BackendKind::legacy, true}, {BackendKind::next, false}}) {
        std::vector<int> sentOffsets;
        // Notes the offset before answering, so the list tells whether a request got as far as the
        // server and with which page.
        ActivityJournalPageLoader server = [&](ActivityJournalQuery query) -> QCoro::Task<Json> {
            sentOffsets.push_back(query.offset);
            co_return Json{{"items", Json::array()}};
        };
        ActivityJournalPageLoader loader = activityJournalPageLoader(c.backend, server);
        ActivityJournalQuery query;
        // A non-zero offset makes the pass-through visible: a wrapper that built a new query would
        // not send 40.
        query.offset = 40;
        if (c.refused) {
            // Both creating and running the task sit inside the try, so the refusal may be thrown
            // at either point. A normal answer reaches ADD_FAILURE instead of passing silently.
            try {
                testing::runTask(loader(query));
                ADD_FAILURE() << "the legacy loader answered";
            } catch (const StateError& error) {
                EXPECT_STREQ(error.what(), kJournalNeedsServerText);
            }
            // The error alone would not prove that the request was held back; the empty list does.
            EXPECT_TRUE(sentOffsets.empty());
        } else {
            EXPECT_EQ(testing::runTask(loader(query)), (Json{{"items", Json::array()}}));
            EXPECT_EQ(sentOffsets, std::vector<int>{40});
        }
    }
}

TEST(OperationsJournalDialogTest, PanelStartsAtTheFirstPageAndTheButtonOrEscapeCloses) {
    for (const bool byKey : {false, true}) {
        Backdrop backdrop;
        JournalPanelProbe panel;
        std::vector<std::string> opened;
        OperationsJournalDialogParts parts;
        parts.backend = BackendKind::legacy;
        // This loader would answer, so the StateError expected from the panel's loadPage shows
        // that the dialog wrapped it according to the backend instead of handing it over raw.
        parts.serverLoader = [](ActivityJournalQuery) -> QCoro::Task<Json> { co_return Json::object(); };
        parts.openRecord = [&](RecordReference reference) { opened.push_back(reference.entityId); };
        parts.panel = panel.factory();
        testing::StartedTask<void> shown(openOperationsJournalDialog(&backdrop.window, parts));
        ASSERT_TRUE(
            testing::spinUntil([] { return shownDialog(QStringLiteral("operations_journal_dialog")) != nullptr; }));
        QDialog* dialog = shownDialog(QStringLiteral("operations_journal_dialog"));
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog));
        EXPECT_EQ(dialog->size(), QSize(852, 552));
        ASSERT_TRUE(panel.inputs.has_value());
        EXPECT_EQ(panel.inputs->firstOffset, 0);
        // The loader is called directly because the probe's label, unlike a real panel, never asks
        // for a page.
        EXPECT_THROW(testing::runTask(panel.inputs->loadPage(ActivityJournalQuery{})), StateError);
        // The panel's callback must lead to the caller's openRecord; the id recorded in the list
        // proves it.
        panel.inputs->openRecord(RecordReference{"repairs", "rp-7"});
        EXPECT_EQ(opened, std::vector<std::string>{"rp-7"});
        auto* close = dialog->findChild<QPushButton*>(QStringLiteral("operations_journal_close"));
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->text(), QStringLiteral("Закрыть журнал"));
        // The close button sits at the top right, above the panel.
        auto* body = dialog->findChild<QLabel*>(QStringLiteral("operations_journal_panel"));
        EXPECT_LT(close->geometry().bottom(), body->geometry().top());
        EXPECT_GT(close->geometry().left(), dialog->width() / 2);
        if (byKey) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(close, Qt::LeftButton);
        }
        ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
    }
}

// A null QPointer stands for a parent that is gone. Only the panel factory is set, as the call
// must return before it needs any of the other parts.
TEST(OperationsJournalDialogTest, WithoutContextNothingIsBuilt) {
    JournalPanelProbe panel;
    OperationsJournalDialogParts parts;
    parts.panel = panel.factory();
    testing::runTask(openOperationsJournalDialog(QPointer<QWidget>(), parts));
    EXPECT_FALSE(panel.inputs.has_value());
}

TEST(OperationsJournalDialogTest, Screenshots) {
    JournalPanelProbe panel;
    OperationsJournalDialogParts parts;
    parts.panel = panel.factory();
    testing::saveDialogScreenshots(
        [&](QWidget* window) {
            auto dialog = buildOperationsJournalDialog(parts, window);
            // Takes the built size as the minimum, so that a later resize cannot make the pictured
            // dialog smaller.
            dialog->setMinimumSize(dialog->size());
            return dialog;
        },
        QStringLiteral("operations_journal_dialog"));
}

struct PassportShellProbe {
    std::vector<Json> notices{Json{{"id", "n1"}, {"client_name", "Иванов"}}, Json{{"id", "n2"}}};
    bool mounted = true;
    bool failMark = false;
    std::vector<std::string> marked;
    std::vector<std::string> log;

    // Each function in the shell reaches back into this probe, so changes to mounted or failMark
    // take effect even after the shell was made. The probe must outlive the shell and any dialog
    // using it.
    PassportNoticesShell shell() {
        PassportNoticesShell s;
        s.notices = [this] { return notices; };
        s.mounted = [this] { return mounted; };
        s.removeNotice = [this](const std::string& id) {
            // A notice without an id compares as an empty string instead of throwing, so it stays
            // unless an empty id is asked for.
            std::erase_if(notices, [&](const Json& n) { return n.value("id", "") == id; });
        };
        s.markRead = [this](std::string id) -> QCoro::Task<void> {
            // Recorded before the possible throw, so marked lists attempts, including those that
            // failed.
            marked.push_back(id);
            // The body carries a recognisable key text so that the test can check that it is kept
            // out of the debug log.
            if (failMark) throw ApiHttpError(500, R"({"echo":"X-Device-Key: dk-secret-1"})");
            co_return;
        };
        s.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        s.panel = [](std::vector<Json> shown, PassportNoticeAcknowledge acknowledge) {
            auto* panel = new QWidget;
            auto* button = new QPushButton(QStringLiteral("Прочитано"), panel);
            button->setObjectName(QStringLiteral("acknowledge_first"));
            button->setProperty("count", static_cast<int>(shown.size()));
            // The id is taken when the panel is built and copied into the click handler, so the
            // handler does not depend on the notices list, which changes once a notice is
            // acknowledged.
            const std::string first = shown.empty() ? std::string() : shown.front().value("id", "");
            QObject::connect(button, &QPushButton::clicked, [acknowledge, first] {
                static_cast<void>(testing::StartedTask<bool>(acknowledge(first)));
            });
            return panel;
        };
        return s;
    }
};

TEST(PassportNoticesDialogTest, AcknowledgeRemovesOnlyWhatTheServerMarked) {
    struct Case {
        bool mounted;
        bool fails;
        bool answer;
        std::size_t left;
    };
    // A successful mark while mounted removes n1 and leaves 1 of 2. When no longer mounted the
    // answer is still true, since the server did mark it, but the list is left alone. A failed
    // mark answers false and keeps both.
    for (const Case& c : std::vector<Case>{{true, false, true, 1}, {false, false, true, 2}, {true, true, false, 2}}) {
        PassportShellProbe probe;
        probe.mounted = c.mounted;
        probe.failMark = c.fails;
        EXPECT_EQ(testing::runTask(acknowledgePassportChangeNotice(probe.shell())("n1")), c.answer);
        EXPECT_EQ(probe.marked, std::vector<std::string>{"n1"});
        EXPECT_EQ(probe.notices.size(), c.left);
        if (c.fails) {
            ASSERT_EQ(probe.log.size(), 1u);
            // Searching backwards from position 0 can match only at the start, so a result of 0
            // means that the line begins with this text.
            EXPECT_EQ(probe.log[0].rfind("passport notice read failed: API 500", 0), 0u) << probe.log[0];
            EXPECT_EQ(probe.log[0].find("dk-secret-1"), std::string::npos) << probe.log[0];
        } else {
            EXPECT_TRUE(probe.log.empty());
        }
    }
}

TEST(PassportNoticesDialogTest, PanelShowsTheShellsNoticesAndAcknowledgesByClick) {
    Backdrop backdrop;
    PassportShellProbe probe;
    testing::StartedTask<void> shown(showPassportNoticesDialog(&backdrop.window, probe.shell()));
    ASSERT_TRUE(testing::spinUntil([] { return shownDialog(QStringLiteral("passport_notices_dialog")) != nullptr; }));
    QDialog* dialog = shownDialog(QStringLiteral("passport_notices_dialog"));
    auto* acknowledge = dialog->findChild<QPushButton*>(QStringLiteral("acknowledge_first"));
    ASSERT_NE(acknowledge, nullptr);
    EXPECT_EQ(acknowledge->property("count").toInt(), 2);
    QTest::mouseClick(acknowledge, Qt::LeftButton);
    // The click only starts the acknowledgement, so the loop is spun until the notice leaves the
    // shell's list.
    ASSERT_TRUE(testing::spinUntil([&] { return probe.notices.size() == 1u; }));
    EXPECT_EQ(probe.notices[0].value("id", ""), "n2");
    // The event goes to the backdrop window itself, at a point clear of its button, and so counts
    // as a press outside the dialog.
    QTest::mouseClick(&backdrop.window, Qt::LeftButton, {}, QPoint(600, 500));
    ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
}

class LocalChangesDialogTest : public nurv::testing::TempDirTest {
protected:
    void SetUp() override {
        // The base set-up comes first, as the data location below is placed in its temporary
        // directory.
        TempDirTest::SetUp();
        location_ = testing::dataLocationIn(tempDir());
        database_ = std::make_unique<MainDatabase>(location_);
        // Seeds a single failed change to the clients table. It is the one row expected under
        // "клиенты", and it leaves "брони" empty.
        database_->open()->execute(
            "INSERT INTO outbox_operations (id, device_id, operation_type, table_name, row_id, payload_json, status, "
            "created_at, updated_at, last_error) VALUES ('op-1', 'dev', 'table.patch', 'clients', 'c1', "
            "'{\"name\":\"Ольга\",\"comment\":\"новый телефон\"}', 'Failed', '2026-05-01T08:00:00Z', "
            "'2026-05-01T08:05:00Z', 'Телефон уже занят')");
    }
    QCoro::Task<void> show(QWidget* view, const std::string& area) {
        // The instant is fixed, so what is shown does not depend on the day the test runs.
        return showRecordLocalChanges(view, location_, BackendKind::legacy, area, "", "",
                                      *Instant::parseIso8601("2026-05-01T12:00:00Z"));
    }
    // Sample rows for the screenshots, built without the database: a failed edit with data and
    // error text, and a pending photo that has neither and sets its own source.
    static std::vector<LocalChangeEntry> entries() {
        LocalChangeEntry entry;
        entry.actionKey = "table.patch";
        entry.sectionKey = "clients";
        entry.status = "Failed";
        entry.time = *Instant::parseIso8601("2026-05-01T08:05:00Z");
        entry.summary = "Ольга";
        entry.dataText = "новый телефон";
        entry.errorText = "Телефон уже занят";
        LocalChangeEntry photo;
        photo.actionKey = "client.photo";
        photo.sectionKey = "client_photo_outbox";
        photo.status = "Pending";
        photo.time = *Instant::parseIso8601("2026-05-01T08:01:00Z");
        photo.summary = "клиент #5 · файл: a.jpg";
        photo.source = LocalChangeSource::clientPhoto;
        return {entry, photo};
    }

    AppDataLocation location_;
    std::unique_ptr<MainDatabase> database_;
};

TEST_F(LocalChangesDialogTest, ListsTheAreasChangesUnderTheHeaderAndClosesByButtonOrEnter) {
    for (const bool byKey : {false, true}) {
        Backdrop backdrop;
        // The area is given with spaces around it, while the title below is expected without them.
        testing::StartedTask<void> shown(show(&backdrop.window, " клиенты "));
        ASSERT_TRUE(testing::spinUntil([] { return shownDialog(QStringLiteral("local_changes_dialog")) != nullptr; }));
        QDialog* dialog = shownDialog(QStringLiteral("local_changes_dialog"));
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("История: клиенты"));
        auto* table = dialog->findChild<LocalChangesTable*>(QStringLiteral("local_changes_list"));
        ASSERT_NE(table, nullptr);
        // The table is 980 wide though the window behind is 900, so its size does not follow that
        // window.
        EXPECT_EQ(table->size(), QSize(980, 520));
        QStringList titles;
        for (QLabel* label :
             dialog->findChild<QWidget*>(QStringLiteral("local_changes_header"))->findChildren<QLabel*>())
            titles << label->text();
        EXPECT_TRUE(titles.contains(QStringLiteral("Действие")));
        EXPECT_TRUE(titles.contains(QStringLiteral("Детали")));
        EXPECT_TRUE(titles.contains(QStringLiteral("Состояние / время")));
        // Exactly the seeded change: the area's Russian name has been matched to rows of the
        // clients table.
        EXPECT_EQ(table->view()->list()->model()->rowCount(), 1);
        if (byKey) {
            QTest::keyClick(dialog, Qt::Key_Return);
        } else {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("local_changes_close")), Qt::LeftButton);
        }
        ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
        shown.result();
    }
}

TEST_F(LocalChangesDialogTest, EmptyAreaShowsTheEmptyStateAndAHiddenViewGetsNoDialog) {
    Backdrop backdrop;
    testing::StartedTask<void> shown(show(&backdrop.window, "брони"));
    ASSERT_TRUE(testing::spinUntil([] { return shownDialog(QStringLiteral("local_changes_dialog")) != nullptr; }));
    QDialog* dialog = shownDialog(QStringLiteral("local_changes_dialog"));
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("local_changes_empty")), nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("local_changes_close")), Qt::LeftButton);
    // The first dialog must be gone before the second half, or the lookup at the end could find it
    // instead of a new one.
    ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));

    // This widget is never shown, so the call must end by itself; runTask would otherwise wait on
    // a dialog that nobody closes.
    QWidget hidden;
    testing::runTask(show(&hidden, "клиенты"));
    EXPECT_EQ(shownDialog(QStringLiteral("local_changes_dialog")), nullptr);
}

TEST_F(LocalChangesDialogTest, Screenshots) {
    testing::saveDialogScreenshots(
        [](QWidget* window) { return buildLocalChangesDialog("клиенты", entries(), window); },
        QStringLiteral("local_changes_dialog"));
    // An empty list pictures the empty state, saved under its own name so that it does not replace
    // the filled one.
    testing::saveDialogScreenshots([](QWidget* window) { return buildLocalChangesDialog("брони", {}, window); },
                                   QStringLiteral("local_changes_empty"));
}

}  // namespace
}  // namespace nurv
