#pragma once
// A workspace shell for the scoped refresh and load-more tests: its scoped
// point can change between two reads of it, and it records what was asked
// of it (income reads, notices, follow-ups).

#include "cache/lists/workspace_lists_shell.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nurv::testing {

// A shell whose scoped point can change between two reads of it, and which
// records what the refreshes asked of it.
class RecordingShell : public virtual WorkspaceListsShell {
public:
    std::optional<RentalPoint> point;
    std::deque<std::optional<RentalPoint>> laterPoints;  // handed out after the first read
    WorkspaceLists lists;
    std::vector<std::set<std::string>> incomeRequests;
    int onlineKeyCollections = 0;
    int refreshGenerationBumps = 0;

    std::optional<RentalPoint> scopedPointOfWorkspace() override {
        std::optional<RentalPoint> current = point;
        if (!laterPoints.empty()) {
            point = laterPoints.front();
            laterPoints.pop_front();
        }
        return current;
    }
    WorkspaceLists& workspaceLists() override { return lists; }
    std::vector<CashIncomeRecord> listRentalIncomeOperations(const std::set<std::string>& groupIds,
                                                             const std::map<std::string, RentalPoint>&) override {
        incomeRequests.push_back(groupIds);
        if (duringIncomeRead) std::exchange(duringIncomeRead, nullptr)();
        CashIncomeRecord income;
        income.id = 5;
        return {income};
    }
    std::vector<ClientPhotoOutboxRow> listClientPhotoOutbox() override { return photoQueue; }
    void collectOnlineRequestKeys() override { ++onlineKeyCollections; }
    void bumpWorkspaceRefreshGeneration() override { ++refreshGenerationBumps; }
    bool usesNextBackend() override { return nextBackend; }
    bool isShellOpen() override {
        if (duringOpenCheck) std::exchange(duringOpenCheck, nullptr)();
        return open;
    }
    void showStatusNotice(const std::string& text) override { notices.push_back(text); }
    void appendDebugLog(const std::string& line) override { logLines.push_back(line); }

    std::vector<ClientPhotoOutboxRow> photoQueue;
    bool nextBackend = true;
    bool open = true;
    std::vector<std::string> notices;
    std::vector<std::string> logLines;
    // Runs inside the next income read, as a reload or a failure would.
    std::function<void()> duringIncomeRead;
    // Runs inside the next check that the shell is open, which a history
    // page makes once its rows are read.
    std::function<void()> duringOpenCheck;
};

}  // namespace nurv::testing
