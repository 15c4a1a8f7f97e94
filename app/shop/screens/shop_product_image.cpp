/*
 * Draws a shop product's picture as a stack of widgets over one rectangle: a faint icon at the
 * bottom, at most one photo layer above it, and a dimming layer on top in the dark theme.
 * ShopProductImage picks the photo layer once, in its constructor. The layers that hold a list of
 * sources start loading on their first paint; an answer stores the image and asks for another
 * paint, while a failure moves on to the next source. Loads can outlive their widgets, so a
 * QPointer is checked before a widget is touched.
 */
#include "shop/screens/shop_product_image.h"

#include "core/base/text.h"
#include "shop/pictures/shop_product_images.h"
#include "ui/theme/app_colors.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace nurv {

namespace {

constexpr int kDecodeWidth = 320;
constexpr int kPictureMargin = 7;

// The scaled size has to be set before read(). A 4000 x 3000 picture becomes 320 x 240, and a 2000
// x 3 one, whose height works out as 3 * 320 / 2000 = 0, keeps one row. A picture whose format
// does not report a size up front is read at its full size.
QImage decodeFrom(QImageReader& reader) {
    const QSize size = reader.size();
    if (size.isValid() && size.width() > 0)
        reader.setScaledSize(QSize(kDecodeWidth, std::max(1, size.height() * kDecodeWidth / size.width())));
    return reader.read();
}

// Calls done once whatever happens: an empty answer, an exception or undecodable bytes give it a
// null image, which the caller takes as failure. The parameters are values because the coroutine
// can outlive the call that started it.
QCoro::Task<void> fetchNetworkPicture(RemotePhotoFetcher fetcher, std::string url, std::function<void(QImage)> done) {
    QImage image;
    try {
        QCoro::Task<std::optional<QByteArray>> request = fetcher.download(url);
        std::optional<QByteArray> bytes = co_await std::move(request);
        if (bytes) image = decodeShopPicture(*bytes);
    } catch (...) {
        // A failed download only moves the picture to its next source.
    }
    done(image);
}

// target points into the widget that view guards, so it may be written only after view is found
// alive on the far side of the await. No answer, an exception or a missing file leaves it as it
// was.
QCoro::Task<void> loadBikePicture(ShopPhotoServices services, InventoryItemRecord bike, QPointer<QWidget> view,
                                  QImage* target) {
    std::optional<std::filesystem::path> file;
    try {
        QCoro::Task<std::optional<std::filesystem::path>> request = services.loadBikePhotoFile(bike);
        std::optional<std::filesystem::path> answer = co_await std::move(request);
        file = std::move(answer);
    } catch (...) {
        file.reset();
    }
    if (!view || !file || !std::filesystem::exists(*file)) co_return;
    *target = decodeShopPictureFile(QString::fromStdString(file->string()));
    view->update();
}

QColor kindAccent(ShopProductKind kind) {
    const AppColors& colors = currentAppColors();
    switch (kind) {
        case ShopProductKind::newBike:
            return colors.primary;
        case ShopProductKind::oldBike:
            return colors.success;
        case ShopProductKind::accessory:
            return colors.warning;
        case ShopProductKind::part:
            break;
    }
    return colors.danger;
}

// A ring and a hub with eight straight spokes from `from` to `to` (a wheel's
// spokes inside the ring, a gear's teeth outside it).
void paintSpokedRing(QPainter& p, const QPointF& c, double ring, double hub, double from, double to) {
    p.drawEllipse(c, ring, ring);
    p.drawEllipse(c, hub, hub);
    // Eight steps of 45 degrees. In a 72-pixel icon the wheel's spokes run from 5.76 to 28.8
    // pixels from the centre, the gear's teeth from 20.16 to 28.8.
    for (int i = 0; i < 8; ++i) {
        const QPointF direction(std::cos(i * M_PI / 4), std::sin(i * M_PI / 4));
        p.drawLine(c + direction * from, c + direction * to);
    }
}

// Measures are fractions of the rectangle's width, so the caller passes a square. Only the colour
// of the painter's current pen is kept; the width becomes 7 % of the side, about 5 pixels at 72.
void paintPlaceholderIcon(QPainter& p, ShopPlaceholderIcon icon, const QRectF& r) {
    const double s = r.width();
    const QPointF c = r.center();
    p.setBrush(Qt::NoBrush);
    QPen pen(p.pen().color(), s * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    switch (icon) {
        case ShopPlaceholderIcon::bicycle: {
            const double w = s * 0.2;
            const QPointF back(c.x() - s * 0.25, c.y() + s * 0.12), front(c.x() + s * 0.25, c.y() + s * 0.12);
            p.drawEllipse(back, w, w);
            p.drawEllipse(front, w, w);
            const QPointF seat(c.x() - s * 0.05, c.y() - s * 0.18), bar(c.x() + s * 0.15, c.y() - s * 0.2);
            const QPointF crank(c.x(), c.y() + s * 0.12);
            p.drawPolyline(QPolygonF({back, seat, crank, back}));
            p.drawPolyline(QPolygonF({seat, bar, front}));
            p.drawLine(bar, QPointF(bar.x() + s * 0.06, bar.y() - s * 0.06));
            break;
        }
        case ShopPlaceholderIcon::bag: {
            p.drawRoundedRect(QRectF(c.x() - s * 0.3, c.y() - s * 0.15, s * 0.6, s * 0.5), s * 0.05, s * 0.05);
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock, so this draws the upper half of the ellipse as the handle.
            p.drawArc(QRectF(c.x() - s * 0.15, c.y() - s * 0.38, s * 0.3, s * 0.4), 0, 180 * 16);
            break;
        }
        case ShopPlaceholderIcon::wheel: {
            paintSpokedRing(p, c, s * 0.4, s * 0.08, s * 0.08, s * 0.4);
            break;
        }
        case ShopPlaceholderIcon::brake: {
            p.drawEllipse(c, s * 0.4, s * 0.4);
            p.drawEllipse(c, s * 0.12, s * 0.12);
            for (int i = 0; i < 6; ++i) {
                const double a = i * M_PI / 3;
                p.drawPoint(c + QPointF(std::cos(a), std::sin(a)) * s * 0.26);
            }
            break;
        }
        case ShopPlaceholderIcon::chain: {
            p.drawRoundedRect(QRectF(c.x() - s * 0.42, c.y() - s * 0.15, s * 0.5, s * 0.3), s * 0.15, s * 0.15);
            p.drawRoundedRect(QRectF(c.x() - s * 0.08, c.y() - s * 0.15, s * 0.5, s * 0.3), s * 0.15, s * 0.15);
            break;
        }
        case ShopPlaceholderIcon::adjuster: {
            for (int i = 0; i < 3; ++i) {
                const double y = c.y() + (i - 1) * s * 0.25;
                p.drawLine(QPointF(c.x() - s * 0.38, y), QPointF(c.x() + s * 0.38, y));
                p.drawEllipse(QPointF(c.x() + (i - 1) * s * 0.2, y), s * 0.07, s * 0.07);
            }
            break;
        }
        case ShopPlaceholderIcon::tools: {
            p.drawLine(c + QPointF(-s * 0.3, s * 0.3), c + QPointF(s * 0.2, -s * 0.2));
            p.drawEllipse(c + QPointF(s * 0.25, -s * 0.25), s * 0.1, s * 0.1);
            p.drawLine(c + QPointF(s * 0.3, s * 0.3), c + QPointF(-s * 0.2, -s * 0.2));
            p.drawRect(QRectF(c.x() - s * 0.33, c.y() - s * 0.33, s * 0.14, s * 0.14));
            break;
        }
        case ShopPlaceholderIcon::gear: {
            paintSpokedRing(p, c, s * 0.28, s * 0.1, s * 0.28, s * 0.4);
            break;
        }
    }
}

// Multiplies red, green and blue by 0.9 over the opaque picture below.
class ShopPictureDimmer : public QWidget {
public:
    explicit ShopPictureDimmer(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        // 230 / 255 is about 0.9, so a channel of 200 comes out near 180.
        painter.fillRect(rect(), QColor(230, 230, 230));
    }
};

}  // namespace

QImage decodeShopPicture(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decodeFrom(reader);
}

QImage decodeShopPictureFile(const QString& path) {
    QImageReader reader(path);
    return decodeFrom(reader);
}

// The white ground is painted even when the image is null or the margins leave no room. For a 100
// x 80 box at the origin the inner area is 86 x 66, a 320 x 240 image fits it as 86 x 64, and half
// of the 2 spare pixels puts its top at 7 + 1 = 8.
void paintShopPicture(QPainter& painter, const QRect& box, const QImage& image) {
    painter.fillRect(box, Qt::white);
    const QRect inner = box.adjusted(kPictureMargin, kPictureMargin, -kPictureMargin, -kPictureMargin);
    if (image.isNull() || inner.isEmpty()) return;
    const QSize fitted = image.size().scaled(inner.size(), Qt::KeepAspectRatio);
    const QRect target(inner.x() + (inner.width() - fitted.width()) / 2,
                       inner.y() + (inner.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}

ShopProductPlaceholder::ShopProductPlaceholder(const ShopProduct& product, QWidget* parent)
    : QWidget(parent), product_(product) {}

// The background is filled before the opacity drops, so it stays solid and only the icon is faint.
void ShopProductPlaceholder::paintEvent(QPaintEvent*) {
    const AppColors& colors = currentAppColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), colors.isDark ? QColor(Qt::white) : colors.surfaceMuted);
    // The kind's accent (a neutral grey in the dark theme) at 13 % opacity.
    painter.setOpacity(0.13);
    painter.setPen(colors.isDark ? colors.textMuted : kindAccent(product_.kind));
    const double side = std::min<double>(72, std::min(width(), height()));
    paintPlaceholderIcon(painter, shopPlaceholderIcon(product_),
                         QRectF(rect().center().x() - side / 2, rect().center().y() - side / 2, side, side));
}

ShopPictureSources::ShopPictureSources(std::size_t count, Loader loader, QWidget* parent)
    : QWidget(parent), count_(count), loader_(std::move(loader)) {}

// Each paint without an image comes here, so requested_ keeps a source from being asked for twice.
// It starts empty, which is unequal to index 0.
void ShopPictureSources::loadCurrent() {
    if (index_ >= count_ || requested_ == index_) return;
    requested_ = index_;
    // Ties the answer to its source: one that arrives after index_ has moved on, or after the
    // widget is gone, is ignored.
    const std::size_t asked = index_;
    QPointer<ShopPictureSources> self(this);
    loader_(asked, [self, asked](QImage image) {
        if (!self || self->index_ != asked) return;
        if (!image.isNull()) {
            self->image_ = std::move(image);
            self->update();
            return;
        }
        // Skipped after the current frame, if still shown at that source.
        QTimer::singleShot(0, self, [self, asked] {
            if (!self || self->index_ != asked) return;
            // With three sources, a failure at 0 makes index_ 1, and the repaint asks for source 1
            // because requested_ still holds 0. A failure at 2 makes it 3, which ends the search.
            ++self->index_;
            self->image_ = QImage();
            self->update();
        });
    });
}

// While a source is loading, and past the last one, nothing is drawn and the layer below shows
// through.
void ShopPictureSources::paintEvent(QPaintEvent*) {
    if (index_ >= count_) return;
    if (image_.isNull()) {
        loadCurrent();
        return;
    }
    QPainter painter(this);
    paintShopPicture(painter, rect(), image_);
}

ShopProductNetworkImages::ShopProductNetworkImages(std::vector<std::string> urls, RemotePhotoFetcher fetcher,
                                                   QWidget* parent)
    : ShopPictureSources(
          urls.size(),
          [urls, fetcher](std::size_t index, std::function<void(QImage)> done) {
              // The returned task is dropped; the coroutine carries on by itself and reports
              // through done.
              fetchNetworkPicture(fetcher, urls[index], std::move(done));
          },
          parent) {}

// The fallback path is not checked: a missing file decodes to a null image, which
// ShopPictureSources treats as a failed source.
QString shippedPicturePath(const std::string& path) {
    const QString resource = QStringLiteral(":/nurv/") + toQString(path);
    if (QFile::exists(resource)) return resource;
    return QDir(QCoreApplication::applicationDirPath()).filePath(toQString(path));
}

ShopProductAssetImages::ShopProductAssetImages(std::vector<std::string> paths, QWidget* parent)
    : ShopPictureSources(
          paths.size(),
          [paths](std::size_t index, std::function<void(QImage)> done) {
              done(decodeShopPictureFile(shippedPicturePath(paths[index])));
          },
          parent) {}

ShopBikePhoto::ShopBikePhoto(const InventoryItemRecord& bike, const ShopPhotoServices& services, QWidget* parent)
    : QWidget(parent) {
    // Unlike the source lists, this starts loading before the first paint. The coroutine gets the
    // address of image_, and the QPointer tells it whether that member still exists.
    if (services.loadBikePhotoFile) loadBikePicture(services, bike, QPointer<QWidget>(this), &image_);
}

void ShopBikePhoto::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    paintShopPicture(painter, rect(), image_);
}

