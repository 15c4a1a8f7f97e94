#pragma once
// The cash section in the shell's workspace: the point's shift panel above
// the cash screen. The screen's properties come from the shell's cash
// history (the chosen period, its pages and loading flags, else the scoped
// data of today), its row actions from the cash flows and its rights from
// the signed-in login; the chosen period goes to `refreshCashScreenPeriod`.

#include "cash/shifts/screens/cash_screen.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

namespace nurv {

class AppShellRuntime;
class CashShiftShellServices;
struct LoginRecord;

// The rights of the journals for the login on the backend.
CashJournalRights cashJournalRightsOf(const LoginRecord* login, bool nextBackend);

// The screen's data as handed over last, with the shell's change stamp of
// it: while the stamp stays, the same pointer is handed again and the
// screen keeps its rows.
struct CashScreenDataMemo {
    std::vector<std::int64_t> stamp;
    std::shared_ptr<const CashListBundle> data;
};

// The screen's properties over the shell now; dialogs open over `context`.
// With a memo the data is copied only when its stamp moved.
CashScreenProps cashScreenPropsOf(const std::shared_ptr<CashShiftShellServices>& services, QPointer<QWidget> context,
                                  CashScreenDataMemo* memo = nullptr);

// Sets the runtime's cash section screen to the panel and the cash screen,
// refreshed in place when the workspace lists change.
void installCashSectionWorkspace(const std::shared_ptr<CashShiftShellServices>& services);

}  // namespace nurv
