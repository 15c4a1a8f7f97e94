#pragma once
// Coded errors of the command pipeline and of its session binding. Each
// carries a stable snake_case code that callers compare and an English
// message; the text form is the type name with the code in parentheses,
// followed by ": " and the message for the types that print it.

#include "core/base/errors.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace nurv {

class NurvV3CodedException : public CodedProblem {
public:
    const std::string& typeName() const { return typeName_; }

protected:
    NurvV3CodedException(std::string typeName, std::string code, std::string message, bool printsMessage)
        : CodedProblem(code, message, textOf(typeName, code, message, printsMessage)), typeName_(std::move(typeName)) {}

private:
    static std::string textOf(const std::string& typeName, const std::string& code, const std::string& message,
                              bool printsMessage) {
        std::string text = typeName + "(" + code + ")";
        if (printsMessage) text += ": " + message;
        return text;
    }
    std::string typeName_;
};

// Types whose text form carries the message.

class NurvV3ClientPilotCoordinatorException : public NurvV3CodedException {
public:
    NurvV3ClientPilotCoordinatorException(std::string code, std::string message)
        : NurvV3CodedException("NurvV3ClientPilotCoordinatorException", std::move(code), std::move(message), true) {}
};

class NurvV3PilotDatabaseException : public NurvV3CodedException {
public:
    NurvV3PilotDatabaseException(std::string code, std::string message)
        : NurvV3CodedException("NurvV3PilotDatabaseException", std::move(code), std::move(message), true) {}
};

// The coded failure of the pipeline's client runtime; it may wrap the error
// it came from, which takes no part in the text form.
class NurvV3ClientPilotMutationException : public NurvV3CodedException {
public:
    NurvV3ClientPilotMutationException(std::string code, std::string message, std::exception_ptr cause = nullptr)
        : NurvV3CodedException("NurvV3ClientPilotMutationException", std::move(code), std::move(message), true),
          cause_(std::move(cause)) {}
    const std::exception_ptr& cause() const { return cause_; }
    std::string text() const { return what(); }

private:
    std::exception_ptr cause_;
};

class NurvV3PilotSyncException : public NurvV3CodedException {
public:
    NurvV3PilotSyncException(std::string code, std::string message)
        : NurvV3CodedException("NurvV3PilotSyncException", std::move(code), std::move(message), true) {}
};

// The shell coordinator's refusals; a failed session provider's error rides
// along as the cause, which takes no part in the text form.
class NurvV3ClientPilotAppShellException : public NurvV3CodedException {
public:
    NurvV3ClientPilotAppShellException(std::string code, std::string message, std::exception_ptr cause = nullptr)
        : NurvV3CodedException("NurvV3ClientPilotAppShellException", std::move(code), std::move(message), true),
          cause_(std::move(cause)) {}
    const std::exception_ptr& cause() const { return cause_; }

private:
    std::exception_ptr cause_;
};

// Types whose text form is the code alone; a message, when given, is kept
// for the caller but not printed.

class NurvV3ClientPilotRuntimeBindingException : public NurvV3CodedException {
public:
    explicit NurvV3ClientPilotRuntimeBindingException(std::string code, std::string message = {})
        : NurvV3CodedException("NurvV3ClientPilotRuntimeBindingException", std::move(code), std::move(message), false) {
    }
};

class NurvV3ClientPilotSecureHighWaterException : public NurvV3CodedException {
public:
    explicit NurvV3ClientPilotSecureHighWaterException(std::string code, std::string message = {})
        : NurvV3CodedException("NurvV3ClientPilotSecureHighWaterException", std::move(code), std::move(message),
                               false) {}
};

class NurvV3CashPayoutIntentException : public NurvV3CodedException {
public:
    explicit NurvV3CashPayoutIntentException(std::string code, std::string message = {})
        : NurvV3CodedException("NurvV3CashPayoutIntentException", std::move(code), std::move(message), false) {}
};

class NurvV3CashPayoutCacheException : public NurvV3CodedException {
public:
    explicit NurvV3CashPayoutCacheException(std::string code, std::string message = {})
        : NurvV3CodedException("NurvV3CashPayoutCacheException", std::move(code), std::move(message), false) {}
};

