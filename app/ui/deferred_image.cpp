/*
 * Turns a keyed image source into a decoded image and draws the view shown while a photo loads. A
 * cached key is answered at once; otherwise the source's loader is awaited, its result reduced to
 * bytes, and both kinds of source meet in one decoding step that either stores the image or
 * throws. The placeholder is independent of the cache and shows the progress it was constructed
 * with.
 */
#include "ui/deferred_image.h"

#include "core/base/errors.h"
#include "ui/theme/app_colors.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <system_error>

namespace nurv {
namespace {

class ProgressRing : public QWidget {
public:
    ProgressRing(std::optional<double> progress, QWidget* parent) : QWidget(parent), progress_(progress) {
        setObjectName(QStringLiteral("photoLoadingRing"));
        setFixedSize(30, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on its path, so half of its width of 3 is inset on each side to keep
        // the stroke inside the widget.
        const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        QPen track(currentAppColors().primaryTint, 3);
        painter.setPen(track);
        painter.drawEllipse(ring);
        QPen arc(currentAppColors().primary, 3);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        // Without a progress a quarter arc stands for the indeterminate ring.
        const double share = progress_.value_or(0.25);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
        // start is therefore the top and the negative span runs clockwise: a share of 0.25 gives
        // -1440, a quarter turn.
        painter.drawArc(ring, 90 * 16, -static_cast<int>(share * 360 * 16));
    }

private:
    std::optional<double> progress_;
};

}  // namespace

// Missing, empty and undecodable data all leave the image null and end in the same error, so
// callers need not tell them apart.
QImage DeferredImageCache::decodeOrFail(const std::string& key, const QByteArray& bytes, const char* kind) {
    QImage image;
    if (!bytes.isEmpty()) image.loadFromData(bytes);
    if (image.isNull()) {
        images_.erase(key);
        throw StateError("Deferred image " + key + " is unavailable");
    }
    image.setDevicePixelRatio(1.0);
    image.setText(QStringLiteral("debugLabel"), QString::fromStdString(std::string(kind) + "(" + key + ")"));
    // QImage shares its pixels until one copy is modified, so storing and returning it does not
    // duplicate them.
    images_[key] = image;
    return image;
}

// The source is taken by value so its key and loader live in the coroutine across the await. The
// cache must outlive the task, which writes to the map after resuming. A load in progress is not
// recorded, so overlapping requests for one key each run their loader.
QCoro::Task<QImage> DeferredImageCache::resolve(DeferredFileImage source) {
    if (auto it = images_.find(source.key); it != images_.end()) co_return QImage(it->second);
    std::optional<std::filesystem::path> file;
    if (source.loader) file = co_await source.loader();
    QByteArray bytes;
    std::error_code error;
    // The error_code overloads keep filesystem failures from throwing here; bytes then stay empty
    // and decodeOrFail reports the failure.
    if (file && std::filesystem::is_regular_file(*file, error) && std::filesystem::file_size(*file, error) > 0) {
        QFile handle(QString::fromStdString(file->string()));
        if (handle.open(QIODevice::ReadOnly)) bytes = handle.readAll();
    }
    co_return decodeOrFail(source.key, bytes, "DeferredFileImage");
}

QCoro::Task<QImage> DeferredImageCache::resolve(DeferredMemoryImage source) {
    if (auto it = images_.find(source.key); it != images_.end()) co_return QImage(it->second);
    std::optional<QByteArray> bytes;
    if (source.loader) bytes = co_await source.loader();
    co_return decodeOrFail(source.key, bytes.value_or(QByteArray()), "DeferredMemoryImage");
}

PhotoLoadingPlaceholder::PhotoLoadingPlaceholder(std::optional<double> progress, QWidget* parent)
    : QWidget(parent), progress_(progress) {
    setObjectName(QStringLiteral("photoLoadingPlaceholder"));
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(new ProgressRing(progress_, this), 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("Фото загружается..."), this);
    text->setObjectName(QStringLiteral("photoLoadingText"));
    QFont font = text->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Bold);
    text->setFont(font);
    text->setAlignment(Qt::AlignCenter);
    // The text colour is fixed at construction, while the ring reads the current colours on each
    // paint.
    text->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().textSecondary.name()));
    layout->addWidget(text);
}

}  // namespace nurv
