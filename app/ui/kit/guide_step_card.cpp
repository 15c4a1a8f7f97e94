#include "ui/kit/guide_step_card.h"

#include "ui/theme/app_colors.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace nurv {

StepCardLayout chooseStepCardLayout(int availableHeight) {
    if (availableHeight < 110) return StepCardLayout::compact;
    if (availableHeight < 250) return StepCardLayout::medium;
    return StepCardLayout::full;
}

GuideStepCard::GuideStepCard(QWidget* content, int maxWidth, int padding, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("guide-step-card"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMaximumWidth(maxWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    if (content != nullptr) column->addWidget(content);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, currentAppColors().text);
    palette.setColor(QPalette::Text, currentAppColors().text);
    setPalette(palette);
    // Elevation 12: a soft shadow below the card, 40 % black.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 102));
    setGraphicsEffect(shadow);
}

void GuideStepCard::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = kBorderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(QPen(c.primary, kBorderWidth));
    p.setBrush(c.surface);
    p.drawRoundedRect(box, kCornerRadius, kCornerRadius);
}

GuideStepCardLayout::GuideStepCardLayout(ContentFactory factory, QWidget* parent)
    : QWidget(parent), factory_(std::move(factory)) {
    setObjectName(QStringLiteral("guide-step-card-layout"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    build(chooseStepCardLayout(height()));
}

void GuideStepCardLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const StepCardLayout wanted = chooseStepCardLayout(event->size().height());
    if (wanted != layout_ || content_ == nullptr) build(wanted);
}

void GuideStepCardLayout::build(StepCardLayout layout) {
    layout_ = layout;
    if (content_ != nullptr) {
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    if (!factory_) return;
    content_ = factory_(layout, this);
    if (content_ != nullptr) {
        static_cast<QVBoxLayout*>(QWidget::layout())->addWidget(content_);
        content_->show();
    }
}

QWidget* makeGuideStepText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("guide-step-text"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<div style=\"line-height:%1%; color:%2;\">%3</div>")
                       .arg(static_cast<int>(GuideStepCard::kLineHeight * 100))
                       .arg(currentAppColors().text.name(), text.toHtmlEscaped()));
    return label;
}

}  // namespace nurv
