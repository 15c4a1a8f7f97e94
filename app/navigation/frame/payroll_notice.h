#pragma once
// What the payroll section shows while its data is incomplete: the notice
// card in place of the screen (legacy backend before the full load), or the
// progress strip and warning banner laid over the screen.

#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kPayrollDataErrorKey = "payroll-data-error";
inline constexpr const char* kPayrollDataLoadingKey = "payroll-data-loading";
inline constexpr const char* kPayrollDataRefreshingKey = "payroll-data-refreshing";

struct PayrollLoadState {
    bool nextBackend = false;
    bool fullDataLoaded = false;
    bool loadRunning = false;
    std::optional<std::string> errorText;
    bool busy = false;
};

enum class PayrollNoticeIcon { progress, error, payments };

struct PayrollNoticeCard {
    std::string key;
    PayrollNoticeIcon icon = PayrollNoticeIcon::payments;
    std::string title;
    bool retryShown = false;
    bool retryEnabled = false;
};

// The card, or none when the payroll screen itself is shown (full data
// loaded, or the next backend).
std::optional<PayrollNoticeCard> payrollNoticeCard(const PayrollLoadState& state);

struct PayrollScreenOverlays {
    bool refreshing = false;            // the progress strip keyed "payroll-data-refreshing"
    std::optional<std::string> banner;  // the warning banner's text
};
// The layers over the payroll screen; none in the next backend.
PayrollScreenOverlays payrollScreenOverlays(const PayrollLoadState& state);

inline constexpr const char* kPayrollNoticeBody = "Суммы появятся только после полной загрузки ремонтов и запчастей.";

}  // namespace nurv
