// The settings control panel over the fake settings control: what each
// topic shows, which controls are enabled while busy, before a load and in
// a conflict, the reason field and the history; screenshots of the panel
// per topic and of its two dialogs, light and dark.
#include "settings/screens/control/settings_control_panel.h"
#include "settings/screens/summaries/settings_change_summaries.h"

#include "core/database/main_database.h"
#include "navigation/publication/local_settings_draft.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/screenshot_path.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

using testing::FakeResponse;

// Holds no co_await, so the task finishes without the event loop. It is a free function: a
// coroutine lambda would keep reading its captures after the lambda itself may be gone, while this
// one needs nothing outside its own frame.
QCoro::Task<SettingsControlCredentials> panelCredentials() {
    co_return SettingsControlCredentials{"token-1", "device-1", "device-key-1"};
}

// Makes a head whose 64-character hash repeats the revision digit, so panelHead(4) carries
// sixty-four '4' characters. This works for revisions 0 to 9; 10 would yield ':', which is no
// hexadecimal digit. The conflict test writes its older head by the same pattern, so the two heads
// differ in both revision and hash.
Json panelHead(int revision) {
    return Json::object(
        {{"envelope_sha256", std::string(64, static_cast<char>('0' + revision))}, {"revision", revision}});
}

// Produces real change text for the confirmation screenshot. The compact card is set on both
// sides, false and then true, so that this field differs whatever its default is; the sampling
// percentage is changed on the later side alone.
std::string describeSettingsImpactText() {
    SettingsProfileDocument before = defaultSettingsProfileDocument(SettingsProfile::android);
    SettingsProfileDocument after = before;
    before.compactStatusCard = false;
    after.compactStatusCard = true;
    after.ruleShadowSamplingPercent = 40;
    return describeSettingsChange(SettingsProfile::android, before, after);
}

// The leave question, counted and answered «Остаться».
QCoro::Task<bool> countLeaveQuestion(int* asked) {
    // Counts before answering, so a test can tell a guard that asked and was refused from one that
    // did not ask. The false that follows means staying, and the leave guard passes it on as its
    // own result.
    ++*asked;
    co_return false;
}

// Handling one event may post others, such as a layout after a redraw, so a single pass could stop
// halfway. Five passes are a fixed number and wait for nothing slow; use spinUntil with a
// condition for server answers, as open() does.
void panelSettle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

