#pragma once
// The passport picture picker of the client form: an image file chosen in a
// file dialog, or a picture taken with the computer's camera (the rear one
// when it has several). Either comes back as a JPEG of its own in the
// private scans folder, at most the options' width wide and encoded at the
// options' quality; the chosen file itself is never changed.

#include "clients/flow/passport_capture.h"
#include "core/base/clock.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>

namespace nurv {

inline constexpr char kPassportPictureUnreadable[] = "Не удалось прочитать фото";
inline constexpr char kPassportCameraMissing[] = "камера не найдена";
inline constexpr char kPassportCameraNoPicture[] = "камера не передала снимок";

// The picker's own checks of the options: a JPEG quality of 0 to 100 and a
// width that is not negative (ArgumentError otherwise).
void checkPassportPickerOptions(const PassportPickerOptions& options);

// The picture scaled down, its aspect kept, to at most `maxWidth` pixels
// wide; unchanged when it is narrower or `maxWidth` is 0.
QImage fitPassportPicture(const QImage& image, int maxWidth);

// The picture of an image file, upright by its EXIF orientation. The header
// is checked first: a side over 16384 pixels or more than 40 Mpx is refused
// without decoding. FormatError "Не удалось прочитать фото" otherwise.
QImage readPassportPictureFile(const std::filesystem::path& file);

// Writes the picture fitted to the options' width as a JPEG of the options'
// quality, named `prefix` + "_" + microseconds since the epoch + ".jpg", in
// `folder`; its path. StateError when the file cannot be written.
std::filesystem::path writePassportPicture(const QImage& image, const PassportPickerOptions& options,
                                           const std::filesystem::path& folder, const Instant& now,
                                           const std::string& prefix);

class QtPassportImagePicker final : public PassportImagePicker {
public:
    using ContextProvider = std::function<QPointer<QWidget>()>;
    // The dialogs open over the context's window; pictures go to the private
    // scans folder of `dataFolder`.
    QtPassportImagePicker(ContextProvider context, const Clock& clock, std::filesystem::path dataFolder);

    // True when the system lists a camera.
    bool cameraAvailable() const override;
    QCoro::Task<std::optional<std::string>> pickImage(PassportImageSource source,
                                                      PassportPickerOptions options) override;

private:
    QCoro::Task<std::optional<std::string>> chooseFile(PassportPickerOptions options);
    QCoro::Task<std::optional<std::string>> takePicture(PassportPickerOptions options);

    ContextProvider context_;
    const Clock& clock_;
    std::filesystem::path dataFolder_;
};

}  // namespace nurv
