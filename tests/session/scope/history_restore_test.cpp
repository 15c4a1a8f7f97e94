// Why a history restore after reconnection has gone stale, tested in order,
// and its two notices.

#include "session/scope/history_restore.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(HistoryRestoreTest, StaleReasonsAreTestedInOrder) {
    HistoryRestore restore;
    restore.loginGeneration = 3;
    restore.section = AppSection::rental;
    restore.rentalEpoch = 5;
    restore.host = "host-a";
    const auto current = [&] {
        HistoryRestoreShell shell;
        shell.currentToken = restore.token;
        shell.loginGeneration = 3;
        shell.section = AppSection::rental;
        shell.rentalEpoch = 5;
        shell.host = "host-a";
        return shell;
    };
    EXPECT_TRUE(isProtectedReadCurrent(restore, current()));

    // Each row changes everything from its own reason on, so the reason
    // named is the first one in the order.
    struct Case {
        const char* reason;
        std::function<void(HistoryRestoreShell&)> change;
    };
    const std::vector<Case> cases = {
        {"unmounted", [](HistoryRestoreShell& s) { s.mounted = false; }},
        {"cancelled", [&](HistoryRestoreShell&) { restore.token->cancel(); }},
        {"request_replaced", [](HistoryRestoreShell& s) { s.currentToken = std::make_shared<HistoryRestoreToken>(); }},
        {"login_changed", [](HistoryRestoreShell& s) { s.loginGeneration = 4; }},
        {"section_changed", [](HistoryRestoreShell& s) { s.section = AppSection::cash; }},
        {"rental_epoch_changed", [](HistoryRestoreShell& s) { s.rentalEpoch = 6; }},
        {"rental_route_present", [](HistoryRestoreShell& s) { s.rentalRoutePresent = true; }},
        {"host_changed", [](HistoryRestoreShell& s) { s.host = "host-b"; }},
    };
    for (std::size_t first = 0; first < cases.size(); ++first) {
        SCOPED_TRACE(cases[first].reason);
        restore.token->cancelled = false;
        HistoryRestoreShell shell = current();
        for (std::size_t i = first; i < cases.size(); ++i) cases[i].change(shell);
        EXPECT_EQ(protectedReadStaleReason(restore, shell), std::optional<std::string>(cases[first].reason));
        EXPECT_FALSE(isProtectedReadCurrent(restore, shell));
    }
}

TEST(HistoryRestoreTest, NoticesMoveTheCounterEvenWithTheSameText) {
    SessionShellState shell;
    EXPECT_EQ(historyRestoreFailedNotice(shell), kHistoryRestoreFailedText);
    EXPECT_EQ(historyRestoreFailedNotice(shell), kHistoryRestoreFailedText);
    EXPECT_EQ(shell.statusNoticeCounter, 2);
    EXPECT_EQ(historyAccessUnconfirmedNotice(shell), kHistoryAccessUnconfirmedText);
    EXPECT_EQ(shell.statusNotice, kHistoryAccessUnconfirmedText);
    EXPECT_EQ(shell.statusNoticeCounter, 3);
}

}  // namespace
}  // namespace nurv