class SettingsControlPanelTest : public testing::TempDirTest {
protected:
    // The order matters: the base class provides the directory, the database file lives in it, the
    // preference store works over that database, and the client is built on the API object, which
    // needs the fake server's address.
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(tempDir()));
        store = std::make_unique<UiPreferenceStore>(*database);
        store->bindPreferenceUser(std::string("5"));
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        client = std::make_unique<SettingsControlClient>(*api);
        // The starting state is a common profile published at revision 4 and a windows profile
        // with no head. A test that needs other answers calls serve() again before open(), because
        // the panel asks the server while it opens.
        serve("common", panelHead(4));
        serve("windows", Json(nullptr));
    }
    // The panel goes first because it was given bare pointers to the client, the store and the
    // clock. The client follows before the API object it was built on.
    void TearDown() override {
        panel.reset();
        client.reset();
        api.reset();
        TempDirTest::TearDown();
    }
    // Sets the complete answer for one profile's head request. History and drafts are empty unless
    // given, and the current profile is null in each answer, so tests vary just the head, the
    // history and the drafts.
    void serve(const std::string& profile, Json head, Json history = Json::array(), Json drafts = Json::array()) {
        server.route("GET", "/api/nurv-settings/control/heads/" + profile,
                     FakeResponse::json(200, Json::object({{"profile", profile},
                                                           {"head", head},
                                                           {"current_profile", nullptr},
                                                           {"drafts", drafts},
                                                           {"history", history}})));
    }
    // Builds a fresh panel over the fixture's present state and returns once its first load has
    // ended, well or badly. Calling it again replaces the panel, so pointers to widgets of the
    // earlier one must not be used afterwards.
    SettingsControlPanel* open(std::optional<std::string> topic, QSize size = QSize(1100, 1400)) {
        SettingsControlPanelInputs inputs;
        inputs.services.client = client.get();
        inputs.services.preferences = store.get();
        inputs.services.clock = &clock;
        inputs.services.credentials = [] { return panelCredentials(); };
        // Copied when the panel is built. Changing the fixture's field later has no effect until
        // open() is called again.
        inputs.services.superAdmin = superAdmin;
        inputs.services.leaveDialog = [this] { return countLeaveQuestion(&leaveQuestions); };
        inputs.topic = std::move(topic);
        // A missing id stands for the whole knowledge base and is recorded as "(all)", so both
        // kinds of request can be compared in one list.
        inputs.openKnowledgeBase = [this](std::optional<std::string> id) { opened.push_back(id.value_or("(all)")); };
        // The new panel is fully constructed before the assignment destroys the old one, so for a
        // moment both exist.
        panel = std::make_unique<SettingsControlPanel>(std::move(inputs));
        registerAppPalette(panel.get(), currentAppColors().isDark);
        panel->resize(size);
        panel->show();
        // Not being busy is not enough: a panel that has yet to start its load could also look
        // idle. The two opening status texts rule that out. A timeout marks the test failed, but
        // open() still goes on and returns the panel.
        EXPECT_TRUE(testing::spinUntil([this] {
            return !panel->model()->state().busy &&
                   panel->model()->state().status != "Проверяем сохранённые данные и связь…" &&
                   panel->model()->state().status != "Подключаемся к серверу настроек…";
        }));
        panelSettle();
        return panel.get();
    }
    // Returns the first match that would be seen inside the panel, or null. Visibility is judged
    // up to the panel itself, so a widget under a hidden parent counts as absent, which is what
    // the checks against nullptr rely on.
    template <typename T = QWidget>
    T* find(const QString& name) const {
        for (T* found : panel->findChildren<T*>(name))
            if (found->isVisibleTo(panel.get())) return found;
        return nullptr;
    }
    // A control that is not shown reads as disabled. A true result therefore proves both presence
    // and enabling, while a false one covers either case.
    bool enabled(const QString& name) const {
        QWidget* w = find(name);
        return w != nullptr && w->isEnabled();
    }
    // Paints the widget into an image of its own size, so the size must be settled before the
    // call. The image starts with undefined pixels and the render flags leave out the window
    // background, hence the fill with the page colour first. The painter is ended before saving so
    // that the image is no longer being painted on.
    void saveShot(const QString& name, QWidget& widget) {
        widget.ensurePolished();
        QImage image(widget.size(), QImage::Format_ARGB32);
        image.fill(currentAppColors().pageBackground);
        QPainter painter(&image);
        widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        EXPECT_TRUE(image.save(testing::screenshotPath(name)));
    }

    // The server and the clock are declared ahead of everything that uses them. Members are
    // destroyed in reverse order, so these two outlive the store, the client and the panel.
    testing::FakeHttpServer server;
    testing::FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<UiPreferenceStore> store;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<SettingsControlClient> client;
    std::unique_ptr<SettingsControlPanel> panel;
    std::vector<std::string> opened;
    bool superAdmin = true;
    int leaveQuestions = 0;
};

