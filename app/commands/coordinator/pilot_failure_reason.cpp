#include "commands/coordinator/pilot_failure_reason.h"

#include "core/base/errors.h"
#include "core/errors/errors_http.h"
#include "core/errors/errors_pilot.h"

#include <array>
#include <string_view>

namespace nurv {

namespace {

constexpr std::array<std::string_view, 4> kConnectionClosedMessages{
    "Connection closed before full body was received",
    "Connection closed before full header was received",
    "Connection closed before data was received",
    "Connection closed while receiving data",
};

bool isGatewayStatus(int status) { return status == 502 || status == 503 || status == 504; }

// The error a coded wrapper carries, or none.
std::exception_ptr wrappedError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const NurvV3ClientPilotMutationException& wrapper) {
        return wrapper.cause();
    } catch (const NurvV3ClientPilotAppShellException& wrapper) {
        return wrapper.cause();
    } catch (...) {
        return nullptr;
    }
}

bool isTransientItself(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DeadlineExceededError&) {
        return true;
    } catch (const HttpSocketError&) {
        return true;
    } catch (const OperatingSystemError&) {
        return true;
    } catch (const HttpClientError& failure) {
        // what-for-code: the transport's own words tell a closed connection
        const std::string_view text = failure.what();
        for (std::string_view message : kConnectionClosedMessages)
            if (text == message) return true;
        return false;
    } catch (const ApiHttpError& failure) {
        return isGatewayStatus(failure.status());
    } catch (const V3ServerProblem& failure) {
        return isGatewayStatus(failure.status());
    } catch (...) {
        return false;
    }
}

}  // namespace

bool isTransientNetworkFailure(const std::exception_ptr& error) {
    if (!error) return false;
    if (isTransientItself(error)) return true;
    const std::exception_ptr inner = wrappedError(error);
    return inner && isTransientNetworkFailure(inner);
}

bool isRetryableDirectoryFailure(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const ApiOfflineError&) {
        return true;
    } catch (...) {
    }
    const std::exception_ptr inner = wrappedError(error);
    if (inner && isRetryableDirectoryFailure(inner)) return true;
    return isTransientNetworkFailure(error);
}

std::string classifyPilotOnlineFailure(const std::exception_ptr& error) {
    if (!error) return "onlineAuthorizationFailed";
    if (isTransientNetworkFailure(error)) return "offlineRestartUnsupported";
    try {
        std::rethrow_exception(error);
    } catch (const NurvV3CodedException& coded) {
        return coded.code();
    } catch (const ApiHttpError& failure) {
        if (failure.status() == 401) return "onlineAuthorizationRejected";
        return "onlineAuthorizationFailed";
    } catch (const CodedProblem& coded) {
        return coded.code();
    } catch (const FormatError&) {
        return "onlineProtocolInvalid";
    } catch (const ArgumentError&) {
        return "onlineProtocolInvalid";
    } catch (...) {
        return "onlineAuthorizationFailed";
    }
}

}  // namespace nurv
