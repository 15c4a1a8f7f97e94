// The partner's forms against the stand-in as a process, the record form
// (name, share, activity) and the contacts and requisites form: each field a
// form edits, changed alone and saved as the form saves it, is what the
// partners list reads back from the server and what the form opened again
// shows; every other field stays as it was.

#include <gtest/gtest.h>

#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "partners/client/partner_rentals_api_client.h"
#include "partners/states/partner_record_forms.h"
#include "rentals/operations/contracts/partner_route_request.h"

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/standin_http.h"
#include "support/standin_process.h"
#include "support/temp_dir.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

QCoro::Task<Json> withToken(std::string token, std::function<QCoro::Task<Json>(std::string)> call) {
    co_return co_await call(std::move(token));
}

// Used as the answer of showForm: it neither edits nor saves, so the test receives the form still
// open.
QCoro::Task<bool> formLeftOpen() { co_return false; }
QCoro::Task<void> noReload() { co_return; }

// A free coroutine with its arguments by value, so the strings and the body live in the coroutine
// frame while the request is suspended. A coroutine lambda would instead read its captures from a
// closure that may be gone by then. `context` is a plain pointer and has to outlive the task.
QCoro::Task<Json> partnerRoute(const PartnerRouteContext* context, std::string method, std::string path,
                               std::optional<Json> body) {
    co_return co_await requestPartnerRouteJson(context, std::move(method), std::move(path), std::move(body));
}

class StandinPartnerRequisitesTest : public TempDirTest {
protected:
    // The parts are built in order of need: the process gives the base URL, the login gives the
    // token, the route points at the API client, and the partner client comes last because it
    // sends through the route.
    void SetUp() override {
        TempDirTest::SetUp();
        standin = std::make_unique<StandinProcess>(tempPath("standin"));
        ASSERT_TRUE(standin->start()) << standin->failureText();
        const StandinAnswer login = callStandin(standin->baseUrl(), "POST", "/api/auth/login",
                                                Json{{"login", "admin"}, {"password", "velo-admin"}});
        ASSERT_EQ(login.status, 200) << login.text;
        token = login.body.value("access_token", "");
        database = std::make_unique<MainDatabase>(dataLocationIn(tempPath("desk")));
        api = std::make_unique<ApiClient>(configFor(standin->baseUrl()), fixedInstallationId, clock);
        account.role = "admin";
        route.api = api.get();
        route.currentActorId = [] { return std::string("u-admin"); };
        // The record is copied from `account` at each call, so the role set above is what the
        // route sees.
        route.loginRecord = [this] { return std::optional(account); };
        route.withSessionToken = [this](std::function<QCoro::Task<Json>(std::string)> call) {
            return withToken(token, std::move(call));
        };
        route.deviceSession = [] { return std::optional(PartnerRouteDevice{"device-1", "device-key"}); };
        client = std::make_unique<PartnerRentalsApiClient>(
            [this](std::string method, std::string path, std::optional<Json> body) {
                return partnerRoute(&route, std::move(method), std::move(path), std::move(body));
            },
            database.get(), [] { return std::string("u-admin"); }, standin->baseUrl(),
            [] { return std::string("u-admin:1"); });
    }
    // The client is dropped before the server process it talks to.
    void TearDown() override {
        client.reset();
        standin.reset();
        TempDirTest::TearDown();
    }
    // The partner as the partners page lists it.
    PartnerProfile listed() {
        // Only page 0 is read, so the partner has to be on the first page of the list.
        for (const PartnerProfile& partner : runTask(client->fetchPartnersPage(0)).items)
            if (partner.id == partnerId) return partner;
        // ADD_FAILURE records the failure and goes on, since ASSERT macros cannot be used in a
        // function that returns a value. The empty profile only lets the caller finish.
        ADD_FAILURE() << "the partner is not listed";
        return PartnerProfile();
    }
    // The form opened on the listed partner, as the partner card opens it.
    std::shared_ptr<PartnerRequisitesDialog> opened() {
        // The partner is listed anew at each opening, so the form starts from the server's current
        // record and not from an earlier form's.
        auto dialog = makePartnerRequisitesDialog(client.get(), listed(), true);
        loadPartnerRequisitesForm(*dialog);
        return dialog;
    }
    // The partner form opened on the listed partner, as the partners page
    // opens it; the form stays open.
    std::shared_ptr<PartnerFormState> openedForm() {
        std::shared_ptr<PartnerFormState> shown;
        PartnerFormOpening opening;
        opening.client = client.get();
        opening.pageActorId = [] { return std::string("u-admin"); };
        opening.pageMounted = [] { return true; };
        // Catches the form instead of displaying it. Capturing the local by reference works
        // because runTask completes the opening before this function returns. `shown` stays null
        // if no form was offered, which the test checks for.
        opening.showForm = [&shown](std::shared_ptr<PartnerFormState> form) {
            shown = std::move(form);
            return formLeftOpen();
        };
        opening.reloadPage = [] { return noReload(); };
        runTask(openPartnerForm(opening, listed()));
        return shown;
    }
    // Copies the fields into an ordered map, so two forms compare by key and value whatever order
    // the dialog keeps. Being a copy, the result outlives the temporary dialog in calls such as
    // fieldsOf(*opened()).
    static std::map<std::string, std::string> fieldsOf(const PartnerRequisitesDialog& dialog) {
        return {dialog.fields.begin(), dialog.fields.end()};
    }
    // An ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // the test as well. A save counts as done when there is no error and the dialog closed with
    // true.
    void save(const std::shared_ptr<PartnerRequisitesDialog>& dialog) {
        ASSERT_EQ(validatePartnerRequisites(*dialog), (std::vector<std::pair<std::string, std::string>>{}));
        runTask(savePartnerRequisites(dialog));
        ASSERT_EQ(dialog->error, std::nullopt);
        ASSERT_EQ(dialog->closedWith, std::optional<bool>(true));
    }

