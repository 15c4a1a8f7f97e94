// A signed agreement's copy as it is kept and exported: the kept map's keys
// in their order in the stored row (sqlite3), the requisites block and the
// export text, the digest of a document written by Python confirmed by
// sha256sum, the same export online and offline, and a 401 on the read or
// on the list keeping the copy while 403 and 404 delete it.

#include "core/base/instant.h"
#include "core/text/flexible_date.h"
#include "partners/model/partner_agreement_export.h"
#include "partners/states/partner_agreements_state.h"
#include "partners/stores/partner_online_operations.h"

#include "partner_agreement_answers.h"
#include "support/child_process.h"
#include "support/failure_text.h"
#include "support/sqlite3_cli.h"

#include <QFile>
#include <QProcess>
#include <QString>

namespace nurv::testing {
namespace {

class PartnerAgreementCopyExportTest : public PartnerClientTest {
protected:
    Json signedAnswer() { return signedAgreementAnswer(preparedAgreementAnswer(kSignedAgreementText)); }
    std::shared_ptr<PartnerAgreementCopyStore> store() {
        auto made = makePartnerAgreementCopyStore(client.get(), kPartnerId);
        made->clock = &clock;
        return made;
    }
    std::string path() const { return std::string("/api/partner-agreements/") + kPreparedContractId; }
    std::vector<std::string> copies() {
        return sqlite3Lines(*database->filePath(),
                            "select value from app_meta where key like 'partner.agreement.read.v1.%'");
    }
};

TEST_F(PartnerAgreementCopyExportTest, TheKeptMapKeepsItsKeyOrderInTheRow) {
    server.route("GET", path(), FakeResponse::json(200, signedAnswer()));
    const PartnerAgreementRecord record = readPartnerAgreementRecord(signedAnswer());
    run(readPartnerAgreement(store(), record, true));
    const std::vector<std::string> stored = copies();
    ASSERT_EQ(stored.size(), 1U);
    const Json kept = Json::parse(stored[0]);
    std::vector<std::string> keys;
    for (const auto& [key, value] : kept.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"contract_type", "contract_id", "partner_id", "version", "state",
                                              "document_sha256", "document", "issued_at", "expires_at", "receipt"}));
    std::vector<std::string> receiptKeys;
    for (const auto& [key, value] : kept.at("receipt").items()) receiptKeys.push_back(key);
    EXPECT_EQ(receiptKeys, (std::vector<std::string>{"id", "operation_id", "contract_id", "partner_id", "version",
                                                     "document_sha256", "accepted_at", "method"}));
    EXPECT_FALSE(kept.contains("server_note"));
    EXPECT_EQ(kept.at("document").begin().key(), "type");  // the document as the server wrote it
}

TEST_F(PartnerAgreementCopyExportTest, RequisitesBlockTable) {
    const auto block = [](Json partner) {
        Json kept{{"document", {{"partner", std::move(partner)}}}, {"receipt", Json::object()}};
        return signedAgreementRequisitesText(PartnerAgreementReadResult{kept, false, {}});
    };
    EXPECT_EQ(block(Json{{"name", "ИП Кузнецов"}, {"share_bps", 2550}, {"requisites", Json::object()}}),
              "ИП Кузнецов\nДоля партнёра: 25.50%");
    EXPECT_EQ(block(Json{{"name", "A"}, {"phone", nullptr}, {"share_bps", 3000}, {"requisites", Json::object()}}),
              "A\nДоля партнёра: 30.00%");
    EXPECT_EQ(block(Json{{"name", "A"}, {"phone", ""}, {"share_bps", 1}, {"requisites", Json::object()}}),
              "A\nТелефон: \nДоля партнёра: 0.01%");
    EXPECT_EQ(block(Json{{"name", "A"},
                         {"share_bps", 5000},
                         {"requisites",
                          {{"bic", "044525974"},
                           {"bank_name", nullptr},
                           {"account", ""},
                           {"swift", "TICSRUMM"},
                           {"tax_id", 7712345678}}}}),
              "A\nДоля партнёра: 50.00%\nБИК: 044525974\nswift: TICSRUMM\nИНН: 7712345678");
    EXPECT_THROW(block(Json{{"name", "A"}, {"share_bps", 1}, {"requisites", "none"}}), FormatError);
}

