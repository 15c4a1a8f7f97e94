/*
 * Turns a chosen image file or a camera shot into a new JPEG in the scans folder and returns its
 * path. pickImage checks the options, then one of two coroutines shows a dialog and waits for it
 * to finish; both routes end in writePassportPicture. A cancelled or destroyed dialog gives an
 * empty result, while an unreadable file, a missing or failing camera and a failed write throw.
 * The camera dialog holds its picture or error text until the waiting coroutine has read it.
 */
#include "clients/screens/section/passport_image_picker.h"

#include "clients/scanning/sane_passport_scanner.h"
#include "core/base/errors.h"
#include "core/photos/photo_jobs.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/dialog_run.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

#include <utility>

namespace nurv {

namespace {

// The camera's live picture with "Снять" and "Отмена"; accepted once a
// picture has been taken, rejected with the camera's error text when it
// fails.
class PassportCameraDialog final : public QDialog {
public:
    PassportCameraDialog(const QCameraDevice& device, QWidget* parent) : QDialog(parent), camera_(device) {
        setObjectName(QStringLiteral("passport-camera-dialog"));
        setWindowTitle(QStringLiteral("Фото паспорта"));
        auto* column = new QVBoxLayout(this);
        preview_ = new QLabel(this);
        preview_->setObjectName(QStringLiteral("passport-camera-preview"));
        preview_->setMinimumSize(640, 420);
        preview_->setAlignment(Qt::AlignCenter);
        column->addWidget(preview_, 1);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch(1);
        QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("passport-camera-cancel"),
                                            AppButtonLook::text, this);
        shoot_ = makeAppButton(QStringLiteral("Снять"), QStringLiteral("passport-camera-shoot"), AppButtonLook::filled,
                               this);
        // Stays off until the capture reports that it is ready; the readyForCaptureChanged
        // connection below switches it.
        shoot_->setEnabled(false);
        buttons->addWidget(cancel);
        buttons->addWidget(shoot_);
        column->addLayout(buttons);

