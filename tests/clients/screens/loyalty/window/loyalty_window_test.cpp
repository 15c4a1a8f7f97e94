// The control centre's loyalty page in the shell of a super-administrator on
// the next backend, over the fake server and a real database file: a series
// created through the promotion dialog whose answer is dropped keeps its
// record and is sent again with the same id; a 409 clears the record; the
// conditions, a promotion's switch and the promo code switch are sent with
// the revisions last loaded; a workspace leave guard holds the tab; a
// reservation is released from its tab; a club prices publication shows in
// its history at once; and the tabs are photographed light and dark.

#include "rental_settings_window_fixture.h"

#include "clients/promotions/promotion_campaigns.h"
#include "clients/screens/client_loyalty_wiring.h"
#include "clients/screens/loyalty/loyalty_screen.h"
#include "clients/screens/loyalty/promotion_dialog.h"
#include "core/errors/person_error_text.h"
#include "navigation/settings/settings_profile_document.h"
#include "rentals/operations/promotions/promotion_settings.h"
#include "settings/screens/control/settings_control_panel.h"
#include "settings/screens/control/settings_control_wiring.h"
#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace nurv::testing {
namespace {

// Common start of the routes below, of what sent() looks for, and of the header check closing the
// first test, which tells the page's own requests from the shell's by this prefix.
constexpr const char* kPromotions = "/api/rental-promotions";
// The two PUT campaign routes are built from this id, so they serve the spring campaign alone; a
// campaign created by a POST in a test has no conditions or state route of its own.
constexpr const char* kSpringCampaign = "5c5c5c5c-0000-4000-8000-0000000000a1";
// The rental and its reservation have different ids on purpose: the release path carries the
// reservation, while the mark left in app_meta is looked up by the rental, so mixing them up would
// show.
constexpr const char* kHeldRental = "d1d1d1d1-0000-4000-8000-0000000000a1";
constexpr const char* kHeldReservation = "9e9e9e9e-0000-4000-8000-0000000000a1";

// The tail brings its own leading slash: "/uses" gives "/api/rental-promotions/uses".
std::string promotionsPath(const std::string& tail) { return kPromotions + tail; }

// A leave guard of unsaved input elsewhere in the workspace that objects.
int leaveQuestions = 0;
// Answers without ever suspending. The counter tells a guard that was asked and refused from one
// that was not asked at all; it lives outside the tests, so a test using it sets it back to 0
// first.
QCoro::Task<bool> objectToLeaving() {
    ++leaveQuestions;
    co_return false;
}

// Built anew on each call, so every FakePromotionRoutes changes a copy of its own. The discount is
// text with two decimals, the same form in which the tests expect an edited discount to be sent.
Json springCampaign(std::int64_t revision, bool enabled) {
    return Json{{"id", kSpringCampaign},
                {"name", "Весна"},
                {"enabled", enabled},
                {"revision", revision},
                {"codes", Json::array({Json{{"code", "SPRING-1"}, {"used", 2}, {"reserved", 1}},
                                       Json{{"code", "SPRING-2"}, {"used", 0}, {"reserved", 0}}})},
                {"policy", Json{{"discount_type", "percent"},
                                {"discount_value", "15.00"},
                                {"max_uses", 100},
                                {"max_uses_per_client", 1},
                                {"new_clients_only", false},
                                {"starts_at", "2026-05-01T07:00:00Z"},
                                {"ends_at", nullptr}}}};
}

// The order matters: the release route changes entry 0, so the reserved use has to stay first. The
// second use is already applied, which leaves no open reservation once the first is released.
Json heldUses() {
    return Json::array({Json{{"id", kHeldReservation},
                             {"rental_id", kHeldRental},
                             {"client_name", "Петров Иван"},
                             {"code", "SPRING-1"},
                             {"discount_amount", "90.00"},
                             {"point_name", "Центр"},
                             {"state", "reserved"},
                             {"occurred_at", "2026-05-02T08:00:00Z"},
                             {"received_at", "2026-05-02T08:00:05Z"}},
                        Json{{"id", "u-2"},
                             {"rental_id", "r-2"},
                             {"client_name", "Сидорова Анна"},
                             {"code", "SPRING-1"},
                             {"discount_amount", "60.00"},
                             {"point_name", "Набережная"},
                             {"state", "applied"},
                             {"occurred_at", "2026-05-01T08:00:00Z"},
                             {"received_at", "2026-05-01T08:01:00Z"}}});
}

// The promotions interface of the fake server: settings, campaigns and uses
// as the page changes them; a POST of a campaign is dropped or refused while
// the test says so, else the campaign is created.
class FakePromotionRoutes {
public:
    // The handlers capture this, while the server belongs to the fixture and lives longer than a
    // test's local routes object. A test must therefore let the page's requests finish before its
    // routes go out of scope. The routes also have to stand before the loyalty page is opened, as
    // opening it loads from them.
    explicit FakePromotionRoutes(FakeHttpServer& server) {
        server.route("GET", promotionsPath("/settings"),
                     [this](const RecordedRequest&) { return FakeResponse::json(200, settings()); });
        // A body without "enabled" leaves the switch as it was. The expected revision is not
        // compared here: a stale one would be accepted and answered with 200, so the tests check
        // it in the recorded request instead.
        server.route("PUT", promotionsPath("/settings"), [this](const RecordedRequest& request) {
            enabled = request.json().value("enabled", enabled);
            ++settingsRevision;
            return FakeResponse::json(200, settings());
        });
        server.route("GET", promotionsPath("/campaigns"), [this](const RecordedRequest&) {
            return FakeResponse::json(200, Json{{"campaigns", campaigns}});
        });
        // The flags are read on each POST, so a test can change the outcome between two clicks.
        // Dropping is looked at before refusing: with both set, the connection is reset and no 409
        // is sent. A created campaign keeps the id the page chose and starts at revision 1.
        server.route("POST", promotionsPath("/campaigns"), [this](const RecordedRequest& request) {
            const Json body = request.json();
            // Neither this answer nor the 409 below stores anything, so the campaign list grows
            // only by a POST that reaches the 201.
            if (dropPosts) return FakeResponse::reset();
            if (refusePosts) return FakeResponse::json(409, Json{{"detail", "Код SUMMER-26 уже используется."}});
            campaigns.push_back(
                Json{{"id", body.at("id")},
                     {"name", body.at("name")},
                     {"enabled", true},
                     {"revision", 1},
                     {"codes", Json::array({Json{{"code", body.at("code")}, {"used", 0}, {"reserved", 0}}})},
                     {"policy", body.at("policy")}});
            return FakeResponse::json(201, Json{{"id", body.at("id")}});
        });
        server.route("PUT", promotionsPath(std::string("/campaigns/") + kSpringCampaign),
                     [this](const RecordedRequest& request) {
                         // The spring campaign stays in front because created ones are appended
                         // with push_back. The reference writes into the stored list, so the next
                         // GET of the campaigns already shows the change.
                         Json& spring = campaigns.front();
                         spring["name"] = request.json().at("name");
                         spring["policy"] = request.json().at("policy");
                         // Starting from revision 6, the first change gives 7. The codes and the
                         // switch are left alone, as this route replaces only the name and the
                         // policy.
                         spring["revision"] = spring.value("revision", 0) + 1;
                         return FakeResponse::json(200, spring);
                     });
        server.route("PUT", promotionsPath(std::string("/campaigns/") + kSpringCampaign + "/state"),
                     [this](const RecordedRequest& request) {
                         Json& spring = campaigns.front();
                         spring["enabled"] = request.json().at("enabled");
                         // Shares one revision with the conditions route: conditions saved first
                         // take 6 to 7, and the switch after them takes 7 to 8. The page therefore
                         // has to send 7 with the switch, not the 6 it first loaded.
                         spring["revision"] = spring.value("revision", 0) + 1;
                         return FakeResponse::json(200, spring);
                     });
        server.route("GET", promotionsPath("/uses"), [this](const RecordedRequest&) {
            return FakeResponse::json(200, Json{{"uses", uses}});
        });
        server.route("POST", promotionsPath(std::string("/reservations/") + kHeldReservation + "/release"),
                     [this](const RecordedRequest&) {
                         // Only the state changes; the use stays in the list and GET "/uses" goes
                         // on returning both entries. That the tab is empty afterwards is thus the
                         // page's own choice by state, not a shorter answer.
                         uses[0]["state"] = "released";
                         return FakeResponse::json(200, Json{{"id", kHeldReservation}, {"state", "released"}});
                     });
    }

