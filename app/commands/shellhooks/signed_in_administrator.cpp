/*
 * Keeps one process-wide source of the signed-in role and answers from it whether the user is an
 * administrator. Registering replaces the source and raises a counter, whose value is needed to
 * clear it again.
 */
#include "commands/shellhooks/signed_in_administrator.h"

#include "session/records/role_words.h"

#include <utility>

namespace nurv {

namespace {

// Read and written on the main thread only.
struct AdministratorHook {
    std::uint64_t registration = 0;
    SignedInRoleSource source;
};

AdministratorHook& administratorHook() {
    static AdministratorHook hook;
    return hook;
}

}  // namespace

std::uint64_t registerSignedInAdministratorHook(SignedInRoleSource source) {
    AdministratorHook& hook = administratorHook();
    hook.source = std::move(source);
    return ++hook.registration;
}

void clearSignedInAdministratorHook(std::uint64_t registration) {
    AdministratorHook& hook = administratorHook();
    // If shells register as 1 and 2, a late clear with 1 leaves the second source in place.
    if (hook.registration == registration) hook.source = nullptr;
}

bool isSignedInAdministrator() {
    const AdministratorHook& hook = administratorHook();
    if (!hook.source) return false;
    // The source is asked on every call, so a changed role shows without a new registration.
    const std::optional<std::string> role = hook.source();
    return role && isAdministratorRoleName(*role);
}

}  // namespace nurv
