#pragma once
// One photo fitted into its view, enlarged three times about the point
// where the primary button is held; a right click or "100%" shows the whole
// photo again.

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;

namespace nurv {

inline constexpr double kPhotoMagnifierZoom = 3.0;

enum class PhotoFit { contain, cover };

// The image turned by the quarter turns (modulo 4).
QImage photoTurnedBy(const QImage& image, int quarterTurns);
// Where the image lies in a view of `view` size with the fit.
QRectF fittedPhotoRect(QSizeF image, QSizeF view, PhotoFit fit);
// The translation of the zoomed layer: half the view minus three times the
// point (clamped into the view); none for a view that is not positive.
std::optional<QPointF> magnifierTranslation(QPointF point, QSizeF view);

// The view is keyed "client-photo-magnifier"; its "100%" button
// "client-photo-magnifier-reset". Without an image it shows `emptyText`.
class ClientPhotoMagnifier : public QWidget {
    Q_OBJECT
public:
    explicit ClientPhotoMagnifier(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    void setQuarterTurns(int quarterTurns);
    void setFit(PhotoFit fit);
    void setEmptyText(const QString& text);
    int quarterTurns() const { return quarterTurns_; }
    const QImage& image() const { return image_; }
    const QString& emptyText() const { return emptyText_; }
    std::optional<QPointF> zoomPoint() const { return zoomPoint_; }
    void clearZoom();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeReset();

    QImage image_;
    QImage turned_;
    int quarterTurns_ = 0;
    PhotoFit fit_ = PhotoFit::contain;
    QString emptyText_;
    std::optional<QPointF> zoomPoint_;
    QPushButton* reset_ = nullptr;
};

}  // namespace nurv
