// The stand-in's paths beside the outbox, called over HTTP as the
// application calls them: the cash drawer of a point, malformed operations,
// client documents uploaded again under one local id, and a contract signed
// on its page with the right PIN only.

#include <gtest/gtest.h>

#include "core/json/canonical_json.h"

#include "support/standin_http.h"
#include "support/standin_process.h"
#include "support/standin_seed_ids.h"
#include "support/temp_dir.h"

#include <QDateTime>
#include <QHttpMultiPart>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "standin_partner_signing.h"

namespace nurv::testing {
namespace {

class StandinPathsTest : public TempDirTest {
protected:
    // The steps build on each other: the server must run before the login, and the login's token
    // authorises the registration that yields the device's id and key.
    void SetUp() override {
        TempDirTest::SetUp();
        standin = std::make_unique<StandinProcess>(tempPath("standin"));
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(standin->start()) << standin->failureText();
        const StandinAnswer login =
            call("POST", "/api/auth/login", Json{{"login", "kassir"}, {"password", "velo-kassa"}});
        token = login.body.value("access_token", "");
        const StandinAnswer device =
            call("POST", "/api/sync/register-device",
                 Json{{"installation_id", "install-1"}, {"point_id", seedId(SeedKind::point, 1)}},
                 {{"Authorization", "Bearer " + token}});
        // Only the device's credentials are kept here, not the cashier's token. A test that needs
        // the person as well adds Authorization to a copy.
        headers = {{"X-Device-Id", device.body.value("device_id", "")},
                   {"X-Device-Key", device.body.value("api_key", "")}};
    }
    // The process object goes first, while the directory it was given under the test's temporary
    // path still belongs to the base fixture.
    void TearDown() override {
        standin.reset();
        TempDirTest::TearDown();
    }
    // The loyalty page's calls: the super-administrator's token beside the
    // device's credentials.
    std::map<std::string, std::string> asSuper() {
        // The super-administrator signs in on first use and the token is kept for later calls, so
        // tests that never need this role make no such login.
        if (superToken.empty()) {
            superToken = call("POST", "/api/auth/login", Json{{"login", "super"}, {"password", "velo-super"}})
                             .body.value("access_token", "");
        }
        // A copy is extended, so `headers` itself stays device-only for the calls that follow.
        std::map<std::string, std::string> both = headers;
        both["Authorization"] = "Bearer " + superToken;
        return both;
    }
    // Adds no credentials of its own: a call without `extra` is anonymous, which is what the 401
    // checks rely on. A call without `body` passes an empty optional, as the GET requests do.
    StandinAnswer call(const std::string& method, const std::string& path, const std::optional<Json>& body = {},
                       const std::map<std::string, std::string>& extra = {}) {
        return callStandin(standin->baseUrl(), method, path, body, extra);
    }
    // A client document as the application uploads it: a multipart form.
    StandinAnswer upload(const std::string& clientId, const std::string& localId) {
        // A multipart body does not fit the JSON helper, so this request is built with Qt
        // directly. The manager is local and must outlive the reply, which is why the function
        // waits for the end before it returns.
        QNetworkAccessManager network;
        QNetworkRequest request(
            QUrl(QString::fromStdString(standin->baseUrl() + "/api/clients/" + clientId + "/documents/upload")));
        // The boundary in the Content-Type is set by Qt from the multipart object, so only the
        // device's credentials are added by hand.
        for (const auto& [name, value] : headers)
            request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        // A part with a file name is sent as a file, one without as a plain form value. The body
        // is held by the part itself, so no device has to be kept open while the request is sent.
        const auto field = [form](const char* name, const QByteArray& value, const char* file = nullptr) {
            QHttpPart part;
            QString disposition = QStringLiteral("form-data; name=\"%1\"").arg(QString::fromLatin1(name));
            if (file != nullptr) disposition += QStringLiteral("; filename=\"%1\"").arg(QString::fromLatin1(file));
            part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
            part.setBody(value);
            form->append(part);
        };
        field("document_type", "passport_main");
        // With an empty `localId` the field is left out altogether instead of being sent empty, so
        // the server sees an upload without a local id.
        if (!localId.empty()) field("local_id", QByteArray::fromStdString(localId));
        field("upload", QByteArray("\xff\xd8\xff\xe0 passport", 14), "passport.jpg");
        QNetworkReply* reply = network.post(request, form);
        // The network manager does not take ownership of the form. It must stay alive while the
        // request is being sent, and as the reply's child it is freed together with the reply.
        form->setParent(reply);
        // Until the stand-in answers, or its end closes the connection.
        spinUntilEnded([reply] { return reply->isFinished(); });
        StandinAnswer answer;
        // When the connection ends without an HTTP response the attribute is missing and converts
        // to 0, so a test comparing with 200 fails on the status.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A body that is not JSON becomes a null value here, so the status can still be reported.
        answer.body = tryParseJson(reply->readAll().toStdString()).value_or(Json());
        reply->deleteLater();
        return answer;
    }

