// The trusted rule clock over the in-memory and the file credential store:
// the stored server time only moves forward, a clock set back gives no
// trusted now, and a device a little behind the server still has one.

#include "rules/clock/trusted_rule_clock.h"

#include "core/platform/file_credential_store.h"
#include "core/platform/memory_credential_store.h"
#include "rule_snapshot_fixture.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nurv {
namespace {

using std::chrono::seconds;

// Exercises a clock that weighs a stored server time against the device's own. Advancing writes
// the server time as a small JSON record and refuses to go back; reading returns the later of the
// two times, or nothing when the device is more than 300 seconds behind. A fake system clock and
// planted records let the tests set both sides. The last test writes through one clock on a file
// store and reads through another, so the time has to pass through the folder alone.
constexpr const char* kTrustedClockSample =
    R"({"format":"nurv.secure_rule_clock.v1","server_time":"2025-03-01T08:15:30.250Z"})";

// Several of the refused texts name the same instant and differ only in key order, a blank, the
// number of fraction digits or the way UTC is written. One instant therefore has one accepted
// text.
TEST(TrustedRuleClockRecordTest, WrittenAndReadInItsOneForm) {
    const Instant time = testing::ruleTime("2025-03-01T08:15:30.250Z");
    EXPECT_EQ(trustedRuleClockRecordJson(time), kTrustedClockSample);
    EXPECT_EQ(parseTrustedRuleClockRecord(kTrustedClockSample), time);
    const std::vector<std::string> refused = {
        R"({"format":"nurv.secure_rule_clock.v1","server_time":"2025-03-01T08:15:30.250Z","x":1})",
        R"({"server_time":"2025-03-01T08:15:30.250Z","format":"nurv.secure_rule_clock.v1"})",
        R"({"format": "nurv.secure_rule_clock.v1","server_time":"2025-03-01T08:15:30.250Z"})",
        R"({"format":"nurv.secure_rule_clock.v1","server_time":"2025-03-01T08:15:30.250000Z"})",
        R"({"format":"nurv.secure_rule_clock.v1","server_time":"2025-03-01T08:15:30.250+00:00"})",
        R"({"format":"nurv.secure_rule_clock.v2","server_time":"2025-03-01T08:15:30.250Z"})",
        R"({"format":"nurv.secure_rule_clock.v1","server_time":"2025-13-01T08:15:30.250Z"})",
        R"({"format":"nurv.secure_rule_clock.v1"})",
        std::string(R"({"format":"nurv.secure_rule_clock.v1","server_time":"2025-03-01T08:15:30.250Z")") +
            std::string(513 - 81, ' ') + "}",
        "",
    };
    for (const std::string& text : refused) {
        // The trace is cut to a hundred characters so that the padded case does not flood the
        // output.
        SCOPED_TRACE(text.substr(0, 100));
        try {
            parseTrustedRuleClockRecord(text);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), "Secure rule clock rejected.");
        }
    }
    // Text that is not JSON at all may fail with another exception type, so the check asks only
    // for some std::exception.
    EXPECT_THROW(parseTrustedRuleClockRecord("{"), std::exception);
}

class TrustedRuleClockTest : public ::testing::Test {
protected:
    std::optional<Instant> now() { return testing::runTask(clock_.readTrustedRuleNow()); }
    bool advance(const char* time) { return testing::runTask(clock_.advanceTrustedRuleClock(testing::ruleTime(time))); }
    std::optional<std::string> stored() { return credentials_->read(kTrustedRuleClockTarget); }

    std::shared_ptr<MemoryCredentialStore> credentials_ = std::make_shared<MemoryCredentialStore>();
    testing::FakeClock system_{testing::ruleTime("2025-03-01T08:00:00.000Z")};
    // Declared last because it is built from the store and the system clock above. It keeps
    // following system_, so setNow changes what later readings return.
    TrustedRuleClock clock_{credentials_, system_};
};

TEST_F(TrustedRuleClockTest, NoRecordUntilAnAdvanceWritesOne) {
    EXPECT_FALSE(now());
    EXPECT_TRUE(advance("2025-03-01T07:59:00.000Z"));
    EXPECT_EQ(stored(), trustedRuleClockRecordJson(testing::ruleTime("2025-03-01T07:59:00.000Z")));
    // The device at 08:00:00 is a minute ahead of the stored 07:59:00, so its own time is the
    // trusted one.
    EXPECT_EQ(now(), system_.now());
}

