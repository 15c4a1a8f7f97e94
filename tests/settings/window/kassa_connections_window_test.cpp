// A super-administrator opens «Центр управления» → «Касса» → «Подключение
// касс» over the fake server: the cards of a point and a cloud provider;
// «Подключить» on the cloud card, two fields typed (the secret hidden),
// «Сохранить и проверить»: the server receives the keys enabled at revision
// 0, then the check, and the card says it works; «Выключить» and «Удалить
// данные» send the connection's revision. The typed secret reaches no label,
// no debug log line and no row of the main database.

#include "settings/screens/catalogs/control_centre_catalogues.h"
#include "settings/screens/control/settings_control_wiring.h"

#include "rental_settings_window_fixture.h"

#include <QLabel>
#include <QLineEdit>

#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// The same literal is typed into the form, expected in the body of the first save and searched for
// at the end. It goes unescaped into an SQL LIKE and through QString::fromLatin1, so a new value
// has to stay plain ASCII without quotes, percent signs or underscores.
const char* const kTypedSecret = "sk-live-7f3a9c21";

// The register accounts of the organisation as the server keeps them: one
// cloud provider with a visible and a secret field, one point register.
class FakeKassaConnections {
public:
    // Four of the five handlers capture this to share connection_, so the object must stay alive,
    // at the same address, as long as the server may answer a request.
    explicit FakeKassaConnections(FakeHttpServer& server) {
        // The provider and field names come back in the object names the test looks up:
        // orange_data in kassa-connection-orange_data, inn in kassa-key-inn. Renaming one here
        // means renaming it there.
        server.route("GET", "/api/v3/kassa/providers", [](const RecordedRequest&) {
            return FakeResponse::json(
                200,
                Json{{"providers",
                      Json::array(
                          {Json{{"provider", "orange_data"},
                                {"title", "Облачная касса"},
                                {"kind", "cloud"},
                                {"fields",
                                 Json::array({Json{{"name", "inn"}, {"title", "ИНН организации"}, {"secret", false}},
                                              Json{{"name", "key"}, {"title", "Ключ подписи"}, {"secret", true}}})}},
                           Json{{"provider", "aqsi"},
                                {"title", "Смарт-касса"},
                                {"kind", "point"},
                                {"fields", Json::array({Json{{"name", "token"}, {"title", "Токен"}}})}}})}});
        });
        server.route("GET", "/api/v3/kassa/connections", [this](const RecordedRequest&) {
            Json list = Json::array();
            // Before the first save the list is empty. After a removal the record is still listed,
            // with connected false and its raised revision.
            if (!connection_.is_null()) list.push_back(connection_);
            return FakeResponse::json(200, Json{{"connections", list}});
        });
        server.route("PUT", "/api/v3/kassa/connections/orange_data", [this](const RecordedRequest& request) {
            const Json body = request.json();
            // A first save starts from revision 0 and the increment below makes it 1. In this test
            // the record goes to 1 with the save, 2 with the switch-off and 3 with the removal.
            // The handler accepts whatever expected_revision it gets; the test body compares the
            // numbers from the recorded requests.
            if (connection_.is_null()) {
                connection_ = Json{{"provider", "orange_data"}, {"source", "organization"}, {"revision", 0}};
            }
            connection_["connected"] = true;
            connection_["enabled"] = body.value("enabled", false);
            connection_["revision"] = connection_.value("revision", 0) + 1;
            connection_["hint"] = "…c21";
            const Json keys = body.value("keys", Json::object());
            // Only inn is kept from the keys. The secret field is neither stored nor sent back, so
            // no later answer can bring it to the window. A save with empty keys, as the
            // switch-off sends, leaves the stored inn as it was.
            if (keys.contains("inn")) connection_["values"] = Json{{"inn", keys.at("inn")}};
            return FakeResponse::json(200, Json{{"connection", connection_}});
        });
        // A check changes nothing in the record, the revision included, which is why the
        // switch-off after it still expects revision 1. The seen text ends up in the card's note.
        server.route("POST", "/api/v3/kassa/connections/orange_data/check", [this](const RecordedRequest&) {
            return FakeResponse::json(
                200, Json{{"connection", connection_}, {"check", {{"ok", true}, {"seen", "касса 7"}}}});
        });
        server.route("DELETE", "/api/v3/kassa/connections/orange_data", [this](const RecordedRequest&) {
            connection_["connected"] = false;
            connection_["enabled"] = false;
            connection_["revision"] = connection_.value("revision", 0) + 1;
            connection_.erase("values");
            connection_.erase("hint");
            return FakeResponse::json(200, Json{{"connection", connection_}});
        });
    }

private:
    // JSON null means that nothing was ever saved, which differs from a removed connection: that
    // one stays an object with connected false.
    Json connection_;
};

