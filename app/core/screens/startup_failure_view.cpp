#include "core/screens/startup_failure_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {
namespace {

// The window's close button: a cross drawn in the window's text colour,
// white on the red of a hover (this view comes before the kit's icons).
class DrawnCrossButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The view's palette: the button's own sheet keeps the application's.
        const QPalette& colours = parentWidget() != nullptr ? parentWidget()->palette() : palette();
        painter.setPen(QPen(underMouse() ? QColor(Qt::white) : colours.color(QPalette::WindowText), 1.5));
        const QPointF centre = QRectF(rect()).center();
        constexpr double kHalf = 5;
        painter.drawLine(centre + QPointF(-kHalf, -kHalf), centre + QPointF(kHalf, kHalf));
        painter.drawLine(centre + QPointF(-kHalf, kHalf), centre + QPointF(kHalf, -kHalf));
    }
};

}  // namespace

StartupFailureView::StartupFailureView(const std::string& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("startupFailure"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 32);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addStretch(1);
    close_ = new DrawnCrossButton(this);
    close_->setObjectName(QStringLiteral("startupFailureClose"));
    close_->setToolTip(QStringLiteral("Закрыть"));
    close_->setAccessibleName(QStringLiteral("Закрыть"));
    close_->setFixedSize(46, 40);
    close_->setFlat(true);
    close_->setCursor(Qt::PointingHandCursor);
    // The red of the window buttons' close, on hover only.
    close_->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; font-size: 16px; }"
                       "QPushButton:hover { background: #E5484D; color: white; }"));
    connect(close_, &QPushButton::clicked, this, [this] { window()->close(); });
    top->addWidget(close_);
    layout->addLayout(top);
    text_ = new QLabel(QString::fromStdString(text), this);
    text_->setObjectName(QStringLiteral("startupFailureText"));
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignCenter);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setContentsMargins(32, 0, 32, 0);
    layout->addWidget(text_, 1);
}

StartScreenView::StartScreenView(const std::string& text, QWidget* parent) : StartupFailureView(text, parent) {
    setObjectName(QStringLiteral("startScreen"));
    textLabel()->setObjectName(QStringLiteral("startScreenText"));
}

}  // namespace nurv
