/*
 * Checks how a directory record, the list of rental points and an optional local client state are
 * merged into the ClientRecord that gets listed. One full record serves as the baseline; the tests
 * change single fields of it or add local commands and a local blacklist, and then compare the
 * result. The numeric client id is checked against a separate Python script, and ids that share a
 * number are covered too. The helpers return fresh values, so the tests share no state.
 */
#include "commands/presentation/directory_client_record_view.h"
#include "presentation_fixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

constexpr const char* kListedClient = "0e1f2a3b-4c5d-4e6f-9a0b-1c2d3e4f5a6b";
constexpr const char* kListedPoint = "1b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e";

// The oracle's client numbers of the texts; empty when it failed.
std::vector<std::int64_t> oracleClientNumbers(const std::vector<std::string>& texts) {
    QProcess process;
    const QString oracle = QDir(QCoreApplication::applicationDirPath()).filePath("client_number_oracle.py");
    process.start(QStringLiteral("python3"), {oracle});
    process.write(QByteArray::fromStdString(Json(texts).dump()));
    // Ends the script's input. A script that reads to the end of its input would otherwise wait
    // for ever, and so would the unlimited wait below.
    process.closeWriteChannel();
    // waitForFinished is also false when the process could not start, so a missing python3 gives
    // an empty list too. The caller notices this by comparing sizes.
    if (!process.waitForFinished(-1) || process.exitCode() != 0) return {};
    return Json::parse(process.readAllStandardOutput().toStdString()).get<std::vector<std::int64_t>>();
}

ClientDirectoryRecord listedDirectoryRecord() {
    ClientDirectoryRecord record;
    record.id = kListedClient;
    record.organizationId = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    record.name = "Иванова Мария Петровна";
    // The display phone, document number and document note have spaces around them, so the
    // expected values also show that these fields are trimmed.
    record.phoneDisplay = " 8 (916) 123-45-67 ";
    record.phoneCanonical = "+79161234567";
    record.documentNumber = " 4510 123456 ";
    record.documentNote = " выдан ОВД ";
    record.referralSource = "Яндекс";
    record.registrationPointId = kListedPoint;
    record.registrationChannel = "desk";
    record.isBlacklisted = false;
    record.balance = "150.50";
    record.bonusBalance = "20";
    record.comment = "ездит по выходным";
    // The literal must parse, as the optional is dereferenced unchecked. Its 250 microseconds have
    // to survive into the text form of created_at.
    record.createdAt = *Instant::parseIso8601("2025-02-01T10:00:00.000250Z");
    record.updatedAt = record.createdAt;
    record.revision = 3;
    return record;
}

// The second point's id equals kListedPoint only after trimming and ignoring letter case, and it
// must still be found. The third has no id and must not match anything.
std::vector<RentalPoint> listedPoints() {
    return {{1, "Набережная", std::string("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d")},
            {2, "Парк Горького", std::string(" 1B2C3D4E-5F6A-4B7C-9D8E-0F1A2B3C4D5E ")},
            {3, "Без ссылки", std::nullopt}};
}

TEST(DirectoryClientRecordViewTest, TheRecordTakesTheDirectoryFields) {
    const ClientRecord client = clientRecordFromDirectory(listedDirectoryRecord(), listedPoints());
    EXPECT_EQ(client.last_name, "Иванова");
    EXPECT_EQ(client.first_name, "Мария");
    EXPECT_EQ(client.middle_name, "Петровна");
    // The canonical phone is preferred to the display phone for both phone fields.
    EXPECT_EQ(client.phone, "+79161234567");
    EXPECT_EQ(client.phone_normalized, "+79161234567");
    // Number and note are trimmed and then joined with a middle dot.
    EXPECT_EQ(client.passport, "4510 123456 · выдан ОВД");
    // The address field shows the directory comment, not a postal address.
    EXPECT_EQ(client.address, "ездит по выходным");
    EXPECT_EQ(client.referral_source, "Яндекс");
    EXPECT_EQ(client.registration_point_id, kListedPoint);
    EXPECT_EQ(client.registration_point_name, "Парк Горького");
    EXPECT_EQ(client.registration_channel, "desk");
    EXPECT_EQ(client.created_at, "2025-02-01T10:00:00.000250Z");
    EXPECT_EQ(client.local_client_id, kListedClient);
    EXPECT_DOUBLE_EQ(client.balance.roubles(), 150.5);
    EXPECT_DOUBLE_EQ(client.bonus_balance.roubles(), 20);
    EXPECT_DOUBLE_EQ(client.debt_balance.roubles(), 0);
    EXPECT_FALSE(client.has_card);
    EXPECT_FALSE(client.is_blacklisted);
    EXPECT_FALSE(client.blacklist_updated_at);
    EXPECT_FALSE(client.photo_url);
    EXPECT_FALSE(client.blacklist_updated_by_user_id);
    EXPECT_EQ(client.local_state, "");
    // The number is derived from the id text alone, so the same client gets the same number on
    // every conversion.
    EXPECT_EQ(client.id, stableClientNumber(kListedClient));
}

