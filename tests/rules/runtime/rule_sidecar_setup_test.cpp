// Opening the rule storage on a temporary data folder: the folders and the
// marker of a first start, a second start that changes nothing, the
// refusals of a folder this client does not own, and the providers the
// runtime calls at every step.

#include "rules/runtime/rule_sidecar_setup.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "rule_sidecar_fixture.h"

namespace nurv {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so that a line ending reaches the comparison unchanged on each platform.
std::string fileText(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

class RuleSidecarSetupTest : public testing::RuleSidecarTest {
protected:
    // Returns the message of the refusal, or an empty text when the storage opens. Another type of
    // exception is not caught and fails the test. The controller is dropped at once, so a later
    // call opens the folder anew.
    std::string openFailure() {
        try {
            openSidecar();
        } catch (const StateError& error) {
            return error.what();
        }
        return "";
    }
    fs::path marker() const { return ruleRoot() / "distribution_state" / kRuleStateRootMarkerName; }
    // Every path under the data folder with its size and change time.
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> tree() const {
        std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> entries;
        for (const auto& entry : fs::recursive_directory_iterator(tempDir())) {
            // Folders are entered with size 0, because file_size is not portable for them. The
            // change time is what reveals a file rewritten with the same bytes, which its size
            // would not show.
            entries[entry.path().string()] = {entry.is_regular_file() ? entry.file_size() : 0, entry.last_write_time()};
        }
        return entries;
    }
};

TEST_F(RuleSidecarSetupTest, AFirstStartCreatesTheStorageAndASecondChangesNothing) {
    ASSERT_NE(openSidecar(), nullptr);
    EXPECT_TRUE(fs::is_directory(ruleRoot() / "verified_snapshots"));
    EXPECT_TRUE(fs::is_directory(ruleRoot() / "distribution_state"));
    EXPECT_EQ(fileText(marker()), "nurv.rule_distribution_state_root.v1\n");
    // 36 characters and one line feed make 37 bytes. The size is checked apart from the text
    // because a marker of any other length is refused, as the 38-byte case below shows.
    EXPECT_EQ(fs::file_size(marker()), 37u);
    // The marker is the single entry, so its writing has left no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(ruleRoot() / "distribution_state"), fs::directory_iterator()), 1);

    const auto before = tree();
    // The first controller was destroyed at the end of its own statement, so this is a true second
    // start over existing folders.
    ASSERT_NE(openSidecar(), nullptr);
    EXPECT_EQ(tree(), before);
}

TEST_F(RuleSidecarSetupTest, AFolderThisClientDoesNotOwnIsRefused) {
    const fs::path state = ruleRoot() / "distribution_state";
    const struct Case {
        const char* name;
        // Runs after the storage root has been removed, so it must create the folders it needs
        // itself; opening an ofstream does not create them.
        std::function<void()> plant;
        const char* failure;
    } cases[] = {
        {"a file in place of verified_snapshots",
         [&] {
             fs::create_directories(ruleRoot());
             std::ofstream(ruleRoot() / "verified_snapshots") << "x";
         },
         "Unsafe NURV rule storage root."},
        {"a file in place of the storage root", [&] { std::ofstream(ruleRoot()) << "x"; },
         "Unsafe NURV rule storage root."},
        {"a distribution folder with a file and no marker",
         [&] {
             // A folder that already holds something is not adopted by adding a marker to it,
             // since its content may belong to someone else.
             fs::create_directories(state);
             std::ofstream(state / "notes.txt") << "x";
         },
         "Unmarked NURV rule state root."},
        {"a marker of 38 bytes",
         [&] {
             fs::create_directories(state);
             // The text begins with the right 37 bytes and has one line feed more, so a comparison
             // of the beginning alone would accept it.
             std::ofstream(state / kRuleStateRootMarkerName) << "nurv.rule_distribution_state_root.v1\n\n";
         },
         "Unsafe NURV rule state marker."},
        {"a marker with an upper-case letter",
         [&] {
             fs::create_directories(state);
             std::ofstream(state / kRuleStateRootMarkerName) << "Nurv.rule_distribution_state_root.v1\n";
         },
         "Unsafe NURV rule state marker."},
        {"a folder named like the marker", [&] { fs::create_directories(state / kRuleStateRootMarkerName); },
         "Unsafe NURV rule state marker."},
        {"a torn marker write left behind",
         [&] {
             fs::create_directories(state);
             // The name is the marker's with .tmp- and 16 hex digits, and the content stops after
             // 7 bytes. Unlike notes.txt, such a file does not count as foreign content, so a
             // start cut short does not block the next one.
             std::ofstream(state / (std::string(kRuleStateRootMarkerName) + ".tmp-00000000000000ab")) << "nurv.ru";
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins without a storage root, whether the last one left a folder or a plain
        // file there. The last case is not cleared away, and the checks after the loop look at its
        // result, so the torn write must stay last in the table.
        fs::remove_all(ruleRoot());
        c.plant();
        EXPECT_EQ(openFailure(), c.failure);
    }
    // The leftover of the torn write is gone and the marker is whole.
    EXPECT_EQ(std::distance(fs::directory_iterator(state), fs::directory_iterator()), 1);
    EXPECT_EQ(fileText(state / kRuleStateRootMarkerName), "nurv.rule_distribution_state_root.v1\n");
}

TEST_F(RuleSidecarSetupTest, TheDeviceCredentialsMustBeUsable) {
    // An empty failure text means that the credentials load. A missing session has its own
    // message, while a bad key or device id shares another. The key length is tested on both sides
    // of its limit: 4096 characters pass and 4097 do not.
    const struct Case {
        const char* name;
        std::optional<RuleDistributionCredentials> session;
        const char* failure;
    } cases[] = {
        {"usable", RuleDistributionCredentials{testing::kTestDeviceId, "key"}, ""},
        {"no device session", std::nullopt, "NURV rule device is unavailable."},
        {"a key with a trailing space", RuleDistributionCredentials{testing::kTestDeviceId, "key "},
         "Invalid signed rule distribution credentials."},
        {"an empty key", RuleDistributionCredentials{testing::kTestDeviceId, ""},
         "Invalid signed rule distribution credentials."},
        {"a key of 4097 characters", RuleDistributionCredentials{testing::kTestDeviceId, std::string(4097, 'k')},
         "Invalid signed rule distribution credentials."},
        {"a key of 4096 characters", RuleDistributionCredentials{testing::kTestDeviceId, std::string(4096, 'k')}, ""},
        {"an upper-case device id", RuleDistributionCredentials{"5D3C2B1A-0F9E-4D8C-9B7A-6E5F4D3C2B1A", "key"},
         "Invalid signed rule distribution credentials."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failure;
        try {
            const RuleDistributionCredentials loaded =
                testing::runTask(loadRuleDistributionCredentials([&] { return c.session; }));
            // Reached only when the load did not throw. The case without a session throws before
            // this, so the optional is not read while empty.
            EXPECT_EQ(loaded.deviceKey, c.session->deviceKey);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        EXPECT_EQ(failure, c.failure);
    }
}

TEST_F(RuleSidecarSetupTest, TheTrustedNowIsRequiredFromTheClock) {
    auto clock = std::make_shared<TrustedRuleClock>(credentials_, clock_);
    std::string failure;
    try {
        // The device clock has a time, but no trusted time has been recorded yet, so the call must
        // throw and not fall back on the device's own.
        testing::runTask(requireTrustedRuleNow(*clock));
    } catch (const StateError& error) {
        failure = error.what();
    }
    EXPECT_EQ(failure, "NURV trusted clock unavailable.");
    recordTrustedTime(clock_.now());
    // The fake clock has not moved since the recording, so the trusted time equals its reading
    // exactly.
    EXPECT_EQ(testing::runTask(requireTrustedRuleNow(*clock)), clock_.now());
}

}  // namespace
}  // namespace nurv
