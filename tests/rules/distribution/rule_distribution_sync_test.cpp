// One distribution step against the fake server, for a table of deliveries
// and local states: each gives its outcome, and what it stored stays stored.

#include "rules/distribution/rule_distribution_sync.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "rule_sidecar_fixture.h"

namespace nurv {
namespace {

namespace fs = std::filesystem;
using Outcome = RuleDistributionOutcome;

class RuleDistributionSyncTest : public testing::RuleSidecarTest {
protected:
    // A second store over the folders the controller uses, so a case can commit a head before the
    // step runs. It has no free-space probe, and thus freeBytes_ does not affect it.
    RuleDistributionHeadStore headStore() const {
        return RuleDistributionHeadStore{
            caseRoot_ / "distribution_state", caseRoot_ / "verified_snapshots", signer_.keyring(), {}, &clock_};
    }
    // The edit is applied before signing, so the head stays valid. The check is needed because
    // calling an empty std::function throws.
    std::string headOf(const std::vector<std::string>& chain, std::size_t revision,
                       const std::function<void(Json&)>& edit = {}) const {
        Json document = testing::distributionHeadDocumentFor(signer_, chain.at(revision - 1));
        if (edit) edit(document);
        return testing::signHead(signer_, document);
    }
    // Re-signs the answer's page after `edit`, with `signer`.
    static void editPage(Json& answer, const testing::RulePackageSigner& signer,
                         const std::function<void(Json&)>& edit) {
        // The page travels as text inside the answer, so it is parsed, edited and signed again.
        // With the fixture's signer the outcome comes from the edit; with a stranger and an edit
        // that does nothing, from the signature.
        Json page = Json::parse(answer.at("signed_page").get<std::string>());
        edit(page);
        answer["signed_page"] = testing::signPage(signer, page);
    }