ShopProductImage::ShopProductImage(const ShopProduct& product, std::optional<ShopPhotoServices> services,
                                   QWidget* parent)
    : QWidget(parent) {
    const QString key = toQString(shopProductKey(product));
    layers_.push_back(new ShopProductPlaceholder(product, this));
    layers_.back()->setObjectName(QStringLiteral("shop-product-placeholder:") + key);
    const std::vector<std::string> urls = productNetworkPhotoUrls(product);
    // Server URLs win over a used bike's photo file, and that over shipped pictures. The choice is
    // not revisited, so URLs that all fail end at the placeholder.
    if (!urls.empty()) {
        const RemotePhotoFetcher fetcher = services && services->fetcher ? *services->fetcher : RemotePhotoFetcher{};
        layers_.push_back(new ShopProductNetworkImages(urls, fetcher, this));
        layers_.back()->setObjectName(QStringLiteral("shop-product-network-image:") + key);
    } else if (product.usedBike && services) {
        layers_.push_back(new ShopBikePhoto(*product.usedBike, *services, this));
        layers_.back()->setObjectName(QStringLiteral("shop-product-bike-photo:") + key);
    } else if (std::vector<std::string> paths = productAssetImageCandidates(product.part); !paths.empty()) {
        layers_.push_back(new ShopProductAssetImages(std::move(paths), this));
        layers_.back()->setObjectName(QStringLiteral("shop-product-asset-image:") + key);
    }
    // Siblings created later paint over earlier ones, and the dimmer multiplies what lies beneath
    // it, so it has to come last.
    if (currentAppColors().isDark) layers_.push_back(new ShopPictureDimmer(this));
    for (QWidget* layer : layers_) layer->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The layers must overlap, so each is given the full rectangle by hand instead of through a
// layout.
void ShopProductImage::resizeEvent(QResizeEvent*) {
    for (QWidget* layer : layers_) layer->setGeometry(rect());
}

}  // namespace nurv
