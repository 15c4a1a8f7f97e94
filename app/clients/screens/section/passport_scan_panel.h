#pragma once
// The "Фото паспорта" section of a new client in the client card: the
// captured passport picture (or the running scan) and the buttons that take
// a picture with the camera, choose a file, start a scan and remove the
// picture. It is drawn from the shell's passport capture state.

#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace nurv {

class ShellClientCards;

inline constexpr char kPassportScanRunningTitle[] = "Сканирование идет в фоне";
inline constexpr char kPassportScanRunningHint[] = "Клиента можно сохранить сразу.";
inline constexpr char kPassportScanRunningCaption[] = "Сканирование запущено";
inline constexpr char kPassportPhotoNoneCaption[] = "Фото паспорта не выбрано";

// The caption under the buttons: "Сканирование запущено" while a scan runs
// with no picture yet, else the picture's file name (after the last slash
// or backslash), else "Фото паспорта не выбрано".
std::string passportPanelCaption(const std::optional<std::string>& picture, bool scanning);

QWidget* buildPassportScanPanel(ShellClientCards& cards, QWidget* parent);

}  // namespace nurv
