// A partner's record editing and the two small pages of the partner card
// over the fake server and a temporary main database: the share reader, the
// partner form's save with ids that stay for one opening, the contacts and
// requisites save through the operation store, the requisites form's
// filling, and the change and payout histories read page by page.

#include "partners/states/partner_record_forms.h"
#include "partners/states/partner_page_loaders.h"

#include "partner_fixture.h"
#include "rentals/operations/contracts/rental_contract_intent.h"

#include <set>
#include <utility>
#include <vector>

namespace nurv::testing {
namespace {

QCoro::Task<bool> formClosed(bool value) { co_return value; }
QCoro::Task<void> nothingToReload() { co_return; }

PartnerProfile partnerRecord() { return readPartnerProfile(partnerRecordJson(3)); }

class PartnerRecordFormsTest : public PartnerClientTest {
protected:
    std::shared_ptr<PartnerRequisitesDialog> dialog(bool staff = true) {
        auto made = makePartnerRequisitesDialog(client.get(), partnerRecord(), staff);
        made->newId = [this] { return "op-" + std::to_string(++ids); };
        loadPartnerRequisitesForm(*made);
        return made;
    }
    // A new partner's form as the page opens it; the form stays open.
    std::shared_ptr<PartnerFormState> newPartnerForm() {
        std::shared_ptr<PartnerFormState> shown;
        PartnerFormOpening opening;
        opening.client = client.get();
        opening.pageActorId = [this] { return actor; };
        opening.pageMounted = [] { return true; };
        opening.newId = [this] { return "id-" + std::to_string(++ids); };
        opening.showForm = [&shown](std::shared_ptr<PartnerFormState> form) {
            shown = form;
            return formClosed(false);
        };
        opening.reloadPage = [] { return nothingToReload(); };
        run(openPartnerForm(opening, std::nullopt));
        return shown;
    }
    std::string path = std::string("/api/partner-rentals/partners/") + kPartnerId;
    int ids = 0;
};

TEST_F(PartnerRecordFormsTest, SharesAreReadInBasisPoints) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases{
        {"50", 5000},         {"12,5", 1250},           {" 33.33 ", 3333},      {"0", 0},
        {"100", 10000},       {"100,01", std::nullopt}, {"1000", std::nullopt}, {"12,345", std::nullopt},
        {"-1", std::nullopt}, {"", std::nullopt},       {"1e2", std::nullopt}};
    for (const auto& [text, bps] : cases) EXPECT_EQ(parseSharePercent(text), bps) << text;
    EXPECT_EQ(sharePercentText(5000), "50,00");
    EXPECT_EQ(sharePercentText(1205), "12,05");
}

TEST_F(PartnerRecordFormsTest, ANewPartnerSavedTwiceSendsTheSameIdsAndNoAccount) {
    const std::shared_ptr<PartnerFormState> shown = newPartnerForm();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(validatePartnerForm(*shown).name, "Укажи название партнёра");
    shown->name = "  ИП Смирнов ";
    shown->share = "101";
    EXPECT_EQ(validatePartnerForm(*shown).share, "Укажи долю от 0 до 100%");
    shown->share = "30,5";
    server.route("POST", "/api/partner-rentals/partners", FakeResponse::reset());
    run(submitPartnerForm(shown));
    EXPECT_EQ(shown->error, kPartnerUnconfirmedText);
    run(submitPartnerForm(shown));
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.requests()[0].body, server.requests()[1].body);
    EXPECT_EQ(server.requests()[0].json(), (Json{{"operation_id", "id-1"},
                                                 {"id", "id-2"},
                                                 {"name", "ИП Смирнов"},
                                                 {"share_bps", 3050},
                                                 {"user_id", nullptr}}));
    // Another user signed in while the form was open.
    actor = "admin-2";
    run(submitPartnerForm(shown));
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(shown->error, "Не удалось сохранить партнёра. Проверь подключение и повтори.");
    EXPECT_EQ(failureOf(shown->save("x", 1, true)), "Сотрудник изменился.");
}