class NurvV3CashObservationAccessException : public NurvV3CodedException {
public:
    explicit NurvV3CashObservationAccessException(std::string code, std::string message = {})
        : NurvV3CodedException("NurvV3CashObservationAccessException", std::move(code), std::move(message), false) {}
};

class NurvV3SnapshotCacheException : public NurvV3CodedException {
public:
    explicit NurvV3SnapshotCacheException(std::string code, std::string message = {})
        : NurvV3CodedException("NurvV3SnapshotCacheException", std::move(code), std::move(message), false) {}
};

class NurvV3TariffCacheException : public NurvV3CodedException {
public:
    explicit NurvV3TariffCacheException(std::string code, std::string message = {})
        : NurvV3CodedException("NurvV3TariffCacheException", std::move(code), std::move(message), false) {}
};

class NurvV3RentalWorkspaceException : public NurvV3CodedException {
public:
    explicit NurvV3RentalWorkspaceException(std::string code, std::string message = {})
        : NurvV3CodedException("NurvV3RentalWorkspaceException", std::move(code), std::move(message), false) {}
};

// The coded failure of the pilot's rental operations is the pipeline's
// client runtime failure; the pilot database's coded problem is its own.
using RentalWorkspaceProblem = NurvV3ClientPilotMutationException;
using PilotProblem = NurvV3PilotDatabaseException;

// The price of a rental changed after the operator confirmed it: the new
// price in kopecks must be confirmed before the rental is issued.
class RentalPriceChangedError : public CodedProblem {
public:
    explicit RentalPriceChangedError(std::int64_t newPriceKopecks)
        : CodedProblem("rental_price_changed",
                       "Rental price changed to " + std::to_string(newPriceKopecks) + " kopecks."),
          newPriceKopecks_(newPriceKopecks) {}
    std::int64_t newPriceKopecks() const { return newPriceKopecks_; }

private:
    std::int64_t newPriceKopecks_;
};

// A chosen bicycle, tariff or item of a rental that no longer holds; the
// code names what moved.
class RentalSelectionError : public CodedProblem {
public:
    RentalSelectionError(std::string code, std::string message) : CodedProblem(std::move(code), std::move(message)) {}
};

// A coded refusal of the v3 server: HTTP status, the problem code and the
// message key of the answer's "detail" object.
class V3ServerProblem : public CodedProblem {
public:
    V3ServerProblem(int status, std::string code, std::string messageKey)
        : CodedProblem(code, messageKey,
                       "NURV v3 API " + std::to_string(status) + ": " + code + " (" + messageKey + ")"),
          status_(status) {}
    int status() const { return status_; }
    const std::string& messageKey() const { return message(); }

private:
    int status_;
};

// The fixed messages raised with some of the codes.
inline constexpr std::string_view kBootstrapOwnerMismatchMessage = "Bootstrap result belongs to another coordinator.";
inline constexpr std::string_view kCoordinatorDisposedMessage = "The AppShell coordinator has been disposed.";
inline constexpr std::string_view kHostSessionChangedMessage =
    "The AppShell user, device, point, or generation changed.";
inline constexpr std::string_view kHostSessionDetachedMessage =
    "No AppShell session is attached to the NURV v3 runtime.";
inline constexpr std::string_view kHostSessionProviderFailedMessage = "The AppShell session provider failed closed.";
inline constexpr std::string_view kOperationLifecycleStaleMessage =
    "The AppShell lifecycle changed before the operation completed.";
inline constexpr std::string_view kAckCursorNotAppliedMessage =
    "ACK is forbidden before the matching local apply commit.";
inline constexpr std::string_view kChangeHeadRegressionMessage = "Server change head cannot move backwards.";
inline constexpr std::string_view kReceiptHashMismatchMessage =
    "Receipt sequence already belongs to different content.";
inline constexpr std::string_view kOfflineGrantUnavailableMessage = "No usable protected offline grant is available.";
inline constexpr std::string_view kRentalCloseOverlayMigrationCommandInvalidMessage =
    "The predecessor schema contains an undecodable command; it may be an unprotected rental.close.v3 operation.";
inline constexpr std::string_view kRentalPriceConfirmationRequiredMessage =
    "Rental price changed and requires a new operator confirmation.";
inline constexpr std::string_view kRentalCloseStagingDisabledMessage = "Protected rental close staging is disabled.";

}  // namespace nurv
