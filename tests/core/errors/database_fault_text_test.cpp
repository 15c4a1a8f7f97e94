// A local database that cannot be used (damaged, not a database, locked,
// read-only, failing, full, unopenable) is told in Russian: what happened,
// that nothing was changed or lost, and what to do; the engine's English
// text and statement never reach the person, and a damaged file is left as
// it was.

#include "core/errors/person_error_text.h"

#include "core/sqlite/sqlite_database.h"
#include "core/sqlite/sqlite_error.h"
#include "core/startup/startup_failure_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

class DatabaseFaultTextTest : public TempDirTest {
protected:
    // Binary mode keeps the bytes exactly as stored, with no line-end translation, so the before
    // and after strings can be compared as file contents.
    std::string readWhole(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    // Replaces any earlier content. The stream closes when the function returns, so the bytes are
    // written out before SQLite opens the file.
    void write(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream file(path, std::ios::binary);
        file << bytes;
    }
};

// Runs the action and hands back what it threw, whatever the type. A null result means that it
// threw nothing, and the caller has to check for that before rethrowing.
std::exception_ptr failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Looks for ASCII letters only. Cyrillic text in UTF-8 consists of bytes of 0x80 and above, so it
// can never match by accident.
bool hasLatinLetter(const std::string& text) {
    return text.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos;
}

TEST_F(DatabaseFaultTextTest, EveryFaultIsToldInRussianWithoutTheEnginesTextAndTheFileStaysAsItWas) {
    const std::filesystem::path damaged = tempDir() / "damaged.db";
    // The length 16 takes in the literal's closing zero byte, which is part of SQLite's file
    // signature. The signature and 4080 filler bytes make 4096, and 8192 more bring the file to
    // 12288, so it starts like a database but has a meaningless header.
    write(damaged, std::string("SQLite format 3", 16) + std::string(4080, '\x7f') + std::string(8192, 'x'));
    const std::filesystem::path foreign = tempDir() / "foreign.db";
    write(foreign, std::string(8192, 'n'));
    const std::filesystem::path locked = tempDir() / "locked.db";
    const std::filesystem::path full = tempDir() / "full.db";
    const std::filesystem::path plain = tempDir() / "plain.db";
    {
        // The table has to exist beforehand, because the read-only case cannot create it and its
        // insert would otherwise fail for a missing table instead of with code 8.
        auto db = SqliteDatabase::open(plain);
        db->execute("CREATE TABLE t (v BLOB)");
    }
    SqliteOpenOptions own;
    own.ownConnection = true;
    auto holder = SqliteDatabase::open(locked, own);
    holder->execute("CREATE TABLE t (v BLOB)");
    // BEGIN IMMEDIATE takes the write lock at once, and it stays held until the ROLLBACK after the
    // loop. That is what makes the second writer in the locked case fail.
    holder->executeScript("BEGIN IMMEDIATE; INSERT INTO t VALUES (1);");

    // A code of 0 means that either 11 or 26 is accepted. An empty untouched path skips the
    // comparison of file bytes.
    struct Case {
        std::string name;
        std::function<void()> action;
        int code;
        std::filesystem::path untouched;
    };
    const std::vector<Case> cases = {
        {"damaged",
         [&] {
             SqliteOpenOptions readOnly;
             readOnly.readOnly = true;
             // The query matters as much as the open: SQLite can put off reading the file until
             // the first statement, and sqlite_master makes it read the first page.
             SqliteDatabase::open(damaged, readOnly)->queryValue("SELECT COUNT(*) FROM sqlite_master");
         },
         0, damaged},
        {"not a database",
         [&] {
             SqliteOpenOptions readOnly;
             readOnly.readOnly = true;
             SqliteDatabase::open(foreign, readOnly)->queryValue("SELECT COUNT(*) FROM sqlite_master");
         },
         26, foreign},
        {"locked",
         [&] {
             SqliteOpenOptions noWait = own;
             // With no waiting time the busy error comes back at once instead of after a pause.
             noWait.busyTimeout = std::chrono::milliseconds(0);
             SqliteDatabase::open(locked, noWait)->execute("INSERT INTO t VALUES (2)");
         },
         5,
         {}},
        {"read-only",
         [&] {
             SqliteOpenOptions readOnly = own;
             readOnly.readOnly = true;
             SqliteDatabase::open(plain, readOnly)->execute("INSERT INTO t VALUES (3)");
         },
         8,
         {}},
        {"full",
         [&] {
             auto db = SqliteDatabase::open(full, own);
             db->execute("CREATE TABLE IF NOT EXISTS t (v BLOB)");
             // The page limit belongs to the connection, not the file, so the insert must go
             // through the same db. Even with SQLite's largest page of 65536 bytes, eight pages
             // hold 524288, less than the 1000000 bytes inserted.
             db->queryValue("PRAGMA max_page_count = 8");
             db->execute("INSERT INTO t VALUES (zeroblob(1000000))");
         },
         13,
         {}},
        {"cannot open", [&] { SqliteDatabase::open(tempDir() / "missing" / "folder" / "x.db"); }, 14, {}},
        {"i/o error", [] { throw SqliteError(10 | (4 << 8), "disk I/O error (INSERT INTO t VALUES (?))"); }, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = c.untouched.empty() ? std::string() : readWhole(c.untouched);
        const std::exception_ptr failure = failureOf(c.action);
        // Rethrowing a null exception_ptr is not allowed, so an action that unexpectedly succeeds
        // must end the test here.
        ASSERT_TRUE(failure);
        int primary = 0;
        std::string engineText;
        try {
            std::rethrow_exception(failure);
        } catch (const SqliteError& error) {
            // The primary code is the low byte of an extended one: 10 | (4 << 8) is 1034, and its
            // primary code is 10.
            primary = error.primaryCode();
            engineText = error.what();
        }
        // A damaged file reads as damaged or as no database, as the engine finds it.
        if (c.code != 0) {
            EXPECT_EQ(primary, c.code) << engineText;
        } else {
            EXPECT_TRUE(primary == 11 || primary == 26) << engineText;
        }
        const std::string text = personErrorText(failure);
        EXPECT_EQ(text, databaseFaultText(primary));
        // The engine's message is in English, so a single Latin letter would show that part of it,
        // or of the statement, had come through.
        EXPECT_FALSE(hasLatinLetter(text)) << text;
        EXPECT_NE(text.find("Ничего не изменено и не потеряно."), std::string::npos) << text;
        EXPECT_EQ(startupFailureText(failure), std::string(kStartupFailedText) + " " + text);
        if (!c.untouched.empty()) {
            EXPECT_EQ(readWhole(c.untouched), before);
        }
    }
    holder->executeScript("ROLLBACK;");
    // Each kind has its own sentence.
    std::vector<std::string> texts;
    // The texts are sorted first because std::unique only drops equal neighbours. Code 1 comes
    // from none of the cases above, and its text must still differ from the others.
    for (const int code : {5, 8, 10, 11, 13, 14, 26, 1}) texts.push_back(databaseFaultText(code));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
}

}  // namespace
}  // namespace nurv::testing
