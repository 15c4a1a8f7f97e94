#pragma once
// Refusal texts of the server session and device registration, shared by the
// login, the token calls, the registrar and the session guards.

namespace nurv {

inline constexpr const char* kEnterLoginAndPasswordText = "Введите логин и пароль";
inline constexpr const char* kWrongLoginOrPasswordText = "Неверный логин или пароль";
inline constexpr const char* kSessionExpiredText = "Сессия истекла. Войдите в приложение повторно.";
inline constexpr const char* kNoActiveSessionText = "Нет активной сессии";
inline constexpr const char* kSignInToNextApiText = "Сначала войдите в новый API";
// deviceRegistrationSessionChangedError
inline constexpr const char* kRegistrationSessionChangedRetryText =
    "Сессия изменилась во время регистрации устройства. Повторите синхронизацию.";
inline constexpr const char* kRegistrationSessionChangedText = "Сессия изменилась во время регистрации устройства";
inline constexpr const char* kLoginChangedText = "Сессия входа уже изменилась";
inline constexpr const char* kDeviceNotStoredText = "Не удалось сохранить устройство синхронизации";

}  // namespace nurv