TEST_F(TrustedRuleClockTest, TheStoredTimeOnlyMovesForward) {
    ASSERT_TRUE(advance("2025-03-01T08:00:00.000Z"));
    const std::size_t calls = credentials_->calls();
    EXPECT_TRUE(advance("2025-03-01T08:00:00.000Z"));  // equal: no write
    EXPECT_EQ(credentials_->calls(), calls + 1);
    EXPECT_FALSE(advance("2025-03-01T07:00:00.000Z"));
    // The refused step back to 07:00 must also leave the stored record as it was.
    EXPECT_EQ(parseTrustedRuleClockRecord(*stored()), testing::ruleTime("2025-03-01T08:00:00.000Z"));
    EXPECT_TRUE(advance("2025-03-01T09:00:00.000Z"));
    EXPECT_EQ(parseTrustedRuleClockRecord(*stored()), testing::ruleTime("2025-03-01T09:00:00.000Z"));
    // This time lies after the stored 09:00, so it is the local form that is refused and not a
    // step back.
    EXPECT_FALSE(testing::runTask(clock_.advanceTrustedRuleClock(testing::ruleTime("2025-03-02T00:00:00").toLocal())));
}

TEST_F(TrustedRuleClockTest, ADeviceALittleBehindTheServerKeepsTheServerTimeButNotFurther) {
    ASSERT_TRUE(advance("2025-03-01T08:00:00.000Z"));
    struct Case {
        const char* name;
        const char* system;
        std::optional<const char*> trusted;
    };
    // The limit of 300 seconds is inclusive: at 07:55:00 the stored 08:00:00 is still returned,
    // and one microsecond earlier there is no trusted time.
    const std::vector<Case> cases = {
        {"equal", "2025-03-01T08:00:00.000Z", "2025-03-01T08:00:00.000Z"},
        {"ahead", "2025-03-01T08:00:07.000Z", "2025-03-01T08:00:07.000Z"},
        {"one second behind", "2025-03-01T07:59:59.000Z", "2025-03-01T08:00:00.000Z"},
        {"300 s behind", "2025-03-01T07:55:00.000Z", "2025-03-01T08:00:00.000Z"},
        {"300 s and a microsecond behind", "2025-03-01T07:54:59.999999Z", std::nullopt},
        {"a day behind", "2025-02-28T08:00:00.000Z", std::nullopt},
    };
    for (const Case& c : cases) {
        // All cases share one stored time, so a reading must not save its answer. If the second
        // case stored 08:00:07, the third could no longer give 08:00:00.
        SCOPED_TRACE(c.name);
        system_.setNow(testing::ruleTime(c.system));
        const std::optional<Instant> trusted = now();
        // Ends the test when only one side has a value, so the expected time below is never
        // dereferenced while empty.
        ASSERT_EQ(trusted.has_value(), c.trusted.has_value());
        if (trusted) {
            EXPECT_EQ(*trusted, testing::ruleTime(*c.trusted));
        }
        EXPECT_EQ(testing::runTask(trustedRuleNowForEvaluation(clock_)), trusted);
    }
}

TEST_F(TrustedRuleClockTest, ABrokenRecordGivesNoTrustedNowAndNoAdvance) {
    // Valid JSON with the right format name but no server time, so it is the record's content that
    // fails.
    credentials_->plant(kTrustedRuleClockTarget, R"({"format":"nurv.secure_rule_clock.v1"})");
    EXPECT_FALSE(now());
    EXPECT_FALSE(advance("2025-03-01T09:00:00.000Z"));
    // The broken record stays as it is, even against a later server time, so damage is not
    // mistaken for an empty store.
    EXPECT_EQ(stored(), R"({"format":"nurv.secure_rule_clock.v1"})");
}

class TrustedRuleClockFileStoreTest : public testing::TempDirTest {};

TEST_F(TrustedRuleClockFileStoreTest, TheRecordSurvivesInTheFileCredentialStore) {
    // The test creates none of these nested folders itself, so the store has to cope with their
    // absence.
    const auto folder = tempDir() / "home" / ".config" / "NURV" / "credentials";
    testing::FakeClock system(testing::ruleTime("2025-03-01T08:00:00.000Z"));
    {
        // The inner scope destroys the first clock and its store before the second pair opens the
        // folder, so nothing is carried over in memory.
        TrustedRuleClock clock(std::make_shared<FileCredentialStore>(folder), system);
        ASSERT_TRUE(testing::runTask(clock.advanceTrustedRuleClock(testing::ruleTime("2025-03-01T08:10:00.000Z"))));
    }
    TrustedRuleClock again(std::make_shared<FileCredentialStore>(folder), system);
    EXPECT_FALSE(testing::runTask(again.readTrustedRuleNow()));  // 600 s behind
    // Now the device is 240 seconds behind, within the limit, so the stored 08:10:00 is returned
    // and not the device's 08:06:00.
    system.setNow(testing::ruleTime("2025-03-01T08:06:00.000Z"));
    EXPECT_EQ(testing::runTask(again.readTrustedRuleNow()), testing::ruleTime("2025-03-01T08:10:00.000Z"));
}

}  // namespace
}  // namespace nurv
