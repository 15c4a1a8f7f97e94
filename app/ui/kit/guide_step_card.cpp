/*
 * Draws the card of a guide step, moves it smoothly from one look to the next, and swaps content
 * to suit the height. A change of look enters at `animateTo`, which records where it starts, where
 * it ends and when; `step` then reschedules itself frame by frame until the time is up. Each look
 * reaches the screen through `apply`, which sets the `drawn_` that `paintEvent` reads.
 * `GuideStepCardLayout` works apart from this, asking its factory for new content when the height
 * falls into another band.
 */
#include "ui/kit/guide_step_card.h"

#include "ui/theme/app_colors.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nurv {

StepCardLayout chooseStepCardLayout(int availableHeight) {
    // The limits belong to the larger layout: 109 is compact, 110 and 249 are medium, 250 is full.
    if (availableHeight < 110) return StepCardLayout::compact;
    if (availableHeight < 250) return StepCardLayout::medium;
    return StepCardLayout::full;
}

GuideCardLook currentGuideCardLook(int padding) {
    const AppColors& c = currentAppColors();
    return GuideCardLook{c.surface, c.primary, c.text, padding};
}

namespace {

// Rounds to the nearest step: a channel going from 10 to 20 at t 0.25 gives 12.5, so 13. Needs t
// within 0..1 to stay in the colour range; the caller clamps it.
QColor mix(const QColor& from, const QColor& to, double t) {
    auto channel = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
                  channel(from.alpha(), to.alpha()));
}

}  // namespace

GuideCardLook interpolateGuideCardLook(const GuideCardLook& from, const GuideCardLook& to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return GuideCardLook{mix(from.surface, to.surface, t), mix(from.outline, to.outline, t), mix(from.text, to.text, t),
                         static_cast<int>(std::lround(from.padding + (to.padding - from.padding) * t))};
}

GuideStepCard::GuideStepCard(QWidget* content, int maxWidth, int padding, QWidget* parent, Clock& clock)
    : QWidget(parent), clock_(clock) {
    setObjectName(QStringLiteral("guide-step-card"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMaximumWidth(maxWidth);
    auto* column = new QVBoxLayout(this);
    if (content != nullptr) column->addWidget(content);
    // The first look is applied directly, as there is nothing drawn yet to animate from.
    target_ = currentGuideCardLook(padding);
    apply(target_);
    // Elevation 12: a soft shadow below the card, 40 % black.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 102));
    setGraphicsEffect(shadow);
}

void GuideStepCard::setPadding(int padding) {
    // Starts from the target, not from `drawn_`, so a colour change under way still ends at its
    // own colours.
    GuideCardLook look = target_;
    look.padding = padding;
    animateTo(look);
}

void GuideStepCard::refreshLook() { animateTo(currentGuideCardLook(target_.padding)); }

void GuideStepCard::animateTo(GuideCardLook look) {
    // Asking again for the same target leaves a running change and its start time alone.
    if (look == target_) return;
    // A change that interrupts another goes on from what is on screen, without a jump.
    from_ = drawn_;
    target_ = look;
    startedAt_ = clock_.monotonic();
    frame_ = ScheduledCall(clock_, kFrameInterval, [this] { step(); });
}

void GuideStepCard::step() {
    // Progress comes from the clock, not from counting frames, so a late frame catches up: 50 ms
    // in gives t 0.25. From 200 ms on, the exact target is applied and no further frame is
    // scheduled.
    const double elapsed = std::chrono::duration<double>(clock_.monotonic() - startedAt_).count();
    const double t = elapsed / std::chrono::duration<double>(kLookChangeDuration).count();
    if (t >= 1.0) {
        apply(target_);
        return;
    }
    apply(interpolateGuideCardLook(from_, target_, t));
    frame_ = ScheduledCall(clock_, kFrameInterval, [this] { step(); });
}

void GuideStepCard::apply(const GuideCardLook& look) {
    drawn_ = look;
    // `setPalette` sends its change event before it returns; the flag keeps `changeEvent` from
    // taking it for a change from outside.
    applying_ = true;
    layout()->setContentsMargins(look.padding, look.padding, look.padding, look.padding);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, look.text);
    palette.setColor(QPalette::Text, look.text);
    setPalette(palette);
    applying_ = false;
    update();
}

void GuideStepCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !applying_) refreshLook();
}

void GuideStepCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the box shrinks by 0.7 on each side to keep the outline
    // inside the widget.
    const double inset = kBorderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(QPen(drawn_.outline, kBorderWidth));
    p.setBrush(drawn_.surface);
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
    const StepCardLayout wanted = chooseStepCardLayout(available_.value_or(event->size().height()));
    // Resizing within one band keeps the content and its state; with no content yet, the factory
    // is asked again.
    if (wanted != layout_ || content_ == nullptr) build(wanted);
}

void GuideStepCardLayout::setAvailableHeight(std::optional<int> height) {
    available_ = height;
    const StepCardLayout wanted = chooseStepCardLayout(available_.value_or(this->height()));
    if (wanted != layout_ || content_ == nullptr) build(wanted);
}

void GuideStepCardLayout::build(StepCardLayout layout) {
    layout_ = layout;
    if (content_ != nullptr) {
        // Hidden at once so the column stops giving it room, but deleted later, since the call may
        // come from a handler inside it.
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    if (!factory_) return;
    content_ = factory_(layout, this);
    if (content_ != nullptr) {
        // The parameter `layout` hides the member function of that name, hence the qualified call.
        static_cast<QVBoxLayout*>(QWidget::layout())->addWidget(content_);
        content_->show();
    }
}

QWidget* makeGuideStepText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("guide-step-text"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    // The colour and the text are filled in by one `arg` call, so a "%1" within the text stays as
    // it is. Escaping makes "a < b" show literally.
    label->setText(QStringLiteral("<div style=\"line-height:%1%; color:%2;\">%3</div>")
                       .arg(static_cast<int>(GuideStepCard::kLineHeight * 100))
                       .arg(currentAppColors().text.name(), text.toHtmlEscaped()));
    return label;
}

}  // namespace nurv