    FakeClock clock;
    std::unique_ptr<StandinProcess> standin;
    std::string token;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<ApiClient> api;
    LoginRecord account;
    PartnerRouteContext route;
    // Declared after the database, the API client and the route it works through, so it is
    // destroyed before them.
    std::unique_ptr<PartnerRentalsApiClient> client;
    const std::string partnerId = "5eed00a1-0000-4000-8000-000000000001";
};

// Fills all ten fields in one save, then changes one field per case. The cases build on each
// other: each starts from what the one before it stored.
TEST_F(StandinPartnerRequisitesTest, EachEditedFieldIsReadBackByThePartnersList) {
    const std::map<std::string, std::string> filled{{"phone", "+7 900 111-22-33"},
                                                    {"contact_details", "Telegram @kuznetsov"},
                                                    {"admin_comment", "Платит вовремя"},
                                                    {"recipient", "ИП Кузнецов"},
                                                    {"tax_id", "7701234567"},
                                                    {"address", "Москва, ул. Ленина, 1"},
                                                    {"bank_name", "Т-Банк"},
                                                    {"bic", "044525974"},
                                                    {"account", "40802810000000000001"},
                                                    {"correspondent_account", "30101810145250000974"}};
    {
        const auto first = opened();
        for (const auto& [key, text] : filled) first->setField(key, text);
        ASSERT_NO_FATAL_FAILURE(save(first));
    }
    // Comparing whole maps also proves that the form has these ten keys and no others.
    ASSERT_EQ(fieldsOf(*opened()), filled);
    // Order matters. The two empty values directly follow a filled one for the same key, so
    // clearing is tried on a stored text. Each new value also has to pass validation beside the
    // old ones: the bic changes while the earlier correspondent account is still in place.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"phone", "+7 900 111-22-44"},
        {"contact_details", "WhatsApp +7 900 111-22-33"},
        {"admin_comment", "Договор до 2027 года"},
        {"admin_comment", ""},
        {"recipient", "ИП Кузнецов А. В."},
        {"tax_id", "770123456789"},
        {"address", "Москва, ул. Мира, 2"},
        {"bank_name", "Сбербанк"},
        {"bic", "044525225"},
        {"account", "40802810000000000002"},
        {"correspondent_account", "30101810400000000225"},
        {"correspondent_account", ""},
    };
    for (const auto& [key, text] : cases) {
        SCOPED_TRACE(key + " = " + text);
        const auto form = opened();
        std::map<std::string, std::string> expected = fieldsOf(*form);
        // The added spaces have to be trimmed on the way, as `expected` holds the bare text. In
        // the empty cases the field is three spaces and must come back as "".
        form->setField(key, "  " + text + " ");
        expected[key] = text;
        ASSERT_NO_FATAL_FAILURE(save(form));
        EXPECT_EQ(fieldsOf(*opened()), expected);
        const PartnerProfile partner = listed();
        const std::map<std::string, std::string> own{{"phone", partner.phone.value_or("")},
                                                     {"contact_details", partner.contact_details.value_or("")},
                                                     {"admin_comment", partner.admin_comment.value_or("")}};
        for (const auto& [contact, value] : own) EXPECT_EQ(value, expected[contact]) << contact;
        ASSERT_TRUE(partner.requisites.has_value());
        for (const char* requisite : kPartnerRequisiteKeys) {
            // A requisite that is null or missing counts as empty, so a cleared one passes in
            // either form, while a stored string has to match exactly.
            const Json stored = partner.requisites->value(requisite, Json());
            EXPECT_EQ(stored.is_string() ? stored.get<std::string>() : std::string(), expected[requisite]) << requisite;
        }
    }
}