    // Put together from the fields on every call, so a GET after a PUT gives the new switch and
    // revision, and the PUT itself answers with them.
    Json settings() const {
        return Json{{"contract", "rental_promo.v1"}, {"enabled", enabled}, {"revision", settingsRevision}};
    }

    bool enabled = true;
    // Differs from the campaign's starting revision 6, so a request that carried the wrong one of
    // the two would fail its comparison.
    std::int64_t settingsRevision = 3;
    Json campaigns = Json::array({springCampaign(6, true)});
    Json uses = heldUses();
    // Both off by default, so a test that sets neither gets its campaign created.
    bool dropPosts = false;
    bool refusePosts = false;
};

class LoyaltyWindowTest : public RentalSettingsWindowTest {
protected:
    void SetUp() override {
        // The base comes first, since the next line dereferences the view that it has to have set
        // up.
        RentalSettingsWindowTest::SetUp();
        installClientLoyaltyScreens(*view);
    }

    // Searched for afresh on each call, because a rebuilt section may hold another page object.
    // Null while no loyalty page is visible, so conditions polled in a wait test for null before
    // they use it.
    LoyaltyScreen* loyalty() const {
        for (LoyaltyScreen* found : view->findChildren<LoyaltyScreen*>())
            if (found->isVisible()) return found;
        return nullptr;
    }
    // The page's requests take real time on the loopback: the waits turn the
    // loop without moving the clock past their 6 s time-out.
    bool settled() {
        // Tells only that the page is idle now, which is also true before a click has started
        // anything. After an action the tests therefore wait first for its request or its error to
        // appear, and only then for this.
        return spinUntil([this] { return loyalty() != nullptr && !loyalty()->busy(); });
    }
    // A failed ASSERT in a helper leaves the helper, not the test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. The last turn of the loop lets queued events run before any label
    // is read.
    void openLoyalty() {
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-loyalty")));
        ASSERT_TRUE(spinUntil([this] { return loyalty() != nullptr; }));
        ASSERT_TRUE(settled()) << server.requestLog();
        spinPending();
    }
    // Waits until the page reports the new tab, so it suits only a change that goes through. The
    // leave guard test clicks the tab button directly, since there the tab must not change.
    void chooseTab(int tab) {
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("loyalty_tab_%1").arg(tab)));
        ASSERT_TRUE(spinUntil([this, tab] { return loyalty() != nullptr && loyalty()->tab() == tab; }));
        spinPending();
    }
    // Copies of the matching requests in the order the server recorded them. The whole path is
    // compared, so "/campaigns" does not count "/campaigns/<id>", nor does that count its
    // "/state". Dropped and refused requests are included.
    std::vector<RecordedRequest> sent(const std::string& method, const std::string& tail) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : server.requests())
            if (request.method == method && request.path == promotionsPath(tail)) found.push_back(request);
        return found;
    }
    // Fills the open promotion dialog and saves it.
    void answerPromotion(const std::function<void(PromotionDialog*)>& fill) {
        // Called before the click that opens the dialog, so that the answer is ready when it
        // appears. The fill function is captured by value: it runs after this helper has returned,
        // when the reference parameter may no longer be valid.
        whileShown<PromotionDialog>(QStringLiteral("promotion-dialog"), [fill](PromotionDialog* dialog) {
            fill(dialog);
            dialog->findChild<QPushButton*>(QStringLiteral("promotion-save"))->click();
        });
    }
    // Reads the database file itself rather than asking the page. No row gives nullopt and a row
    // with an empty value gives "", a difference the tests rely on: a cleared record is kept as an
    // empty value.
    std::optional<std::string> appMeta(const std::string& key) {
        // Bracketed, so that an empty value still gives a line.
        const std::vector<std::string> lines =
            sqlite3Lines(*database->filePath(), "SELECT '[' || value || ']' FROM app_meta WHERE key = '" + key + "'");
        if (lines.empty() || lines.front().size() < 2) return std::nullopt;
        // Takes off the two brackets: "[confirmed]" gives "confirmed", and "[]", just long enough
        // to pass the check above, gives an empty string.
        return lines.front().substr(1, lines.front().size() - 2);
    }
};