// The version line gives the signing time as a person reads it; a text that
// is no date-time stays as stored.
TEST_F(PartnerAgreementCopyExportTest, TheVersionLineReadsTheSigningTimeInLocalTime) {
    const auto line = [](Json acceptedAt) {
        PartnerAgreementRecord record;
        record.version = 3;
        Json kept{{"document", Json::object()}, {"receipt", {{"accepted_at", std::move(acceptedAt)}}}};
        return signedAgreementVersionLine(PartnerAgreementReadResult{kept, false, record});
    };
    EXPECT_EQ(line("2026-03-05T10:04:31.250"), "Версия 3 · 05.03.2026 10:04");
    const Instant utc = *Instant::parseIso8601("2026-03-05T07:04:00Z");
    EXPECT_EQ(line("2026-03-05T07:04:00Z"), "Версия 3 · " + formatLocalDateTimeMinutes(utc));
    EXPECT_EQ(line("вчера"), "Версия 3 · вчера");
    EXPECT_EQ(line(nullptr), "Версия 3 · ");
}

TEST_F(PartnerAgreementCopyExportTest, ExportIsTheSameOnlineAndOfflineAndItsDigestIsSha256sumOfTheDocument) {
    server.route("GET", path(), FakeResponse::json(200, signedAnswer()));
    const PartnerAgreementRecord record = readPartnerAgreementRecord(signedAnswer());
    const PartnerAgreementReadResult online = run(readPartnerAgreement(store(), record, true));
    const PartnerAgreementReadResult offline = run(readPartnerAgreement(store(), record, false));
    EXPECT_TRUE(offline.fromSavedCopy);
    const std::string text = signedAgreementExportText(online);
    EXPECT_EQ(signedAgreementExportText(offline), text);
    const std::string digest = record.document_sha256;
    EXPECT_EQ(text.substr(text.size() - digest.size() - 10), "SHA-256: " + digest + "\n");
    EXPECT_NE(text.find("}\nSHA-256: "), std::string::npos);
    EXPECT_EQ(text.find("Договор о партнёрском прокате, редакция 2\nВерсия 2\n\n" + kSignedAgreementText +
                        "\n\nЗафиксированные реквизиты и имущество:\n{\n  \"type\": \"partner_agreement.v1\",\n"),
              0U);
    EXPECT_NE(text.find("\n\nПодтверждение:\n{\n  \"id\": \"aaaaaaaa-bbbb-4ccc-8ddd-000000000001\",\n"),
              std::string::npos);

    // The document as another program writes it: sorted keys, compact, UTF-8.
    const QString documentFile = QString::fromStdString((tempDir() / "document.json").string());
    QFile json(QString::fromStdString((tempDir() / "document_in.json").string()));
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write(QByteArray::fromStdString(online.document.at("document").dump()));
    json.close();
    QProcess python;
    python.start("python3", {"-c",
                             "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); "
                             "open(sys.argv[2],'w',encoding='utf-8').write(json.dumps(d,sort_keys=True,"
                             "separators=(',',':'),ensure_ascii=False))",
                             json.fileName(), documentFile});
    ASSERT_TRUE(testing::waitUntilEnded(python));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QProcess sha;
    sha.start("sha256sum", {documentFile});
    ASSERT_TRUE(testing::waitUntilEnded(sha));
    EXPECT_EQ(QString::fromUtf8(sha.readAllStandardOutput()).section(' ', 0, 0).toStdString(), digest);
}

TEST_F(PartnerAgreementCopyExportTest, A401KeepsTheCopyOnTheReadAndTheListWhile403And404DeleteIt) {
    const PartnerAgreementRecord record = readPartnerAgreementRecord(signedAnswer());
    struct Case {
        int status;
        bool kept;
    };
    for (const Case c : {Case{401, true}, Case{403, false}, Case{404, false}}) {
        server.route("GET", path(), FakeResponse::json(200, signedAnswer()));
        run(readPartnerAgreement(store(), record, true));
        ASSERT_EQ(copies().size(), 1U);
        server.route("GET", path(), FakeResponse::json(c.status, Json{{"detail", "no"}}));
        const std::string failure = failureOf(readPartnerAgreement(store(), record, true));
        EXPECT_NE(failure, "none");
        EXPECT_EQ(failure == "Договор недоступен. Сохранённая копия удалена.", !c.kept) << failure;
        EXPECT_EQ(copies().size(), c.kept ? 1U : 0U) << "read " << c.status;

        server.route("GET", path(), FakeResponse::json(200, signedAnswer()));
        run(readPartnerAgreement(store(), record, true));
        server.route("GET", "/api/partner-agreements", FakeResponse::json(c.status, Json{{"detail", "no"}}));
        auto list = makePartnerAgreementsState(client.get(), kPartnerId, true);
        run(loadPartnerAgreements(list));
        EXPECT_EQ(copies().size(), c.kept ? 1U : 0U) << "list " << c.status;
        EXPECT_EQ(list->message, c.kept ? "Не удалось загрузить договоры." : "Нет доступа к договорам.");
        if (!c.kept) {
            EXPECT_TRUE(readCachedPartnerAgreements(*list->copies).empty());
        }
    }
}

