/*
 * Draws the status pieces of the top bar: two 32 px pills and a label for failure reports. The
 * connection chip fixes its phrase at construction and takes its text box and font from shared
 * helpers, so measuring and painting agree. The attention chip lets a row layout place its icon
 * and label and paints just the pill behind them. The flash view holds no rule of its own:
 * `setStatus` feeds the state object, which calls `refresh` back to show or hide the text. Colours
 * come from `appPaletteOf`, looked up through the widget's parents.
 */
#include "ui/status/status_chips.h"

#include "core/base/text.h"
#include "ui/theme/app_palette.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace nurv {

namespace {

constexpr int kChipHeight = 32;
constexpr int kTextLeft = 28;  // after the dot
constexpr int kTextRight = 12;

QFont chipFont(const QFont& base, bool bold) {
    QFont f = base;
    f.setPixelSize(13);
    f.setBold(bold);
    return f;
}

}  // namespace

ConnectionStatusChip::ConnectionStatusChip(Nurv3ShellConnection connection, std::optional<ShellQueueCounts> counts,
                                           QWidget* parent)
    : QWidget(parent),
      connection_(connection),
      counts_(counts),
      text_(toQString(describeConnectionStatus(connection, counts))) {
    setObjectName(QStringLiteral("nurv3-connection"));
    setToolTip(toQString(describeConnectionTooltip(connection, counts)));
}

void ConnectionStatusChip::setAction(std::function<void()> action) {
    // The cursor line tests `action_`, since `action` has been moved from; an empty function takes
    // both the click and the pointing hand away.
    action_ = std::move(action);
    setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ConnectionStatusChip::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Pressing and then dragging off the chip cancels the click.
    if (action_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) action_();
}

QSize ConnectionStatusChip::sizeHint() const {
    // The advance rounded up: a width rounded down elides the last letters.
    const qreal advance = QFontMetricsF(shownTextFont()).horizontalAdvance(text_);
    // An advance of 80.3 gives 81 + 1 + 28 + 12 = 122, and `shownTextBox` takes the 40 off again,
    // leaving 82 for the text.
    return {static_cast<int>(std::ceil(advance)) + 1 + kTextLeft + kTextRight, kChipHeight};
}

QRect ConnectionStatusChip::shownTextBox() const {
    return QRect(kTextLeft, (height() - kChipHeight) / 2, width() - kTextLeft - kTextRight, kChipHeight);
}

QFont ConnectionStatusChip::shownTextFont() const { return chipFont(font(), true); }

// At a width of 40 or less the box is empty and the chip is a bare dot on its pill; otherwise this
// is the whole phrase, even where `paintEvent` elides it.
QString ConnectionStatusChip::shownText() const { return shownTextBox().width() > 0 ? text_ : QString(); }

void ConnectionStatusChip::paintEvent(QPaintEvent*) {
    const StatusColorPair colors = connectionStatusColors(connection_, counts_, appPaletteOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill(0, (height() - kChipHeight) / 2.0, width(), kChipHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(colors.soft);
    p.drawRoundedRect(pill, kChipHeight / 2.0, kChipHeight / 2.0);
    p.setBrush(colors.state);
    p.drawEllipse(QPointF(16, pill.center().y()), 4, 4);
    const QRect textBox = shownTextBox();
    if (textBox.width() <= 0) return;
    p.setPen(colors.state);
    p.setFont(shownTextFont());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(shownTextFont()).elidedText(text_, Qt::ElideRight, textBox.width()));
}

AttentionChip::AttentionChip(long long deadLetters, double barWidth, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("nurv3-attention"));
    setToolTip(toQString(describeAttentionTooltip(deadLetters)));
    const AppPalette& palette = appPaletteOf(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 12, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(this);
    QPixmap mark(16, 16);
    mark.fill(Qt::transparent);
    {
        // The painter's block ends before the pixmap goes to the label, as a pixmap must not be
        // copied while it is being painted on.
        QPainter p(&mark);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette.danger, 1.6));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(8, 4.5), QPointF(8, 9));
        p.drawPoint(QPointF(8, 11.5));
    }
    icon->setPixmap(mark);
    row->addWidget(icon);
    text_ = new QLabel(toQString(attentionChipText(deadLetters, barWidth)), this);
    text_->setObjectName(QStringLiteral("nurv3-attention-text"));
    text_->setFont(chipFont(font(), true));
    // Set on the label itself so that it wins over the `QLabel` colour in the host's theme sheet.
    text_->setStyleSheet(QStringLiteral("color: %1;").arg(palette.danger.name()));
    row->addWidget(text_);
    setFixedHeight(kChipHeight);
}

void AttentionChip::paintEvent(QPaintEvent*) {
    const AppPalette& palette = appPaletteOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette.dangerBorder, 1));
    p.setBrush(palette.surface);
    // Half a pixel in on each side, because the 1 px pen straddles its path and its outer half
    // would otherwise be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kChipHeight / 2.0, kChipHeight / 2.0);
}

StatusErrorFlashView::StatusErrorFlashView(Clock& clock, QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("status-error-flash"));
    setWordWrap(true);
    setMargin(12);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The state's constructor does not call back, so `refresh`, which reads `state_`, first runs
    // once the pointer is set.
    state_ = std::make_unique<StatusErrorFlashState>(clock, [this] { refresh(); });
    refresh();
}

void StatusErrorFlashView::setStatus(const std::string& statusText, long long changeCounter) {
    state_->update(statusText, changeCounter);
}

void StatusErrorFlashView::refresh() {
    const AppPalette& palette = appPaletteOf(this);
    const std::optional<std::string>& shown = state_->shownText();
    setVisible(shown.has_value());
    setText(shown ? toQString(*shown) : QString());
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                 " font-weight: 600; }")
                      .arg(palette.surface.name(), palette.danger.name(), palette.dangerBorder.name()));
}

}  // namespace nurv
