#include "shell/state/login_failure_text.h"

#include "core/errors/person_error_text.h"

namespace nurv {

namespace {

// The start of the next backend's offline login failure without a local login.
constexpr std::string_view kOfflineLoginNotFoundPrefix = "Next API недоступен, локальный вход не найден: ";

}  // namespace

std::string loginFailureTextForPerson(std::string_view failureText) {
    if (failureText.substr(0, kOfflineLoginNotFoundPrefix.size()) == kOfflineLoginNotFoundPrefix)
        return kNoServerNoLocalLoginText;
    return personErrorText(failureText);
}

}  // namespace nurv
