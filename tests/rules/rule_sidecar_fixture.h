#pragma once
// A rule runtime's surroundings for the tests: a temporary data folder, the
// fake server with the distribution route, the device clock, the credential
// store of the trusted clock and the high-water mark, and a device session
// the test can take away.

#include "core/net/api_client.h"
#include "core/platform/memory_credential_store.h"
#include "rule_distribution_fixture.h"
#include "rules/runtime/rule_sidecar_setup.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "core/net/http_test_support.h"

namespace nurv::testing {

// A credential store that runs a hook before each read (to change the
// folders in the middle of a step) and otherwise keeps values in memory.
class HookedCredentialStore final : public CredentialStore {
public:
    std::optional<std::string> read(std::string_view target) override {
        if (beforeRead) beforeRead(target);
        return inner_.read(target);
    }
    void write(std::string_view target, std::string_view bytes) override { inner_.write(target, bytes); }
    bool remove(std::string_view target) override { return inner_.remove(target); }
    std::function<void(std::string_view)> beforeRead;

private:
    MemoryCredentialStore inner_;
};

class RuleSidecarTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        api_ = std::make_unique<ApiClient>(configFor(server_.baseUrl()), fixedInstallationId, clock_);
    }
    void TearDown() override {
        api_.reset();
        TempDirTest::TearDown();
    }

    RuleSidecarOptions sidecarOptions() {
        RuleSidecarOptions options;
        options.dataFolder = tempDir();
        options.api = api_.get();
        options.deviceSession = [this] { return device_; };
        options.headKeyring = signer_.keyring();
        options.packageKeyring = signer_.keyring();
        options.pageKeyring = signer_.keyring();
        options.credentials = credentials_;
        options.clock = &clock_;
        options.freeSpaceProbe = [this](const std::filesystem::path&) { return freeBytes_; };
        options.requestIds = [this] {
            char id[40];
            std::snprintf(id, sizeof id, "4a5b6c7d-0000-4e8f-9a0b-%012d", ++requests_);
            return std::string(id);
        };
        return options;
    }
    std::unique_ptr<RuleSidecarController> openSidecar() { return runTask(openRuleSidecar(sidecarOptions())); }

    std::filesystem::path ruleRoot() const { return tempDir() / "nurv_rule_sidecar_v1"; }
    // A trusted clock record at the device's time, as an earlier online
    // step leaves it.
    void recordTrustedTime(Instant at) {
        TrustedRuleClock clock(credentials_, clock_);
        ASSERT_TRUE(runTask(clock.advanceTrustedRuleClock(at)));
    }

    RulePackageSigner signer_;
    FakeClock clock_{freshRuleTime()};
    FakeHttpServer server_;
    std::unique_ptr<ApiClient> api_;
    std::shared_ptr<HookedCredentialStore> credentials_ = std::make_shared<HookedCredentialStore>();
    std::optional<RuleDistributionCredentials> device_ = RuleDistributionCredentials{kTestDeviceId, kTestDeviceKey};
    int requests_ = 0;
    std::uintmax_t freeBytes_ = std::uintmax_t(64) << 30;
};

}  // namespace nurv::testing