// Opens the panel once for each topic and checks presence and absence alike, so a part that leaks
// into the wrong topic fails just as a missing one does.
TEST_F(SettingsControlPanelTest, TopicsShowTheirParts) {
    // The flags say whether the profile selector, the settings rows, the tariff panel and the
    // locked cash reconciliation are shown. The groups column names the windows groups expected;
    // those of the three known groups it leaves out must be absent.
    const struct {
        std::optional<std::string> topic;
        bool selector;
        bool rows;
        bool tariffs;
        std::vector<const char*> groups;
        bool locked;
        const char* title;
    } cases[] = {
        {std::nullopt, true, true, true, {}, false, "Глобальные настройки NURV"},
        {std::string("help"), true, true, false, {}, false, "Справка и подсказки"},
        {std::string("rental"), false, false, true, {}, false, "Тарифы проката"},
        {std::string("clients"),
         false,
         false,
         false,
         {"windows_group_passport", "windows_group_photo"},
         false,
         "Документы и проверка клиента"},
        {std::string("shifts"), false, false, false, {"windows_group_shift"}, true, "Закрытие смены"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic.value_or("(none)"));
        open(c.topic);
        EXPECT_EQ(find<QLabel>(QStringLiteral("nurv_settings_title"))->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(find(QStringLiteral("nurv_settings_profile")) != nullptr, c.selector);
        EXPECT_EQ(find(QStringLiteral("nurv_setting_knowledge_center_enabled")) != nullptr, c.rows);
        EXPECT_EQ(find(QStringLiteral("nurv_rental_tariff_settings")) != nullptr, c.tariffs);
        // Goes through the three groups and not through the expected list, so absence is tested
        // too. For "clients" the passport and photo groups must be found and the shift group must
        // not.
        for (const char* group : {"windows_group_passport", "windows_group_photo", "windows_group_shift"}) {
            const bool expected = std::find_if(c.groups.begin(), c.groups.end(), [group](const char* g) {
                                      return std::string(g) == group;
                                  }) != c.groups.end();
            EXPECT_EQ(find(QString::fromUtf8(group)) != nullptr, expected) << group;
        }
        EXPECT_EQ(find(QStringLiteral("windows_cash_reconciliation_locked")) != nullptr, c.locked);
        // These parts do not depend on the topic: the reason, both ways of saving, the history and
        // the diagnostics stay within reach in each of the cases.
        for (const char* always : {"nurv_settings_reason", "save_nurv_settings_offline", "create_nurv_settings_draft",
                                   "settings_publication_history", "nurv_settings_diagnostics"})
            EXPECT_NE(find(QString::fromUtf8(always)), nullptr) << always;
    }
    // Without a topic the selector has three segments; the help topic two.
    open(std::nullopt);
    EXPECT_EQ(find(QStringLiteral("nurv_settings_profile"))->findChildren<QPushButton*>().size(), 3u);
    open(std::string("help"));
    EXPECT_EQ(find(QStringLiteral("nurv_settings_profile"))->findChildren<QPushButton*>().size(), 2u);
    // "Что это?" opens its help topic; "База знаний" the whole base.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("nurv_setting_rule_shadow_enabled_help")), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("open_nurv_knowledge_base")), Qt::LeftButton);
    // The help id need not resemble the name of the row: the rule_shadow_enabled row opens
    // "safe_rule_check". The second click gives no id, which the fixture records as "(all)".
    EXPECT_EQ(opened, (std::vector<std::string>{"safe_rule_check", "(all)"}));
    // The tariff panel's "Как это работает" opens the tariffs topic.
    opened.clear();
    open(std::string("rental"));
    // Every tariff card shows its whole title, lines and buttons.
    int cards = 0;
    // Cards are picked by their name prefix from the frames of the whole panel. Other frames are
    // skipped, and so are hidden cards, whose geometry says nothing about what a person sees.
    for (QFrame* card : panel->findChildren<QFrame*>()) {
        if (!card->objectName().startsWith(QStringLiteral("rental_tariff_")) || !card->isVisible()) continue;
        ++cards;
        for (QWidget* part : card->findChildren<QWidget*>()) {
            // Measures visible labels and buttons alone. Plain containers inside a card are passed
            // over because they show no text that could be cut.
            if (!part->isVisibleTo(card) || (!qobject_cast<QLabel*>(part) && !qobject_cast<QPushButton*>(part)))
                continue;
            if (auto* label = qobject_cast<QLabel*>(part)) {
                // A label lower than the height its text needs at the present width would lose its
                // last lines. For a wrapped title this catches a card laid out for fewer lines
                // than the text takes.
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << card->objectName().toStdString();
            }
            // A part may sit several parents deep, so its corner is first mapped into the card's
            // coordinates and then its whole rectangle is compared with the card's.
            EXPECT_TRUE(card->rect().contains(QRect(part->mapTo(card, QPoint(0, 0)), part->size())))
                << card->objectName().toStdString();
        }
    }
    // Without this count the loop above would pass with no card found, for instance after the name
    // prefix changed.
    EXPECT_GE(cards, 5);
    auto* how = find<QPushButton>(QStringLiteral("rental_tariffs_help"));
    ASSERT_NE(how, nullptr);
    EXPECT_EQ(how->text(), QStringLiteral("Как это работает"));
    QTest::mouseClick(how, Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::string>{"rental_tariffs"});
}

TEST_F(SettingsControlPanelTest, EnablingWhileBusyUnloadedAndInConflict) {
    // The loaded, unedited panel is the baseline: a draft can be created, and there is no button
    // for going back to the server's version because nothing differs from it yet.
    open(std::nullopt);
    EXPECT_TRUE(enabled(QStringLiteral("create_nurv_settings_draft")));
    EXPECT_EQ(find(QStringLiteral("reset_nurv_settings_to_server")), nullptr);
    // Busy: every change control off; the knowledge base and help stay on.
    panel->model()->update([](SettingsControlState& s) { s.busy = true; });
    panelSettle();
    for (const char* off : {"nurv_setting_knowledge_center_enabled_switch", "nurv_settings_shadow_percent",
                            "nurv_settings_validity_days_90", "nurv_settings_reason", "refresh_nurv_settings_head",
                            "save_nurv_settings_offline", "create_nurv_settings_draft"})
        EXPECT_FALSE(enabled(QString::fromUtf8(off))) << off;
    for (QPushButton* segment : find(QStringLiteral("nurv_settings_profile"))->findChildren<QPushButton*>())
        EXPECT_FALSE(segment->isEnabled());
    // Reading is not blocked by work in progress: opening help changes no setting, so these
    // buttons are kept out of the busy rule.
    EXPECT_TRUE(enabled(QStringLiteral("open_nurv_knowledge_base")));
    EXPECT_TRUE(enabled(QStringLiteral("nurv_setting_knowledge_center_enabled_help")));
    panel->model()->update([](SettingsControlState& s) { s.busy = false; });
    panelSettle();
    // One letter of the reason offers the return once the typing pauses; the
    // status stays.
    const std::string status = panel->model()->state().status;
    auto* reason = find<QLineEdit>(QStringLiteral("nurv_settings_reason"));
    // The event is built by hand because the letter is Cyrillic and has no key code of its own
    // here. QLineEdit inserts the event's text, so an unknown key code is enough.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("д"));
    QApplication::sendEvent(reason, &press);
    panelSettle();
    // The redraw waits on the fake clock, so no real time passes. Advancing by exactly the pause
    // must already trigger it, and the settle before this line lets the key press take effect
    // first.
    clock.advance(kReasonRedrawPause);
    panelSettle();
    EXPECT_NE(find(QStringLiteral("reset_nurv_settings_to_server")), nullptr);
    EXPECT_EQ(panel->model()->state().status, status);
    // Reads through the pointer taken before the redraw. The redraw must therefore leave the same
    // field in place with its text, or a person would lose the cursor in mid-word.
    EXPECT_EQ(reason->text(), QStringLiteral("д"));
    // A local draft on revision 3 while the server is at 4: a conflict.
    LocalSettingsDraft draft;
    draft.profile = "common";
    draft.settings = encodeSettingsProfileForTarget(defaultSettingsProfileDocument(SettingsProfile::common),
                                                    SettingsProfile::common);
    draft.reason = "Старый черновик";
    draft.validityDays = 90;
    // The conflict comes from this basis: the draft rests on revision 3 with a hash of threes,
    // while the server answers revision 4 with a hash of fours.
    draft.basedOn = SettingsControlHead{3, std::string(64, '3')};
    draft.savedAt = clock.now();
    // Written to the store that open() hands over, before the next panel is built, so that the
    // panel finds the draft as it loads.
    saveLocalSettingsDraft(*store, draft);
    open(std::nullopt);
    EXPECT_FALSE(enabled(QStringLiteral("create_nurv_settings_draft")));
    EXPECT_NE(find(QStringLiteral("reset_nurv_settings_to_server")), nullptr);
    EXPECT_TRUE(panel->findChild<SettingsStatusCard*>()->attention());
    // Unloaded: sending and restoring off, local saving on.
    clearLocalSettingsDraft(*store, "common");
    // Replaces the earlier answer with a dropped connection. With the local draft already cleared,
    // the panel has neither a server version nor an old conflict, so what is checked next comes
    // from the failed load alone.
    server.route("GET", "/api/nurv-settings/control/heads/common", FakeResponse::reset());
    open(std::nullopt);
    EXPECT_FALSE(panel->model()->state().loaded);
    EXPECT_FALSE(enabled(QStringLiteral("create_nurv_settings_draft")));
    // Saving on this computer needs no server, so it must survive a failed load; otherwise edits
    // made without a connection could not be kept.
    EXPECT_TRUE(enabled(QStringLiteral("save_nurv_settings_offline")));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("nurv_settings_diagnostics_toggle")), Qt::LeftButton);
    panelSettle();
    const QString text = find<QPlainTextEdit>(QStringLiteral("nurv_settings_diagnostic_text"))->toPlainText();
    // After a failed load the report still names the profile and says outright that the version
    // and the checksum are missing, with zero cards waiting.
    EXPECT_EQ(text, QStringLiteral("Профиль: common\nОпубликованная версия: нет\nКонтрольная сумма: нет\n"
                                   "Ожидающих карточек: 0"));
}