// A new partner whose answer was lost is told as unconfirmed; asked again
// the same, in another opening of the form, it goes under the same ids, so
// a server that applies each operation once makes one partner. Asked
// differently, or after an answer, it is a partner of its own.
TEST_F(PartnerRecordFormsTest, ANewPartnerWhoseAnswerWasLostIsAskedAgainUnderItsIds) {
    std::set<std::string> operations;
    int made = 0;
    bool lose = true;
    server.route("POST", "/api/partner-rentals/partners", [&](const RecordedRequest& request) {
        if (operations.insert(request.json().value("operation_id", std::string())).second) ++made;
        if (std::exchange(lose, false)) return FakeResponse::reset();
        return FakeResponse::json(200, partnerRecordJson(1));
    });
    const auto save = [&](const std::string& name, const std::string& share) {
        const std::shared_ptr<PartnerFormState> shown = newPartnerForm();
        shown->name = name;
        shown->share = share;
        run(submitPartnerForm(shown));
        return shown;
    };
    const auto sent = [this](std::size_t n) { return server.requests().at(n).json(); };
    EXPECT_EQ(save("ИП Смирнов", "30")->error, kPartnerUnconfirmedText);
    EXPECT_EQ(save("ИП Смирнов", "30,00")->error, std::nullopt);
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(sent(1), sent(0));
    EXPECT_EQ(made, 1);
    save("ИП Смирнов", "30");
    EXPECT_NE(sent(2).at("operation_id"), sent(0).at("operation_id"));
    EXPECT_NE(sent(2).at("id"), sent(0).at("id"));

    // A lost answer, then another share in the same opening of the form.
    lose = true;
    const std::shared_ptr<PartnerFormState> form = save("ИП Орлов", "20");
    EXPECT_EQ(form->error, kPartnerUnconfirmedText);
    form->share = "25";
    run(submitPartnerForm(form));
    EXPECT_EQ(form->error, std::nullopt);
    EXPECT_NE(sent(4).at("operation_id"), sent(3).at("operation_id"));
    EXPECT_EQ(made, 4);
}

TEST_F(PartnerRecordFormsTest, AnExistingPartnerIsChangedAtTheRevisionShown) {
    std::shared_ptr<PartnerFormState> shown;
    int reloads = 0;
    PartnerFormOpening opening;
    opening.client = client.get();
    opening.pageActorId = [this] { return actor; };
    opening.pageMounted = [] { return true; };
    opening.newId = [this] { return "id-" + std::to_string(++ids); };
    opening.showForm = [&shown](std::shared_ptr<PartnerFormState> form) {
        shown = form;
        return formClosed(true);
    };
    opening.reloadPage = [&reloads] {
        ++reloads;
        return nothingToReload();
    };
    run(openPartnerForm(opening, partnerRecord()));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(shown->share, "50,00");
    server.route("PATCH", path, FakeResponse::json(200, partnerRecordJson(4)));
    shown->active = false;
    run(submitPartnerForm(shown));
    EXPECT_EQ(shown->closedWith, true);
    EXPECT_EQ(server.requests().back().json(), (Json{{"operation_id", "id-1"},
                                                     {"expected_revision", 3},
                                                     {"name", "ИП Кузнецов"},
                                                     {"share_bps", 5000},
                                                     {"is_active", false}}));
}

TEST_F(PartnerRecordFormsTest, EmptyRequisitesAreSentAsNullWithTheContacts) {
    auto edit = dialog();
    edit->setField("phone", "  ");
    edit->setField("contact_details", " telegram ");
    server.route("PATCH", path, FakeResponse::json(200, partnerRecordJson(4)));
    run(savePartnerRequisites(edit));
    EXPECT_EQ(edit->closedWith, true);
    // The stored sorted text is what goes on the wire.
    EXPECT_EQ(server.requests().back().body.toStdString(),
              encodeJsonWithSortedKeys(Json{{"operation_id", "op-1"},
                                            {"expected_revision", 3},
                                            {"phone", ""},
                                            {"contact_details", "telegram"},
                                            {"admin_comment", ""},
                                            {"requisites", nullptr}}));
}

