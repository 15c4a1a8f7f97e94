/*
 * Checks how client photo rows are ranked and filtered, and which cache versions, scopes, keys and
 * initials are derived for a client. The tests build rows in memory with one helper, change single
 * fields and compare the results with literal values. The avatar version is instead compared with
 * a digest computed by a Python child process, and that test is skipped when no digests can be
 * had. Rows share the client id 7, so a row belongs to another client only where a test says so.
 */
#include "core/photos/client_photo_ranking.h"

#include "support/child_process.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QStandardPaths>

#include <set>

namespace nurv {
namespace {

// The parse result is used unchecked, so the text must be a valid ISO 8601 time.
Instant at(const char* iso) { return *Instant::parseIso8601(iso); }

// Fields not set here, such as the status and the server owner, keep the defaults of the row type.
// The avatar test depends on this: it expects the untouched status to read "Pending".
ClientPhotoOutboxRow row(std::string localId, std::string kind, const char* created,
                         std::optional<std::string> documentId = std::nullopt) {
    ClientPhotoOutboxRow r;
    r.local_id = std::move(localId);
    r.client_id = 7;
    r.photo_kind = std::move(kind);
    r.created_at = at(created);
    r.server_document_id = std::move(documentId);
    return r;
}

TEST(ClientPhotoRanking, KindsRankFacesThenDocumentsThenTheRest) {
    struct Case {
        const char* kind;
        int rank;
    };
    // " Photo " and "PASSPORT_BACK" show that outer spaces and case do not count. "passport_scan"
    // falls to rank 2 although it begins with a known kind, so the whole name must match, not a
    // prefix.
    for (const Case c :
         {Case{"face", 0}, Case{" Photo ", 0}, Case{"profile", 0}, Case{"client_photo", 0}, Case{"client_face", 0},
          Case{"passport", 1}, Case{"passport_front", 1}, Case{"PASSPORT_BACK", 1}, Case{"document", 1},
          Case{"selfie", 2}, Case{"", 2}, Case{"passport_scan", 2}}) {
        EXPECT_EQ(clientPhotoKindRank(c.kind), c.rank) << c.kind;
    }
}

TEST(ClientPhotoRanking, RowsGoByRankThenNewestFirst) {
    const ClientPhotoOwner client{7, std::string("srv-7"), std::nullopt};
    // The newest row, "a" of 5 January, comes last because its kind ranks lowest. Dates decide
    // only within a rank: "e" (4 January) goes before "c" (2 January), and "d" (3 January) before
    // "b" (1 January).
    const std::vector<ClientPhotoOutboxRow> rows = {
        row("a", "other", "2026-01-05T10:00:00Z"),       row("b", "passport_back", "2026-01-01T10:00:00Z"),
        row("c", "client_face", "2026-01-02T10:00:00Z"), row("d", "passport", "2026-01-03T10:00:00Z"),
        row("e", "face", "2026-01-04T10:00:00Z"),
    };
    std::vector<std::string> order;
    for (const auto& r : rankedClientPhotoRows(client, rows)) order.push_back(r.local_id);
    EXPECT_EQ(order, (std::vector<std::string>{"e", "c", "d", "b", "a"}));
}

TEST(ClientPhotoRanking, OnlyLiveRowsOfTheSameOwnerAreRanked) {
    const ClientPhotoOwner client{7, std::string("srv-7"), std::nullopt};
    std::vector<ClientPhotoOutboxRow> rows;
    // This row names no server owner, so its local client id 7 is enough to match. All rows here
    // share one kind and one time, so the expected lists also show that ties keep their input
    // order.
    rows.push_back(row("mine", "face", "2026-01-01T10:00:00Z"));
    rows.push_back(row("other-owner", "face", "2026-01-01T10:00:00Z"));
    rows.back().server_owner_client_id = "srv-8";
    rows.push_back(row("same-owner", "face", "2026-01-01T10:00:00Z"));
    rows.back().server_owner_client_id = "srv-7";
    rows.push_back(row("tomb", "face", "2026-01-01T10:00:00Z"));
    // The leading space and the capital letter check that the status is normalised before it is
    // compared.
    rows.back().status = " Tombstone";
    rows.push_back(row("gone", "face", "2026-01-01T10:00:00Z"));
    rows.back().status = "removed";
    // A row with an empty local id is left out even though its owner and status fit.
    rows.push_back(row("", "face", "2026-01-01T10:00:00Z"));
    rows.push_back(row("another-client", "face", "2026-01-01T10:00:00Z"));
    rows.back().client_id = 8;
    std::vector<std::string> kept;
    for (const auto& r : rankedClientPhotoRows(client, rows)) kept.push_back(r.local_id);
    EXPECT_EQ(kept, (std::vector<std::string>{"mine", "same-owner"}));

    // Without a server id on the client the local id alone decides.
    kept.clear();
    // Only "other-owner" comes back. The dead rows, the one without an id and the one of client 8
    // stay out, as those rules do not depend on the server id.
    for (const auto& r : rankedClientPhotoRows(ClientPhotoOwner{7, std::nullopt, std::nullopt}, rows)) {
        kept.push_back(r.local_id);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"mine", "other-owner", "same-owner"}));
}

