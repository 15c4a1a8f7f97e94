#pragma once
// Whether the signed-in user is an administrator, for screens that have no
// shell at hand (the client form's referral source picker). The shell
// registers the source of the signed-in role when it is set up and clears
// it when it is disposed; without a registration nobody is signed in.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

// The signed-in user's role name; none when nobody is signed in.
using SignedInRoleSource = std::function<std::optional<std::string>()>;

// Replaces any earlier registration; returns the registration's number.
std::uint64_t registerSignedInAdministratorHook(SignedInRoleSource source);
// Clears the hook if `registration` is still the current one, so a shell
// disposed late never clears its successor's.
void clearSignedInAdministratorHook(std::uint64_t registration);

// A registered source names a signed-in user whose role name is an
// administrator role word.
bool isSignedInAdministrator();

}  // namespace nurv