TEST_F(LoyaltyWindowTest, ADroppedSeriesIsSentAgainWithItsIdAndA409ClearsItsRecord) {
    FakePromotionRoutes routes(server);
    // Set before the page is opened, so the very first series sent gets no answer.
    routes.dropPosts = true;
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    auto* entry = shown<QPushButton>(QStringLiteral("superadmin-nav-loyalty"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("Лояльность клиентов"));
    ASSERT_NO_FATAL_FAILURE(openLoyalty());
    // The streamed part is evaluated only when the expectation fails, that is, when there is an
    // error text; only then is the optional dereferenced. The same holds wherever this line is
    // repeated below.
    EXPECT_FALSE(loyalty()->errorText()) << *loyalty()->errorText();
    // No common rules panel of loyalty exists: three tabs.
    EXPECT_NE(shown(QStringLiteral("loyalty_tab_2")), nullptr);
    EXPECT_EQ(loyalty()->findChild<QWidget*>(QStringLiteral("loyalty_tab_3")), nullptr);
    EXPECT_EQ(labelText(QStringLiteral("loyalty-campaign-name")), QStringLiteral("Весна"));

    // The code is typed in small letters and the discount with a comma, so that the request shows
    // what the dialog makes of them: "summer-26" is sent as "SUMMER-26" and "12,5" as "12.50".
    answerPromotion([](PromotionDialog* dialog) {
        typeInto(dialog, QStringLiteral("promotion-name"), QStringLiteral("Лето"));
        typeInto(dialog, QStringLiteral("promotion-code"), QStringLiteral("summer-26"));
        typeInto(dialog, QStringLiteral("promotion-discount-value"), QStringLiteral("12,5"));
    });
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("loyalty-create")));
    // The error is waited for first: right after the click the page could still look idle, and
    // settled() alone might return before the request had failed.
    ASSERT_TRUE(spinUntil([this] { return loyalty() != nullptr && loyalty()->errorText().has_value(); }))
        << server.requestLog();
    ASSERT_TRUE(settled());
    spinPending();
    // The dropped answer leaves the series recorded and only its retry offered.
    const std::size_t dropped = sent("POST", "/campaigns").size();
    // One POST or more is accepted for the dropped attempt. The later waits count on from this
    // number, so they hold however many there were.
    ASSERT_GE(dropped, 1U);
    const Json first = sent("POST", "/campaigns")[0].json();
    EXPECT_EQ(first.value("code", ""), "SUMMER-26");
    EXPECT_EQ(first.value("name", ""), "Лето");
    EXPECT_EQ(first["policy"].value("discount_value", ""), "12.50");
    // The length of a UUID as text: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(first.value("id", "").size(), 36U);
    // Compared as parsed JSON, so spacing and key order do not matter. A missing or unreadable
    // record turns into a null value, which cannot equal the object that was sent.
    EXPECT_EQ(tryParseJson(appMeta(kPendingCampaignKey).value_or("")).value_or(Json()), first);
    // While a series is still recorded no second one can be started; otherwise a new record could
    // take the place of the one whose outcome is unknown.
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("loyalty-create"))->isEnabled());

    // Both flags have to change: with dropPosts still set the handler would reset the connection
    // before it reached the 409.
    routes.dropPosts = false;
    routes.refusePosts = true;
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("loyalty-retry-series")));
    // Exactly one more POST: the retry sends the series once, and the 409 is a final answer after
    // which nothing more is sent.
    ASSERT_TRUE(spinUntil([&] { return sent("POST", "/campaigns").size() == dropped + 1; }));
    ASSERT_TRUE(settled());
    spinPending();
    // The same campaign, id and all, sent again; the 409 clears the record.
    for (const RecordedRequest& post : sent("POST", "/campaigns")) EXPECT_EQ(post.json(), first);
    // An empty string, not nullopt: the row stays in app_meta and only its value is emptied.
    EXPECT_EQ(appMeta(kPendingCampaignKey), std::optional<std::string>(""));
    // The refusal reads as a sentence for its status, never the raw answer.
    EXPECT_EQ(labelText(QStringLiteral("loyalty-error")).toStdString(), httpStatusSentence(409));
    // The next load offers a new series again.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("loyalty-refresh")));
    ASSERT_TRUE(settled());
    spinPending();
    EXPECT_FALSE(loyalty()->pendingCampaign());
    EXPECT_EQ(shown(QStringLiteral("loyalty-retry-series")), nullptr);

    // A new form has an id of its own; the server confirms it this time.
    routes.refusePosts = false;
    // The discount is left as the new form offers it, so this also shows that a name and a code
    // are enough for a series to be sent.
    answerPromotion([](PromotionDialog* dialog) {
        typeInto(dialog, QStringLiteral("promotion-name"), QStringLiteral("Лето"));
        typeInto(dialog, QStringLiteral("promotion-code"), QStringLiteral("SUMMER-27"));
    });
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("loyalty-create")));
    // The dropped attempt, the refused retry and this one; the load in between must not have sent
    // a series by itself.
    ASSERT_TRUE(spinUntil([&] { return sent("POST", "/campaigns").size() == dropped + 2; }));
    ASSERT_TRUE(settled());
    spinPending();
    const Json third = sent("POST", "/campaigns").back().json();
    EXPECT_NE(third.value("id", ""), first.value("id", ""));
    EXPECT_FALSE(loyalty()->errorText()) << *loyalty()->errorText();
    EXPECT_EQ(appMeta(kPendingCampaignKey), std::optional<std::string>(""));
    // The spring campaign and the one just confirmed. The dropped and the refused attempts stored
    // nothing, and the fake server appends, so the new campaign is at index 1.
    ASSERT_EQ(loyalty()->campaigns().size(), 2U);
    EXPECT_EQ(loyalty()->campaigns()[1].value("id", ""), third.value("id", ""));

    // Every request of the page carries the bearer and the device's id.
    for (const RecordedRequest& request : server.requests()) {
        // With position 0, rfind can match only at the very start, which makes this a prefix test.
        // Requests of the shell and of signing in are passed over.
        if (request.path.rfind(kPromotions, 0) != 0) continue;
        // Only the start of the token is compared; the part after "access-" is left open.
        EXPECT_EQ(request.header("authorization").rfind("Bearer access-", 0), 0U) << request.target;
        EXPECT_EQ(request.header("x-device-id"), "windows-desk-9") << request.target;
    }
}

