#pragma once
// The text a person reads when the server login fails. A login that never
// signed in online on this computer cannot sign in offline either; that
// failure carries the transport's own wording after the login's prefix,
// which means nothing to the staff of a point: it becomes one sentence. A
// refusal of the server keeps its wording, with the server's raw answer
// replaced by its message or a sentence for its status (personErrorText).

#include <string>
#include <string_view>

namespace nurv {

inline constexpr const char* kNoServerNoLocalLoginText =
    "Нет связи с сервером, а без неё можно войти только под логином, с которым на этом компьютере уже входили "
    "онлайн: проверьте подключение к интернету и повторите вход.";

// The sentence above for the offline login that found no local login; any
// other failure text as personErrorText gives it.
std::string loginFailureTextForPerson(std::string_view failureText);

}  // namespace nurv