// A reason typed and erased back to the empty field it was, and a validity
// chosen and chosen back, are no unsaved change: leaving asks nothing. What
// still differs from the stored form is one, and leaving asks.
TEST_F(SettingsControlPanelTest, AnEditUndoneByHandIsNoUnsavedChange) {
    open(std::nullopt);
    auto* reason = find<QLineEdit>(QStringLiteral("nurv_settings_reason"));
    ASSERT_NE(reason, nullptr);
    // Typing goes through key events and not through setText, so the edit takes the path a
    // person's typing takes.
    reason->setFocus();
    QTest::keyClicks(reason, QStringLiteral("abc"));
    EXPECT_TRUE(panel->model()->state().unsavedChanges);
    // The field is looked up again before each key, so the test does not depend on the widget
    // surviving a redraw. Three presses remove exactly the three letters typed.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(find<QLineEdit>(QStringLiteral("nurv_settings_reason")), Qt::Key_Backspace);
    panelSettle();
    EXPECT_EQ(panel->model()->state().reason, "");
    EXPECT_FALSE(panel->model()->state().unsavedChanges);
    // True means that leaving is allowed. The count checked next proves it was allowed without a
    // question, since a question would have been answered with staying.
    EXPECT_TRUE(testing::runTask(settingsControlLeaveGuard(panel->model())));
    EXPECT_EQ(leaveQuestions, 0);

    // The box's object name ends in the days chosen at present, "_90" at first and "_30" after the
    // first choice, so the name is built from the model each time. Setting the index in code does
    // not raise activated, which Qt sends for a person's choice, so the signal is emitted by hand.
    const auto choose = [this](int days) {
        auto* validity = find<QComboBox>(QStringLiteral("nurv_settings_validity_days_") +
                                         QString::number(panel->model()->state().validityDays));
        ASSERT_NE(validity, nullptr);
        const int index = validity->findData(days);
        validity->setCurrentIndex(index);
        emit validity->activated(index);
        panelSettle();
    };
    choose(30);
    EXPECT_TRUE(panel->model()->state().unsavedChanges);
    choose(90);
    EXPECT_FALSE(panel->model()->state().unsavedChanges);
    EXPECT_TRUE(testing::runTask(settingsControlLeaveGuard(panel->model())));
    EXPECT_EQ(leaveQuestions, 0);

    QTest::keyClicks(find<QLineEdit>(QStringLiteral("nurv_settings_reason")), QStringLiteral("x"));
    EXPECT_TRUE(panel->model()->state().unsavedChanges);
    // One letter differs from the stored form, so the guard asks. The scripted answer is to stay,
    // which gives false here and a count of one below.
    EXPECT_FALSE(testing::runTask(settingsControlLeaveGuard(panel->model())));
    EXPECT_EQ(leaveQuestions, 1);
}