// Follows the revisions through one page: the campaign goes from 6 to 7 by the conditions, so the
// switch must send 7, and the settings go from 3 to 4 by their own switch. The fake server would
// take any revision, so the proof lies in the recorded bodies.
TEST_F(LoyaltyWindowTest, ConditionsAndSwitchesAreSentWithTheRevisionsLastLoaded) {
    FakePromotionRoutes routes(server);
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(openLoyalty());

    // "Условия акции": the edited name and policy against revision 6.
    answerPromotion([](PromotionDialog* dialog) {
        // Checked before anything is typed: the dialog has to open with the campaign's present
        // name, not as an empty form.
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("promotion-name"))->text(), QStringLiteral("Весна"));
        typeInto(dialog, QStringLiteral("promotion-name"), QStringLiteral("Весна 2027"));
        typeInto(dialog, QStringLiteral("promotion-discount-value"), QStringLiteral("12,5"));
    });
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("loyalty-campaign-conditions")));
    const std::string spring = std::string("/campaigns/") + kSpringCampaign;
    ASSERT_TRUE(spinUntil([&] { return sent("PUT", spring).size() == 1; }));
    ASSERT_TRUE(settled());
    spinPending();
    const Json conditions = sent("PUT", spring)[0].json();
    EXPECT_EQ(conditions.value("expected_revision", 0), 6);
    EXPECT_EQ(conditions.value("name", ""), "Весна 2027");
    EXPECT_EQ(conditions["policy"].value("discount_value", ""), "12.50");
    // The codes belong to the creation of a series. A change of conditions sends neither them nor
    // a quantity, so it cannot be taken for a request to change the codes.
    EXPECT_FALSE(conditions.contains("codes"));
    EXPECT_FALSE(conditions.contains("quantity"));
    EXPECT_EQ(labelText(QStringLiteral("loyalty-campaign-name")), QStringLiteral("Весна 2027"));

    // The promotion's switch goes with the revision the reload brought.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("loyalty-campaign-enabled")));
    ASSERT_TRUE(spinUntil([&] { return sent("PUT", spring + "/state").size() == 1; }));
    ASSERT_TRUE(settled());
    spinPending();
    // The whole body is compared, so an additional field would fail as well as a stale 6 in place
    // of 7.
    EXPECT_EQ(sent("PUT", spring + "/state")[0].json(), (Json{{"enabled", false}, {"expected_revision", 7}}));
    EXPECT_FALSE(shown<QCheckBox>(QStringLiteral("loyalty-campaign-enabled"))->isChecked());

    // The organisation's switch: the settings revision, then the answer stored.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("loyalty-promo-enabled")));
    ASSERT_TRUE(spinUntil([&] { return sent("PUT", "/settings").size() == 1; }));
    ASSERT_TRUE(settled());
    spinPending();
    EXPECT_EQ(sent("PUT", "/settings")[0].json(), (Json{{"enabled", false}, {"expected_revision", 3}}));
    // Read from the database file, not from the page, so a switch that changed only on the screen
    // would not pass. The fake server raised revision 3 to 4, and that is what must be stored.
    const Json stored = tryParseJson(appMeta(kPromotionSettingsKey).value_or("")).value_or(Json());
    EXPECT_EQ(stored.value("revision", 0), 4) << stored.dump();
    // The default is the opposite of what is expected, so a record without the field fails too.
    EXPECT_EQ(stored.value("enabled", true), false) << stored.dump();
    EXPECT_FALSE(shown<QCheckBox>(QStringLiteral("loyalty-promo-enabled"))->isChecked());
    EXPECT_FALSE(loyalty()->errorText()) << *loyalty()->errorText();
}

