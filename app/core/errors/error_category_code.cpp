/*
 * Maps a failure to its short code by testing its dynamic type against known families, then
 * falling back to the type's own name. The pointer overload rethrows to regain a typed reference
 * and delegates to the reference overload.
 */
#include "core/errors/error_category_code.h"

#include "core/base/errors.h"
#include "core/errors/errors_http.h"
#include "core/text/identifier_key.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <typeinfo>

namespace nurv {

namespace {

// The demangled type name without its namespaces ("nurv::CodedProblem"
// gives "CodedProblem"); qualifiers inside template arguments stay.
std::string unqualifiedTypeName(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    const std::string name = status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
    // Cutting at the first '<' keeps rfind away from template arguments: for "a::Box<b::C>" it
    // searches "a::Box" and the result is "Box<b::C>".
    const std::string_view head = std::string_view(name).substr(0, name.find('<'));
    const std::size_t scope = head.rfind("::");
    return scope == std::string_view::npos ? name : name.substr(scope + 2);
}

}  // namespace

std::string errorCategoryCode(const std::exception& error) {
    if (const auto* http = dynamic_cast<const ApiHttpError*>(&error)) return "http_" + std::to_string(http->status());
    // Also catches HttpTimeoutError, which derives from DeadlineExceededError and not from
    // HttpClientError.
    if (dynamic_cast<const DeadlineExceededError*>(&error)) return "timeout";
    if (dynamic_cast<const HttpClientError*>(&error) || dynamic_cast<const ApiOfflineError*>(&error)) {
        return "network_unavailable";
    }
    if (dynamic_cast<const StateError*>(&error)) return "state_error";
    if (dynamic_cast<const FormatError*>(&error)) return "format_error";
    // typeid sees the thrown type through the reference, so renaming an exception class that
    // reaches this line changes its reported code.
    const std::string key = sanitizeIdentifierKey(unqualifiedTypeName(typeid(error)), 48);
    return key.empty() ? "sync_error" : "runtime_" + key;
}

std::string errorCategoryCode(const std::exception_ptr& error) {
    // Rethrowing a null exception_ptr is undefined, so it is answered first.
    if (!error) return "sync_error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return errorCategoryCode(failure);
    } catch (...) {
    }
    return "sync_error";
}

}  // namespace nurv
