#pragma once
// The role tests. A role arrives as free text (server, local users table,
// cached user rows) and is never compared raw: the word tests accept any
// letter case and blanks or hyphens in place of the underscore, the code
// tests accept only the stored codes.

#include <string>
#include <string_view>

namespace nurv {

struct LoginRecord;

// Trimmed, then lower-cased (full Unicode, Cyrillic included).
std::string lowerTrimmedRole(std::string_view role);
// Lower-trimmed, then every run of white space and hyphens made one "_".
std::string roleWord(std::string_view role);

// Administrator words, super-administrator words included (18 words).
bool isAdministratorRoleName(std::string_view role);
// Super-administrator words (12 words).
bool isSuperAdminRoleWord(std::string_view role);
// The exact codes "admin" and "super_admin".
bool isAdministratorRole(std::string_view role);
// The exact code "super_admin".
bool isSuperAdminRole(std::string_view role);
// The exact code "partner".
bool isPartnerRole(std::string_view role);

// The code tests on the signed-in user; false when nobody is signed in.
bool isAdministratorLogin(const LoginRecord* login);
bool isSuperAdminLogin(const LoginRecord* login);

}  // namespace nurv