TEST_F(SettingsControlPanelTest, HistoryOffersEveryVersionButThePublishedOne) {
    // The two entries carry different time formats, a UTC moment with microseconds and a bare
    // date, so that both ways of reading published_at are covered.
    serve("common", panelHead(4),
          Json::array({Json::object({{"revision", 4},
                                     {"author", "Нина"},
                                     {"published_at", "2026-01-02T09:15:05.049407Z"},
                                     {"reason", "Текущая"},
                                     {"profile_document", nullptr}}),
                       Json::object({{"revision", 3},
                                     {"author", "Нина"},
                                     {"published_at", "2026-01-01"},
                                     {"reason", "Прошлая"},
                                     {"profile_document", nullptr}})}));
    open(std::nullopt);
    // The rows are looked for after the toggle is pressed, because the history has to be unfolded
    // first.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("settings_publication_history_toggle")), Qt::LeftButton);
    panelSettle();
    EXPECT_EQ(find<QLabel>(QStringLiteral("settings_history_0_title"))->text(), QStringLiteral("Версия 4 · Нина"));
    // The moment of a publication as people read it, in local time.
    EXPECT_EQ(find<QLabel>(QStringLiteral("settings_history_0_subtitle"))->text(),
              QStringLiteral("02.01.2026 12:15\nТекущая"));
    // A bare date is shown as midnight of that day and is not shifted. The full moment above moves
    // from 09:15 UTC to 12:15, so the expected text holds for a local zone three hours ahead of
    // UTC.
    EXPECT_EQ(find<QLabel>(QStringLiteral("settings_history_1_subtitle"))->text(),
              QStringLiteral("01.01.2026 00:00\nПрошлая"));
    // Restoring the version that is already published would change nothing, so its button is
    // disabled while that of revision 3 works.
    EXPECT_FALSE(enabled(QStringLiteral("settings_history_0_restore")));
    EXPECT_TRUE(enabled(QStringLiteral("settings_history_1_restore")));
}