    // A pointer, so that the process can be created once the temporary path exists and ended
    // before the base fixture's teardown.
    std::unique_ptr<StandinProcess> standin;
    // The cashier's token from SetUp. It is sent only where a test puts it into a header.
    std::string token;
    // Empty until `asSuper` is first called.
    std::string superToken;
    std::map<std::string, std::string> headers;
};

// The drawer is read with the device's credentials alone. The seeded state gives point 1 an open
// shift and 7 550 in cash; point 9 answers 404, and the same path without credentials 401.
TEST_F(StandinPathsTest, TheDrawerOfAPointNamesItsOpenShiftAndItsCash) {
    const std::string point = seedId(SeedKind::point, 1);
    const StandinAnswer drawer = call("GET", "/api/cash/drawer/" + point, std::nullopt, headers);
    ASSERT_EQ(drawer.status, 200) << drawer.body.dump();
    EXPECT_EQ(drawer.body.at("state").at("point_id"), point);
    EXPECT_EQ(drawer.body.at("state").at("initialized"), true);
    EXPECT_EQ(drawer.body.at("open_shift_id"), seedId(SeedKind::shift, 1));
    EXPECT_DOUBLE_EQ(drawer.body.at("current_amount").get<double>(), 7550);
    EXPECT_EQ(call("GET", "/api/cash/drawer/" + seedId(SeedKind::point, 9), std::nullopt, headers).status, 404);
    EXPECT_EQ(call("GET", "/api/cash/drawer/" + point).status, 401);
}

// A deletion takes its cash out of the drawer and moves the drawer's version
// on: a desk that keeps the newer of two readings takes the one after it.
TEST_F(StandinPathsTest, ADeletedRentalsCashLeavesTheDrawerAndItsVersionGoesOn) {
    // The deletion is the cashier's and goes by bearer token, while the drawer is read with the
    // device's headers before and after.
    const std::string point = seedId(SeedKind::point, 1);
    const std::map<std::string, std::string> cashier{{"Authorization", "Bearer " + token}};
    const StandinAnswer before = call("GET", "/api/cash/drawer/" + point, std::nullopt, headers);
    ASSERT_EQ(before.status, 200) << before.body.dump();
    const std::string rental = seedId(SeedKind::rental, 101);
    // A deletion takes two steps: the preview tells what would change and gives a token, and the
    // execution has to bring that token back with the same kind, record and revision.
    const StandinAnswer preview =
        call("POST", "/api/operational-deletions/preview",
             Json{{"kind", "rental"}, {"record_id", rental}, {"expected_revision", 1}}, cashier);
    ASSERT_EQ(preview.status, 200) << preview.body.dump();
    const double delta = preview.body.at("drawer").at("delta_amount").get<double>();
    // A zero delta would let the drawer comparison below pass without any cash having moved, so
    // the test stops unless the rental really took cash.
    ASSERT_LT(delta, 0) << "the rental took cash: " << preview.body.dump();
    // The execution carries its own operation id, a reason and the confirmation word beside the
    // preview's token.
    const StandinAnswer executed = call("POST", "/api/operational-deletions/execute",
                                        Json{{"kind", "rental"},
                                             {"record_id", rental},
                                             {"expected_revision", 1},
                                             {"operation_id", "0de10000-0000-4000-8000-000000000001"},
                                             {"preview_token", preview.body.at("preview_token")},
                                             {"reason", "Ошибочный прокат"},
                                             {"confirmation", "УДАЛИТЬ"}},
                                        cashier);
    ASSERT_EQ(executed.status, 200) << executed.body.dump();
    const StandinAnswer after = call("GET", "/api/cash/drawer/" + point, std::nullopt, headers);
    // The delta is negative, so adding it gives the expected remainder. Both sides are rounded to
    // whole kopecks, because a sum of doubles may differ from the server's figure in its last
    // bits.
    EXPECT_EQ(std::llround(after.body.at("current_amount").get<double>() * 100),
              std::llround((before.body.at("current_amount").get<double>() + delta) * 100));
    // The amount alone would not tell a desk which reading is newer; the version has to grow even
    // though the cash went down.
    EXPECT_GT(after.body.at("drawer_version").get<std::int64_t>(),
              before.body.at("drawer_version").get<std::int64_t>());
    // The hash covers a change of content: two readings with different cash must not share one.
    EXPECT_NE(after.body.at("drawer_hash"), before.body.at("drawer_hash"));
}

// The cashier deletes a rental or a repair still in its first life, as the
// desk offers it; a finished one is the administrator's, and a partner has
// no section to delete from.
TEST_F(StandinPathsTest, TheCashierDeletesOnlyWhatIsInItsFirstLife) {
    // Only previews are asked for and nothing is executed, so the cases do not affect each other
    // and the same rental can be previewed again by another person.
    const std::map<std::string, std::string> cashier{{"Authorization", "Bearer " + token}};
    const StandinAnswer partnerLogin =
        call("POST", "/api/auth/login", Json{{"login", "partner"}, {"password", "velo-partner"}});
    const std::map<std::string, std::string> partner{
        {"Authorization", "Bearer " + partnerLogin.body.value("access_token", "")}};
    // The caller is a parameter, so the cashier and the partner send exactly the same request and
    // differ only in their token.
    const auto preview = [&](const char* kind, const std::string& id, const std::map<std::string, std::string>& who) {
        return call("POST", "/api/operational-deletions/preview",
                    Json{{"kind", kind}, {"record_id", id}, {"expected_revision", 1}}, who);
    };
    // An answer without a `detail` object gives an empty code, so a missing refusal shows up as a
    // failed comparison with the body's status beside it.
    const auto code = [](const StandinAnswer& answer) {
        return answer.body.value("detail", Json::object()).value("code", std::string());
    };
    // Each kind appears twice, once allowed and once refused, so that neither the kind nor the
    // role alone can explain the outcome.
    const struct {
        const char* kind;
        std::string id;
        const char* refusal;  // none: the preview is given
    } cases[] = {
        {"rental", seedId(SeedKind::rental, 102), nullptr},
        {"repair", seedId(SeedKind::repair, 1), nullptr},
        {"rental", seedId(SeedKind::rental, 106), "operational_delete_lifecycle_admin_required"},
        {"repair", seedId(SeedKind::repair, 5), "operational_delete_lifecycle_admin_required"},
    };
    // The record's id is printed with each check, since all four cases fail on the same source
    // lines.
    for (const auto& c : cases) {
        const StandinAnswer answer = preview(c.kind, c.id, cashier);
        if (c.refusal == nullptr) {
            EXPECT_EQ(answer.status, 200) << c.id << " " << answer.body.dump();
            // The token is what the execution needs, so a preview counts as given only when it
            // carries one.
            EXPECT_FALSE(answer.body.value("preview_token", "").empty()) << c.id;
        } else {
            EXPECT_EQ(answer.status, 403) << c.id;
            EXPECT_EQ(code(answer), c.refusal) << c.id;
        }
    }
    // The partner is no staff member: the route's rule refuses him first.
    const StandinAnswer byPartner = preview("rental", seedId(SeedKind::rental, 102), partner);
    // Rental 102 was shown to the cashier just above, so the refusal comes from who is asking and
    // not from the rental's state. The code differs from the lifecycle one for the same reason.
    EXPECT_EQ(byPartner.status, 403);
    EXPECT_EQ(code(byPartner), "route_permission_denied");
}

// A deletion's preview names every income that goes with the record, a
// card payment as well as cash, to the kopeck; the drawer block counts the
// cash only.
TEST_F(StandinPathsTest, ADeletionPreviewNamesTheCardIncomeItRemoves) {
    // The preview is taken twice around one added card income, and only the differences are
    // checked, so the test does not depend on what the seed already attached to the rental.
    const std::map<std::string, std::string> cashier{{"Authorization", "Bearer " + token}};
    const std::string rental = seedId(SeedKind::rental, 102);
    // The preview executes nothing, so it can be repeated. The status is checked with EXPECT
    // because a fatal assertion cannot be used in a lambda that returns a value.
    const auto preview = [&] {
        const StandinAnswer answer =
            call("POST", "/api/operational-deletions/preview",
                 Json{{"kind", "rental"}, {"record_id", rental}, {"expected_revision", 1}}, cashier);
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        return answer.body;
    };
    const Json before = preview();
    // The income belongs to the rental through `entity_id`. Its amount has a half rouble on
    // purpose: a preview that rounded to whole roubles would miss the expected difference.
    const Json row{{"id", "cash-card-102"},
                   {"type", "income"},
                   {"category", "Прокат"},
                   {"amount", 1500.5},
                   {"payment_method", "card"},
                   {"entity_id", rental},
                   {"point_id", seedId(SeedKind::point, 1)},
                   {"shift_id", seedId(SeedKind::shift, 1)}};
    // An income is the administrators': pushed from the administrator's device.
    const std::string adminToken = call("POST", "/api/auth/login", Json{{"login", "admin"}, {"password", "velo-admin"}})
                                       .body.value("access_token", "");
    // The administrator registers under an installation id of his own, so the cashier's device and
    // its `headers` remain as SetUp made them.
    const StandinAnswer adminDevice = call("POST", "/api/sync/register-device", Json{{"installation_id", "install-a"}},
                                           {{"Authorization", "Bearer " + adminToken}});
    const std::map<std::string, std::string> adminHeaders{{"X-Device-Id", adminDevice.body.value("device_id", "")},
                                                          {"X-Device-Key", adminDevice.body.value("api_key", "")}};
    // The hash is taken over the canonical form of the same row that is sent as the payload; any
    // later change to `row` must come before both uses. The device's credentials alone identify
    // the sender here.
    const StandinAnswer pushed = call("POST", "/api/sync/push",
                                      Json{{"events",
                                            {{{"id", "ev-card"},
                                              {"entity_type", "cash_operations"},
                                              {"entity_id", "cash-card-102"},
                                              {"operation", "upsert"},
                                              {"payload", row},
                                              {"payload_hash", canonicalJsonSha256(row)}}}}},
                                      adminHeaders);
    // A push answers per event, so the list of applied ids is compared and not the status. Without
    // the row on the server the second preview would prove nothing.
    ASSERT_EQ(pushed.body.value("applied", Json::array()), Json::array({"ev-card"})) << pushed.body.dump();
    const Json after = preview();
    const auto kopecks = [](const Json& value) { return std::llround(value.get<double>() * 100.0); };
    // Despite its name, `cash_income_amount` includes card payments: 1 500.50 becomes 150050
    // kopecks. Each amount is rounded before the subtraction, so the comparison is between whole
    // numbers.
    EXPECT_EQ(kopecks(after.at("cash_income_amount")) - kopecks(before.at("cash_income_amount")), 150050);
    // The card income never lay in the drawer, so the cash that the deletion would take out stays
    // the same in both previews.
    EXPECT_EQ(kopecks(after.at("drawer").at("cash_income_removed")),
              kopecks(before.at("drawer").at("cash_income_removed")));
}

// The organisation's promotion settings start switched off; a switch at the
// current revision takes and moves the revision on, an old revision is refused.
// A register connected with its keys, checked and removed: the secret never
// comes back, the point then has a register, and a stale revision changes
// nothing.
TEST_F(StandinPathsTest, ARegisterIsConnectedCheckedAndRemovedWithItsRevision) {
    // The steps share one connection and its revision: 0 while there is none, 1 once it is saved.
    // The refused calls are placed between the accepted ones, so each accepted call also shows
    // that the refusals before it changed nothing.
    const StandinAnswer login = call("POST", "/api/auth/login", Json{{"login", "super"}, {"password", "velo-super"}});
    const std::map<std::string, std::string> super{{"Authorization", "Bearer " + login.body.value("access_token", "")}};
    const std::map<std::string, std::string> cashier{{"Authorization", "Bearer " + token}};
    const StandinAnswer providers = call("GET", "/api/v3/kassa/providers", std::nullopt, super);
    ASSERT_EQ(providers.body.at("providers").size(), 1U);
    // The provider's name is taken from the server's list and built into the path, so the test
    // holds for whichever single provider is offered.
    const std::string provider = providers.body.at("providers").at(0).value("provider", "");
    const std::string path = "/api/v3/kassa/connections/" + provider;
    EXPECT_TRUE(call("GET", "/api/v3/kassa/devices", std::nullopt, headers).body.at("devices").empty());

    // The complete set of keys. The partial request below sends only the login out of these three
    // and is refused.
    const Json keys{{"login", "demo"}, {"password", "secret-4821"}, {"group_code", "g1"}};
    // The cashier sends a body that is otherwise valid, the same one the super-administrator saves
    // below, so 403 can only come from his role.
    EXPECT_EQ(call("PUT", path, Json{{"keys", keys}, {"enabled", true}, {"expected_revision", 0}}, cashier).status,
              403);
    // Incomplete keys are refused with 422 and save nothing: the full request after it still
    // expects revision 0 and succeeds.
    const StandinAnswer partial =
        call("PUT", path, Json{{"keys", {{"login", "demo"}}}, {"enabled", true}, {"expected_revision", 0}}, super);
    EXPECT_EQ(partial.status, 422);
    const StandinAnswer saved =
        call("PUT", path, Json{{"keys", keys}, {"enabled", true}, {"expected_revision", 0}}, super);
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    // The saved connection starts at revision 1 and shows its login among the values.
    const Json connection = saved.body.at("connection");
    EXPECT_EQ(connection.value("source", ""), "organization");
    EXPECT_EQ(connection.value("revision", 0), 1);
    EXPECT_EQ(connection.at("values").value("login", ""), "demo");
    // The whole answer is searched as text, so the password would be found under any field name.
    // The list of connections is searched the same way, as it is a second path by which the value
    // could come back.
    EXPECT_EQ(saved.body.dump().find("secret-4821"), std::string::npos);
    EXPECT_EQ(call("GET", "/api/v3/kassa/connections", std::nullopt, super).body.dump().find("secret-4821"),
              std::string::npos);
    // The device list was empty before the save and has one entry now, read with the point's own
    // device credentials.
    EXPECT_EQ(call("GET", "/api/v3/kassa/devices", std::nullopt, headers).body.at("devices").size(), 1U);

    // The check answers with both its result and the connection, which now carries the time of the
    // check. It leaves the revision at 1, as the removal below still succeeds with that number.
    const StandinAnswer checked = call("POST", path + "/check", Json::object(), super);
    ASSERT_EQ(checked.status, 200) << checked.body.dump();
    EXPECT_EQ(checked.body.at("check").value("ok", false), true);
    EXPECT_TRUE(checked.body.at("connection").at("checked_at").is_string());

    // The revision travels in the query because a DELETE has no body here. The 409 leaves the
    // connection in place, or the next call would have nothing to remove.
    EXPECT_EQ(call("DELETE", path + "?expected_revision=0", std::nullopt, super).status, 409);
    const StandinAnswer removed = call("DELETE", path + "?expected_revision=1", std::nullopt, super);
    ASSERT_EQ(removed.status, 200) << removed.body.dump();
    // The removal still answers with a connection object, only its source is null; the list of
    // connections, in contrast, no longer has an entry.
    EXPECT_TRUE(removed.body.at("connection").at("source").is_null());
    // The point's devices go with the connection, so a desk asking after the removal finds no
    // register.
    EXPECT_TRUE(call("GET", "/api/v3/kassa/connections", std::nullopt, super).body.at("connections").empty());
    EXPECT_TRUE(call("GET", "/api/v3/kassa/devices", std::nullopt, headers).body.at("devices").empty());
}

// The settings are read with a device's credentials but changed only by the super-administrator,
// and each change must name the revision it was made from.
TEST_F(StandinPathsTest, ThePromotionSwitchTakesOnlyTheCurrentRevision) {
    const StandinAnswer first = call("GET", "/api/rental-promotions/settings", std::nullopt, headers);
    ASSERT_EQ(first.status, 200) << first.body.dump();
    // The whole body is compared, so an added or missing field fails as well as a wrong value.
    EXPECT_EQ(first.body, (Json{{"contract", "rental_promo.v1"}, {"enabled", false}, {"revision", 1}}));
    // The switch and the campaigns are the loyalty page's, the
    // super-administrator's: the cashier's token and device are refused.
    std::map<std::string, std::string> cashier = headers;
    // The token is sent beside valid device credentials, so the refusals below are about the role
    // and not about a missing sign-in.
    cashier["Authorization"] = "Bearer " + token;
    // The revision is the current one; were the role allowed, this request would take, as the same
    // body does further down.
    EXPECT_EQ(call("PUT", "/api/rental-promotions/settings", Json{{"enabled", true}, {"expected_revision", 1}}, cashier)
                  .status,
              403);
    EXPECT_EQ(call("POST", "/api/rental-promotions/campaigns",
                   Json{{"id", "5c5c5c5c-0000-4000-8000-0000000000c1"}, {"name", "Касса"}, {"code", "KASSA"}}, cashier)
                  .status,
              403);
    // Both refused calls are followed by a read, since a refusal that had already written
    // something would still answer 403.
    EXPECT_EQ(call("GET", "/api/rental-promotions/settings", std::nullopt, headers).body.at("enabled"), false);
    EXPECT_TRUE(call("GET", "/api/rental-promotions/campaigns", std::nullopt, headers).body.at("campaigns").empty());
    // The same body that the cashier was refused now takes, and the revision goes from 1 to 2.
    const StandinAnswer on =
        call("PUT", "/api/rental-promotions/settings", Json{{"enabled", true}, {"expected_revision", 1}}, asSuper());
    ASSERT_EQ(on.status, 200) << on.body.dump();
    EXPECT_EQ(on.body.at("enabled"), true);
    EXPECT_EQ(on.body.at("revision"), 2);
    // Revision 1 was right a moment ago and is old now. This is what a second window with an
    // earlier reading would send.
    const StandinAnswer stale =
        call("PUT", "/api/rental-promotions/settings", Json{{"enabled", false}, {"expected_revision", 1}}, asSuper());
    EXPECT_EQ(stale.status, 409);
    // The late request asked to switch off; the switch must still be on.
    EXPECT_EQ(call("GET", "/api/rental-promotions/settings", std::nullopt, headers).body.at("enabled"), true);
    EXPECT_EQ(call("GET", "/api/rental-promotions/settings").status, 401);
}

// The loyalty page's series and the rental form's reservation: codes
// numbered after the series' code, the discount spread over the items in
// kopecks, a repeat answered as the first time, the client's limit, the
// unfinished reservation listed until released, revisions checked.
TEST_F(StandinPathsTest, APromotionSeriesIsReservedReleasedAndEditedByRevision) {
    // The test runs as one story, and later steps need the earlier ones: the settings are switched
    // on, the series created, a code reserved and released, and only then is the series edited and
    // switched off.
    const std::string campaign = "5c5c5c5c-0000-4000-8000-000000000001";
    const std::string reservation = "6d6d6d6d-0000-4000-8000-000000000001";
    const std::string client = seedId(SeedKind::client, 1);
    ASSERT_EQ(
        call("PUT", "/api/rental-promotions/settings", Json{{"enabled", true}, {"expected_revision", 1}}, asSuper())
            .status,
        200);
    // Three codes at ten per cent, with one use per client. That limit is what refuses the second
    // reservation below.
    const Json series{{"id", campaign},
                      {"name", "Весна"},
                      {"code", "SPRING"},
                      {"quantity", 3},
                      {"policy",
                       {{"discount_type", "percent"},
                        {"discount_value", "10.00"},
                        {"max_uses", nullptr},
                        {"max_uses_per_client", 1},
                        {"new_clients_only", false},
                        {"starts_at", nullptr},
                        {"ends_at", nullptr}}}};
    // The same series is sent twice, as after a lost answer. The repeat gets 200 and the same id,
    // and the list below still has one campaign.
    for (int repeat = 0; repeat < 2; ++repeat) {
        const StandinAnswer created = call("POST", "/api/rental-promotions/campaigns", series, asSuper());
        ASSERT_EQ(created.status, 200) << created.body.dump();
        EXPECT_EQ(created.body.at("id"), campaign);
    }
    Json other = series;
    other["name"] = "Лето";
    // The same id with a different name is no repeat but a conflict, so an id cannot quietly stand
    // for two series.
    EXPECT_EQ(call("POST", "/api/rental-promotions/campaigns", other, asSuper()).status, 409);
    const Json listed = call("GET", "/api/rental-promotions/campaigns", std::nullopt, headers).body.at("campaigns");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].at("revision"), 1);
    EXPECT_EQ(listed[0].at("enabled"), true);
    ASSERT_EQ(listed[0].at("codes").size(), 3u);
    // Codes are numbered from one, so index 1 holds number 2. It is the code reserved below, and
    // its counters start at zero.
    EXPECT_EQ(listed[0].at("codes")[1], (Json{{"code", "SPRING-2"}, {"used", 0}, {"reserved", 0}}));

