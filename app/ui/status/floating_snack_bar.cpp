/*
 * Shows a short message in a bar floating near the bottom centre of a host widget, with an
 * optional action and close button, and hides it after a set duration. showHostMessage finds or
 * creates the bar for a key, showMessage fills, places and raises it, and dismiss is the common
 * end for the timer and both buttons. While visible, the bar follows its host's size through an
 * event filter.
 */
#include "ui/status/floating_snack_bar.h"

#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace nurv {

namespace {

constexpr int kSnackBarMaxWidth = 560;
constexpr int kSnackBarBottomGap = 24;

}  // namespace

// The clock is held for later timers and must outlive the bar. A host, when given, owns the bar as
// its Qt parent.
FloatingSnackBar::FloatingSnackBar(Clock& clock, QWidget* host)
    : QFrame(host),
      clock_(clock),
      label_(new QLabel(this)),
      action_(new QPushButton(this)),
      close_(new QToolButton(this)) {
    const AppColors& colors = currentAppColors();
    // Qt style sheets write the namespace separator as two hyphens. The colours are read once, at
    // construction.
    setStyleSheet(QStringLiteral("nurv--FloatingSnackBar { background: %1; border-radius: 8px; }"
                                 "QLabel { color: #FFFFFF; }"
                                 "QPushButton { color: %2; background: transparent; border: none; font-weight: 600; "
                                 "padding: 4px 8px; }"
                                 "QToolButton { color: #FFFFFF; background: transparent; border: none; }")
                      .arg(colors.titleBarBackground.name(), colors.primarySoft.name()));
    label_->setWordWrap(true);
    label_->setObjectName(QStringLiteral("snack-bar-text"));
    close_->setText(QStringLiteral("✕"));
    showGlyphAsDrawnIcon(close_, QColor(Qt::white), 14);
    close_->setAccessibleName(QStringLiteral("Закрыть"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(label_, 1);
    layout->addWidget(action_);
    layout->addWidget(close_);
    connect(action_, &QPushButton::clicked, this, [this] {
        // The callback is copied and the bar dismissed before it runs, so an action may show a new
        // message in this same bar: that replaces onAction_ without destroying the running
        // callable, and the new message is not hidden afterwards.
        std::function<void()> action = onAction_;
        dismiss();
        if (action) action();
    });
    connect(close_, &QToolButton::clicked, this, &FloatingSnackBar::dismiss);
    if (host != nullptr) host->installEventFilter(this);
    hide();
}

void FloatingSnackBar::showMessage(const SnackBarMessage& message) {
    // showHostMessage finds an existing bar by this name, so it must equal the key.
    setObjectName(QString::fromStdString(message.key));
    label_->setText(QString::fromStdString(message.text));
    action_->setVisible(message.actionLabel.has_value());
    action_->setText(QString::fromStdString(message.actionLabel.value_or("")));
    action_->setObjectName(QString::fromStdString(message.key + "-action"));
    onAction_ = message.onAction;
    close_->setVisible(message.closeIcon);
    close_->setObjectName(QString::fromStdString(message.key + "-close"));
    // Placed after the text and button visibility are set, because both affect the measured
    // height.
    place();
    show();
    raise();
    hide_ = ScheduledCall(clock_, message.duration, [this] { dismiss(); });
}

void FloatingSnackBar::dismiss() {
    hide_.cancel();
    hide();
}

QString FloatingSnackBar::text() const { return label_->text(); }

bool FloatingSnackBar::eventFilter(QObject* watched, QEvent* event) {
    // A hidden bar is skipped, as showMessage places it again before showing.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QFrame::eventFilter(watched, event);
}

void FloatingSnackBar::place() {
    QWidget* host = parentWidget();
    if (host == nullptr) return;
    // Leaves 16 px at each side: a 400 px host gives 368, a 1000 px host the full 560.
    const int width = std::min(kSnackBarMaxWidth, std::max(0, host->width() - 32));
    // The width is fixed before measuring, since the wrapped label's height depends on it.
    setFixedWidth(width);
    adjustSize();
    // In a host 600 px high a 48 px bar sits at y 528; in a very short host it stops at the top
    // edge.
    move((host->width() - width) / 2, std::max(0, host->height() - height() - kSnackBarBottomGap));
}

void showHostMessage(QWidget* host, Clock& clock, const std::string& key, const std::string& text, Duration duration) {
    if (host == nullptr) return;
    // Direct children only, so a bar belonging to a nested widget is not taken. A reused bar keeps
    // the clock it was built with.
    auto* bar = host->findChild<FloatingSnackBar*>(QString::fromStdString(key), Qt::FindDirectChildrenOnly);
    if (bar == nullptr) bar = new FloatingSnackBar(clock, host);
    SnackBarMessage message;
    message.key = key;
    message.text = text;
    message.duration = duration;
    bar->showMessage(message);
}

}  // namespace nurv
