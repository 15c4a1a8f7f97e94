#pragma once
// The passport picture of a new client: the captured picture (or the
// running scan) and the buttons that take a picture with the camera, choose
// a file, start a scan and remove the picture. The client card draws it
// from the shell's passport capture state; the new client form of other
// forms from its own.

#include "clients/flow/passport_capture.h"

#include <QString>

#include <functional>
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

struct PassportCapturePanelInputs {
    std::optional<std::string> picture;
    bool scanning = false;
    bool busy = false;
    bool cameraAvailable = true;
    std::function<void(PassportImageSource)> pick;
    std::function<void()> scan;
    // None: no button to remove the picture.
    std::function<void()> remove;
    QString scanHint = QString::fromUtf8(kPassportScanRunningHint);
    // Without a picture and scan: the title and hint, else a plain icon.
    QString emptyTitle;
    QString emptyHint;
    int minimumHeight = 180;
    int maximumHeight = 260;
};
QWidget* buildPassportCapturePanel(PassportCapturePanelInputs inputs, QWidget* parent);

// The client card's panel over the shell's capture state.
QWidget* buildPassportScanPanel(ShellClientCards& cards, QWidget* parent);

}  // namespace nurv