    // Only the reservation's and the rental's ids vary; client, items and code are the same in
    // each call. The code is typed in lower case and is still found, and the pending list below
    // gives it back in capitals.
    const auto reserve = [&](const std::string& id, const std::string& rental) {
        return call("POST", "/api/rental-promotions/reservations",
                    Json{{"id", id},
                         {"rental_id", rental},
                         {"client_id", client},
                         {"point_id", seedId(SeedKind::point, 1)},
                         {"code", "spring-2"},
                         {"items",
                          {{{"item_id", "i-1"}, {"bike_id", "b-1"}, {"price", "500.05"}},
                           {{"item_id", "i-2"}, {"bike_id", "b-2"}, {"price", "300.00"}}}},
                         {"occurred_at", "2026-05-01T10:00:00Z"}},
                    headers);
    };
    const StandinAnswer reserved = reserve(reservation, "7e7e7e7e-0000-4000-8000-000000000001");
    ASSERT_EQ(reserved.status, 200) << reserved.body.dump();
    EXPECT_EQ(reserved.body.at("schema_version"), "rental_promo.v1");
    EXPECT_EQ(reserved.body.at("reservation_id"), reservation);
    EXPECT_EQ(reserved.body.at("gross_amount"), "800.05");
    // Ten per cent of 800.05 is 80.005, which rounds up to 80.01 and leaves 720.04. Amounts are
    // strings with two decimals, so they are compared exactly.
    EXPECT_EQ(reserved.body.at("discount_amount"), "80.01");
    EXPECT_EQ(reserved.body.at("net_amount"), "720.04");
    // 80.01 over 500.05 and 300.00: 50.01 and what is left, 30.00.
    EXPECT_EQ(reserved.body.at("items")[0].at("price"), "450.04");
    // The last item takes the remainder and not a rounding of its own, so the items add up to the
    // net amount: 450.04 + 270.00 = 720.04.
    EXPECT_EQ(reserved.body.at("items")[1].at("price"), "270.00");
    // The same reservation id for the same rental returns the first answer whole and does not run
    // into the client's limit of one.
    EXPECT_EQ(reserve(reservation, "7e7e7e7e-0000-4000-8000-000000000001").body, reserved.body);
    // A new reservation id and a new rental, but the same client. A code that is only reserved
    // already counts against the limit, before any rental is issued.
    const StandinAnswer second =
        reserve("6d6d6d6d-0000-4000-8000-000000000002", "7e7e7e7e-0000-4000-8000-000000000002");
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(second.body.at("detail").at("message"), "Клиент уже использовал этот код.");
    const Json pending =
        call("GET", "/api/rental-promotions/reservations/pending", std::nullopt, headers).body.at("reservations");
    // One entry only: neither the repeat nor the refused second request left a reservation behind.
    // The `reserved` counter below says the same from the series' side.
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].at("code"), "SPRING-2");
    EXPECT_EQ(pending[0].at("rental_id"), "7e7e7e7e-0000-4000-8000-000000000001");
    EXPECT_EQ(call("GET", "/api/rental-promotions/campaigns", std::nullopt, headers)
                  .body.at("campaigns")[0]
                  .at("codes")[1]
                  .at("reserved"),
              1);

    // Releasing needs no body, the reservation is named in the path, and the device that reserved
    // may do it.
    const StandinAnswer released =
        call("POST", "/api/rental-promotions/reservations/" + reservation + "/release", std::nullopt, headers);
    ASSERT_EQ(released.status, 200) << released.body.dump();
    EXPECT_EQ(released.body, (Json{{"id", reservation}, {"state", "released"}}));
    EXPECT_TRUE(call("GET", "/api/rental-promotions/reservations/pending", std::nullopt, headers)
                    .body.at("reservations")
                    .empty());
    // A released reservation leaves the pending list but stays in the uses with its state and its
    // discount, so the history is kept.
    const Json uses = call("GET", "/api/rental-promotions/uses", std::nullopt, headers).body.at("uses");
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].at("state"), "released");
    EXPECT_EQ(uses[0].at("discount_amount"), "80.01");
    // An id that was never reserved answers 404, so it is told apart from a reservation that was
    // released.
    EXPECT_EQ(
        call("POST",
             "/api/rental-promotions/reservations/" + std::string("6d6d6d6d-0000-4000-8000-00000000000f") + "/release",
             std::nullopt, headers)
            .status,
        404);

    const std::string path = "/api/rental-promotions/campaigns/" + campaign;
    // The policy is sent again unchanged with the new name, and the two requests made from this
    // body differ only in their revision.
    const Json edit{{"name", "Весна+"}, {"policy", series.at("policy")}};
    Json stale = edit;
    stale["expected_revision"] = 0;
    EXPECT_EQ(call("PUT", path, stale, asSuper()).status, 409);
    Json current = edit;
    // The refused edit has not moved the revision, so 1 is still current. The accepted edit makes
    // it 2, which the state change below must name, and that change makes it 3.
    current["expected_revision"] = 1;
    ASSERT_EQ(call("PUT", path, current, asSuper()).status, 200);
    ASSERT_EQ(call("PUT", path + "/state", Json{{"enabled", false}, {"expected_revision", 2}}, asSuper()).status, 200);
    const Json edited = call("GET", "/api/rental-promotions/campaigns", std::nullopt, headers).body.at("campaigns")[0];
    EXPECT_EQ(edited.at("name"), "Весна+");
    EXPECT_EQ(edited.at("enabled"), false);
    EXPECT_EQ(edited.at("revision"), 3);
    // The message is compared because the client's limit also answers 409. The earlier reservation
    // is released, and the refusal now names the series being switched off.
    const StandinAnswer off = reserve("6d6d6d6d-0000-4000-8000-000000000003", "7e7e7e7e-0000-4000-8000-000000000003");
    EXPECT_EQ(off.status, 409);
    EXPECT_EQ(off.body.at("detail").at("message"), "Акция выключена.");
    EXPECT_EQ(call("GET", "/api/rental-promotions/clients/" + client, std::nullopt, headers).body.at("code"), nullptr);
    EXPECT_EQ(call("GET", "/api/rental-promotions/campaigns").status, 401);
}