TEST_F(SettingsControlPanelTest, DraftCardsFollowTheServersFlags) {
    const char* id = "5b2f8c1e-3a4d-4e6f-9a1b-2c3d4e5f6a7b";
    // The state says "stale" while both permission flags are true. The mismatch is deliberate: it
    // shows that the buttons follow the server's flags and not the state text. The settings are
    // the common defaults, so the card has no difference to list.
    const Json equal = Json::object(
        {{"profile", "common"},
         {"profile_document",
          {{"settings", encodeSettingsProfileForTarget(defaultSettingsProfileDocument(SettingsProfile::common),
                                                       SettingsProfile::common)},
           {"expires_at", "2026-04-01T00:05:00Z"}}},
         {"draft_id", id},
         {"request_sha256", std::string(64, 'a')},
         {"reason", "Без изменений"},
         {"created_by_me", false},
         {"can_review", true},
         {"can_publish", true},
         {"state", "stale"}});
    serve("common", panelHead(4), Json::array(), Json::array({equal}));
    open(std::nullopt);
    const QString card = QStringLiteral("nurv_workflow_") + QString::fromUtf8(id);
    EXPECT_EQ(find<QLabel>(card + QStringLiteral("_changes"))->text(),
              QStringLiteral("Значения совпадают с текущими."));
    EXPECT_EQ(find<QLabel>(card + QStringLiteral("_state"))->text(),
              QStringLiteral("Устарело: опубликованная версия уже изменилась"));
    // The state's sign is a drawn icon beside the words, not a font glyph in them.
    ASSERT_NE(find<QLabel>(card + QStringLiteral("_state_icon")), nullptr);
    EXPECT_FALSE(find<QLabel>(card + QStringLiteral("_state_icon"))->pixmap().isNull());
    EXPECT_EQ(find<QLabel>(card + QStringLiteral("_author"))->text(), QStringLiteral("Создано другим суперадмином"));
    EXPECT_EQ(find<QLabel>(card + QStringLiteral("_expiry"))->text(), QStringLiteral("Срок действия: до 01.04.2026."));
    // A stale draft the server still lets publish shows «Опубликовать».
    EXPECT_TRUE(enabled(QStringLiteral("publish_nurv_settings_") + QString::fromUtf8(id)));
    EXPECT_TRUE(enabled(QStringLiteral("review_nurv_settings_") + QString::fromUtf8(id)));
    // Not a super-administrator: no review button.
    superAdmin = false;
    // The role is handed over when the panel is built, so the panel has to be opened again for the
    // change to show.
    open(std::nullopt);
    EXPECT_EQ(find(QStringLiteral("review_nurv_settings_") + QString::fromUtf8(id)), nullptr);
    // Losing the role removes the review button alone; publishing still follows the server's flag.
    EXPECT_NE(find(QStringLiteral("publish_nurv_settings_") + QString::fromUtf8(id)), nullptr);
}