// Each of the page's own actions shows its result in the list at once, on
// the same page: changed conditions under the new name, a switched-off
// promotion and promo codes unticked, a created promotion as a card of its
// own.
TEST_F(LoyaltyWindowTest, EachPromotionActionShowsInTheListAtOnce) {
    FakePromotionRoutes routes(server);
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(openLoyalty());
    // Hidden labels are left out, so a card that is no longer on view does not count. Without a
    // visible page the list is empty.
    const auto names = [this] {
        QStringList found;
        if (LoyaltyScreen* page = loyalty())
            for (const QLabel* label : page->findChildren<QLabel*>(QStringLiteral("loyalty-campaign-name")))
                if (label->isVisible()) found << label->text();
        return found;
    };
    const auto ticked = [](const char* name) {
        auto* box = shown<QCheckBox>(QString::fromLatin1(name));
        return box != nullptr && box->isChecked();
    };
    // The action is the object name of what is clicked, answer prepares the reply to the dialog it
    // opens, and shows tells whether the result is on the page. The two switches are clicked
    // without preparing a reply, hence their empty functions.
    const struct {
        const char* action;
        std::function<void()> answer;
        std::function<bool()> shows;
    } cases[] = {
        {"loyalty-campaign-conditions",
         [this] {
             answerPromotion([](PromotionDialog* dialog) {
                 typeInto(dialog, QStringLiteral("promotion-name"), QStringLiteral("Весна 2027"));
             });
         },
         [&] { return names() == QStringList{QStringLiteral("Весна 2027")}; }},
        {"loyalty-campaign-enabled", [] {}, [&] { return !ticked("loyalty-campaign-enabled"); }},
        {"loyalty-promo-enabled", [] {}, [&] { return !ticked("loyalty-promo-enabled"); }},
        {"loyalty-create",
         [this] {
             answerPromotion([](PromotionDialog* dialog) {
                 typeInto(dialog, QStringLiteral("promotion-name"), QStringLiteral("Лето"));
                 typeInto(dialog, QStringLiteral("promotion-code"), QStringLiteral("SUMMER-26"));
             });
         },
         [&] { return names().contains(QStringLiteral("Лето")); }},
    };
    // Kept only to be compared with the page after each action: the same address means that the
    // result was shown without building the page again.
    LoyaltyScreen* page = loyalty();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Without this check a result that was there from the start would pass. For the switches
        // it also means that the box must be shown and ticked before the click.
        EXPECT_FALSE(c.shows()) << "shown before the action: " << names().join(u',').toStdString();
        // Before the click, since the dialog has to find its answer waiting when it opens.
        c.answer();
        ASSERT_NO_FATAL_FAILURE(clickShown(QString::fromLatin1(c.action)));
        EXPECT_TRUE(spinUntil([&] { return loyalty() != nullptr && !loyalty()->busy() && c.shows(); }))
            << names().join(u',').toStdString() << server.requestLog();
        EXPECT_EQ(loyalty(), page) << "the page stays, not built anew";
        EXPECT_FALSE(loyalty()->errorText()) << *loyalty()->errorText();
    }
}