// A rental issued under a confirmed reservation keeps it as its promotion on
// the server too: the row a desk takes from the feed still carries each
// item's discount, which its close prices the time ridden with.
TEST_F(StandinPathsTest, ARentalIssuedUnderAReservationKeepsItsPromotion) {
    // These ids tie the reservation, the command and the saved row together. The item's id has to
    // be the same in all three, since the discount is found by item.
    const std::string reservation = "6d6d6d6d-0000-4000-8000-0000000000a1";
    const std::string rental = "7e7e7e7e-0000-4000-8000-0000000000a1";
    const std::string item = "7f7f7f7f-0000-4000-8000-0000000000a1";
    ASSERT_EQ(
        call("PUT", "/api/rental-promotions/settings", Json{{"enabled", true}, {"expected_revision", 1}}, asSuper())
            .status,
        200);
    // Half off makes the numbers easy to follow: 800.00 becomes 400.00, and the discount is 400.00
    // too. With a quantity of one the code is used as it is, without a number after it.
    ASSERT_EQ(call("POST", "/api/rental-promotions/campaigns",
                   Json{{"id", "5c5c5c5c-0000-4000-8000-0000000000a1"},
                        {"name", "Полцены"},
                        {"code", "HALF"},
                        {"quantity", 1},
                        {"policy",
                         {{"discount_type", "percent"},
                          {"discount_value", "50.00"},
                          {"max_uses", nullptr},
                          {"max_uses_per_client", nullptr},
                          {"new_clients_only", false},
                          {"starts_at", nullptr},
                          {"ends_at", nullptr}}}},
                   asSuper())
                  .status,
              200);
    // The rental does not exist yet. The reservation already names the id that the command below
    // will create it under, and gives the item's full price.
    const StandinAnswer reserved =
        call("POST", "/api/rental-promotions/reservations",
             Json{{"id", reservation},
                  {"rental_id", rental},
                  {"client_id", seedId(SeedKind::client, 1)},
                  {"point_id", seedId(SeedKind::point, 1)},
                  {"code", "HALF"},
                  {"items", {{{"item_id", item}, {"bike_id", seedId(SeedKind::bike, 9)}, {"price", "800.00"}}}},
                  {"occurred_at", "2026-06-01T10:00:00Z"}},
             headers);
    ASSERT_EQ(reserved.status, 200) << reserved.body.dump();
    // The command carries the prices after the discount, 400 for the item and in total, and names
    // the reservation. The full price is known to the server only from there.
    const Json payload{{"kind", "rental_create"},
                       {"id", "0a0a0a0a-0000-4000-8000-0000000000a1"},
                       {"rental_id", rental},
                       {"point_id", seedId(SeedKind::point, 1)},
                       {"client_id", seedId(SeedKind::client, 1)},
                       {"employee_id", seedId(SeedKind::employee, 2)},
                       {"start_time", "2026-06-01T10:00:00Z"},
                       {"planned_end_time", "2026-06-01T13:00:00Z"},
                       {"total_amount", 400},
                       {"promo_reservation_id", reservation},
                       {"occurred_at", "2026-06-01T10:00:00Z"},
                       {"items", {{{"item_id", item}, {"bike_id", seedId(SeedKind::bike, 9)}, {"price", 400}}}}};
    // `operation_id` repeats the payload's own id, while `event_id` is separate. The hash covers
    // the payload alone, not the envelope around it.
    const Json command{{"event_id", "0b0b0b0b-0000-4000-8000-0000000000a1"},
                       {"operation_id", payload.at("id")},
                       {"kind", "rental_create"},
                       {"operation", "create"},
                       {"payload", payload},
                       {"payload_hash", canonicalJsonSha256(payload)},
                       {"revision", 1}};
    const StandinAnswer submitted =
        call("POST", "/api/operations/v1/commands/submit", Json{{"commands", {command}}}, headers);
    ASSERT_EQ(submitted.status, 200) << submitted.body.dump();
    // The status 200 only says that the batch was read; whether the rental was created is told by
    // the outcome of each command.
    ASSERT_EQ(submitted.body.at("results").at(0).at("outcome"), "applied") << submitted.body.dump();
    std::ifstream stream(tempPath("standin") / "standin_state.json");
    const Json saved =
        Json::parse(std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>()));
    // A missing promotion becomes null here, and the next check then prints the whole rental
    // instead of failing on a lookup.
    const Json promotion = saved.at("entities").at("rentals").at(rental).at("payload").value("promotion", Json());
    ASSERT_TRUE(promotion.is_object()) << saved.at("entities").at("rentals").at(rental).dump();
    EXPECT_EQ(promotion.at("reservation_id"), reservation);
    EXPECT_EQ(promotion.at("items").at(0).at("item_id"), item);
    // The row keeps the discount itself, 800.00 less 400.00, and not only the reduced price.
    EXPECT_EQ(promotion.at("items").at(0).at("discount_amount"), "400.00");
}