        session_.setCamera(&camera_);
        session_.setImageCapture(&capture_);
        session_.setVideoSink(&sink_);
        connect(&sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            const QImage image = frame.toImage();
            // A frame that cannot be converted is skipped, so the last good one stays on view.
            if (image.isNull()) return;
            preview_->setPixmap(
                QPixmap::fromImage(image).scaled(preview_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        });
        connect(&capture_, &QImageCapture::readyForCaptureChanged, shoot_, &QPushButton::setEnabled);
        connect(shoot_, &QPushButton::clicked, this, [this] {
            // Switched off at once, so a second click cannot ask for another shot while this one
            // is being taken.
            shoot_->setEnabled(false);
            capture_.capture();
        });
        connect(&capture_, &QImageCapture::imageCaptured, this, [this](int, const QImage& image) {
            // Stored before accept(), because the waiting coroutine reads it as soon as the dialog
            // has finished.
            picture_ = image;
            accept();
        });
        connect(&capture_, &QImageCapture::errorOccurred, this,
                [this](int, QImageCapture::Error, const QString& text) { fail(text); });
        connect(&camera_, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& text) { fail(text); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // finished follows both accept() and reject(), so the camera stops on either way out, even
        // while the dialog object still exists.
        connect(this, &QDialog::finished, this, [this] { camera_.stop(); });
        camera_.start();
    }

    const QImage& picture() const { return picture_; }
    const QString& failure() const { return failure_; }

private:
    // Leaves through reject() just as a cancel does, so the text is what tells the two apart. It
    // must therefore never be empty: a blank error is replaced by the general "no picture" text.
    void fail(const QString& text) {
        failure_ = text.trimmed().isEmpty() ? QString::fromUtf8(kPassportCameraNoPicture) : text.trimmed();
        reject();
    }

    QCamera camera_;
    QImageCapture capture_;
    QVideoSink sink_;
    // Declared after the camera, capture and sink it points to, so it is destroyed before them.
    QMediaCaptureSession session_;
    QLabel* preview_ = nullptr;
    QPushButton* shoot_ = nullptr;
    QImage picture_;
    QString failure_;
};

// The rear camera when asked for and present, else the system's default.
std::optional<QCameraDevice> chosenCamera(bool preferRear) {
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty()) return std::nullopt;
    if (preferRear) {
        for (const QCameraDevice& camera : cameras)
            if (camera.position() == QCameraDevice::BackFace) return camera;
    }
    const QCameraDevice fallback = QMediaDevices::defaultVideoInput();
    // The default device can be null although cameras are listed; the first listed one is used
    // then.
    return fallback.isNull() ? cameras.front() : fallback;
}

}  // namespace

void checkPassportPickerOptions(const PassportPickerOptions& options) {
    if (options.jpegQuality < 0 || options.jpegQuality > 100)
        throw ArgumentError("imageQuality must be between 0 and 100");
    if (options.maxWidth < 0) throw ArgumentError("maxWidth cannot be negative");
}

QImage fitPassportPicture(const QImage& image, int maxWidth) {
    // Never enlarges: with a maxWidth of 2000, a 4000 x 3000 picture becomes 2000 x 1500 and an
    // 800 wide one stays as it is. 0 means no limit.
    if (maxWidth <= 0 || image.width() <= maxWidth) return image;
    return image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
}

QImage readPassportPictureFile(const std::filesystem::path& file) {
    QImageReader reader(QString::fromStdString(file.string()));
    // The format is judged by the file's bytes, so a PNG named .jpg still opens.
    reader.setDecideFormatFromContent(true);
    // size() asks the format's header and decodes no pixels, which lets an oversized picture be
    // refused before memory is taken for it. A format that reports no size is refused as well.
    const QSize size = reader.size();
    if (reader.format().isEmpty() || !size.isValid() || !photoDimensionsWithinLimits(size.width(), size.height()))
        throw FormatError(kPassportPictureUnreadable);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // A good header does not promise good data: a truncated file can pass the checks above and
    // fail here.
    if (image.isNull()) throw FormatError(kPassportPictureUnreadable);
    return image;
}

std::filesystem::path writePassportPicture(const QImage& image, const PassportPickerOptions& options,
                                           const std::filesystem::path& folder, const Instant& now,
                                           const std::string& prefix) {
    checkPassportPickerOptions(options);
    // Microseconds keep the names of successive pictures apart, for example
    // "passport_file_1700000000000000.jpg". The folder must already exist, since the writer does
    // not create it.
    const std::filesystem::path target = folder / (prefix + "_" + std::to_string(now.microsSinceEpoch()) + ".jpg");
    QImageWriter writer(QString::fromStdString(target.string()), "jpeg");
    writer.setQuality(options.jpegQuality);
    // JPEG stores no alpha channel, so the picture is brought to an opaque 32-bit format first.
    // Fitting comes before the conversion, so only the pixels that will be written are converted.
    if (!writer.write(fitPassportPicture(image, options.maxWidth).convertToFormat(QImage::Format_RGB32)))
        throw StateError("Не удалось сохранить фото паспорта: " + writer.errorString().toStdString());
    return target;
}

// The clock is held by reference and must outlive the picker. The context is a function, asked
// anew for each dialog, so the picker keeps no window of its own.
QtPassportImagePicker::QtPassportImagePicker(ContextProvider context, const Clock& clock,
                                             std::filesystem::path dataFolder)
    : context_(std::move(context)), clock_(clock), dataFolder_(std::move(dataFolder)) {}

bool QtPassportImagePicker::cameraAvailable() const { return !QMediaDevices::videoInputs().isEmpty(); }

QCoro::Task<std::optional<std::string>> QtPassportImagePicker::pickImage(PassportImageSource source,
                                                                         PassportPickerOptions options) {
    // Runs before any dialog opens, so the user is not asked for a picture that bad options would
    // refuse. Being inside a coroutine, the error reaches the caller when the task is awaited.
    checkPassportPickerOptions(options);
    if (source == PassportImageSource::camera) co_return co_await takePicture(options);
    co_return co_await chooseFile(options);
}

QCoro::Task<std::optional<std::string>> QtPassportImagePicker::chooseFile(PassportPickerOptions options) {
    QPointer<QWidget> context = context_ ? context_() : QPointer<QWidget>();
    auto* dialog = new QFileDialog(context.isNull() ? nullptr : context->window(), QStringLiteral("Фото паспорта"));
    dialog->setObjectName(QStringLiteral("passport-gallery-dialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilter(QStringLiteral("Изображения (*.jpg *.jpeg *.png *.webp *.bmp)"));
    // The dialog may be destroyed with its parent window during the wait; the guarded pointer then
    // turns null, and the check after the wait takes that as a cancel.
    QPointer<QDialog> shown(dialog);
    const int result = co_await runDialogUntilFinished(shown);
    if (result != QDialog::Accepted || shown.isNull()) co_return std::nullopt;
    const QStringList files = static_cast<QFileDialog*>(shown.data())->selectedFiles();
    if (files.isEmpty() || files.front().trimmed().isEmpty()) co_return std::nullopt;
    // Read and encoded again rather than copied, so the result is upright, fitted and a JPEG
    // whatever was chosen. The scans folder is prepared only after a successful read.
    const QImage picture = readPassportPictureFile(files.front().toStdString());
    co_return writePassportPicture(picture, options, preparePrivateScansFolder(dataFolder_), clock_.now(),
                                   "passport_file")
        .string();
}

QCoro::Task<std::optional<std::string>> QtPassportImagePicker::takePicture(PassportPickerOptions options) {
    const std::optional<QCameraDevice> camera = chosenCamera(options.preferRearCamera);
    if (!camera) throw StateError(kPassportCameraMissing);
    QPointer<QWidget> context = context_ ? context_() : QPointer<QWidget>();
    auto* dialog = new PassportCameraDialog(*camera, context.isNull() ? nullptr : context->window());
    QPointer<QDialog> shown(dialog);
    const int result = co_await runDialogUntilFinished(shown);
    // Must come first: everything below reads from the dialog.
    if (shown.isNull()) co_return std::nullopt;
    auto* taken = static_cast<PassportCameraDialog*>(shown.data());
    // Checked before the result, because a failure also ends in a reject and would otherwise pass
    // for a cancel.
    if (!taken->failure().isEmpty()) throw StateError(taken->failure().toStdString());
    if (result != QDialog::Accepted) co_return std::nullopt;
    if (taken->picture().isNull()) throw StateError(kPassportCameraNoPicture);
    co_return writePassportPicture(taken->picture(), options, preparePrivateScansFolder(dataFolder_), clock_.now(),
                                   "passport_camera")
        .string();
}

}  // namespace nurv
