#pragma once
// The confirmed partner rental summary of the workspace's point and the
// reports' period, as the reports show it: read from the settings table,
// where the partner settlement refresh keeps it, or a line that says why
// there is none.

#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/enums/enums_core.h"

#include <functional>
#include <optional>
#include <string>

namespace nurv {

class AppShellRuntime;
class MainDatabase;

inline constexpr const char* kPartnerSummaryChoosePoint = "Партнёрский прокат: выбери точку и период для сверки.";
inline constexpr const char* kPartnerSummaryAccountChanged =
    "Учётная запись изменилась. Партнёрские расчёты не включены.";
inline constexpr const char* kPartnerSummaryNotLoaded =
    "Партнёрский прокат: подтверждённая сводка за этот период ещё не загружена.";
inline constexpr const char* kPartnerSummaryUnconfirmed =
    "Партнёрский прокат: требуется сверка, суммы не подтверждены.";

struct PartnerSummarySources {
    BackendKind backend = BackendKind::next;
    MainDatabase* database = nullptr;
    // The signed-in account's id and its sign-in generation, asked before and
    // after the read; an empty id: nobody is signed in.
    std::function<std::string()> accountKey;
    std::function<std::string()> accountId;
    std::optional<RentalPoint> point;
    std::optional<Instant> periodFrom;
    std::optional<Instant> periodTo;
};

// "partner.point.summary:" account ":" point ":" start ":" end: the local
// midnights of the first day and of the day after the last, in UTC.
std::string partnerPointSummaryKey(const std::string& account, const std::string& pointServerId, const Instant& from,
                                   const Instant& to);

// The summary text; a stored value that is no object or holds an amount that
// is not a two-decimal text fails with its format error.
std::string loadPartnerPointSummary(const PartnerSummarySources& sources);
// The same for the shell's point, reports period and account.
std::string loadPartnerPointSummary(AppShellRuntime& runtime);

}  // namespace nurv
