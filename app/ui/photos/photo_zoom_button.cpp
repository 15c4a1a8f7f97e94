#include "ui/photos/photo_zoom_button.h"

#include "ui/controls/app_buttons.h"
#include "ui/photos/client_photo_magnifier.h"
#include "ui/theme/app_colors.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace nurv {

namespace {

// A lens with a plus: the zoom-in icon.
QIcon zoomInIcon(int size, const QColor& color) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, size / 10.0 + 0.6, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const double lens = size * 0.62;
    const QRectF circle(size * 0.1, size * 0.1, lens, lens);
    painter.drawEllipse(circle);
    const QPointF centre = circle.center();
    painter.drawLine(QPointF(centre.x() - lens * 0.22, centre.y()), QPointF(centre.x() + lens * 0.22, centre.y()));
    painter.drawLine(QPointF(centre.x(), centre.y() - lens * 0.22), QPointF(centre.x(), centre.y() + lens * 0.22));
    painter.drawLine(QPointF(size * 0.1 + lens * 0.85, size * 0.1 + lens * 0.85), QPointF(size * 0.9, size * 0.9));
    return QIcon(pixmap);
}

// Keeps the button at the photo's top left corner as the photo resizes.
class ZoomButtonPlacer : public QObject {
public:
    ZoomButtonPlacer(QWidget* photo, QWidget* button) : QObject(button), button_(button) {
        photo->installEventFilter(this);
        place();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) place();
        return QObject::eventFilter(watched, event);
    }

private:
    void place() {
        button_->move(8, 8);
        button_->raise();
    }
    QWidget* button_;
};

}  // namespace

QSize enlargedPhotoSize(const QSize& window) {
    const int width = std::clamp(static_cast<int>(window.width() * 0.82), 640, 1120);
    const int height = std::clamp(static_cast<int>(window.height() * 0.82), 460, 860);
    return {width, height};
}

EnlargedPhotoDialog::EnlargedPhotoDialog(EnlargedPhotoSettings settings, QWidget* parent) : QDialog(parent) {
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("photo-enlarged-dialog"));
    setWindowTitle(settings.title);
    setStyleSheet(QStringLiteral("#photo-enlarged-dialog { background: %1; } QLabel { color: %2; }")
                      .arg(colors.surface.name(), colors.text.name()));
    auto* column = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(zoomInIcon(20, colors.text).pixmap(20, 20));
    titleRow->addWidget(icon);
    auto* title = new QLabel(settings.title, this);
    title->setObjectName(QStringLiteral("photo-enlarged-title"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    if (!settings.subtitle.trimmed().isEmpty()) {
        auto* subtitle = new QLabel(settings.subtitle, this);
        subtitle->setObjectName(QStringLiteral("photo-enlarged-subtitle"));
        QFont small = subtitle->font();
        small.setPointSize(12);
        subtitle->setFont(small);
        subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
        column->addWidget(subtitle);
        column->addSpacing(10);
    }
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("photo-enlarged-frame"));
    frame->setStyleSheet(
        QStringLiteral("#photo-enlarged-frame { border: 1px solid %1; border-radius: 12px; background: %2; }")
            .arg(colors.border.name(), colors.surfaceSubtle.name()));
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(6, 6, 6, 6);
    magnifier_ = new ClientPhotoMagnifier(frame);
    magnifier_->setFit(PhotoFit::contain);
    magnifier_->setQuarterTurns(settings.quarterTurns);
    magnifier_->setEmptyText(QStringLiteral("Фото загружается..."));
    inside->addWidget(magnifier_);
    column->addWidget(frame, 1);
    QPushButton* close =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("photo-enlarged-close"), AppButtonLook::text, this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(close, 0, Qt::AlignRight);
    const QWidget* host = parent != nullptr ? parent->window() : nullptr;
    resize(enlargedPhotoSize(host != nullptr ? host->size() : QSize(1280, 800)));
    static_cast<void>(load(QPointer<EnlargedPhotoDialog>(this), std::move(settings.image)));
}

QCoro::Task<void> EnlargedPhotoDialog::load(QPointer<EnlargedPhotoDialog> self, PhotoImageLoader image) {
    QImage loaded;
    if (image) {
        try {
            loaded = co_await image();
        } catch (const std::exception&) {
            loaded = QImage();
        }
    }
    if (self.isNull()) co_return;
    self->magnifier_->setImage(loaded);
    if (loaded.isNull()) self->magnifier_->setEmptyText(QString::fromUtf8(kEnlargedPhotoFailedText));
}

EnlargedPhotoDialog* showEnlargedPhoto(EnlargedPhotoSettings settings, QWidget* parent) {
    auto* dialog = new EnlargedPhotoDialog(std::move(settings), parent != nullptr ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

PhotoZoomButton::PhotoZoomButton(EnlargedPhotoSettings settings, QWidget* parent)
    : QToolButton(parent), settings_(std::move(settings)) {
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("photo-zoom-button"));
    setToolTip(QStringLiteral("Увеличить фото"));
    setIcon(zoomInIcon(20, colors.text));
    setIconSize(QSize(20, 20));
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
    QColor surface = colors.surface;
    surface.setAlphaF(0.9);
    setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(surface.name(QColor::HexArgb), colors.border.name()));
    connect(this, &QToolButton::clicked, this, [this] { showEnlargedPhoto(settings_, this); });
}

PhotoZoomButton* overlayPhotoZoomButton(QWidget* photo, EnlargedPhotoSettings settings) {
    auto* button = new PhotoZoomButton(std::move(settings), photo);
    new ZoomButtonPlacer(photo, button);
    button->show();
    return button;
}

}  // namespace nurv