TEST_F(PartnerRecordFormsTest, RequisitesAreCheckedBeforeAnythingIsSent) {
    auto edit = dialog();
    edit->setField("tax_id", "12345");
    edit->setField("bic", "04452522");
    edit->setField("account", "4070281090000000000");
    edit->setField("correspondent_account", "3010181040000000022a");
    const std::vector<std::pair<std::string, std::string>> expected{{"recipient", "Заполни поле"},
                                                                    {"bank_name", "Заполни поле"},
                                                                    {"bic", "Нужно 9 цифр"},
                                                                    {"account", "Нужно 20 цифр"},
                                                                    {"correspondent_account", "Нужно 20 цифр"},
                                                                    {"tax_id", "ИНН содержит 10 или 12 цифр"}};
    EXPECT_EQ(validatePartnerRequisites(*edit), expected);
    run(savePartnerRequisites(edit));
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(edit->pendingBody.has_value());
}

TEST_F(PartnerRecordFormsTest, AnUnconfirmedSaveIsResentAndARefusalCanBeClosed) {
    auto edit = dialog();
    edit->setField("recipient", "ИП Кузнецов");
    edit->setField("bank_name", "Банк");
    edit->setField("bic", "044525225");
    edit->setField("account", "40702810900000000001");
    server.route("PATCH", path, FakeResponse::json(200, partnerRecordJson(5)));
    run(savePartnerRequisites(edit));
    EXPECT_EQ(edit->error,
              "Сохранение не подтверждено. Повтор отправит те же реквизиты; при конфликте требуется обновить данные.");
    EXPECT_FALSE(edit->closedWith.has_value());
    edit->setField("bic", "000000000");
    server.route("PATCH", path, FakeResponse::json(409, Json{{"detail", {{"code", "partner_revision_conflict"}}}}));
    run(savePartnerRequisites(edit));
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.requests()[0].body, server.requests()[1].body);
    EXPECT_EQ(server.requests()[1].json().at("requisites").value("bic", ""), "044525225");
    EXPECT_TRUE(server.requests()[1].json().at("requisites").at("tax_id").is_null());

    // Opened again, the form shows the stored body and resends it.
    auto again = dialog();
    EXPECT_EQ(again->field("bic"), "044525225");
    run(closeRefusedRequisitesAttempt(again));
    EXPECT_EQ(again->closedWith, true);
    run(closeRefusedRequisitesAttempt(again));
    EXPECT_EQ(again->error, "Нет подтверждённого отказа. Сначала проверь сохранение.");
    EXPECT_EQ(dialog()->field("bic"), "");
}

TEST_F(PartnerRecordFormsTest, TheRequisitesFormIsFilledFromTheStoredBodyOnlyInTheStaffView) {
    Json record = partnerRecordJson(3);
    record["phone"] = "+7 900";
    record["requisites"] = Json{{"recipient", "Из записи"}, {"bic", "044525225"}};
    const PartnerProfile partner = readPartnerProfile(record);
    const std::string key = partnerOperationKey(*client, kPartnerId, kPartnerProfileOperation);
    writeAppMetaValue(*database, key,
                      encodeJsonWithSortedKeys(Json{{"operation_id", "op-9"},
                                                    {"expected_revision", 3},
                                                    {"phone", "+7 911"},
                                                    {"contact_details", ""},
                                                    {"admin_comment", ""},
                                                    {"requisites", nullptr}}));
    auto staff = makePartnerRequisitesDialog(client.get(), partner, true);
    loadPartnerRequisitesForm(*staff);
    EXPECT_FALSE(staff->loading);
    EXPECT_EQ(staff->field("phone"), "+7 911");
    EXPECT_EQ(staff->field("recipient"), "");
    auto own = makePartnerRequisitesDialog(client.get(), partner, false);
    loadPartnerRequisitesForm(*own);
    EXPECT_EQ(own->field("phone"), "+7 900");
    EXPECT_EQ(own->field("recipient"), "Из записи");

    writeAppMetaValue(*database, key,
                      encodeJsonWithSortedKeys(Json{{"operation_id", "op-9"}, {"requisites", {{"bic", 44525225}}}}));
    loadPartnerRequisitesForm(*staff);
    EXPECT_EQ(staff->field("bic"), "44525225");
    writeAppMetaValue(*database, key, "not json");
    loadPartnerRequisitesForm(*staff);
    EXPECT_EQ(staff->message, "Не удалось прочитать сохранённые реквизиты.");
    EXPECT_EQ(partnerRequisitesFieldLabel("correspondent_account"), "Корреспондентский счёт");
}