TEST_F(SettingsControlPanelTest, Screenshots) {
    const struct {
        const char* name;
        std::optional<std::string> topic;
    } shots[] = {{"settings_panel_all", std::nullopt},
                 {"settings_panel_rental", std::string("rental")},
                 {"settings_panel_clients", std::string("clients")},
                 {"settings_panel_shifts", std::string("shifts")}};
    for (const bool dark : {false, true}) {
        // The theme is set before open(), which reads the current colours when it registers the
        // panel's palette.
        setAppDarkMode(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        for (const auto& shot : shots) {
            open(shot.topic, QSize(1280, 1500));
            saveShot(QString::fromUtf8(shot.name) + suffix, *panel);
        }
        // The parent is declared before the dialogs it owns, so the dialogs are destroyed first
        // and detach from it. In the opposite order the parent would delete them and their owning
        // pointers would delete them again.
        QWidget window;
        registerAppPalette(&window, dark);
        std::unique_ptr<QDialog> confirm = buildSettingsConfirmDialog(
            "Создать черновик настроек?",
            "Изменения пока не вступят в силу. После создания вы сможете сами проверить черновик и опубликовать "
            "его.\n\n" +
                describeSettingsImpactText(),
            "Создать черновик", &window);
        // The dialog is not shown, so nothing has laid it out. It must take its natural size here,
        // because the image is made in the widget's size.
        confirm->adjustSize();
        saveShot(QStringLiteral("settings_confirm_dialog") + suffix, *confirm);
        std::unique_ptr<QDialog> leave = buildSettingsLeaveDialog(&window);
        leave->adjustSize();
        saveShot(QStringLiteral("settings_leave_dialog") + suffix, *leave);
    }
    // The theme belongs to the whole application, so it is put back to light for the tests that
    // run afterwards.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
