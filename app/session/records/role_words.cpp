#include "session/records/role_words.h"

#include "core/base/text.h"
#include "session/records/login_record.h"

#include <algorithm>
#include <array>

namespace nurv {

namespace {

constexpr std::array<std::string_view, 18> kAdministratorWords = {
    "admin",      "administrator", "super",      "superadmin",  "super_admin", "superuser",
    "super_user", "root",          "owner",      "director",    "sysadmin",    "sys_admin",
    "админ",      "администратор", "суперадмин", "супер_админ", "владелец",    "директор"};

constexpr std::array<std::string_view, 12> kSuperAdminWords = {"super",      "superadmin",  "super_admin", "superuser",
                                                               "super_user", "root",        "owner",       "director",
                                                               "суперадмин", "супер_админ", "владелец",    "директор"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

std::string lowerTrimmedRole(std::string_view role) { return toLowerText(trimText(role)); }

std::string roleWord(std::string_view role) {
    const std::string lowered = lowerTrimmedRole(role);
    std::string word;
    bool inRun = false;
    for (std::size_t pos = 0; pos < lowered.size();) {
        const Utf8CodePoint c = decodeUtf8At(lowered, pos);
        const bool separator = c.valid && (c.codePoint == U'-' || isUnicodeWhiteSpace(c.codePoint));
        if (separator) {
            if (!inRun) word += '_';
            inRun = true;
        } else {
            word.append(lowered, pos, c.length);
            inRun = false;
        }
        pos += c.length;
    }
    return word;
}

bool isAdministratorRoleName(std::string_view role) { return contains(kAdministratorWords, roleWord(role)); }
bool isSuperAdminRoleWord(std::string_view role) { return contains(kSuperAdminWords, roleWord(role)); }

bool isAdministratorRole(std::string_view role) {
    const std::string code = lowerTrimmedRole(role);
    return code == "admin" || code == "super_admin";
}
bool isSuperAdminRole(std::string_view role) { return lowerTrimmedRole(role) == "super_admin"; }
bool isPartnerRole(std::string_view role) { return lowerTrimmedRole(role) == "partner"; }

bool isAdministratorLogin(const LoginRecord* login) { return login != nullptr && isAdministratorRole(login->role); }
bool isSuperAdminLogin(const LoginRecord* login) { return login != nullptr && isSuperAdminRole(login->role); }

}  // namespace nurv