// Broken requests must get an answer of their own and must not leave the saved state half written.
TEST_F(StandinPathsTest, MalformedOperationsAreRefusedWithAProblemAndTheStateFileStaysWhole) {
    // Two different faults: `events` present but of the wrong type, and `events` absent.
    for (const Json& body : {Json{{"events", "not a list"}}, Json{{"device_id", "x"}}}) {
        const StandinAnswer refused = call("POST", "/api/sync/push", body, headers);
        EXPECT_EQ(refused.status, 400);
        // The body repeats the status, and `detail` is plain text here, unlike the refusals
        // elsewhere whose `detail` is an object with a code.
        EXPECT_EQ(refused.body.at("status"), 400);
        EXPECT_FALSE(refused.body.at("detail").get<std::string>().empty());
    }
    EXPECT_EQ(call("POST", "/api/operations/v1/commands/submit", Json{{"commands", 5}}, headers).status, 400);
    std::ifstream stream(tempPath("standin") / "standin_state.json");
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string saved((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(tryParseJson(saved).has_value());
}

// The answer of an upload can be lost: the application uploads the row again
// under its local id and the server keeps one document.
TEST_F(StandinPathsTest, ADocumentUploadedAgainUnderItsLocalIdIsStoredOnce) {
    // The three uploads send the same bytes, so what tells them apart is the local id alone and
    // not the content.
    const std::string client = seedId(SeedKind::client, 5);
    const StandinAnswer first = upload(client, "local-1");
    ASSERT_EQ(first.status, 200) << first.body.dump();
    const StandinAnswer again = upload(client, "local-1");
    // The repeat must name the document stored the first time, so a desk that lost the first
    // answer still learns the right id.
    EXPECT_EQ(again.body.at("document").at("id"), first.body.at("document").at("id"));
    // Without a local id there is nothing to recognise a repeat by, and the same file becomes a
    // new document.
    const StandinAnswer other = upload(client, "");
    EXPECT_NE(other.body.at("document").at("id"), first.body.at("document").at("id"));
    const StandinAnswer list = call("GET", "/api/clients/" + client + "/documents", std::nullopt, headers);
    // Three uploads, two documents: the repeat added none.
    EXPECT_EQ(list.body.at("items").size(), 2u);
    EXPECT_EQ(list.body.at("items")[0].at("type"), "passport_main");
}

TEST_F(StandinPathsTest, AChildBikeAsksForASignatureThatOnlyTheRightPinGives) {
    // The contract is prepared and watched by the cashier with his token, while the signing page
    // is called without any credentials, since the client signs there with the PIN.
    const std::map<std::string, std::string> bearer{{"Authorization", "Bearer " + token}};
    const Json adult{{"rental_id", "rent-1"},
                     {"payload",
                      {{"client_id", seedId(SeedKind::client, 4)},
                       {"point_id", seedId(SeedKind::point, 1)},
                       {"items", Json::array({{{"bike_id", seedId(SeedKind::bike, 2)}}})}}}};
    // The refusal is the expected answer for this bike, and it is recognised by its code: the desk
    // can go on without a contract.
    const StandinAnswer notNeeded = call("POST", "/api/rental-contracts/category-prepare", adult, bearer);
    EXPECT_EQ(notNeeded.body.at("detail").at("code"), "rental_document_not_required");

    Json child = adult;
    // Client and point stay those of the first request; only the items change, so it is the bike
    // that makes the signature necessary.
    child["payload"]["items"] = Json::array({{{"bike_id", seedId(SeedKind::bike, 12)}, {"price", 300}}});
    const StandinAnswer offer = call("POST", "/api/rental-contracts/category-prepare", child, bearer);
    ASSERT_EQ(offer.status, 200) << offer.body.dump();
    EXPECT_EQ(offer.body.at("state"), "awaiting_signature");
    // A SHA-256 written in hexadecimal has 64 characters.
    EXPECT_EQ(offer.body.at("document_sha256").get<std::string>().size(), 64u);
    const std::string contract = offer.body.at("contract_id");
    const std::string pin = offer.body.at("pin");
    const std::string page = "/sign/" + contract;
    // The address begins with the server's own base, whose port differs between runs, so that part
    // is cut off by its length and only the path is compared.
    EXPECT_EQ(offer.body.at("signing_url").get<std::string>().substr(standin->baseUrl().size()), page);
    // The wrong PIN is chosen to differ from the real one: if that happens to be 0000, 1111 is
    // sent instead.
    EXPECT_EQ(call("POST", page, Json{{"pin", pin == "0000" ? "1111" : "0000"}}).status, 403);
    // The state is read again through the cashier's path, because a refusal alone would not show
    // that the contract stayed unsigned.
    EXPECT_EQ(call("GET", "/api/rental-contracts/" + contract, std::nullopt, bearer).body.at("state"),
              "awaiting_signature");
    EXPECT_EQ(call("POST", page, Json{{"pin", pin}}).status, 200);
    const StandinAnswer signedOffer = call("GET", "/api/rental-contracts/" + contract, std::nullopt, bearer);
    EXPECT_EQ(signedOffer.body.at("state"), "signed");
    // The receipt names the same hash as the offer, so what was signed is the document that was
    // shown.
    EXPECT_EQ(signedOffer.body.at("receipt").at("document_sha256"), offer.body.at("document_sha256"));
}

// The signing page's own form posts the PIN form-encoded, as a browser does:
// a wrong PIN shows the page again with the refusal, the right one signs;
// the page offers its form until the contract is signed.
TEST_F(StandinPathsTest, TheSigningPagesFormSignsWithTheRightPinOnly) {
    // This is the browser's way to the same page that the JSON call uses, so the answers are
    // checked as text and the contract's state through the cashier's path.
    const std::map<std::string, std::string> bearer{{"Authorization", "Bearer " + token}};
    const Json child{{"rental_id", "rent-form"},
                     {"payload",
                      {{"client_id", seedId(SeedKind::client, 4)},
                       {"point_id", seedId(SeedKind::point, 1)},
                       {"items", Json::array({{{"bike_id", seedId(SeedKind::bike, 12)}, {"price", 300}}})}}}};
    const StandinAnswer offer = call("POST", "/api/rental-contracts/category-prepare", child, bearer);
    ASSERT_EQ(offer.status, 200) << offer.body.dump();
    const std::string contract = offer.body.at("contract_id");
    const std::string pin = offer.body.at("pin");
    const std::string page = "/sign/" + contract;
    const StandinAnswer shown = call("GET", page);
    ASSERT_EQ(shown.status, 200);
    // The form has no action, so a browser posts it back to the page's own address, which is where
    // `post` sends it.
    EXPECT_NE(shown.text.find("<form method=post>"), std::string::npos) << shown.text;
    // The body is written by hand as a form field. The PIN goes in without percent-encoding, which
    // digits do not need.
    const auto post = [&](const std::string& typed) {
        return callStandinRaw(standin->baseUrl(), "POST", page, QByteArray::fromStdString("pin=" + typed),
                              QStringLiteral("application/x-www-form-urlencoded"));
    };
    // The refused attempt comes first and must not use the contract up: the right PIN is accepted
    // right after it.
    const StandinAnswer wrong = post(pin == "0000" ? "1111" : "0000");
    EXPECT_EQ(wrong.status, 403) << wrong.text;
    EXPECT_NE(wrong.text.find("Код не подходит"), std::string::npos) << wrong.text;
    EXPECT_EQ(call("GET", "/api/rental-contracts/" + contract, std::nullopt, bearer).body.at("state"),
              "awaiting_signature");
    const StandinAnswer right = post(pin);
    EXPECT_EQ(right.status, 200) << right.text;
    EXPECT_NE(right.text.find("Договор подписан"), std::string::npos) << right.text;
    // Once signed, the page has no form left, so it offers no second signing.
    EXPECT_EQ(right.text.find("<form"), std::string::npos) << right.text;
    EXPECT_EQ(call("GET", "/api/rental-contracts/" + contract, std::nullopt, bearer).body.at("state"), "signed");
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// A payout to the seeded partner and the partner's own withdrawal request,
// each answered once per operation id as the application's stores expect.
TEST_F(StandinPathsTest, APayoutAndAWithdrawalRequestAreAnswered) {
    // Two people take part: the partner asks for money and the administrator pays it. Both go by
    // bearer token only, without a device.
    const std::string partnerId = "5eed00a1-0000-4000-8000-000000000001";
    const auto bearerOf = [this](const std::string& login, const std::string& password) {
        const StandinAnswer answer = call("POST", "/api/auth/login", Json{{"login", login}, {"password", password}});
        return std::map<std::string, std::string>{{"Authorization", "Bearer " + answer.body.value("access_token", "")}};
    };
    const auto admin = bearerOf("admin", "velo-admin");
    const auto partner = bearerOf("partner", "velo-partner");
    // A request needs the partner's signed agreement.
    StandinAnswer signedAgreement;
    // The preparation is sent by the administrator and the signing by the partner. Both answers
    // are checked, since the returned one covers only the preparation.
    ASSERT_EQ(prepareAndSignPartnerAgreement(standin->baseUrl(), admin, partner, &signedAgreement).status, 200);
    ASSERT_EQ(signedAgreement.status, 200) << signedAgreement.body.dump();

    const Json request{{"operation_id", "7a7a7a7a-0000-4000-8000-000000000001"},
                       {"amount", "700.00"},
                       {"occurred_at", "2026-12-28T10:00:00.000Z"}};
    const StandinAnswer asked = call("POST", "/api/partner-rentals/withdrawal-requests", request, partner);
    ASSERT_EQ(asked.status, 200) << asked.body.dump();
    // The operation id chosen by the caller becomes the request's own id, and the payout below
    // refers to it by that.
    EXPECT_EQ(asked.body.value("id", ""), request.at("operation_id"));
    EXPECT_EQ(asked.body.value("state", ""), "pending");
    // The same body again gets the same answer, and the list below still has a single request.
    EXPECT_EQ(call("POST", "/api/partner-rentals/withdrawal-requests", request, partner).body, asked.body);
    const StandinAnswer listed =
        call("GET", "/api/partner-rentals/withdrawal-requests?partner_id=" + partnerId + "&limit=100&offset=0",
             std::nullopt, admin);
    ASSERT_EQ(listed.body.value("items", Json::array()).size(), 1u);

    // The payout names the request it settles. No shift is given, and it is still applied at point
    // 1, which has one open.
    const Json payout{{"operation_id", "7b7b7b7b-0000-4000-8000-000000000001"},
                      {"point_id", seedId(SeedKind::point, 1)},
                      {"amount", "700.00"},
                      {"payment_method", "cash"},
                      {"occurred_at", "2026-12-28T11:00:00.000Z"},
                      {"comment", "Выплата по заявке"},
                      {"shift_id", nullptr},
                      {"withdrawal_request_id", request.at("operation_id")}};
    const std::string path = "/api/partner-rentals/partners/" + partnerId + "/payouts";
    // The money leaves a point's cash in its open shift: the second point has none.
    Json elsewhere = payout;
    // An operation id of its own keeps this attempt apart from the real payout, which would
    // otherwise come with an id already seen with another body.
    elsewhere["operation_id"] = "7b7b7b7b-0000-4000-8000-000000000009";
    elsewhere["point_id"] = seedId(SeedKind::point, 2);
    const StandinAnswer noShift = call("POST", path, elsewhere, admin);
    EXPECT_EQ(noShift.status, 409);
    EXPECT_EQ(noShift.body.at("detail").value("code", ""), "partner_payout_shift_required") << noShift.body.dump();
    // Reads the cash anew on each call, so one lambda serves for before and after.
    const auto till = [&] {
        return call("GET", "/api/cash/drawer/" + seedId(SeedKind::point, 1), std::nullopt, admin)
            .body.value("current_amount", Json(0.0))
            .get<double>();
    };
    // Taken after the refused payout and before the accepted one, so only the latter can explain
    // the difference.
    const double tillBefore = till();
    const StandinAnswer paid = call("POST", path, payout, admin);
    ASSERT_EQ(paid.status, 200) << paid.body.dump();
    // The difference is rounded to kopecks: 700.00 is 70000.
    EXPECT_EQ(std::llround((tillBefore - till()) * 100), 70000);
    EXPECT_EQ(paid.body.value("state", ""), "applied");
    EXPECT_EQ(paid.body.value("partner_id", ""), partnerId);
    EXPECT_EQ(paid.body.value("amount", ""), "700.00");
    EXPECT_FALSE(paid.body.value("cash_operation_id", "").empty());
    {
        // The cash row names the partner it paid and who paid him.
        std::ifstream stream(tempPath("standin") / "standin_state.json");
        // The receipt gives only the id of the cash operation; the row's names are read from the
        // saved state under that id.
        const Json saved =
            Json::parse(std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>()));
        const Json row =
            saved.at("entities").at("cash_operations").at(paid.body.value("cash_operation_id", "")).at("payload");
        EXPECT_EQ(row.value("entity_type", ""), "partner_payout");
        EXPECT_EQ(row.value("recipient_name", ""), "ИП Кузнецов П. С.") << row.dump();
        EXPECT_FALSE(row.value("actor_name", "").empty());
    }
    // The same operation again gets the same receipt; a changed body is refused.
    EXPECT_EQ(call("POST", path, payout, admin).body, paid.body);
    EXPECT_EQ(std::llround((tillBefore - till()) * 100), 70000) << "a repeated payout leaves the cash once";
    // Same operation id, another amount. Answering with the old receipt would hide that 800.00 was
    // never paid, so it is refused with a code of its own.
    Json changed = payout;
    changed["amount"] = "800.00";
    const StandinAnswer reused = call("POST", path, changed, admin);
    EXPECT_EQ(reused.status, 409);
    EXPECT_EQ(reused.body.at("detail").value("code", ""), "partner_payout_identity_reuse");
    const StandinAnswer after =
        call("GET", "/api/partner-rentals/withdrawal-requests?partner_id=" + partnerId, std::nullopt, admin);
    // The request became paid through the payout that named it; no separate call was made for it.
    EXPECT_EQ(after.body.at("items").at(0).value("state", ""), "paid");
    const StandinAnswer history =
        call("GET", "/api/partner-rentals/payouts?partner_id=" + partnerId, std::nullopt, partner);
    // Read with the partner's own token. The refused attempts and the repeat do not count, so the
    // total is one payout.
    EXPECT_EQ(history.body.value("paid_total", ""), "700.00");
    // A changed partner record moves its revision; an old revision is refused.
    const Json contacts{{"operation_id", "7c7c7c7c-0000-4000-8000-000000000001"},
                        {"expected_revision", 1},
                        {"phone", "+7 900"},
                        {"contact_details", ""},
                        {"admin_comment", ""},
                        {"requisites", nullptr}};
    // The revision is still 1 at this point: neither the agreement nor the payout moved it. This
    // change makes it 2 and also clears the requisites, which the last check of the test needs.
    EXPECT_EQ(call("PATCH", "/api/partner-rentals/partners/" + partnerId, contacts, admin).body.value("revision", 0),
              2);
    Json stale = contacts;
    // A new operation id, so that the request is judged by its old revision and not taken for a
    // repeat of the accepted one.
    stale["operation_id"] = "7c7c7c7c-0000-4000-8000-000000000002";
    EXPECT_EQ(call("PATCH", "/api/partner-rentals/partners/" + partnerId, stale, admin).status, 409);
    // Without requisites a new request is refused with its code.
    const StandinAnswer refused = call("POST", "/api/partner-rentals/withdrawal-requests",
                                       Json{{"operation_id", "7a7a7a7a-0000-4000-8000-000000000002"},
                                            {"amount", "10.00"},
                                            {"occurred_at", "2026-12-28T12:00:00.000Z"}},
                                       partner);
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body.at("detail").value("code", ""), "partner_requisites_required");
}

// A partner account linked to a partner from the window opens that
// partner's cabinet, and the users list names its partner; a relink to
// another account takes the cabinet from the first; an account of another
// partner, or one that is no partner account, is refused and changes nothing.
TEST_F(StandinPathsTest, APartnerAccountLinkedFromTheWindowOpensItsCabinet) {
    // The partner record and the accounts are created separately and joined by `user_id`. The test
    // follows that link from both ends, the cabinet and the list of users, after each change.
    const auto bearerOf = [this](const std::string& login, const std::string& password) {
        const StandinAnswer answer = call("POST", "/api/auth/login", Json{{"login", login}, {"password", password}});
        return std::map<std::string, std::string>{{"Authorization", "Bearer " + answer.body.value("access_token", "")}};
    };
    const auto super = bearerOf("super", "velo-super");
    // The password is derived from the login, and `cabinetOf` signs in by the same rule, so the
    // two must be changed together.
    const auto newAccount = [&](const std::string& login) {
        const StandinAnswer made = call("POST", "/api/users",
                                        Json{{"login", login},
                                             {"password", "velo-" + login},
                                             {"full_name", "Партнёр " + login},
                                             {"role", "partner"}},
                                        super);
        EXPECT_EQ(made.status, 201) << made.body.dump();
        return made.body.at("user").value("id", "");
    };
    const std::string first = newAccount("velopark");
    const std::string second = newAccount("velopark2");
    const std::string partnerId = "5eed00a1-0000-4000-8000-0000000000b2";
    // The partner is created without an account, so no cabinet is open yet.
    ASSERT_EQ(call("POST", "/api/partner-rentals/partners",
                   Json{{"operation_id", "7d7d7d7d-0000-4000-8000-000000000001"},
                        {"id", partnerId},
                        {"name", "ООО Велопарк"},
                        {"share_bps", 4000}},
                   super)
                  .status,
              200);
    // `revision` follows the partner record and `operation` gives every attempt a fresh id. The
    // counter fills the last digit of the id, so it must stay below ten for the id to keep its
    // length.
    int revision = 1;
    int operation = 1;
    const auto link = [&](const Json& userId) {
        const StandinAnswer answer =
            call("PATCH", "/api/partner-rentals/partners/" + partnerId,
                 Json{{"operation_id", "7e7e7e7e-0000-4000-8000-00000000000" + std::to_string(operation++)},
                      {"expected_revision", revision},
                      {"user_id", userId}},
                 super);
        // Only an accepted change moves the revision here. After a refusal the same number is sent
        // again, and its being accepted shows that the refusal left the record alone.
        if (answer.status == 200) revision = answer.body.value("revision", revision);
        return answer;
    };
    // Signs in anew each time, so the answer reflects the link as it is now and not as it was at
    // an earlier login.
    const auto cabinetOf = [&](const std::string& login) {
        return call("GET", "/api/partner-rentals/me", std::nullopt, bearerOf(login, "velo-" + login));
    };
    // Null means a listed user without a partner, and the word at the end a user who is not in the
    // list at all. The two must differ, or a vanished account would pass for an unlinked one.
    const auto listedPartnerOf = [&](const std::string& userId) {
        for (const Json& item : call("GET", "/api/users", std::nullopt, super).body.value("items", Json::array()))
            if (item.at("user").value("id", "") == userId) return item.at("user").value("partner_id", Json());
        return Json("missing");
    };
    // The account exists and has the partner's role, but that alone opens nothing.
    EXPECT_EQ(cabinetOf("velopark").status, 404);

    ASSERT_EQ(link(first).status, 200);
    const StandinAnswer cabinet = cabinetOf("velopark");
    ASSERT_EQ(cabinet.status, 200) << cabinet.body.dump();
    EXPECT_EQ(cabinet.body.value("id", ""), partnerId);
    EXPECT_EQ(cabinet.body.value("user_id", ""), first);
    EXPECT_EQ(listedPartnerOf(first), partnerId);

    // The second account is linked straight over the first, without unlinking in between, and the
    // record keeps one account only.
    ASSERT_EQ(link(second).status, 200);
    EXPECT_EQ(cabinetOf("velopark").status, 404);
    EXPECT_EQ(cabinetOf("velopark2").body.value("id", ""), partnerId);
    // The first user is still listed and has no partner any more.
    EXPECT_EQ(listedPartnerOf(first), Json());

    // The seeded partner's account, and an account that is no partner's.
    for (const Json& refused : {Json("u-partner"), Json("u-kassir")}) {
        // The two accounts are refused for different reasons but with the same status and code.
        const StandinAnswer answer = link(refused);
        EXPECT_EQ(answer.status, 422) << refused.dump();
        EXPECT_EQ(answer.body.at("detail").value("code", ""), "partner_account_invalid");
    }
    // The refused links are checked from both sides: the present account keeps its cabinet, and
    // the seeded partner's account still belongs to its own partner.
    EXPECT_EQ(cabinetOf("velopark2").body.value("id", ""), partnerId);
    EXPECT_EQ(listedPartnerOf("u-partner"), "5eed00a1-0000-4000-8000-000000000001");

    // A null `user_id` removes the link, and the cabinet closes with it.
    ASSERT_EQ(link(Json()).status, 200);
    EXPECT_EQ(cabinetOf("velopark2").status, 404);
}

// The test follows one phone through its states: missing, waiting for activation, issued again,
// and blocked.
TEST_F(StandinPathsTest, AClubCardCodeIsIssuedForANewPhoneAndWaitsForTheClient) {
    const std::map<std::string, std::string> bearer{{"Authorization", "Bearer " + token}};
    const std::string status = "/api/integrations/club-card/access/status?phone=79165554433";
    // A phone the cabinet has never seen has no access yet.
    const StandinAnswer unknown = call("GET", status, std::nullopt, bearer);
    ASSERT_EQ(unknown.status, 200) << unknown.body.dump();
    // An unknown phone is an ordinary answer with status 200 and the state `missing`, not a 404.
    EXPECT_EQ(unknown.body.value("status", ""), "missing");

    const Json client{{"phone", "79165554433"}, {"full_name", "Белова Анна"}, {"source", "rental_admin"}};
    // Taken before the call, so the code's end can be checked from below: it is at least 600
    // seconds after this moment, however long the call takes.
    const std::int64_t before = QDateTime::currentSecsSinceEpoch();
    const StandinAnswer issued = call("POST", "/api/integrations/club-card/access/issue", client, bearer);
    ASSERT_EQ(issued.status, 200) << issued.body.dump();
    EXPECT_EQ(issued.body.value("status", ""), "pending_activation");
    const std::string pin = issued.body.value("pin", "");
    EXPECT_EQ(pin.size(), 6u) << pin;
    // The PIN is compared as text, so one beginning with zeros keeps its length of six.
    EXPECT_TRUE(std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; })) << pin;
    EXPECT_TRUE(issued.body.value("qr_svg", "").starts_with("<svg")) << issued.body.value("qr_svg", "");
    // The typed zero makes the value be read as a 64-bit number, and a missing field then fails
    // the comparison.
    EXPECT_GE(issued.body.value("expires_at", std::int64_t{0}), before + 600);
    EXPECT_EQ(issued.body.value("attempts_left", 0), 5);
    // The fallback is null and not false, so a missing field does not pass for a code that has not
    // expired.
    EXPECT_EQ(issued.body.value("expired", Json()), Json(false));
    // The code waits for the client: the status gives it back unchanged.
    EXPECT_EQ(call("GET", status, std::nullopt, bearer).body, issued.body);

    // A new code replaces the old one; a block ends it.
    const StandinAnswer again = call("POST", "/api/integrations/club-card/access/issue", client, bearer);
    EXPECT_EQ(again.body.value("status", ""), "pending_activation");
    // The drawing differs from the first one, so the earlier code has really been replaced and not
    // merely shown again.
    EXPECT_NE(again.body.value("qr_svg", ""), issued.body.value("qr_svg", ""));
    const StandinAnswer blocked =
        call("POST", "/api/integrations/club-card/access/block",
             Json{{"phone", "79165554433"}, {"reason", "Заблокировано сотрудником в админском приложении"}}, bearer);
    EXPECT_EQ(blocked.body.value("status", ""), "blocked");
    // A blocked access gives out no PIN, and the later status keeps the block.
    EXPECT_EQ(blocked.body.value("pin", ""), "");
    EXPECT_EQ(call("GET", status, std::nullopt, bearer).body.value("status", ""), "blocked");
}

