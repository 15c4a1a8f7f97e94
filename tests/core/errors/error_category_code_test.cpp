/*
 * Checks that errorCategoryCode turns any exception, passed as an exception_ptr, into a short
 * stable code. HTTP errors carry their status, known families share a fixed code, other AppError
 * types and standard exceptions get a key made from their type name, and whatever is left becomes
 * sync_error.
 */
#include "core/errors/error_category_code.h"

#include "core/base/errors.h"
#include "core/errors/errors_http.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace nurv {
namespace {

// Has no family of its own, so its code comes from the type name in lower case, without the
// namespace: runtime_localtroubleerror.
class LocalTroubleError : public AppError {
public:
    using AppError::AppError;
};

// The type name as a safe key is cut at 48 characters.
class AVeryLongNameOfAFailureThatGoesOnAndOnBeyondTheLimitError : public AppError {
public:
    using AppError::AppError;
};

// Shows what happens to characters that do not fit a key: the angle brackets of
// TemplatedTrouble<int> each become an underscore, giving templatedtrouble_int_.
template <typename T>
class TemplatedTrouble : public AppError {
public:
    using AppError::AppError;
};

// make_exception_ptr keeps the concrete type, which the lookup depends on. The 48-character limit
// applies to the name after the runtime_ prefix. A thrown int and a null pointer have no usable
// type name and both end as sync_error.
TEST(ErrorCategoryCodeTest, EachFamilyHasItsCode) {
    const struct {
        std::exception_ptr error;
        const char* code;
    } cases[] = {
        {std::make_exception_ptr(ApiHttpError(409, "conflict")), "http_409"},
        {std::make_exception_ptr(ClientUpdateRequiredError("old")), "http_426"},
        {std::make_exception_ptr(HttpTimeoutError("slow", Duration(1))), "timeout"},
        {std::make_exception_ptr(DeadlineExceededError()), "timeout"},
        {std::make_exception_ptr(HttpSocketError("refused")), "network_unavailable"},
        {std::make_exception_ptr(HttpTlsError("handshake")), "network_unavailable"},
        {std::make_exception_ptr(HttpClientError("proxy")), "network_unavailable"},
        {std::make_exception_ptr(ApiOfflineError()), "network_unavailable"},
        {std::make_exception_ptr(StateError("нет")), "state_error"},
        {std::make_exception_ptr(InsecureTransportError("http")), "state_error"},
        {std::make_exception_ptr(FormatError("bad")), "format_error"},
        {std::make_exception_ptr(ContractFormatError("bad")), "format_error"},
        {std::make_exception_ptr(LocalTroubleError("x")), "runtime_localtroubleerror"},
        {std::make_exception_ptr(CodedProblem("c", "m")), "runtime_codedproblem"},
        {std::make_exception_ptr(ArgumentError("x")), "runtime_argumenterror"},
        {std::make_exception_ptr(AVeryLongNameOfAFailureThatGoesOnAndOnBeyondTheLimitError("x")),
         "runtime_averylongnameofafailurethatgoesonandonbeyondthel"},
        {std::make_exception_ptr(TemplatedTrouble<int>("x")), "runtime_templatedtrouble_int_"},
        {std::make_exception_ptr(std::runtime_error("x")), "runtime_runtime_error"},
        {std::make_exception_ptr(42), "sync_error"},
        {std::exception_ptr(), "sync_error"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorCategoryCode(c.error), c.code) << c.code;
    // A second status shows that the number is taken from the error itself and that an empty
    // message does not matter.
    EXPECT_EQ(errorCategoryCode(ApiHttpError(503, "")), "http_503");
}

}  // namespace
}  // namespace nurv
