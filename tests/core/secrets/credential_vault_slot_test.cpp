#include "core/secrets/credential_vault_slot.h"
#include "core/base/errors.h"
#include "core/platform/file_credential_store.h"
#include "core/platform/memory_credential_store.h"

#include "support/async_test.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace nurv {
namespace {

namespace fs = std::filesystem;
using testing::runTask;

const std::string kHighWater = "NURV/Stable/ClientPilot/RuntimeBinding/v1/high-water";

template <typename Fn>
std::string errorText(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "<no error>";
}

std::string repeat(const std::string& unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

class CredentialVaultSlotTest : public testing::TempDirTest {
protected:
    fs::path folder() const { return tempPath("config") / "NURV" / "credentials"; }
    std::shared_ptr<FileCredentialStore> fileStore() const { return std::make_shared<FileCredentialStore>(folder()); }
    static fs::perms mode(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }
};

TEST_F(CredentialVaultSlotTest, WritesReadsAndReplacesValuesInFiles) {
    const CredentialVaultSlot slot(kHighWater, fileStore());
    EXPECT_EQ(runTask(slot.readCredentialSlot()), std::nullopt);  // never written, folder missing

    runTask(slot.writeCredentialSlot("{\"sequence\":1}"));
    EXPECT_EQ(runTask(slot.readCredentialSlot()), "{\"sequence\":1}");
    runTask(slot.writeCredentialSlot("{\"sequence\":2}"));
    EXPECT_EQ(runTask(slot.readCredentialSlot()), "{\"sequence\":2}");

    // A new store over the same folder sees the value.
    EXPECT_EQ(runTask(CredentialVaultSlot(kHighWater, fileStore()).readCredentialSlot()), "{\"sequence\":2}");
    // Another target is another value.
    EXPECT_EQ(runTask(CredentialVaultSlot("NURV/Stable/RuleSidecar/v1/high-water", fileStore()).readCredentialSlot()),
              std::nullopt);
}

TEST_F(CredentialVaultSlotTest, FilesAreOwnerOnlyAndNamedSafelyForAnyTarget) {
    const auto store = fileStore();
    const std::string targets[] = {
        kHighWater, "../../etc/passwd", "Учёт/точка/№1",
        repeat("ж", kCredentialTargetMaxUnits),  // 256 units, 512 bytes
    };
    for (const std::string& target : targets) {
        runTask(CredentialVaultSlot(target, store).writeCredentialSlot("value of " + target));
    }
    for (const std::string& target : targets) {
        EXPECT_EQ(runTask(CredentialVaultSlot(target, store).readCredentialSlot()), "value of " + target);
    }

    EXPECT_EQ(mode(folder()), fs::perms::owner_all);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder())) {
        ++files;
        EXPECT_TRUE(std::regex_match(entry.path().filename().string(), std::regex("[0-9a-f]{64}\\.credential")))
            << entry.path();
        EXPECT_EQ(mode(entry.path()), fs::perms::owner_read | fs::perms::owner_write) << entry.path();
    }
    EXPECT_EQ(files, std::size(targets));
    EXPECT_FALSE(fs::exists(tempPath("etc")));
}

TEST_F(CredentialVaultSlotTest, RemoveDeletesTheValue) {
    const auto store = fileStore();
    EXPECT_FALSE(store->remove(kHighWater));
    store->write(kHighWater, "1");
    EXPECT_TRUE(store->remove(kHighWater));
    EXPECT_EQ(store->read(kHighWater), std::nullopt);
    EXPECT_TRUE(fs::is_empty(folder()));
}

