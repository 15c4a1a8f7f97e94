#include "platform/indicator_window.h"

#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace nurv::host {

namespace {

const QColor kIndicatorRed(211, 47, 47);

class IndicatorLabel final : public QWidget {
public:
    explicit IndicatorLabel(std::function<void()>* onClicked)
        : QWidget(nullptr,
                  Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
          onClicked_(onClicked) {
        setObjectName(QStringLiteral("remoteDesktopIndicator"));
        setWindowTitle(QStringLiteral("NURV remote desktop indicator"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kIndicatorWidth, kIndicatorHeight);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(0, 0, kIndicatorWidth + 1, kIndicatorHeight + 1), 5, 5);
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(QPen(kIndicatorRed, 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        QFont font(QStringLiteral("Segoe UI"));
        font.setPixelSize(15);
        font.setWeight(QFont::Normal);
        // Where the desktop lacks the face, a condensed stand-in keeps the
        // word whole in the label's width.
        if (QFontInfo(font).family() != QStringLiteral("Segoe UI")) font.setStretch(QFont::Condensed);
        painter.setFont(font);
        const QRect textArea = rect().adjusted(10, 0, -10, 0);
        const QString text =
            painter.fontMetrics().elidedText(QString::fromUtf8(kIndicatorText), Qt::ElideRight, textArea.width());
        painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, text);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onClicked_ != nullptr && *onClicked_) (*onClicked_)();
        event->accept();
    }

private:
    std::function<void()>* onClicked_;
};

class DesktopIndicatorWindow final : public IndicatorWindow {
public:
    ~DesktopIndicatorWindow() override { destroy(); }

    bool showAt(QPoint topLeft) override {
        if (label_.isNull()) label_ = new IndicatorLabel(&onClicked);
        label_->move(topLeft);
        label_->show();
        label_->raise();
        label_->update();
        if (!label_->isVisible()) {
            destroy();
            return false;
        }
        return true;
    }

    void destroy() override {
        if (!label_.isNull()) delete label_.data();
    }

    bool exists() const override { return !label_.isNull(); }

    QWidget* widget() const { return label_.data(); }

private:
    QPointer<IndicatorLabel> label_;
};

}  // namespace

std::unique_ptr<IndicatorWindow> desktopIndicatorWindow() { return std::make_unique<DesktopIndicatorWindow>(); }

QWidget* indicatorWidgetOf(IndicatorWindow& window) {
    auto* desktop = dynamic_cast<DesktopIndicatorWindow*>(&window);
    return desktop != nullptr ? desktop->widget() : nullptr;
}

bool RecordingIndicatorWindow::showAt(QPoint topLeft) {
    if (!showSucceeds) {
        exists_ = false;
        return false;
    }
    if (!exists_) ++creations;
    exists_ = true;
    placements.push_back(topLeft);
    return true;
}

}  // namespace nurv::host