// SHA-256 of each text by Python's hashlib, as an independent oracle (one
// process for all texts, separated by NUL bytes).
std::optional<std::vector<std::string>> pythonSha256(const std::vector<std::string>& texts) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // No value means that there is no oracle, not that a digest differs, so the caller can skip
    // instead of failing.
    if (python.isEmpty()) return std::nullopt;
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QStringLiteral("import hashlib,sys\n"
                                                                "for t in sys.stdin.buffer.read().split(b'\\0'):\n"
                                                                "    print(hashlib.sha256(t).hexdigest())")});
    QByteArray input;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The separator goes only between texts: three texts get two NUL bytes and split into
        // three again. A text may not contain a NUL itself, or it would be hashed as two.
        if (i > 0) input.append('\0');
        input.append(QByteArray::fromStdString(texts[i]));
    }
    process.write(input);
    // The script reads its input to the end before it prints, so without closing the channel it
    // would wait for ever.
    process.closeWriteChannel();
    if (!testing::waitUntilEnded(process) || process.exitCode() != 0) return std::nullopt;
    std::vector<std::string> digests;
    // Trimming the whole output first drops the final newline, which would otherwise split off an
    // empty extra digest.
    for (const QByteArray& line : process.readAllStandardOutput().trimmed().split('\n')) {
        digests.push_back(line.trimmed().toStdString());
    }
    return digests;
}

TEST(ClientPhotoRanking, AvatarVersionMatchesPythonHashlib) {
    std::vector<ClientPhotoOutboxRow> rows = {row("local-1", "face", "2026-03-01T09:30:15.250+03:00", "doc-9"),
                                              row("local-2", "passport", "2026-02-01T10:00:00Z")};
    rows[1].status = "Server";
    struct Case {
        std::vector<ClientPhotoOutboxRow> rows;
        std::string text;
    };
    // Each row adds a line of id, kind, status and time. The id is the server document's when
    // there is one, else the local one, and the time is put into UTC with milliseconds:
    // 09:30:15.250+03:00 becomes 06:30:15.250Z. The last case holds the same rows in reverse.
    const std::vector<Case> cases = {
        {{}, "server-avatar-v6"},
        {rows,
         "server-avatar-v6\ndoc-9|face|Pending|2026-03-01T06:30:15.250Z\nlocal-2|passport|Server|2026-02-01T10:00:00."
         "000Z"},
        {{rows[1], rows[0]},
         "server-avatar-v6\nlocal-2|passport|Server|2026-02-01T10:00:00.000Z\ndoc-9|face|Pending|2026-03-01T06:30:15."
         "250Z"},
    };
    std::vector<std::string> texts;
    for (const Case& c : cases) texts.push_back(c.text);
    const auto expected = pythonSha256(texts);
    if (!expected) GTEST_SKIP() << "python3 is not available";
    ASSERT_EQ(expected->size(), cases.size());
    std::set<std::string> versions;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string version = clientAvatarCacheVersion(cases[i].rows);
        EXPECT_EQ(version, (*expected)[i]) << cases[i].text;
        versions.insert(version);
    }
    // Three different versions for three cases show that the row order is part of the version: the
    // function hashes the rows as given and does not sort them.
    EXPECT_EQ(versions.size(), cases.size());
}

TEST(ClientPhotoRanking, CacheScopeAndPhotoKeys) {
    EXPECT_EQ(clientAvatarCacheScope({7, std::string(" srv-7 "), std::nullopt}), "server:srv-7");
    // A server id of spaces only counts as absent, so the scope falls back to the local client id.
    EXPECT_EQ(clientAvatarCacheScope({7, std::string("  "), std::nullopt}), "local:7");

    ClientPhotoOutboxRow local = row("local-1", "face", "2026-03-01T09:30:15.250+03:00");
    // The two colons in a row enclose the empty server owner, so the parts keep their places when
    // it is missing.
    EXPECT_EQ(clientPhotoCacheKey(local, "original"), "client-photo:original:local-1::2026-03-01T06:30:15.250Z");
    ClientPhotoOutboxRow later = local;
    later.created_at = at("2026-03-01T09:30:16Z");
    EXPECT_NE(clientPhotoCacheKey(later, "original"), clientPhotoCacheKey(local, "original"));
    // Once uploaded, the key follows the server document.
    ClientPhotoOutboxRow uploaded = local;
    uploaded.server_document_id = "doc-9";
    uploaded.server_owner_client_id = "srv-7";
    EXPECT_EQ(clientPhotoCacheKey(uploaded, "thumbnail"),
              "client-photo:thumbnail:doc-9:srv-7:2026-03-01T06:30:15.250Z");
}

TEST(ClientPhotoRanking, InitialsOfTheLastAndFirstName) {
    struct Case {
        const char* last;
        const char* first;
        const char* initials;
    };
    // The last name's letter comes first, and Cyrillic letters are raised to capitals as well. A
    // missing name simply adds no letter, and "?" appears only when both are blank.
    for (const Case c : {Case{"Иванова", "анна", "ИА"}, Case{"", "анна", "А"}, Case{"  ", "  ", "?"}, Case{"", "", "?"},
                         Case{"smith", "", "S"}}) {
        EXPECT_EQ(clientInitials(c.last, c.first), c.initials) << c.last << "/" << c.first;
    }
}

}  // namespace
}  // namespace nurv