TEST_F(PartnerAgreementCopyExportTest, RecordChecksAndOneCharacterOfText) {
    const std::string refused = "Некорректные реквизиты партнёрского договора.";
    const std::vector<std::pair<std::function<void(Json&)>, bool>> records{
        {[](Json& a) {
             a["document_sha256"] =
                 QString::fromStdString(a["document_sha256"].get<std::string>()).toUpper().toStdString();
         },
         false},
        {[](Json& a) { a["contract_id"] = "5A1C2E3F-4B5D-4E6F-8A7B-9C0D1E2F3A4B"; }, true},
        {[](Json& a) { a["version"] = 1.5; }, false},
        {[](Json& a) { a["version"] = 0; }, false},
        {[](Json& a) { a.erase("contract_type"); }, false},
        {[](Json& a) { a["partner_id"] = "not-a-uuid"; }, false}};
    for (const auto& [change, passes] : records) {
        Json answer = signedAnswer();
        change(answer);
        EXPECT_EQ(failureText([&] { readPartnerAgreementRecord(answer); }), passes ? "none" : refused) << answer.dump();
    }
    Json oneCharacter = signedAnswer();
    std::string text = oneCharacter["document"]["text"].get<std::string>();
    text.back() = '!';
    oneCharacter["document"]["text"] = text;
    EXPECT_EQ(
        failureText([&] { verifySignedPartnerAgreement(readPartnerAgreementRecord(signedAnswer()), oneCharacter); }),
        "Не удалось подтвердить подпись и содержимое партнёрского договора.");
}

TEST_F(PartnerAgreementCopyExportTest, ARefusedOverwriteKeepsTheFirstCopyForOfflineAndOtherServersSeeNone) {
    const PartnerAgreementRecord record = readPartnerAgreementRecord(signedAnswer());
    server.route("GET", path(), FakeResponse::json(200, signedAnswer()));
    run(readPartnerAgreement(store(), record, true));
    server.route("GET", path(),
                 FakeResponse::json(200, signedAgreementAnswer(preparedAgreementAnswer(kSignedAgreementText),
                                                               "2026-12-29T12:00:00Z")));
    EXPECT_EQ(failureOf(readPartnerAgreement(store(), record, true)),
              "Подписанная копия изменилась. Перезапись запрещена.");
    const PartnerAgreementReadResult offline = run(readPartnerAgreement(store(), record, false));
    EXPECT_EQ(offline.document.at("issued_at"), "2026-12-29T10:00:00Z");

    PartnerRentalsApiClient otherServer(
        [this](std::string method, std::string path, std::optional<Json> body) {
            return fixturePartnerRoute(&route, std::move(method), std::move(path), std::move(body));
        },
        database.get(), [this] { return actor; }, "https://other.example", [this] { return loginScope(); });
    EXPECT_TRUE(listSavedPartnerAgreements(*makePartnerAgreementCopyStore(&otherServer, kPartnerId)).empty());
    EXPECT_EQ(failureOf(readPartnerAgreement(makePartnerAgreementCopyStore(&otherServer, kPartnerId), record, false)),
              "Подписанная копия ещё не сохранена. Открой договор через интернет.");
}

TEST_F(PartnerAgreementCopyExportTest, ListsOfAHundredOfferMoreAndNinetyNineDoNot) {
    for (const std::size_t count : {std::size_t{100}, std::size_t{99}}) {
        Json items = Json::array();
        for (std::size_t i = 0; i < count; ++i) {
            Json item = preparedAgreementAnswer(kSignedAgreementText);
            item["version"] = static_cast<int>(i + 1);
            items.push_back(item);
        }
        server.route("GET", "/api/partner-agreements", FakeResponse::json(200, Json{{"items", items}}));
        auto list = makePartnerAgreementsState(client.get(), kPartnerId, true);
        run(loadPartnerAgreements(list));
        EXPECT_EQ(list->agreements.size(), count);
        EXPECT_EQ(list->hasMore, count == 100);
        EXPECT_EQ(list->agreements[0].state, "awaiting_signature");
    }
}

}  // namespace
}  // namespace nurv::testing