// «Клубные цены · тест»: an approved draft published from the panel shows
// in the panel's open history at once, on the same panel, as the version
// the server now holds, and the published one can no longer be restored.
TEST_F(LoyaltyWindowTest, APublishedClubPriceDraftShowsInTheHistoryAtOnce) {
    // The loyalty page loads its promotions when it is opened, even though this test goes on to
    // another tab.
    FakePromotionRoutes routes(server);
    // Done before signing in, so that the control panel's tab is there when the page opens. The
    // first test, which leaves this call out, finds no "loyalty_tab_3".
    installSettingsControlScreens(*view);
    const std::string draftId = "6c3f9d2e-4b5a-4f70-8b2c-3d4e5f6a7b8c";
    // Round brackets give 64 copies of the letter, the length of a SHA-256 in hexadecimal. Curly
    // ones would make a string of two characters.
    const std::string requestSha(64, 'c');
    const Json published = Json{{"revision", 4},
                                {"author", "Нина Орлова"},
                                {"published_at", "2026-03-01T09:00:00Z"},
                                {"reason", "Зимние цены"},
                                {"profile_document", nullptr}};
    // The server's settings control: one approved draft until it is published.
    auto head = std::make_shared<Json>(
        Json{{"profile", "common"},
             {"head", {{"envelope_sha256", std::string(64, '4')}, {"revision", 4}}},
             {"current_profile", nullptr},
             {"drafts", Json::array({Json{{"profile", "common"},
                                          {"profile_document",
                                           {{"settings", encodeSettingsProfileForTarget(
                                                             defaultSettingsProfileDocument(SettingsProfile::common),
                                                             SettingsProfile::common)},
                                            {"expires_at", "2026-06-01T00:00:00Z"}}},
                                          {"draft_id", draftId},
                                          {"request_sha256", requestSha},
                                          {"reason", "Клубные цены на лето"},
                                          {"created_by_me", true},
                                          {"can_review", false},
                                          {"can_publish", true},
                                          {"state", "approved"}}})},
             {"history", Json::array({published})}});
    // The handlers share one state through the pointer they hold, so what the publication changes
    // is seen by the next GET. Being held by the handlers, it also outlives this test's local
    // variables.
    server.route("GET", "/api/nurv-settings/control/heads/common",
                 [head](const RecordedRequest&) { return FakeResponse::json(200, *head); });
    server.route("POST", "/api/nurv-settings/control/drafts/" + draftId + "/publish",
                 [head, published](const RecordedRequest&) {
                     // A publication moves three things together: the head goes to revision 5 with
                     // another hash, the draft disappears and the history gains an entry in front
                     // of the old one. The answer itself holds only the revision, so the author
                     // and reason of the new entry can reach the panel only through the head's
                     // route.
                     Json entry = published;
                     entry["revision"] = 5;
                     entry["published_at"] = "2026-03-02T10:30:00Z";
                     entry["reason"] = "Клубные цены на лето";
                     (*head)["head"] = {{"envelope_sha256", std::string(64, '5')}, {"revision", 5}};
                     (*head)["drafts"] = Json::array();
                     (*head)["history"] = Json::array({entry, published});
                     return FakeResponse::json(200, Json{{"revision", 5}});
                 });
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(openLoyalty());
    ASSERT_NO_FATAL_FAILURE(chooseTab(3));
    // The button's name carries the draft's id, so it is this draft that gets published, and the
    // button's absence later means that this draft is no longer offered.
    const QString publish = QStringLiteral("publish_nurv_settings_") + QString::fromStdString(draftId);
    ASSERT_TRUE(runUntil([&] {
        auto* button = shown<QPushButton>(publish);
        return button != nullptr && button->isEnabled();
    })) << server.requestLog();
    auto* panel = shown<SettingsControlPanel>(QStringLiteral("task_settings_loyalty"));
    ASSERT_NE(panel, nullptr);
    // A QPointer becomes null when its object is deleted. A plain pointer could not tell that, as
    // a new panel may be given the same address.
    const QPointer<SettingsControlPanel> kept(panel);
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("settings_publication_history_toggle")));
    // Looks at three rows although two at most are expected, so a third entry would break the
    // comparison. Rows that are not shown add nothing, which makes the list empty while the
    // history is closed.
    const auto historyTitles = [] {
        QStringList titles;
        for (int row = 0; row < 3; ++row)
            if (auto* title = shown<QLabel>(QStringLiteral("settings_history_%1_title").arg(row)))
                titles << title->text();
        return titles;
    };
    // The history has to show version 4 alone before publishing; otherwise the later appearance of
    // version 5 would prove nothing.
    ASSERT_TRUE(runUntil([&] { return historyTitles() == QStringList{QStringLiteral("Версия 4 · Нина Орлова")}; }))
        << historyTitles().join(u',').toStdString();

    // Prepared before the click on the publish button, because publishing asks for a confirmation
    // first.
    whileShown<QDialog>(QStringLiteral("settings_confirm_dialog"), [](QDialog* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("confirm_nurv_settings_operation"))->click();
    });
    ASSERT_NO_FATAL_FAILURE(clickShown(publish));
    EXPECT_TRUE(runUntil([&] {
        return historyTitles() ==
               QStringList{QStringLiteral("Версия 5 · Нина Орлова"), QStringLiteral("Версия 4 · Нина Орлова")};
    })) << historyTitles().join(u',').toStdString()
        << server.requestLog();
    EXPECT_EQ(shown<QLabel>(QStringLiteral("nurv_settings_status_text"))->text(),
              QStringLiteral("Новая версия опубликована и подписана сервером."));
    EXPECT_EQ(shown<QPushButton>(publish), nullptr) << "the published draft is still offered";
    auto* restoreNewest = shown<QPushButton>(QStringLiteral("settings_history_0_restore"));
    auto* restoreOlder = shown<QPushButton>(QStringLiteral("settings_history_1_restore"));
    ASSERT_NE(restoreNewest, nullptr);
    ASSERT_NE(restoreOlder, nullptr);
    // Row 0 is version 5, which is now the head, so there is nothing to restore; row 1 is version
    // 4 and can be brought back.
    EXPECT_FALSE(restoreNewest->isEnabled());
    EXPECT_TRUE(restoreOlder->isEnabled());
    EXPECT_FALSE(kept.isNull()) << "the panel was built anew";
    EXPECT_EQ(shown<SettingsControlPanel>(QStringLiteral("task_settings_loyalty")), kept.data());
    EXPECT_EQ(loyalty()->tab(), 3);
}