class KassaConnectionsWindowTest : public RentalSettingsWindowTest {
protected:
    // The base set-up has to run first, because both install calls dereference view.
    void SetUp() override {
        RentalSettingsWindowTest::SetUp();
        installSettingsControlScreens(*view);
        installControlCentreCataloguePages(*view);
    }
    // Copies the matching requests in the order the server recorded them. The path is compared
    // without its query: the DELETE sent with expected_revision is found by its bare path.
    std::vector<RecordedRequest> requestsTo(const std::string& method, const std::string& path) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& r : server.requests())
            if (r.method == method && r.path == path) found.push_back(r);
        return found;
    }
    // Every label of every shown window, for the secret's absence.
    static std::vector<std::string> shownLabelTexts() {
        // There is no test for visibility, so labels in hidden windows are searched too, and a
        // secret left in a closed form's label would also be found.
        std::vector<std::string> texts;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QLabel* label : top->findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
        return texts;
    }

    // Initialised from the base class's server, which exists before any member declared here. The
    // routes are therefore in place before SetUp runs.
    FakeKassaConnections kassa{server};
};

// One connection is taken through its whole life in a fixed order, and each step relies on the
// revision the step before it left: 0 for the save, 1 for the switch-off, 2 for the removal.
TEST_F(KassaConnectionsWindowTest, TheCloudAccountIsConnectedCheckedSwitchedOffAndRemovedWithItsRevision) {
    host->resize(1280, 900);
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-shiftSettings")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("kassa-and-shifts-workspace")) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-kassa_connections")));
    ASSERT_TRUE(runUntil([] {
        return shown(QStringLiteral("kassa-connection-orange_data")) != nullptr &&
               shown(QStringLiteral("kassa-connection-aqsi")) != nullptr;
    }));
    // The fake has no record yet, so the state comes from an empty list of connections.
    EXPECT_EQ(labelText(QStringLiteral("kassa-connection-orange_data-state")), QStringLiteral("Не подключена"));

    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("kassa-connection-orange_data-keys")));
    QWidget* form = nullptr;
    // The assignment inside the condition keeps the form found by the last poll, ready for the
    // field lookups below.
    ASSERT_TRUE(runUntil([&] { return (form = shown(QStringLiteral("kassa-connect-form"))) != nullptr; }));
    auto* inn = form->findChild<QLineEdit*>(QStringLiteral("kassa-key-inn"));
    auto* key = form->findChild<QLineEdit*>(QStringLiteral("kassa-key-key"));
    ASSERT_NE(inn, nullptr);
    ASSERT_NE(key, nullptr);
    // Password echo hides the characters on the screen while text() still returns them, so the
    // save below can carry the real value.
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    inn->setFocus();
    typeText(inn, QStringLiteral("7701234567"));
    key->setFocus();
    typeText(key, QString::fromLatin1(kTypedSecret));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("kassa-connection-save")));
    // Waits for the beginning of the note only; its full wording is compared further down. On a
    // timeout the message shows the note the card had instead.
    ASSERT_TRUE(runUntil([] {
        auto* note = shown<QLabel>(QStringLiteral("kassa-connection-orange_data-note"));
        return note != nullptr && note->text().startsWith(QStringLiteral("Работает"));
    })) << labelText(QStringLiteral("kassa-connection-orange_data-note")).toStdString();
    EXPECT_EQ(shown(QStringLiteral("kassa-connect-form")), nullptr);

    const std::vector<RecordedRequest> saves = requestsTo("PUT", "/api/v3/kassa/connections/orange_data");
    ASSERT_EQ(saves.size(), 1u);
    // The whole body is compared, so an unexpected extra member fails as well as a missing one.
    // Revision 0 stands for a connection that was never saved.
    EXPECT_EQ(
        saves[0].json(),
        (Json{{"keys", {{"inn", "7701234567"}, {"key", kTypedSecret}}}, {"enabled", true}, {"expected_revision", 0}}));
    ASSERT_EQ(requestsTo("POST", "/api/v3/kassa/connections/orange_data/check").size(), 1u);
    // The check followed the save.
    std::size_t putAt = 0, checkAt = 0;
    // Positions are stored as index plus one, so that 0 can mean "not met": a PUT at index 7 and a
    // check at index 8 give 8 and 9. The size checks above have already shown that both requests
    // exist.
    for (std::size_t i = 0; i < server.requests().size(); ++i) {
        const RecordedRequest& r = server.requests()[i];
        if (r.method == "PUT" && putAt == 0) putAt = i + 1;
        if (r.path == "/api/v3/kassa/connections/orange_data/check") checkAt = i + 1;
    }
    EXPECT_LT(putAt, checkAt);
    EXPECT_EQ(labelText(QStringLiteral("kassa-connection-orange_data-note")), QStringLiteral("Работает: касса 7."));

    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("kassa-connection-orange_data-switch")));
    ASSERT_TRUE(runUntil([] {
        auto* note = shown<QLabel>(QStringLiteral("kassa-connection-orange_data-note"));
        return note != nullptr && note->text() == QStringLiteral("Касса выключена: оплаты через неё не идут.");
    })) << labelText(QStringLiteral("kassa-connection-orange_data-note")).toStdString();
    const std::vector<RecordedRequest> switches = requestsTo("PUT", "/api/v3/kassa/connections/orange_data");
    ASSERT_EQ(switches.size(), 2u);
    // The list holds the PUT of the first save too, so the switch-off is at index 1. It sends an
    // empty keys object, as switching does not need the secret typed again.
    EXPECT_EQ(switches[1].json(), (Json{{"keys", Json::object()}, {"enabled", false}, {"expected_revision", 1}}));

    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("kassa-connection-orange_data-remove")));
    ASSERT_TRUE(runUntil([] {
        auto* note = shown<QLabel>(QStringLiteral("kassa-connection-orange_data-note"));
        return note != nullptr && note->text() == QStringLiteral("Данные подключения удалены.");
    })) << labelText(QStringLiteral("kassa-connection-orange_data-note")).toStdString();
    const std::vector<RecordedRequest> removals = requestsTo("DELETE", "/api/v3/kassa/connections/orange_data");
    ASSERT_EQ(removals.size(), 1u);
    // A DELETE carries its revision in the query, so target is compared here and not path. Two
    // PUTs came before it, hence 2.
    EXPECT_EQ(removals[0].target, "/api/v3/kassa/connections/orange_data?expected_revision=2");

    // The page as it is left.
    saveShots(QStringLiteral("kassa_connections_window"));
    // The secret went to the server only.
    for (const std::string& text : shownLabelTexts()) EXPECT_EQ(text.find(kTypedSecret), std::string::npos) << text;
    // Covers the debug lines collected since the start of the test, including those of the save
    // that carried the secret.
    for (const std::string& line : log) EXPECT_EQ(line.find(kTypedSecret), std::string::npos) << line;
    // Looks into the database file for the secret inside a longer text too, in the value or in the
    // key. The count comes back as one line of text, so a clean result is the string "0".
    EXPECT_EQ(sqlite3Lines(*database->filePath(), "SELECT count(*) FROM app_meta WHERE value LIKE '%" +
                                                      std::string(kTypedSecret) + "%' OR key LIKE '%" +
                                                      std::string(kTypedSecret) + "%'"),
              std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace nurv::testing