// The partner form's name, share and activity, each changed alone and saved
// as «Сохранить» saves it, are what the partners list reads back from the
// server; the other two and the contacts stay as they were.
TEST_F(StandinPartnerRequisitesTest, EachEditedPartnerFieldIsReadBackByThePartnersList) {
    const auto shown = [](const PartnerFormState& form) {
        return std::map<std::string, std::string>{
            {"name", form.name}, {"share", form.share}, {"active", form.active ? "yes" : "no"}};
    };
    // `edit` enters the raw input and `expected` is what the reopened form shows. They differ for
    // the name, whose outer spaces must be gone.
    struct Case {
        const char* field;
        std::function<void(PartnerFormState&)> edit;
        std::pair<std::string, std::string> expected;
    };
    // The edits add up over the loop, and the partner is made inactive last, after which the list
    // still has to return it. The share keeps its decimal comma: "33,33" must come back spelled
    // the same way.
    const std::vector<Case> cases{
        {"name", [](PartnerFormState& f) { f.name = "  ИП Кузнецов Павел "; }, {"name", "ИП Кузнецов Павел"}},
        {"share", [](PartnerFormState& f) { f.share = "33,33"; }, {"share", "33,33"}},
        {"active", [](PartnerFormState& f) { f.active = false; }, {"active", "no"}},
    };
    // Taken once before the first edit, so the phone and the requisites are compared with the
    // state at the start of the test and not with the previous case.
    const PartnerProfile first = listed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const std::shared_ptr<PartnerFormState> form = openedForm();
        ASSERT_NE(form, nullptr);
        // Read from the form before the edit, so the two fields that the case leaves alone are
        // expected exactly as they were opened.
        std::map<std::string, std::string> expected = shown(*form);
        expected[c.expected.first] = c.expected.second;
        c.edit(*form);
        runTask(submitPartnerForm(form));
        ASSERT_EQ(form->error, std::nullopt);
        ASSERT_EQ(form->closedWith, std::optional<bool>(true));
        EXPECT_EQ(shown(*openedForm()), expected);
        const PartnerProfile now = listed();
        EXPECT_EQ(now.phone, first.phone);
        EXPECT_EQ(now.requisites, first.requisites);
    }
}

}  // namespace
}  // namespace nurv::testing