// The promotion dialog opened in each theme scrolls its fields over its own
// colour: in the dark theme the body is not the light window colour.
TEST_F(LoyaltyWindowTest, ThePromotionDialogIsDrawnInTheThemeItOpensIn) {
    FakePromotionRoutes routes(server);
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    if (shown(QStringLiteral("nurv-guide-list-later")) != nullptr) {
        // The offer is not taken for granted: it is put away only when it is shown, since it could
        // lie over what the test clicks next.
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-guide-list-later")));
    }
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The theme is changed before the dialog is opened, as the test is about the colours a
        // dialog takes on when it opens. The turns of the loop after it let the window finish
        // restyling.
        setAppDarkMode(dark);
        for (int turn = 0; turn < 3; ++turn) spinPending();
        ASSERT_NO_FATAL_FAILURE(openLoyalty());
        // Set near the end of the callback, after the colour check and the screenshot. The wait
        // below needs it, since a dialog that never appeared would also count as not shown.
        bool looked = false;
        whileShown<PromotionDialog>(QStringLiteral("promotion-dialog"), [&](PromotionDialog* dialog) {
            for (int turn = 0; turn < 3; ++turn) spinPending();
            dialog->repaint();
            const QImage drawn = dialog->grab().toImage();
            // The scroll area is looked up so that its corner can be mapped into the dialog's
            // coordinates: the image is of the whole dialog, and a point inside the scroll area
            // would otherwise hit another spot.
            auto* scroll = dialog->findChild<QWidget*>(QStringLiteral("promotion-scroll"));
            ASSERT_NE(scroll, nullptr);
            // The scroll body's bottom right corner, where no field lies.
            const QPoint corner = scroll->mapTo(dialog, QPoint(scroll->width() - 20, scroll->height() - 4));
            const QColor body = drawn.pixelColor(corner);
            const QColor surface = currentAppColors().surface;
            // Lightness runs from 0 to 255 and a difference of up to 5 is allowed: against a
            // surface of 30, a body of 35 passes and one of 36 fails. The light window colour
            // behind a dark dialog would be far outside that.
            EXPECT_LT(std::abs(body.lightness() - surface.lightness()), 6)
                << body.name().toStdString() << " vs " << surface.name().toStdString();
            EXPECT_TRUE(saveScreenshot(*dialog, dark ? QStringLiteral("loyalty_promotion_dialog_dark")
                                                     : QStringLiteral("loyalty_promotion_dialog_light")));
            looked = true;
            // Closed without saving, so no campaign is sent and the second theme starts from the
            // same list.
            dialog->reject();
        });
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("loyalty-create")));
        ASSERT_TRUE(
            spinUntil([&] { return looked && shown<PromotionDialog>(QStringLiteral("promotion-dialog")) == nullptr; }));
        ASSERT_TRUE(settled());
    }
    // The theme belongs to the whole application, so it is put back for the tests that run after
    // this one in the same process.
    setAppDarkMode(false);
    for (int turn = 0; turn < 3; ++turn) spinPending();
    // The rebuilt centre keeps its loyalty page, which loads again: its
    // answers come while the routes still live.
    ASSERT_TRUE(spinUntil([] { return AppHttpClient::requestsInFlightInProcess() == 0; }));
}

