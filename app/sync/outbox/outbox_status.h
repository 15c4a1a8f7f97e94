#pragma once
// The statuses, transports and failure classes of outbox events as stored in
// next_outbox_events.

#include <string_view>

namespace nurv::outbox {

inline constexpr std::string_view kPending = "Pending";
inline constexpr std::string_view kSending = "Sending";
inline constexpr std::string_view kApplied = "Applied";
inline constexpr std::string_view kRejected = "Rejected";
inline constexpr std::string_view kRejectedPendingReconcile = "RejectedPendingReconcile";
inline constexpr std::string_view kDeadLetter = "DeadLetter";
inline constexpr std::string_view kSuperseded = "Superseded";
inline constexpr std::string_view kReceiptVerifiedAbsent = "ReceiptVerifiedAbsent";
inline constexpr std::string_view kReceiptIdentityMismatch = "ReceiptIdentityMismatch";
inline constexpr std::string_view kReceiptProbeInFlight = "ReceiptProbeInFlight";

inline constexpr std::string_view kLegacySync = "legacy_sync";
inline constexpr std::string_view kOperationsV1 = "operations_v1";

inline constexpr std::string_view kBusinessOperations = "business_operations";
inline constexpr std::string_view kReadOrPull = "read_or_pull";

inline constexpr std::string_view kClientUpdateRequired = "client_update_required";
inline constexpr std::string_view kIncompleteResponse = "incomplete_response";
inline constexpr std::string_view kTransportFailure = "transport";
inline constexpr std::string_view kServerRetryable = "server_retryable";
inline constexpr std::string_view kSendLeaseExpired = "send_lease_expired";
inline constexpr std::string_view kExactRetryFailed = "exact_retry_failed";

}  // namespace nurv::outbox