TEST_F(CredentialVaultSlotTest, ValueSizesAreCheckedInUtf8BytesBeforeTheStore) {
    const auto memory = std::make_shared<MemoryCredentialStore>();
    for (const std::shared_ptr<CredentialStore>& store :
         {std::static_pointer_cast<CredentialStore>(memory), std::static_pointer_cast<CredentialStore>(fileStore())}) {
        const CredentialVaultSlot slot(kHighWater, store);
        const std::string largest(kCredentialValueMaxBytes, 'a');
        runTask(slot.writeCredentialSlot(largest));
        EXPECT_EQ(runTask(slot.readCredentialSlot()), largest);
    }

    const std::size_t callsBefore = memory->calls();
    const CredentialVaultSlot slot(kHighWater, memory);
    for (const std::string& refused : {std::string(), std::string(kCredentialValueMaxBytes + 1, 'a'),
                                       repeat("я", 1100)}) {  // 1100 characters, 2200 bytes
        EXPECT_EQ(errorText([&] { runTask(slot.writeCredentialSlot(refused)); }),
                  "Protected NURV value has an unsafe size.")
            << refused.size();
    }
    EXPECT_THROW(runTask(slot.writeCredentialSlot("\xff")), ArgumentError);
    EXPECT_EQ(memory->calls(), callsBefore);

    // The store itself keeps the limit for callers that bypass the slot.
    EXPECT_THROW(fileStore()->write(kHighWater, std::string(kCredentialValueMaxBytes + 1, 'a')), ArgumentError);
}

TEST_F(CredentialVaultSlotTest, StoredValuesOfUnsafeSizeOrEncodingAreRefusedOnRead) {
    const auto store = fileStore();
    const CredentialVaultSlot slot(kHighWater, store);
    runTask(slot.writeCredentialSlot("x"));
    const fs::path file = store->fileFor(kHighWater);

    const struct {
        std::string bytes;
        std::optional<std::string> expected;  // nothing: a FormatError
    } cases[] = {
        {std::string(kCredentialValueMaxBytes + 1, 'a'), std::nullopt},
        {std::string(100000, 'a'), std::nullopt},
        {"\xc3\x28", std::nullopt},
        {"", std::string()},
    };
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        if (c.expected) {
            EXPECT_EQ(runTask(slot.readCredentialSlot()), c.expected);
        } else {
            EXPECT_THROW(runTask(slot.readCredentialSlot()), FormatError) << c.bytes.size();
        }
    }

    const auto memory = std::make_shared<MemoryCredentialStore>();
    memory->plant(kHighWater, std::string(kCredentialValueMaxBytes + 1, 'a'));
    EXPECT_EQ(errorText([&] { runTask(CredentialVaultSlot(kHighWater, memory).readCredentialSlot()); }),
              "Protected NURV value has an unsafe size.");
}

TEST_F(CredentialVaultSlotTest, TargetsAreOneTo256Utf16Units) {
    const auto store = std::make_shared<MemoryCredentialStore>();
    EXPECT_NO_THROW(CredentialVaultSlot(std::string(256, 't'), store));
    EXPECT_NO_THROW(CredentialVaultSlot(repeat("ё", 256), store));
    for (const std::string& target : {std::string(), std::string(257, 't'), repeat("😀", 129)}) {
        EXPECT_EQ(errorText([&] { CredentialVaultSlot slot(target, store); }), "Unsafe credential target.")
            << target.size();
    }
    EXPECT_THROW(fileStore()->read(std::string(257, 't')), ArgumentError);
}

TEST_F(CredentialVaultSlotTest, FileSystemFailuresAreReportedWithTheirCode) {
    fs::create_directories(folder().parent_path());
    std::ofstream(folder()) << "a file where the folder should be";
    const CredentialVaultSlot slot(kHighWater, fileStore());
    try {
        runTask(slot.writeCredentialSlot("1"));
        ADD_FAILURE() << "no error";
    } catch (const OperatingSystemError& error) {
        EXPECT_EQ(error.message(), "CredWriteW failed");
        EXPECT_NE(error.code(), 0);
    }

    // A folder in a value file's place cannot be read as a value.
    fs::remove(folder());
    const auto store = fileStore();
    fs::create_directories(store->fileFor(kHighWater));
    try {
        runTask(CredentialVaultSlot(kHighWater, store).readCredentialSlot());
        ADD_FAILURE() << "no error";
    } catch (const OperatingSystemError& error) {
        EXPECT_EQ(error.message(), "CredReadW failed");
        EXPECT_NE(error.code(), 0);
    }
}

}  // namespace
}  // namespace nurv