TEST_F(LoyaltyWindowTest, TheTabsInBothThemesALeaveGuardAndAReleaseFromTheReservations) {
    FakePromotionRoutes routes(server);
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    // The training offer would cover the cards' right side.
    if (shown(QStringLiteral("nurv-guide-list-later")) != nullptr) {
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-guide-list-later")));
    }
    for (const bool dark : {false, true}) {
        // A theme switch restyles the section in place; each theme's round
        // starts from its first page.
        setAppDarkMode(dark);
        for (int turn = 0; turn < 3; ++turn) spinPending();
        ASSERT_NO_FATAL_FAILURE(openLoyalty());
        // Three tabs in two themes give six pictures, with names such as
        // "control_centre_loyalty_tab_1_dark".
        for (int tab = 0; tab < 3; ++tab) {
            ASSERT_NO_FATAL_FAILURE(chooseTab(tab));
            host->repaint();
            EXPECT_TRUE(saveScreenshot(*host, QStringLiteral("control_centre_loyalty_tab_%1").arg(tab) +
                                                  (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        }
    }
    setAppDarkMode(false);
    for (int turn = 0; turn < 3; ++turn) spinPending();
    ASSERT_NO_FATAL_FAILURE(openLoyalty());
    // Tab 0 is chosen explicitly, so that finding tab 0 after the refused click really means that
    // the page did not move.
    ASSERT_NO_FATAL_FAILURE(chooseTab(0));
    // While a workspace leave guard objects, the tab stays.
    leaveQuestions = 0;
    int owner = 0;
    // The address of the local variable serves as the key under which the guard is removed again;
    // its value is not used. The guard has to be removed while the variable still exists.
    view->state().leaveGuards.add(&owner, objectToLeaving);
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("loyalty_tab_2")));
    // The wait for the question comes before the tab is checked: read too early, tab 0 would only
    // mean that the click had not been dealt with yet.
    ASSERT_TRUE(spinUntil([] { return leaveQuestions == 1; }));
    spinPending();
    EXPECT_EQ(loyalty()->tab(), 0);
    view->state().leaveGuards.remove(&owner);
    ASSERT_NO_FATAL_FAILURE(chooseTab(2));
    // Still 1: a removed guard is no longer asked, and the tab now changes.
    EXPECT_EQ(leaveQuestions, 1);
    EXPECT_EQ(labelText(QStringLiteral("loyalty-use-title")), QStringLiteral("Петров Иван · SPRING-1"));

    // Prepared before the click, since a release is sent only after the question has been
    // confirmed.
    answerQuestion(QStringLiteral("clientQuestionConfirm"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("loyalty-use-release")));
    const std::string release = std::string("/reservations/") + kHeldReservation + "/release";
    ASSERT_TRUE(spinUntil([&] { return sent("POST", release).size() == 1; }));
    ASSERT_TRUE(settled());
    spinPending();
    EXPECT_FALSE(loyalty()->errorText()) << *loyalty()->errorText();
    // The mark is stored under the rental's id, although the request named the reservation.
    EXPECT_EQ(appMeta(std::string(kPromoCancelMarkPrefix) + kHeldRental), std::optional<std::string>("confirmed"));
    // Released, the reservation leaves the tab.
    EXPECT_EQ(labelText(QStringLiteral("loyalty-empty")), QStringLiteral("Незавершённых резервов нет."));
}

}  // namespace
}  // namespace nurv::testing