// As a person with the cashier's sign-in who sends the pushes himself with
// his device's credentials: a running rental's delete, rows of types no
// desk pushes (an account with the super-administrator's role among them),
// a new income and a closed shift's amount are all refused, and neither the
// feed nor the drawer moves.
TEST_F(StandinPathsTest, TheCashiersOwnPushesOutsideHisRightsChangeNothing) {
    // The hash is computed correctly for every event, so none can be refused for a damaged payload
    // and what is left to judge is the sender's right.
    const auto event = [](const std::string& id, const std::string& type, const std::string& entity,
                          const std::string& operation, const Json& payload) {
        return Json{{"id", id},
                    {"entity_type", type},
                    {"entity_id", entity},
                    {"operation", operation},
                    {"payload", payload},
                    {"payload_hash", canonicalJsonSha256(payload)}};
    };
    const std::string running = seedId(SeedKind::rental, 101);
    const std::string closedIncome = "5eed000c-0000-4000-8000-000000000101";
    // All six go in one push. Each touches something different, so a rule missing for one type
    // would show as an applied event while the others are still refused.
    const Json events =
        Json::array({event("ev-1", "rentals", running, "delete", {{"id", running}}),
                     event("ev-2", "users", "u-kassir", "upsert", {{"id", "u-kassir"}, {"role", "super_admin"}}),
                     event("ev-3", "accounts", "ghost", "upsert", {{"id", "ghost"}, {"full_name", "Призрак"}}),
                     event("ev-4", "tariffs", "t-1", "upsert", {{"id", "t-1"}, {"price", 1}}),
                     event("ev-5", "cash_operations", "income-1", "upsert",
                           {{"id", "income-1"},
                            {"type", "income"},
                            {"amount", 5000},
                            {"payment_method", "cash"},
                            {"point_id", seedId(SeedKind::point, 1)},
                            {"shift_id", seedId(SeedKind::shift, 1)}}),
                     event("ev-6", "cash_operations", closedIncome, "upsert", {{"id", closedIncome}, {"amount", 1}})});
    // The drawer and the feed's cursor are read before the push, as the reference for the
    // comparisons after it.
    const StandinAnswer drawer = call("GET", "/api/cash/drawer/" + seedId(SeedKind::point, 1), std::nullopt, headers);
    const StandinAnswer before = call("GET", "/api/sync/pull?cursor=0", std::nullopt, headers);
    std::map<std::string, std::string> cashier = headers;
    // The cashier's token goes along with his device, so he is fully signed in and lacks only the
    // rights.
    cashier["Authorization"] = "Bearer " + token;
    const StandinAnswer pushed = call("POST", "/api/sync/push", Json{{"events", events}}, cashier);
    ASSERT_EQ(pushed.status, 200) << pushed.body.dump();
    EXPECT_TRUE(pushed.body.at("applied").empty()) << pushed.body.dump();
    // Every event is answered with an error of its own, while the push as a whole still has status
    // 200.
    EXPECT_EQ(pushed.body.at("errors").size(), events.size());
    // The cursor would move with any new row in the feed, so an equal one shows that nothing was
    // passed on to other desks.
    EXPECT_EQ(call("GET", "/api/sync/pull?cursor=0", std::nullopt, headers).body.value("next_cursor", Json()),
              before.body.value("next_cursor", Json()));
    // The whole drawer is compared, its version and hash included, not just the amount.
    EXPECT_EQ(call("GET", "/api/cash/drawer/" + seedId(SeedKind::point, 1), std::nullopt, headers).body, drawer.body);
    const Json me = call("GET", "/api/auth/me", std::nullopt, {{"Authorization", "Bearer " + token}}).body;
    // The second event asked for a higher role for this very account; the server still knows him
    // as an employee.
    EXPECT_EQ(me.value("role", ""), "employee");
}