TEST_F(PartnerRecordFormsTest, AHistoryOf230EntriesIsReadInThreePages) {
    const std::string historyPath = path + "/history";
    server.route("GET", historyPath, [](const RecordedRequest& request) {
        const std::string target = request.target;
        const int offset = std::stoi(target.substr(target.rfind('=') + 1));
        Json items = Json::array();
        for (int i = offset; i < std::min(offset + 100, 230); ++i) items.push_back(Json{{"revision", i}});
        return FakeResponse::json(200, Json{{"items", items}, {"total", 230}});
    });
    auto history = makePartnerHistoryState(client.get(), partnerRecord());
    std::vector<std::string> targets;
    for (int page = 0; page < 3; ++page) {
        run(loadPartnerHistory(history));
        targets.push_back(server.requests().back().target);
        EXPECT_EQ(history->hasMore, page < 2);
    }
    EXPECT_EQ(targets,
              (std::vector<std::string>{historyPath + "?limit=100&offset=0", historyPath + "?limit=100&offset=100",
                                        historyPath + "?limit=100&offset=200"}));
    EXPECT_EQ(history->entries.size(), 230u);
    server.route("GET", historyPath, FakeResponse::json(500, Json::object()));
    run(loadPartnerHistory(history));
    EXPECT_EQ(history->message, "Не удалось загрузить историю.");
    EXPECT_EQ(history->entries.size(), 230u);
    EXPECT_FALSE(history->loading);
}

TEST_F(PartnerRecordFormsTest, AFailedSecondPayoutPageKeepsTheFirst) {
    Json items = Json::array();
    for (int i = 0; i < 100; ++i) items.push_back(Json{{"id", "payout-" + std::to_string(i)}});
    server.route("GET", "/api/partner-rentals/payouts",
                 FakeResponse::json(200, Json{{"paid_total", "15000.00"}, {"total", 150}, {"items", items}}));
    auto payouts = std::make_shared<PartnerPayoutHistoryState>();
    payouts->loader = partnerPayoutsLoader(client.get(), std::string(kPartnerId));
    run(loadMorePartnerPayouts(payouts));
    EXPECT_EQ(payouts->payouts.size(), 100u);
    EXPECT_EQ(payouts->total, 150);
    server.route("GET", "/api/partner-rentals/payouts", FakeResponse::json(500, Json::object()));
    run(loadMorePartnerPayouts(payouts));
    EXPECT_EQ(server.requests().back().target,
              std::string("/api/partner-rentals/payouts?limit=100&offset=100&partner_id=") + kPartnerId);
    EXPECT_EQ(payouts->message, "Следующие выплаты не загрузились. Уже показанные сохранены.");
    EXPECT_EQ(payouts->payouts.size(), 100u);
    EXPECT_EQ(payouts->firstPage->paid_total, "15000.00");

    auto empty = std::make_shared<PartnerPayoutHistoryState>();
    empty->loader = partnerPayoutsLoader(client.get(), std::nullopt);
    run(loadMorePartnerPayouts(empty));
    EXPECT_EQ(empty->message, "История выплат не загрузилась. Проверь подключение.");
}

}  // namespace
}  // namespace nurv::testing
