#pragma once
// The register shift that follows a confirmed cash shift command: when the
// point has a fiscal register and the count matched, the command's outcome
// is polled once a second for at most 180 s; once applied, the server is
// asked to open or close the register's shift, one log line is written and
// the cashier is told what happened on the register. Fire and forget: no
// failure leaves it.

#include "cache/store/rental_point.h"
#include "cash/shifts/checks/cash_command_outcome.h"
#include "cash/shifts/register/kassa_shift_answer.h"
#include "core/base/clock.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

// The register bound to a point: its connection key ("pt_" + the point's
// server id, lower-cased, without hyphens) and serial.
struct KassaRegisterBinding {
    std::string connectionKey;
    std::string serial;
};

std::string kassaConnectionKey(const std::string& pointServerId);

// The register catalogue's lookup; none without a usable register (a failed
// lookup logs "kassa binding unavailable: " + error and gives none).
class KassaBindingLookup {
public:
    virtual ~KassaBindingLookup() = default;
    virtual std::optional<KassaRegisterBinding> findKassaBindingForPoint(const RentalPoint& point) = 0;
};

struct RegisterShiftNotice {
    std::string key = "kassa-shift-message";
    std::string text;
    Duration duration{0};
    // With the cash hint: the action "Понятно" and a close icon.
    bool withHint = false;
};

class RegisterShiftShell {
public:
    virtual ~RegisterShiftShell() = default;
    virtual bool isMounted() = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
    virtual void showSnackBar(const RegisterShiftNotice& notice) = 0;
};

using CashOutcomeReader = std::function<CashOperationOutcome()>;
// The register client's shift request (POST /api/v3/kassa/shift with the
// register key and "open" or "close"), which the shell fills; a server
// refusal fails with a KassaServerError carrying the server's message.
using KassaShiftRequest = std::function<QCoro::Task<KassaShiftAnswer>(std::string key, std::string action)>;

inline constexpr std::chrono::seconds kRegisterShiftWait{180};

// False at once for a count that did not match; else true once applied,
// false once refused or after 180 s of waiting.
QCoro::Task<bool> waitForCashCommandApplied(Clock* clock, CashOutcomeReader readOutcome, bool countMatches);

struct RegisterShiftSync {
    KassaBindingLookup* lookup = nullptr;
    RegisterShiftShell* shell = nullptr;
    Clock* clock = nullptr;
    KassaShiftRequest request;
};

QCoro::Task<void> syncKassaShift(RegisterShiftSync sync, RentalPoint point, bool countMatches,
                                 CashOutcomeReader readOutcome, std::string operationId, bool open, Money drawerAmount);
// Starts syncKassaShift and returns at once.
void launchRegisterShiftSync(RegisterShiftSync sync, RentalPoint point, bool countMatches,
                             CashOutcomeReader readOutcome, std::string operationId, bool open, Money drawerAmount);

}  // namespace nurv
