/*
 * Builds a VerifiedRuleStore whose folder, keyring, free-space figure and clock are set by the
 * test. SetUp first lets the base class make the temporary folder, then creates the store folder
 * in it and wires the store to members of the fixture. Tests plant or read raw files through the
 * helpers, and compute expected file names by parsing the signed text.
 */
#pragma once
// A verified rule store in a test's temporary folder, with the fixed-seed
// signing key of rule_package_fixture.h and a free-space probe the test
// sets.

#include "rule_package_fixture.h"
#include "rules/store/verified_rule_store.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace nurv::testing {

class RuleStoreTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        folder_ = tempDir() / "verified_snapshots";
        std::filesystem::create_directories(folder_);
        store_.folder = folder_;
        store_.packageKeyring = signer_.keyring();
        // The probe reads freeBytes_ at the call, so a test may change it after SetUp.
        store_.freeSpaceProbe = [this](const std::filesystem::path&) { return freeBytes_; };
        store_.clock = &clock_;
    }

    // The names in the store folder, the lock file left out.
    std::set<std::string> folderNames() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (name != ".verified_rules.lock") names.insert(name);
        }
        return names;
    }

    void writeFile(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the caller reads them.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

    static std::string readFile(const std::filesystem::path& path) {
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    static std::string packageName(const std::string& text) {
        const SignedRulePackage package = parseSignedRulePackage(text);
        return verifiedRulePackageFileName(package.revision(), package.contentSha256);
    }
    static std::string markerName(const std::string& text) {
        const SignedRulePackage package = parseSignedRulePackage(text);
        return verifiedRuleCommitFileName(package.revision(), package.contentSha256);
    }

    RulePackageSigner signer_;
    FakeClock clock_{freshRuleTime()};
    std::filesystem::path folder_;
    VerifiedRuleStore store_;
    // 64 GiB. The cast comes before the shift, as 64 << 30 does not fit a 32-bit int.
    std::uintmax_t freeBytes_ = std::uintmax_t(64) << 30;
};

}  // namespace nurv::testing
