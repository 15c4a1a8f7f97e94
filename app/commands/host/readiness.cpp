#include "commands/host/readiness.h"

#include "core/base/exception_text.h"
#include "core/base/text.h"
#include "core/errors/errors_pilot.h"

#include <array>
#include <string_view>

namespace nurv {

namespace {

constexpr std::array<std::string_view, 3> kReadinessBusyMarks = {"database is locked", "sqlite_busy", "sqlite_locked"};

bool readinessDrainRecovery(const ClientPilotStatus& status, bool acceptCashReason) {
    if (status.recoveryHeld || status.readiness != ClientPilotReadiness::drainOnly) return false;
    if (status.reason == "rental_close_recovery_only") return true;
    if (acceptCashReason && status.reason == "cash_adjudication_recovery_only") return true;
    return status.reason == "offlineBindingIntakeWindowClosed" &&
           status.intakeState == OfflineGrantIntakeState::drainOnly;
}

}  // namespace

bool canAcceptNewPilotWork(const ClientPilotStatus& status) {
    switch (status.readiness) {
        case ClientPilotReadiness::readyOnline:
        case ClientPilotReadiness::readyOffline:
            return true;
        case ClientPilotReadiness::drainOnly:
            return status.intakeState == OfflineGrantIntakeState::valid;
        case ClientPilotReadiness::disabled:
        case ClientPilotReadiness::detached:
            return false;
    }
    return false;
}

bool allowsRentalCloseRecovery(const ClientPilotStatus& status) { return readinessDrainRecovery(status, false); }

bool allowsCashReviewRecovery(const ClientPilotStatus& status) { return readinessDrainRecovery(status, true); }

std::string classifyPilotFailure(const std::exception_ptr& error) {
    if (!error) return "other";
    // what-for-code: the engine's own words tell a busy database
    const std::string lowered = toLowerText(exceptionText(error));
    for (std::string_view mark : kReadinessBusyMarks) {
        if (lowered.find(mark) != std::string::npos) return "sqlite_busy";
    }
    try {
        std::rethrow_exception(error);
    } catch (const NurvV3ClientPilotRuntimeBindingException& problem) {
        return "binding:" + problem.code();
    } catch (const NurvV3ClientPilotMutationException& problem) {
        return "mutation:" + problem.code();
    } catch (const NurvV3PilotDatabaseException& problem) {
        return "pilot_database:" + problem.code();
    } catch (...) {
        // Any other failure has no class of its own.
    }
    return "other";
}

}  // namespace nurv
