// The agreement preparation against the fake server and a temporary main
// database: the field checks, the template filled from the fields and the
// partner, the preparation's text and identity conditions, the answer check
// (PIN, signing address, text, digest, no account site), the stored request
// resent with its operation id, a stated refusal closed into the archive,
// and the signature check (another digest, awaiting, signed and stored once).

#include "partners/states/partner_agreement_editor.h"

#include "partners/stores/partner_agreement_copies.h"
#include "partners/stores/partner_online_operations.h"
#include "rentals/operations/contracts/rental_contract_intent.h"
#include "server_answers/partner_answers.h"

#include "partner_agreement_answers.h"
#include "support/sqlite3_cli.h"

namespace nurv::testing {
namespace {

// googletest builds a new fixture for each test, so the server routes, the temporary database and
// the id counter start fresh every time. States made within one test share all three, which is how
// a second editor can find what the first one stored.
class PartnerAgreementEditorTest : public PartnerClientTest {
protected:
    // The account site is set by hand because the built-in address is empty in this configuration,
    // and an empty one makes a good preparation answer count as unconfirmed.
    std::shared_ptr<PartnerAgreementEditorState> editor() {
        auto state = makePartnerAgreementEditorState(client.get(), agreementPartner());
        state->accountSiteAddress = kAccountSite;
        // Ids are predictable: the first drawn ends in 000000000001, the next in 000000000002. The
        // tail keeps its twelve digits while a test draws fewer than ten. The lambda holds the
        // fixture's pointer, so a state must not outlive its test.
        state->newId = [this] { return "7c0d5f9e-4444-4a2b-8c3d-00000000000" + std::to_string(++ids); };
        return state;
    }
    // Brings an editor to the point where preparation can be sent. The order matters: the template
    // must be loaded and the fields set before the preview can build the text. When a request is
    // already stored in the database, the load step picks it up instead of starting clean.
    std::shared_ptr<PartnerAgreementEditorState> filledEditor() {
        server.route("GET", "/api/partner-agreements/template",
                     FakeResponse::json(200, Json{{"text", agreementTemplateText()}}));
        auto state = editor();
        run(loadAgreementDraft(state));
        for (const auto& [key, text] : filledAgreementFields()) state->setField(key, text);
        previewPartnerAgreement(*state);
        state->identityConfirmed = true;
        return state;
    }
    // The preparation answered from the body sent, changed by `change`.
    void answerPreparation(std::function<void(Json&)> change = {}) {
        // The answer is built from the text in the received body, so it agrees with whatever a
        // test sends, and `change` then spoils one detail of it. The lambda keeps its own copy of
        // `change`, since the route is used after this helper has returned.
        server.route("POST", "/api/partner-agreements/prepare", [change](const RecordedRequest& request) {
            Json answer = preparedAgreementAnswer(request.json().value("text", std::string()));
            // An empty std::function tests false, so a case that passes {} gets the matching
            // answer untouched.
            if (change) change(answer);
            return FakeResponse::json(200, answer);
        });
    }
    // Reads the database file directly, so the checks see what was written and not what a state
    // object remembers. `like` goes into a LIKE pattern, where an underscore or a percent sign
    // would act as a wildcard.
    std::vector<std::string> rows(const std::string& like) {
        return sqlite3Lines(*database->filePath(),
                            "select key from app_meta where key like '" + like + "%' order by key");
    }
    // Bodies sent to the prepare route, in order of arrival. Filtering by path leaves out the
    // template and signature requests, so the size tells how many preparations left the client
    // since the last clearRequests().
    std::vector<Json> preparations() const {
        std::vector<Json> bodies;
        for (const RecordedRequest& request : server.requests())
            if (request.path == "/api/partner-agreements/prepare") bodies.push_back(request.json());
        return bodies;
    }
    // Shared by every editor of one test and raised before use, so an id drawn by a second editor
    // never equals one drawn by the first.
    int ids = 0;
};

TEST(AgreementFieldChecks, Table) {
    struct Case {
        const char* key;
        const char* text;
        std::optional<std::string> message;
    };
    // A missing message means the text is accepted. The pairs sit on the edges: days run from 1 to
    // 9999 without a leading zero, and a tax id is trimmed before its digits are counted. The note
    // needs five characters, not bytes: "Лицо" takes eight bytes in UTF-8 and is still refused,
    // while "Лично" passes.
    const std::vector<Case> cases{
        {"operator_legal_name", "  ", "Заполни поле"},
        {"operator_tax_id", "123456789", "ИНН содержит 10 или 12 цифр"},
        {"operator_tax_id", " 7701234567 ", std::nullopt},
        {"operator_tax_id", "770123456789", std::nullopt},
        {"report_objection_days", "0", "Укажи положительное число дней"},
        {"payout_business_days", "10000", "Укажи положительное число дней"},
        {"termination_notice_days", "030", "Укажи положительное число дней"},
        {"report_objection_days", "1", std::nullopt},
        {"termination_notice_days", "9999", std::nullopt},
        {"repair_approval_threshold_rub", "0,5", std::nullopt},
        {"repair_approval_threshold_rub", "0.5", std::nullopt},
        {"repair_approval_threshold_rub", "0", "Укажи сумму больше нуля"},
        {"repair_approval_threshold_rub", "сто", "Введите сумму цифрами, например 1\u00a0500,50."},
        {"repair_approval_threshold_rub", "-5", "Укажи сумму больше нуля"},
        {"identity_check_note", "Лично", std::nullopt},
        {"identity_check_note", "Лицо", "Опиши способ проверки"},
        {"operator_requisites", "р/с", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(validateAgreementField(c.key, c.text), c.message) << c.key << " " << c.text;
    // Pins the number of template fields, so adding or dropping one fails here and draws attention
    // to the table above.
    EXPECT_EQ(agreementTemplateFields().size(), 11U);
}

TEST_F(PartnerAgreementEditorTest, PreviewFillsTheTemplateFromTheFieldsAndThePartner) {
    auto state = filledEditor();
    EXPECT_EQ(state->message, "");
    ASSERT_TRUE(state->draftFilled);
    // The share, the partner's name and the requisites come from the partner record, while the
    // repair threshold below comes from the typed fields. One sample of each shows that both
    // sources reach the text.
    EXPECT_NE(state->agreementText.find("Доля партнёра 25.50%."), std::string::npos);
    EXPECT_NE(state->agreementText.find("и ИП Кузнецов А. В. договорились"), std::string::npos);
    EXPECT_NE(state->agreementText.find("Партнёр: Получатель: ИП Кузнецов А. В.; ИНН: 771234567890; Банк: Т-Банк; "
                                        "БИК: 044525974; Счёт: 40802810900000000001"),
              std::string::npos);
    EXPECT_NE(state->agreementText.find("ремонт от 3000,50 ₽"), std::string::npos);
    // A left-over opening brace pair would mean that some placeholder found no value.
    EXPECT_EQ(state->agreementText.find("{{"), std::string::npos);

    PartnerProfile partner = agreementPartner();
    // Shares are in basis points: 1250 / 100 gives 12.50, with both decimals and a point, unlike
    // the comma used in the partner list.
    partner.share_bps = 1250;
    auto other = makePartnerAgreementEditorState(client.get(), partner);
    // The template is set directly, without the server. The fields are filled although this
    // template uses none of them, because the preview checks them before it builds any text.
    other->templateText = "Доля {{partner_share_percent}}%";
    for (const auto& [key, text] : filledAgreementFields()) other->setField(key, text);
    previewPartnerAgreement(*other);
    EXPECT_EQ(other->agreementText, "Доля 12.50%");
}

TEST_F(PartnerAgreementEditorTest, PreviewStopsAtFieldsRequisitesAndLeftPlaceholders) {
    auto state = editor();
    // The second placeholder is misspelled on purpose: no field or partner value has that name, so
    // it survives the filling.
    state->templateText = "{{operator_legal_name}} и {{partner_legal_nmae}}";
    for (const auto& [key, text] : filledAgreementFields()) state->setField(key, text);
    // Two digits fail the tax id check, so the preview stops with an error on that field and never
    // reaches the bad placeholder.
    state->setField("operator_tax_id", "12");
    previewPartnerAgreement(*state);
    EXPECT_EQ(state->fieldError("operator_tax_id"), "ИНН содержит 10 или 12 цифр");
    EXPECT_FALSE(state->draftFilled);

    // With the field corrected the checks pass and the filling runs. The unfilled placeholder then
    // rejects the whole draft: the agreement text stays empty instead of holding a half-filled
    // version.
    state->setField("operator_tax_id", "7701234567");
    previewPartnerAgreement(*state);
    EXPECT_EQ(state->message, "В проекте остались незаполненные поля.");
    EXPECT_FALSE(state->draftFilled);
    EXPECT_EQ(state->agreementText, "");

    // The template still has its bad placeholder, yet the message is now about requisites, so that
    // check comes before the one for left placeholders.
    state->partner.requisites.reset();
    previewPartnerAgreement(*state);
    EXPECT_EQ(state->message, "Сначала заполни реквизиты партнёра.");
}

TEST_F(PartnerAgreementEditorTest, PreparationNeedsTheTickAHundredCharactersAndNoPlaceholder) {
    answerPreparation();
    // 96 Latin and 3 Cyrillic letters make 99 characters but 102 bytes in UTF-8, so a limit
    // counted in bytes would wrongly let the first case through.
    const std::string hundred = std::string(96, 'a') + "ДОГ";  // 99 characters
    struct Case {
        std::string text;
        bool ticked;
        bool sent;
    };
    // Each refused case breaks one condition. The first has 99 characters once its spaces are
    // trimmed; the second is long enough at 101 but contains a brace pair; the third has exactly
    // 100 but no tick. The last has 100 after trimming, and the tick.
    const std::vector<Case> cases{{"  " + hundred + "  ", true, false},
                                  {hundred + "{{", true, false},
                                  {hundred + "О", false, false},
                                  {"  " + hundred + "О\n", true, true}};
    for (const Case& c : cases) {
        auto state = editor();
        // The template load and the preview are skipped here, so the flags they would leave behind
        // are set by hand.
        state->busy = false;
        state->draftFilled = true;
        state->agreementText = c.text;
        state->identityConfirmed = c.ticked;
        run(prepareAgreementForSigning(state));
        EXPECT_EQ(state->preparedAgreement.has_value(), c.sent) << c.text;
        if (!c.sent) {
            EXPECT_EQ(state->message, "Проверь полный текст и подтверди проверку личности.");
        }
    }
    // Four attempts gave one request: the refused ones stop before the network.
    ASSERT_EQ(preparations().size(), 1U);
    const Json body = preparations()[0];
    // The body carries the trimmed text, without the spaces and the line break around it.
    EXPECT_EQ(body.at("text"), hundred + "О");
    // The first id of the counter, although three attempts ran earlier: a refused attempt draws
    // none.
    EXPECT_EQ(body.at("operation_id"), "7c0d5f9e-4444-4a2b-8c3d-000000000001");
    EXPECT_EQ(body.at("expected_partner_revision"), 4);
    EXPECT_EQ(body.at("identity_checked"), true);
    EXPECT_TRUE(rows("partner.online.v1.").empty());  // the confirmed body is gone
}

TEST(PartnerAccountSiteTest, NoAccountSiteIsBuiltInUnlessTheBuildNamesOne) {
    // The test configuration names none (the demo build names the stand-in's).
    EXPECT_EQ(partnerAccountSiteAddress(), "");
    EXPECT_EQ(PartnerAgreementEditorState().accountSiteAddress, "");
}

TEST_F(PartnerAgreementEditorTest, PreparedAnswersThatDoNotConfirmTheBodyLeaveItStored) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::string site = kAccountSite;
    };
    // "Other text" recomputes the digest over the changed document, so the answer agrees with
    // itself and only a comparison with the text sent can catch it. "Other digest" is the reverse:
    // the right text under a digest that does not belong to it. The last case spoils nothing in
    // the answer and takes away the local account site.
    const std::vector<Case> cases{
        {"five-digit pin", [](Json& a) { a["pin"] = "48291"; }},
        {"foreign signing address",
         [](Json& a) { a["signing_url"] = "https://account.example.evil/account/partner-agreement#token=x"; }},
        {"other text",
         [](Json& a) {
             a["document"]["text"] = a["document"]["text"].get<std::string>() + ".";
             a["document_sha256"] = agreementDigestOf(a["document"]);
         }},
        {"other digest", [](Json& a) { a["document_sha256"] = std::string(64, 'a'); }},
        {"another partner", [](Json& a) { a["partner_id"] = "0b6f7d1e-3c1a-4c55-9d0e-000000000000"; }},
        {"no account site", {}, ""},
    };
    for (const Case& c : cases) {
        // Drops the previous case's requests, so that the count of two below covers one failed
        // attempt and its resend.
        server.clearRequests();
        answerPreparation(c.change);
        auto state = filledEditor();
        state->accountSiteAddress = c.site;
        run(prepareAgreementForSigning(state));
        EXPECT_FALSE(state->preparedAgreement) << c.name;
        EXPECT_EQ(state->message,
                  "Сервер не подтвердил подготовку. Повтори ту же операцию; сохранённый запрос не потеряется.")
            << c.name;
        // The request is kept although the server answered 200: an answer that fails the check
        // leaves the outcome open, and the stored body allows the same operation to be repeated.
        EXPECT_EQ(rows("partner.online.v1.").size(), 1U) << c.name;
        EXPECT_FALSE(state->busy);

        // Reopened, the page resumes the stored body and resends it unchanged.
        answerPreparation();
        // A new state shares nothing with the first one but the client, the server and the
        // database, so what it resumes must come from the stored row. It also has the account site
        // back, which lets the last case succeed.
        auto reopened = editor();
        run(loadAgreementDraft(reopened));
        ASSERT_TRUE(reopened->storedRequest) << c.name;
        EXPECT_TRUE(reopened->identityConfirmed);
        EXPECT_EQ(reopened->agreementText, state->storedRequest->at("text"));
        run(prepareAgreementForSigning(reopened));
        ASSERT_TRUE(reopened->preparedAgreement) << c.name;
        const std::vector<Json> sent = preparations();
        ASSERT_EQ(sent.size(), 2U);
        // A resend must not draw a new id: the counter would give a different one, and the server
        // could then not recognise the operation as the same.
        EXPECT_EQ(sent[1].at("operation_id"), sent[0].at("operation_id"));
        // Both bodies are written with sorted keys, so the comparison is about content and not
        // about key order.
        EXPECT_EQ(encodeJsonWithSortedKeys(sent[1]), encodeJsonWithSortedKeys(sent[0]));
        // The confirmed request is removed. Otherwise the next case's editor would resume this
        // body instead of preparing its own.
        EXPECT_TRUE(rows("partner.online.v1.").empty());
    }
}

TEST_F(PartnerAgreementEditorTest, AStatedRefusalMustBeClosedBeforeANewPreparation) {
    // A 409 with a stated reason is a definite refusal, unlike the unconfirmed answers of the
    // previous test, and it leaves a mark of its own next to the stored request.
    server.route("POST", "/api/partner-agreements/prepare",
                 FakeResponse::json(409, serving::partnerRefusalAnswer("contract_incomplete", "Текст не полный.")));
    auto state = filledEditor();
    closeRejectedAgreementAttempt(*state);  // nothing stored yet
    EXPECT_EQ(state->message, "Нет подтверждённого отказа. Повтори подготовку прежней заявки.");
    run(prepareAgreementForSigning(state));
    const std::string key = partnerOnlineOperationKey(*client, kPartnerId, "agreement");
    const auto value = [&](const std::string& k) {
        return sqlite3Lines(*database->filePath(), "select value from app_meta where key = '" + k + "'");
    };
    ASSERT_EQ(value(key).size(), 1U);
    // The refusal mark holds the same value as the stored request, which ties it to that exact
    // body.
    EXPECT_EQ(value(key), value(key + ".rejected"));

    // Another text is refused unsent while the refusal is open.
    auto other = filledEditor();
    // Loading has resumed the refused request, so it is dropped from memory to imitate a new
    // attempt. The database still holds the request and its refusal, and that is what blocks the
    // other text.
    other->storedRequest.reset();
    other->agreementText = state->agreementText + " Дополнение.";
    const std::size_t before = preparations().size();
    run(prepareAgreementForSigning(other));
    EXPECT_EQ(preparations().size(), before);
    EXPECT_FALSE(other->preparedAgreement);

    closeRejectedAgreementAttempt(*state);
    EXPECT_TRUE(state->closed);
    const std::string operationId = state->storedRequest->at("operation_id").get<std::string>();
    // Closing removes both the request and its refusal mark and leaves one archive row, named
    // after the operation id, so the key is free for a new preparation.
    EXPECT_EQ(rows("partner.online.v1."), (std::vector<std::string>{key + ".archive." + operationId}));
}

TEST_F(PartnerAgreementEditorTest, SignatureCheckMergesTheStateAndKeepsASignedCopyOnce) {
    answerPreparation();
    auto state = filledEditor();
    run(prepareAgreementForSigning(state));
    ASSERT_TRUE(state->preparedAgreement);
    // A copy, because the signature checks below change the prepared agreement held by the state.
    const Json prepared = *state->preparedAgreement;
    const std::string path = std::string("/api/partner-agreements/") + kPreparedContractId;

    // Signed, but over another digest: the answer does not prove that the prepared text was
    // signed, so it must not count.
    Json otherDigest = signedAgreementAnswer(prepared);
    otherDigest["document_sha256"] = std::string(64, 'b');
    server.route("GET", path, FakeResponse::json(200, otherDigest));
    run(checkAgreementSignature(state));
    EXPECT_EQ(state->message, "Подпись пока не подтверждена сервером.");
    EXPECT_FALSE(state->signedByServer());

    // The status answer comes without the PIN and with a new expiry. The state must take the new
    // expiry and keep the PIN it already had, since replacing the whole agreement would lose it.
    Json awaiting = prepared;
    awaiting.erase("pin");
    awaiting["expires_at"] = "2026-12-31T10:00:00Z";
    server.route("GET", path, FakeResponse::json(200, awaiting));
    // Clears the message of the check above, so that the empty message below belongs to this
    // check.
    state->message.clear();
    run(checkAgreementSignature(state));
    EXPECT_EQ(state->message, "");
    EXPECT_EQ(state->preparedAgreement->at("expires_at"), "2026-12-31T10:00:00Z");
    EXPECT_EQ(state->preparedAgreement->at("pin"), "482913");
    EXPECT_TRUE(rows("partner.agreement.read.v1.").empty());

    server.route("GET", path, FakeResponse::json(200, signedAgreementAnswer(prepared)));
    const std::size_t requests = server.requestCount(path);
    run(checkAgreementSignature(state));
    EXPECT_TRUE(state->signedByServer());
    EXPECT_EQ(server.requestCount(path), requests + 1);  // the copy store asks nothing more
    // A repeated check after signing must not store a second copy.
    run(checkAgreementSignature(state));
    EXPECT_EQ(rows("partner.agreement.read.v1.").size(), 1U);
    EXPECT_FALSE(state->busy);
}

}  // namespace
}  // namespace nurv::testing
