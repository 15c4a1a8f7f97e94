#include "shell/state/catalog_delivery_refresh.h"

#include "shell/state/app_shell_state.h"
#include "shell/state/periodic_workspace_timer.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/settle_task.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {

namespace {

CatalogDocument documentOf(std::string kind, std::int64_t revision) {
    CatalogDocument document;
    document.organizationId = "org-1";
    document.kind = std::move(kind);
    document.revision = revision;
    return document;
}

class RecordingSource final : public CatalogDeliverySource {
public:
    QCoro::Task<std::optional<std::map<std::string, std::int64_t>>> headRevisions() override {
        ++headCalls;
        if (headsFail) throw std::runtime_error("heads down");
        co_return std::optional<std::map<std::string, std::int64_t>>(heads);
    }
    QCoro::Task<CatalogDelivery> fetchWithCachedFallback(std::string kind) override {
        fetched.push_back(kind);
        if (kind == failingKind) throw std::runtime_error("bad signature");
        co_return CatalogDelivery{documentOf(kind, heads ? heads->at(kind) : 0), kind != storedOnlyKind};
    }

    std::optional<std::map<std::string, std::int64_t>> heads;
    bool headsFail = false;
    std::string failingKind;
    std::string storedOnlyKind;
    std::vector<std::string> fetched;
    int headCalls = 0;
};

}  // namespace

class CatalogDeliveryRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell.session.loginRecord = LoginRecord{};
        shell.session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        shell.catalogDeliverySource = [this]() -> CatalogDeliverySource* { return &source; };
        shell.workspaceHooks.isMounted = [this]() { return shell.mounted(); };
    }
    void refresh() { settleOnClock(clock, refreshCatalogDeliveries(&shell)); }

    FakeClock clock;
    AppShellState shell{clock};
    RecordingSource source;
    std::vector<std::string> log;
};

TEST_F(CatalogDeliveryRefreshTest, FetchesEveryKindWhoseRevisionDiffers) {
    shell.workspace.catalogRevisions = {{"kassa", 4}, {"menu", 2}, {"status", 7}};
    // kassa moved on, menu unchanged, "other" never applied, status absent
    // from the heads.
    source.heads = std::map<std::string, std::int64_t>{{"kassa", 5}, {"menu", 2}, {"other", 1}};
    refresh();
    EXPECT_EQ(source.fetched, (std::vector<std::string>{"kassa", "other"}));
    EXPECT_EQ(shell.workspace.catalogRevisions.at("kassa"), 5);
    ASSERT_TRUE(shell.workspace.registerCatalog.has_value());
    EXPECT_EQ(shell.workspace.registerCatalog->revision, 5);
    EXPECT_FALSE(shell.catalogDeliveryRunning);
    // kassa is applied now; a kind no applier records is asked again.
    source.fetched.clear();
    refresh();
    EXPECT_EQ(source.fetched, (std::vector<std::string>{"other"}));
    EXPECT_TRUE(log.empty());
}

// A server whose catalogues hold no register one has no register bound to
// any point: the register actions are not offered. A register catalogue
// held from before is kept.
TEST_F(CatalogDeliveryRefreshTest, ListedCataloguesWithoutRegistersBindNoRegister) {
    source.heads = std::map<std::string, std::int64_t>{};
    refresh();
    ASSERT_TRUE(shell.workspace.registerCatalog.has_value());
    EXPECT_EQ(shell.workspace.registerCatalog->kind, "kassa");
    EXPECT_TRUE(shell.workspace.registerCatalog->entries.empty());

    shell.workspace.registerCatalog = documentOf("kassa", 9);
    source.heads = std::map<std::string, std::int64_t>{{"menu", 1}};
    refresh();
    ASSERT_TRUE(shell.workspace.registerCatalog.has_value());
    EXPECT_EQ(shell.workspace.registerCatalog->revision, 9);
}

TEST_F(CatalogDeliveryRefreshTest, StoredCopyIsNotApplied) {
    source.heads = std::map<std::string, std::int64_t>{{"kassa", 3}};
    source.storedOnlyKind = "kassa";
    refresh();
    EXPECT_EQ(source.fetched, (std::vector<std::string>{"kassa"}));
    EXPECT_FALSE(shell.workspace.catalogRevisions.contains("kassa"));
    EXPECT_FALSE(shell.workspace.registerCatalog.has_value());
}

TEST_F(CatalogDeliveryRefreshTest, FirstFailureStopsTheRunAndIsLogged) {
    source.heads = std::map<std::string, std::int64_t>{{"alpha", 1}, {"beta", 1}, {"gamma", 1}};
    source.failingKind = "beta";
    refresh();
    EXPECT_EQ(source.fetched, (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(log, (std::vector<std::string>{"catalog delivery skipped: bad signature"}));
    EXPECT_FALSE(shell.catalogDeliveryRunning);
}

TEST_F(CatalogDeliveryRefreshTest, NoHeadsEndsSilently) {
    source.headsFail = true;
    refresh();
    source.headsFail = false;
    source.heads.reset();
    refresh();
    EXPECT_EQ(source.headCalls, 2);
    EXPECT_TRUE(source.fetched.empty());
    EXPECT_FALSE(shell.workspace.registerCatalog.has_value());
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(shell.catalogDeliveryRunning);
}

TEST_F(CatalogDeliveryRefreshTest, SkipsWithoutLoginSourceOrWhileRunning) {
    source.heads = std::map<std::string, std::int64_t>{{"status", 1}};
    shell.catalogDeliveryRunning = true;
    refresh();
    shell.catalogDeliveryRunning = false;
    shell.session.loginRecord.reset();
    refresh();
    shell.session.loginRecord = LoginRecord{};
    shell.catalogDeliverySource = []() -> CatalogDeliverySource* { return nullptr; };
    refresh();
    EXPECT_EQ(source.headCalls, 0);
}

TEST_F(CatalogDeliveryRefreshTest, WorkspaceTimerStartsItsStepsInOrderEvery45Seconds) {
    source.heads = std::map<std::string, std::int64_t>{};
    std::vector<std::string> steps;
    WorkspaceTickSteps tick;
    tick.autoSyncFlush = [&steps]() { steps.push_back("flush"); };
    tick.refreshSignedCommonSettings = [&steps](std::int64_t generation) {
        steps.push_back("settings " + std::to_string(generation));
    };
    tick.partnerWithdrawalAlerts = [&steps]() { steps.push_back("partners"); };
    tick.passportChangeNotices = [&steps]() { steps.push_back("passports"); };
    shell.session.loginGeneration = 3;
    startPeriodicWorkspaceTimer(shell, tick);
    clock.advance(std::chrono::seconds(44));
    EXPECT_TRUE(steps.empty());
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(steps, (std::vector<std::string>{"flush", "settings 3", "partners", "passports"}));
    EXPECT_EQ(source.headCalls, 1);
    clock.advance(std::chrono::seconds(45));
    EXPECT_EQ(steps.size(), 8u);
    shell.cancelTimers();
    clock.advance(std::chrono::seconds(90));
    EXPECT_EQ(steps.size(), 8u);
}

}  // namespace nurv::testing