// Two people on one computer: the administrator's change, still queued when
// the cashier signs in on the same installation, reaches the server from
// the cashier's device and is judged and journalled as the administrator's;
// a change naming an account that never signed in on this computer is
// refused.
TEST_F(StandinPathsTest, AQueuedChangeIsItsOwnAuthorsWhoeverIsSignedIn) {
    // Three pushes go out from one device with the same kind of change and differ only in the
    // author they name, so each result depends on the author alone.
    const StandinAnswer adminLogin =
        call("POST", "/api/auth/login", Json{{"login", "admin"}, {"password", "velo-admin"}});
    const std::map<std::string, std::string> admin{
        {"Authorization", "Bearer " + adminLogin.body.value("access_token", "")}};
    // The installation id is the one SetUp registered for the cashier, so this is a second person
    // on the same computer.
    const StandinAnswer adminDevice =
        call("POST", "/api/sync/register-device", Json{{"installation_id", "install-1"}}, admin);
    // The cashier signs in on the same computer: the device is registered
    // again under him.
    const StandinAnswer again = call("POST", "/api/sync/register-device",
                                     Json{{"installation_id", "install-1"},
                                          {"device_id", adminDevice.body.value("device_id", "")},
                                          {"api_key", adminDevice.body.value("api_key", "")}},
                                     {{"Authorization", "Bearer " + token}});
    // The returned id has to be the administrator's device, or the pushes below would come from
    // another one and prove nothing about sharing it.
    ASSERT_EQ(again.body.value("device_id", ""), adminDevice.body.value("device_id", ""));
    const std::map<std::string, std::string> device{{"X-Device-Id", again.body.value("device_id", "")},
                                                    {"X-Device-Key", again.body.value("api_key", "")}};
    const std::string employee = seedId(SeedKind::employee, 2);
    // The author stands inside the payload, under the hash, and no token is sent. The server has
    // to take the person from there and not from whoever registered the device last.
    const auto push = [&](const std::string& eventId, const std::string& author) {
        const Json payload{{"id", employee}, {"phone", "+79160000099"}, {"_offline_actor_user_id", author}};
        return call("POST", "/api/sync/push",
                    Json{{"events",
                          {{{"id", eventId},
                            {"entity_type", "employees"},
                            {"entity_id", employee},
                            {"operation", "upsert"},
                            {"payload", payload},
                            {"payload_hash", canonicalJsonSha256(payload)}}}}},
                    device);
    };
    // The cashier is the one signed in now, yet the change is applied, because its author is the
    // administrator.
    const StandinAnswer byAdmin = push("ev-admin", "u-admin");
    EXPECT_EQ(byAdmin.body.value("applied", Json::array()), Json::array({"ev-admin"})) << byAdmin.body.dump();
    const StandinAnswer byCashier = push("ev-cashier", "u-kassir");
    ASSERT_EQ(byCashier.body.at("errors").size(), 1u) << byCashier.body.dump();
    // The cashier is known on this computer, so he is accepted as an author and refused for his
    // rights over employees.
    EXPECT_EQ(byCashier.body.at("errors").at(0).at("reason"), "section_permission_denied");
    const StandinAnswer bySuper = push("ev-super", "u-super");
    ASSERT_EQ(bySuper.body.at("errors").size(), 1u) << bySuper.body.dump();
    // The super-administrator has the rights but has not signed in on this installation, and so is
    // refused as an author. The different reason shows that this check is separate from the one on
    // rights.
    EXPECT_EQ(bySuper.body.at("errors").at(0).at("reason"), "offline_actor_not_allowed");

    const Json journal = call("GET", "/api/activity-audit", std::nullopt, admin).body;
    bool namedAdmin = false;
    // One entry with the administrator as its actor is enough; the order and number of entries do
    // not matter.
    for (const Json& entry : journal.value("items", Json::array()))
        namedAdmin = namedAdmin || entry.value("actor_user_id", "") == "u-admin";
    EXPECT_TRUE(namedAdmin) << journal.dump();
}

}  // namespace
}  // namespace nurv::testing
