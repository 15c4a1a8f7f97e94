/*
 * Lays out the notice as a column of wrapped labels with the action button centred beside it, and
 * paints its own rounded background under them. The text column takes the spare width, so the
 * button keeps its natural size.
 */
#include "sync/screens/stuck_front_event_card.h"

#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

QLabel* cardLabel(const std::string& text, const QString& name, const QColor& ink, bool bold, QWidget* parent) {
    auto* label = new QLabel(toQString(text), parent);
    label->setObjectName(name);
    // Plain text keeps the notice literal: a reason containing "<b>" shows those characters
    // instead of turning bold.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color: %1;%2").arg(ink.name(), bold ? QStringLiteral(" font-weight: 600;") : QString()));
    return label;
}

}  // namespace

StuckFrontEventCard::StuckFrontEventCard(const StuckFrontNotice& notice, std::function<void()> press, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("operations_journal_stuck"));
    const AppColors& c = currentAppColors();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(cardLabel(notice.title, QStringLiteral("operations_journal_stuck_title"), c.warning, true, this));
    // With nothing held the label is left out altogether, so no blank line or extra spacing
    // remains.
    if (!notice.held.empty())
        texts->addWidget(cardLabel(notice.held, QStringLiteral("operations_journal_stuck_held"), c.text, false, this));
    texts->addWidget(cardLabel(notice.reason, QStringLiteral("operations_journal_stuck_reason"), c.text, false, this));
    texts->addWidget(
        cardLabel(notice.advice, QStringLiteral("operations_journal_stuck_advice"), c.textSecondary, false, this));
    row->addLayout(texts, 1);
    QPushButton* action = makeAppButton(toQString(notice.action), QStringLiteral("operations_journal_stuck_action"),
                                        AppButtonLook::tonal, this);
    // The button is disabled before the callback runs, so a second click cannot start it again
    // even if the callback processes events. An empty callback still leaves the button disabled.
    connect(action, &QPushButton::clicked, this, [action, press = std::move(press)] {
        action->setEnabled(false);
        if (press) press();
    });
    row->addWidget(action, 0, Qt::AlignVCenter);
}

void StuckFrontEventCard::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.warning, 1));
    p.setBrush(c.warningTint);
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget: a width of 200 is drawn from 0.5 to 199.5, and the pen covers 0 to 200.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

}  // namespace nurv