    fs::path caseRoot_;  // the rule storage of the running case
    std::unique_ptr<RuleSidecarController> controller_;
};

TEST_F(RuleDistributionSyncTest, EachDeliveryGivesItsOutcome) {
    const testing::RulePackageSigner stranger(9);
    // prepare runs once the controller is open and sets up the local state; edit changes the
    // answer the server gives to the step. No served packages means that the server answers 503.
    struct Case {
        const char* name;
        int servedPackages;
        std::function<void(const std::vector<std::string>&)> prepare;
        std::function<void(Json&)> edit;
        Outcome outcome;
        // Counted for the tested step alone. Without a device session the step must not call the
        // server at all, hence the 0 in that case.
        std::size_t requests = 1;
    };
    const auto none = [](const std::vector<std::string>&) {};
    // Separates the two cases without a server: with a trusted time recorded the step can report
    // that no head was observed, without one it stops at the clock.
    const auto trustedClock = [this](const std::vector<std::string>&) { recordTrustedTime(clock_.now()); };
    const Case cases[] = {
        {"a first delivery", 3, none, {}, Outcome::onlineAtHeadFresh},
        {"a head older than the committed head",
         2,
         [this](const std::vector<std::string>& chain) {
             // The server offers two packages, so its head is of revision 2 while revision 3 is
             // already committed. The committed head comes from a chain of its own, because the
             // served chain has no third package.
             acceptDistributionHead(headStore(), headOf(testing::signedRuleChain(signer_, 3), 3),
                                    testing::freshRuleTime());
             static_cast<void>(chain);
         },
         {},
         Outcome::replayRejected},
        {"another head at the committed revision",
         3,
         [this](const std::vector<std::string>& chain) {
             // A valid head for the same revision 3 with another snapshot id: the served head is
             // neither older nor newer, only different, which is a fork and not a replay.
             acceptDistributionHead(
                 headStore(),
                 headOf(chain, 3, [](Json& d) { d["snapshot_id"] = "0f8e4a52-6d1b-4c3e-9a7f-999999999999"; }),
                 testing::freshRuleTime());
         },
         {},
         Outcome::forkRejected},
        {"a last page that says it is not", 3, none,
         [this](Json& a) { editPage(a, signer_, [](Json& p) { p["is_last_page"] = false; }); }, Outcome::gapRejected},
        {"two packages for a page of three items", 3, none, [](Json& a) { a["signed_packages"].erase(2); },
         Outcome::replayRejected},
        {"a package in the wrong place", 3, none, [](Json& a) { a["signed_packages"][2] = a["signed_packages"][1]; },
         Outcome::payloadMismatch},
        {"a head signed by another key", 3, none,
         [&](Json& a) {
             // The members stay as the server sent them; only the key behind the signature
             // changes.
             Json head = Json::parse(a.at("signed_head").get<std::string>());
             a["signed_head"] = testing::signHead(stranger, head);
         },
         Outcome::invalidHead},
        {"a page signed by another key", 3, none, [&](Json& a) { editPage(a, stranger, [](Json&) {}); },
         Outcome::invalidPage},
        {"the head store changed during the evaluation",
         3,
         [this](const std::vector<std::string>&) {
             // Changes the folder in the middle of the step: the hook runs just before the
             // high-water value is read from the credential store and plants an entry that makes
             // the head store refuse each operation. Reads of other targets leave the folder
             // alone.
             const fs::path folder = caseRoot_ / "distribution_state";
             credentials_->beforeRead = [folder](std::string_view target) {
                 if (target == kSecureRuleHighWaterTarget) std::ofstream(folder / "notes.txt") << "x";
             };
         },
         {},
         Outcome::observedHeadChangedLegacyOnly},
        {"no server and no observed head", 0, trustedClock, {}, Outcome::offlineNoObservedHead},
        {"no server and no trusted clock", 0, none, {}, Outcome::trustedClockRejected},
        {"no device session",
         3,
         [this](const std::vector<std::string>&) {
             // The trusted time is recorded so that the missing session, and not the clock,
             // decides the outcome.
             recordTrustedTime(clock_.now());
             device_.reset();
         },
         {},
         Outcome::offlineNoObservedHead,
         0},
        {"too little free space for the head",
         3,
         [this](const std::vector<std::string>&) { freeBytes_ = 1 << 20; },
         {},
         Outcome::capacityLegacyOnly},
        {"a step at the head already", 3,
         [this](const std::vector<std::string>&) {
             // A complete first step brings the local state up to the head. Its request is cleared
             // before the tested step, and the edit is set only after it, so the check for an
             // empty package list sees the second answer alone.
             testing::runTask(controller_->restartRuleSidecarRefresh());
             clock_.advance(std::chrono::minutes(1));
         },
         [](Json& a) { EXPECT_TRUE(a.at("signed_packages").empty()); }, Outcome::onlineAtHeadFresh},
        {"a server behind the trusted clock",
         3,
         [this](const std::vector<std::string>&) { recordTrustedTime(clock_.now() + std::chrono::seconds(1)); },
         {},
         Outcome::offlineFreshLkg},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a data folder, credential store and route of its own.
        credentials_ = std::make_shared<testing::HookedCredentialStore>();
        // Puts back what the case without a session or the one with little space took away.
        device_ = RuleDistributionCredentials{testing::kTestDeviceId, testing::kTestDeviceKey};
        freeBytes_ = std::uintmax_t(64) << 30;
        const fs::path caseFolder = tempDir() / std::to_string(++index);
        fs::create_directory(caseFolder);
        // Asked for after the replacements above, so the options are made from this case's
        // credential store and device.
        RuleSidecarOptions options = sidecarOptions();
        options.dataFolder = caseFolder;
        controller_ = testing::runTask(openRuleSidecar(options));
        caseRoot_ = caseFolder / "nurv_rule_sidecar_v1";
        // A chain needs at least one package even when nothing is served, since prepare is handed
        // its packages in each case.
        testing::DistributionChain chain(signer_, std::max(c.servedPackages, 1), clock_);
        if (c.servedPackages > 0) {
            chain.serveOn(server_);
        } else {
            // The server is shared by all cases, so the route of the case before must be replaced,
            // not just left unset.
            server_.route("GET", "/api/nurv-rules/distribution", testing::FakeResponse::json(503, Json::object()));
        }
        // The order matters: prepare may run a step of its own, which must see the unedited
        // answer, and the requests it made are dropped before the counted step.
        c.prepare(chain.packages());
        chain.setAnswerEdit(c.edit);
        server_.clearRequests();
        const std::optional<RuleSidecarRefreshResult> result =
            testing::runTask(controller_->restartRuleSidecarRefresh());
        // Ends the whole test on a missing result, as the next line reads through it.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->outcome, c.outcome);
        EXPECT_EQ(server_.requestCount(), c.requests);
    }
}

}  // namespace
}  // namespace nurv