TEST(DirectoryClientRecordViewTest, NamePhoneDocumentAndPointRules) {
    struct Row {
        const char* name;
        std::function<void(ClientDirectoryRecord&)> change;
        std::function<void(const ClientRecord&)> check;
    };
    const auto names = [](std::string last, std::string first, std::string middle) {
        // Captures by value, because the returned check runs after this helper's parameters are
        // gone.
        return [=](const ClientRecord& c) {
            EXPECT_EQ(c.last_name, last);
            EXPECT_EQ(c.first_name, first);
            EXPECT_EQ(c.middle_name, middle);
        };
    };
    // Names split at runs of white space, tabs included: the first word is the last name, the
    // second the first name, and whatever remains becomes the middle name, so "Али оглы" stays
    // together. A blank name gives three empty texts. For documents, a blank value counts the same
    // as a missing one: a single part stands without the separator, and no parts at all leave the
    // passport unset.
    const std::vector<Row> rows = {
        {"four words", [](ClientDirectoryRecord& r) { r.name = "Мамедов  Руслан\tАли оглы"; },
         names("Мамедов", "Руслан", "Али оглы")},
        {"one word", [](ClientDirectoryRecord& r) { r.name = "  Петров "; }, names("Петров", "", "")},
        {"two words", [](ClientDirectoryRecord& r) { r.name = "Петров Иван"; }, names("Петров", "Иван", "")},
        {"no words", [](ClientDirectoryRecord& r) { r.name = "   "; }, names("", "", "")},
        {"display phone without a canonical one", [](ClientDirectoryRecord& r) { r.phoneCanonical.reset(); },
         [](const ClientRecord& c) {
             // Without a canonical phone the shown one is the trimmed display text. The normalised
             // one is derived from its digits, with the leading 8 turned into +7.
             EXPECT_EQ(c.phone, "8 (916) 123-45-67");
             EXPECT_EQ(c.phone_normalized, "+79161234567");
         }},
        {"document number alone", [](ClientDirectoryRecord& r) { r.documentNote = "  "; },
         [](const ClientRecord& c) { EXPECT_EQ(c.passport, "4510 123456"); }},
        {"document note alone", [](ClientDirectoryRecord& r) { r.documentNumber.reset(); },
         [](const ClientRecord& c) { EXPECT_EQ(c.passport, "выдан ОВД"); }},
        {"no document",
         [](ClientDirectoryRecord& r) {
             r.documentNumber = " ";
             r.documentNote.reset();
         },
         [](const ClientRecord& c) { EXPECT_FALSE(c.passport); }},
        {"a point the shell does not know",
         [](ClientDirectoryRecord& r) { r.registrationPointId = "2c3d4e5f-6a7b-4c8d-ae9f-1a2b3c4d5e6f"; },
         [](const ClientRecord& c) { EXPECT_FALSE(c.registration_point_name); }},
        {"no point", [](ClientDirectoryRecord& r) { r.registrationPointId.reset(); },
         [](const ClientRecord& c) { EXPECT_FALSE(c.registration_point_name); }},
        {"a club card", [](ClientDirectoryRecord& r) { r.clubCard = true; },
         [](const ClientRecord& c) { EXPECT_TRUE(c.has_card); }},
        {"blacklisted by the server",
         [](ClientDirectoryRecord& r) {
             r.isBlacklisted = true;
             r.blacklistReason = "порча велосипеда";
             r.blacklistUpdatedAt = Instant::parseIso8601("2025-02-03T12:00:00+03:00");
         },
         [](const ClientRecord& c) {
             EXPECT_TRUE(c.is_blacklisted);
             EXPECT_EQ(c.blacklist_reason, "порча велосипеда");
             // Noon at +03:00 is 09:00 in UTC. Whole seconds are written with three decimals,
             // while the microseconds of created_at above take six.
             EXPECT_EQ(c.blacklist_updated_at, "2025-02-03T09:00:00.000Z");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row changes its own copy of the baseline.
        ClientDirectoryRecord record = listedDirectoryRecord();
        row.change(record);
        row.check(clientRecordFromDirectory(record, listedPoints()));
    }
}

// A client state of one command, without a blacklist.
LocalClientState listedLocalState(std::vector<V3CommandDeliveryView> views) {
    LocalClientState state;
    state.clientId = kListedClient;
    state.views = std::move(views);
    return state;
}

// Without a source there is only the server's side, not blacklisted at the given revision. With
// one, a local blacklist at revision 4 is added, which shows over server revision 3 but no longer
// over 4.
LocalBlacklistState listedLocalBlacklist(std::optional<CommandSyncPresentation> source, std::int64_t authoritative) {
    LocalBlacklistState blacklist;
    blacklist.clientId = kListedClient;
    blacklist.authoritativeBlacklisted = false;
    blacklist.authoritativeRevision = authoritative;
    if (source) {
        blacklist.localBlacklisted = true;
        blacklist.localReason = "не вернул шлем";
        blacklist.localRevision = 4;
        blacklist.sourcePresentation = source;
    }
    return blacklist;
}

TEST(DirectoryClientRecordViewTest, TheLocalStateSetsMarkerBlacklistAndCard) {
    using ViewStatus = CommandDeliveryStatus;
    const V3CommandDeliveryView synced = testing::receiptCommandView(ViewStatus::applied, "applied", false, {}, true);
    struct Row {
        const char* name;
        LocalClientState state;
        std::string marker;
        bool blacklisted;
        std::optional<std::string> reason;
    };
    // The only command is synchronised and gives no marker by itself, so a marker in these rows
    // comes from the blacklist's source.
    const auto withBlacklist = [&](std::optional<CommandSyncPresentation> source, std::int64_t authoritative) {
        LocalClientState state = listedLocalState({synced});
        state.blacklist = listedLocalBlacklist(source, authoritative);
        return state;
    };
    // The marker reflects the worst case found: attention comes before waiting, and an empty text
    // means that nothing is open. The blacklist source counts like a command, so sending gives
    // pending_v3 and requiresAttention gives attention_v3. Flag and reason follow the revisions
    // instead: local 4 over server 3 shows the local reason, and at server 4 the client is no
    // longer blacklisted.
    const std::vector<Row> rows = {
        {"all synchronised", listedLocalState({synced}), "", false, std::nullopt},
        {"a command needs attention", listedLocalState({synced, testing::storedCommandView(ViewStatus::rejected)}),
         "attention_v3", false, std::nullopt},
        {"a command waits", listedLocalState({testing::storedCommandView(ViewStatus::pending), synced}), "pending_v3",
         false, std::nullopt},
        {"attention wins over waiting",
         listedLocalState(
             {testing::storedCommandView(ViewStatus::pending), testing::storedCommandView(ViewStatus::attention)}),
         "attention_v3", false, std::nullopt},
        {"local blacklist at 4 over 3, still sending", withBlacklist(CommandSyncPresentation::sending, 3), "pending_v3",
         true, "не вернул шлем"},
        {"local blacklist whose command needs attention", withBlacklist(CommandSyncPresentation::requiresAttention, 3),
         "attention_v3", true, "не вернул шлем"},
        {"local blacklist synchronised, server at 4", withBlacklist(CommandSyncPresentation::synchronized, 4), "",
         false, std::nullopt},
        {"server projection only", withBlacklist(std::nullopt, 4), "", false, std::nullopt},
    };
    for (const Row& row : rows) {
        const ClientRecord client = clientRecordFromDirectory(listedDirectoryRecord(), listedPoints(), &row.state);
        EXPECT_EQ(client.local_state, row.marker) << row.name;
        EXPECT_EQ(client.is_blacklisted, row.blacklisted) << row.name;
        EXPECT_EQ(client.blacklist_reason, row.reason) << row.name;
    }

    // A projection whose values are both unknown falls back to the record's.
    ClientDirectoryRecord blacklisted = listedDirectoryRecord();
    blacklisted.isBlacklisted = true;
    blacklisted.blacklistReason = "долг";
    LocalClientState unknown = listedLocalState({synced});
    unknown.blacklist = listedLocalBlacklist(std::nullopt, 0);
    // The helper sets the server flag to false, which is a known value. Clearing it leaves both
    // sides unknown, and only then do the record's own flag and reason apply.
    unknown.blacklist->authoritativeBlacklisted.reset();
    const ClientRecord fallback = clientRecordFromDirectory(blacklisted, listedPoints(), &unknown);
    EXPECT_TRUE(fallback.is_blacklisted);
    EXPECT_EQ(fallback.blacklist_reason, "долг");
}

TEST(DirectoryClientRecordViewTest, AVerifiedActivationShowsTheCard) {
    V3CommandDeliveryView issue =
        testing::receiptCommandView(CommandDeliveryStatus::applied, "applied", false, {}, true);
    issue.contract = "club_card.issue.v2";
    issue.cardIssueId = "5d6e7f80-9a1b-4c2d-8e3f-4a5b6c7d8e9f";
    issue.consentChainVerified = true;
    // Each later command is copied from the one before, so card id, verified chain and receipt
    // carry over. The consent id has to be set on the consent before the activation is copied from
    // it, since the two must match.
    V3CommandDeliveryView consent = issue;
    consent.contract = "consent.record.v2";
    consent.localSequence = 2;
    consent.resultingRevision = 2;
    consent.consentId = "9b8a7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";
    V3CommandDeliveryView activation = consent;
    activation.contract = "club_card.activate.v2";
    activation.localSequence = 3;
    activation.resultingRevision = 3;

    // The list holds copies of the views, so changing activation further down does not alter this
    // state.
    const LocalClientState active = listedLocalState({issue, consent, activation});
    EXPECT_TRUE(clientRecordFromDirectory(listedDirectoryRecord(), listedPoints(), &active).has_card);
    // The receipt is still accepted, but the server feed has not confirmed it. The card stays
    // hidden and the client counts as pending.
    activation.feedReconciled = false;
    const LocalClientState accepted = listedLocalState({issue, consent, activation});
    const ClientRecord waiting = clientRecordFromDirectory(listedDirectoryRecord(), listedPoints(), &accepted);
    EXPECT_FALSE(waiting.has_card);
    EXPECT_EQ(waiting.local_state, "pending_v3");
}

TEST(DirectoryClientRecordViewTest, ClientNumbersAreTheOraclesAndTwoIdsMayShareOne) {
    // The last two ids share their number.
    const std::vector<std::string> texts = {"",
                                            "abc",
                                            "Клиент №1",
                                            kListedClient,
                                            "00000000-0000-4000-8000-000000000394",
                                            "00000000-0000-4000-8000-00000000226b"};
    const std::vector<std::int64_t> expected = oracleClientNumbers(texts);
    // Also catches a failed oracle run, whose empty list would otherwise be indexed below.
    ASSERT_EQ(expected.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(stableClientNumber(texts[i]), expected[i]) << texts[i];
    // Asserts the collision on the oracle's numbers first, so that the comparison of the listed
    // records rests on a real pair.
    ASSERT_EQ(expected[4], expected[5]);

    std::vector<ClientRecord> listed;
    for (const char* id :
         {kListedClient, "00000000-0000-4000-8000-000000000394", "00000000-0000-4000-8000-00000000226b"}) {
        ClientDirectoryRecord record = listedDirectoryRecord();
        record.id = id;
        listed.push_back(clientRecordFromDirectory(record, listedPoints()));
    }
    // Different clients may have the same numeric id, so it must not be used as a unique key.
    // local_client_id keeps the full id and tells them apart.
    EXPECT_EQ(listed[1].id, listed[2].id);
}

}  // namespace
}  // namespace nurv
