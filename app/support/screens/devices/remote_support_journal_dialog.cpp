#include "support/screens/devices/remote_support_journal_dialog.h"

#include "core/base/text.h"
#include "settings/screens/control_centre/control_centre_pieces.h"
#include "support/devices/support_devices.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {
namespace remote_support_journal_parts {

QCoro::Task<void> runSessionLoad(std::shared_ptr<RemoteSupportJournalState> state) {
    co_await loadListAndSelectFirst(&state->history);
}

QCoro::Task<void> runSelect(std::shared_ptr<RemoteSupportJournalState> state, RemoteSupportSession session) {
    co_await selectRemoteSupportSession(state.get(), std::move(session));
}

QCoro::Task<void> runOlder(std::shared_ptr<RemoteSupportJournalState> state) {
    co_await loadOlderSupportAuditEvents(state.get());
}

QIcon eventIcon(AuditEventIcon icon) {
    switch (icon) {
        case AuditEventIcon::accepted:
            return appCheckCircleIcon();
        case AuditEventIcon::blocked:
            return appBlockedIcon();
        case AuditEventIcon::timerOff:
            return appTimerOffIcon();
        case AuditEventIcon::stopped:
            return appStopIcon();
        case AuditEventIcon::mouse:
            return appPointerIcon();
        case AuditEventIcon::information:
            break;
    }
    return appInfoIcon();
}

QColor statusColor(const std::string& status) {
    const AppColors& c = currentAppColors();
    if (status == "active") return c.success;
    if (status == "pending") return c.warning;
    if (status == "rejected") return c.danger;
    if (status == "expired") return c.textMuted;
    return c.primary;
}

QLabel* statusChip(const std::string& status) {
    auto* chip = new QLabel(toQString(remoteSessionStatusText(status)));
    chip->setObjectName(QStringLiteral("remote-session-status"));
    const QColor color = statusColor(status);
    QColor tint = color;
    tint.setAlphaF(0.14);
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px; "
                                       "font-weight: bold;")
                            .arg(color.name(), tint.name(QColor::HexArgb)));
    return chip;
}

QLabel* textLine(const QString& text, const QColor& color, const QString& name = QString()) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

QWidget* summaryValue(const QString& label, const std::string& value) {
    auto* box = new QWidget;
    box->setMaximumWidth(260);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(textLine(label, currentAppColors().textMuted));
    const std::string shown = isBlank(value) ? std::string("-") : value;
    QLabel* text = textLine(toQString(shown), currentAppColors().text);
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    text->setMaximumHeight(QFontMetrics(bold).lineSpacing() * 2 + 2);
    column->addWidget(text);
    return box;
}

QScrollArea* scrolled(QVBoxLayout*& layout, const QString& name) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The dialog's background shows through in both colour sets; the rows
    // wrap to the pane's width.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    scroll->setWidget(content);
    // setWidget turns the content's own fill on.
    content->setAutoFillBackground(false);
    return scroll;
}

}  // namespace remote_support_journal_parts

using namespace remote_support_journal_parts;

RemoteSupportJournalDialog::RemoteSupportJournalDialog(RemoteSupportSessionsLoader sessions,
                                                       RemoteSessionDetailLoader detail, QWidget* parent,
                                                       FailureLogLine log)
    : QDialog(parent), state_(std::make_shared<RemoteSupportJournalState>()) {
    setObjectName(QStringLiteral("remote-support-journal"));
    setWindowTitle(QStringLiteral("Журнал удалённой поддержки"));
    setModal(true);
    const QRect area = (parent != nullptr && parent->screen() != nullptr) ? parent->screen()->availableGeometry()
                                                                          : QRect(0, 0, 1280, 800);
    resize(std::min(area.width() - 48, 1180), std::min(area.height() - 48, 760));
    const AppColors& colors = currentAppColors();
    setStyleSheet(
        QStringLiteral("QDialog#remote-support-journal { background: %1; }").arg(colors.pageBackground.name()));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    reload_ = makeAppButton(QStringLiteral("Обновить журнал"), QStringLiteral("remote-support-journal-refresh"),
                            AppButtonLook::tonal);
    connect(reload_, &QPushButton::clicked, this, &RemoteSupportJournalDialog::reloadSessions);
    actionRow->addWidget(reload_);
    QPushButton* close =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("remote-support-journal-close"), AppButtonLook::text);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    actionRow->addWidget(close);
    auto* card = new ControlCentreCard(
        QStringLiteral("Журнал удалённой поддержки"),
        QStringLiteral("Кто подключался, к какому устройству и какие действия выполнялись."), nullptr, actions);
    card->setLeadingIcon(appHistoryIcon());
    column->addWidget(card);

    auto* panes = new QHBoxLayout;
    panes->setSpacing(0);
    panes->addWidget(scrolled(sessions_, QStringLiteral("remote-support-sessions")), 4);
    auto* divider = new QFrame;
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(colors.border.name()));
    panes->addWidget(divider);
    panes->addWidget(scrolled(detail_, QStringLiteral("remote-support-detail")), 6);
    column->addLayout(panes, 1);

    initRemoteSupportJournalState(state_.get(), std::move(sessions), std::move(detail));
    QPointer<RemoteSupportJournalDialog> self(this);
    state_->history.hooks.shown = [self] { return !self.isNull() && !self->closed_; };
    state_->history.hooks.log = std::move(log);
    state_->history.hooks.repaint = [self] {
        if (!self.isNull() && !self->closed_) self->render();
    };
    render();
}

void RemoteSupportJournalDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (started_) return;
    started_ = true;
    reloadSessions();
}

void RemoteSupportJournalDialog::done(int result) {
    closed_ = true;
    QDialog::done(result);
}

void RemoteSupportJournalDialog::reloadSessions() { static_cast<void>(runSessionLoad(state_)); }

void RemoteSupportJournalDialog::select(const RemoteSupportSession& session) {
    static_cast<void>(runSelect(state_, session));
}

void RemoteSupportJournalDialog::loadOlder() { static_cast<void>(runOlder(state_)); }

void RemoteSupportJournalDialog::render() {
    reload_->setEnabled(!state_->history.listLoading);
    renderSessions();
    renderDetail();
}

void RemoteSupportJournalDialog::renderSessions() {
    const RemoteSupportHistory& h = state_->history;
    const AppColors& colors = currentAppColors();
    clearControlCentreLayout(sessions_);
    sessions_->setSpacing(4);
    if (h.listLoading && h.sessions.empty()) {
        sessions_->addWidget(controlCentreThinProgress(QStringLiteral("remote-support-sessions-progress")));
        sessions_->addStretch(1);
        return;
    }
    if (h.listFailure && h.sessions.empty()) {
        QLabel* text = textLine(QStringLiteral("Не удалось загрузить сеансы: ") + toQString(*h.listFailure),
                                colors.danger, QStringLiteral("remote-support-sessions-error"));
        text->setAlignment(Qt::AlignCenter);
        sessions_->addStretch(1);
        sessions_->addWidget(text);
        QPushButton* retry = makeAppButton(QStringLiteral("Повторить"), QStringLiteral("remote-support-sessions-retry"),
                                           AppButtonLook::outlined);
        connect(retry, &QPushButton::clicked, this, &RemoteSupportJournalDialog::reloadSessions);
        sessions_->addWidget(retry, 0, Qt::AlignHCenter);
        sessions_->addStretch(1);
        return;
    }
    if (h.sessions.empty()) {
        sessions_->addWidget(textLine(QStringLiteral("Сеансов удалённой поддержки пока не было."), colors.textSecondary,
                                      QStringLiteral("remote-support-no-sessions")));
        sessions_->addStretch(1);
        return;
    }
    QLabel* heading = textLine(QStringLiteral("Сеансы (%1)").arg(h.sessions.size()), colors.text);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    sessions_->addWidget(heading);
    if (h.listFailure)
        sessions_->addWidget(textLine(QStringLiteral("Не удалось обновить: ") + toQString(*h.listFailure),
                                      colors.danger, QStringLiteral("remote-support-sessions-stale")));
    QPointer<RemoteSupportJournalDialog> self(this);
    for (const RemoteSupportSession& session : h.sessions) {
        const bool chosen = h.selected && h.selected->id == session.id;
        auto* row = new QPushButton;
        row->setObjectName(toQString("remote-session-" + session.id));
        row->setCursor(Qt::PointingHandCursor);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 6, 10, 6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        QLabel* title = textLine(toQString(remoteSessionRowTitle(session)), colors.text);
        title->setWordWrap(false);
        title->setFont(bold);
        texts->addWidget(title);
        QLabel* subtitle = textLine(toQString(remoteSessionRowSubtitle(session)), colors.textSecondary);
        subtitle->setWordWrap(false);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        line->addWidget(statusChip(session.status), 0, Qt::AlignVCenter);
        // A button does not grow with the layout it holds, and the theme
        // gives buttons a fixed minimum: the title line, the two subtitle
        // lines and the margins.
        const int textHeight = QFontMetrics(bold).lineSpacing() + 2 * QFontMetrics(subtitle->font()).lineSpacing();
        row->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 10px; "
                                          "text-align: left; min-height: %3px; }")
                               .arg((chosen ? colors.primaryTint : colors.surface).name(),
                                    (chosen ? colors.primary : colors.border).name())
                               .arg(std::max(line->sizeHint().height(), textHeight + 16)));
        connect(row, &QPushButton::clicked, this, [self, session] {
            if (!self.isNull()) self->select(session);
        });
        sessions_->addWidget(row);
    }
    sessions_->addStretch(1);
}

void RemoteSupportJournalDialog::renderDetail() {
    const RemoteSupportHistory& h = state_->history;
    const AppColors& colors = currentAppColors();
    clearControlCentreLayout(detail_);
    detail_->setSpacing(8);
    if (!h.selected) {
        detail_->addWidget(textLine(QStringLiteral("Выберите сеанс слева."), colors.textSecondary,
                                    QStringLiteral("remote-support-no-selection")));
        detail_->addStretch(1);
        return;
    }
    if (h.detailsLoading) {
        detail_->addWidget(controlCentreThinProgress(QStringLiteral("remote-support-events-progress")));
        detail_->addStretch(1);
        return;
    }
    const RemoteSupportSession& session = *h.selected;
    auto* summary = new QWidget;
    summary->setObjectName(QStringLiteral("remote-support-summary"));
    auto* values = new WrapLayout(summary, 16);
    values->setContentsMargins(0, 0, 0, 0);
    values->addWidget(summaryValue(QStringLiteral("Суперадмин"), session.controllerName));
    values->addWidget(summaryValue(QStringLiteral("Устройство"), session.deviceId));
    values->addWidget(summaryValue(QStringLiteral("Начало"), formatSupportTimestamp(session.createdAt)));
    const std::optional<Instant> finished = session.endedAt ? session.endedAt : session.rejectedAt;
    values->addWidget(summaryValue(QStringLiteral("Завершение"), formatSupportTimestamp(finished)));
    values->addWidget(statusChip(session.status));
    detail_->addWidget(summary);

    QPointer<RemoteSupportJournalDialog> self(this);
    if (h.detailsFailure) {
        auto* banner = new QFrame;
        banner->setObjectName(QStringLiteral("remote-support-events-error"));
        banner->setStyleSheet(
            QStringLiteral("QFrame#remote-support-events-error { background: %1; border-radius: 10px; }")
                .arg(colors.dangerTint.name()));
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(12, 8, 12, 8);
        row->addWidget(
            textLine(QStringLiteral("Не удалось загрузить события: ") + toQString(*h.detailsFailure), colors.danger),
            1);
        QPushButton* retry = makeAppButton(QStringLiteral("Повторить"), QStringLiteral("remote-support-events-retry"),
                                           AppButtonLook::text);
        const bool withEvents = !h.events.empty();
        connect(retry, &QPushButton::clicked, this, [self, withEvents] {
            if (self.isNull()) return;
            if (withEvents) {
                self->loadOlder();
            } else if (const std::optional<RemoteSupportSession>& chosen = self->history().selected) {
                self->select(*chosen);
            }
        });
        row->addWidget(retry);
        detail_->addWidget(banner);
    }
    if (h.events.empty()) {
        detail_->addWidget(textLine(QStringLiteral("Для этого сеанса события не зафиксированы."), colors.textSecondary,
                                    QStringLiteral("remote-support-no-events")));
        detail_->addStretch(1);
        return;
    }
    for (const RemoteSupportAuditEvent& event : h.events) {
        auto* card = new QFrame;
        card->setObjectName(toQString("remote-support-event-" + std::to_string(event.id)));
        card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                                .arg(card->objectName(), colors.surface.name(), colors.border.name()));
        auto* lines = new QVBoxLayout(card);
        lines->setContentsMargins(12, 8, 12, 8);
        lines->setSpacing(3);
        auto* head = new QHBoxLayout;
        head->addWidget(drawnIconLabel(eventIcon(auditEventIcon(event.eventType)), colors.primary, 18), 0,
                        Qt::AlignTop);
        QLabel* title = textLine(toQString(auditEventTitle(event.eventType)), colors.text,
                                 QStringLiteral("remote-support-event-title"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        head->addWidget(title, 1);
        head->addWidget(textLine(toQString(formatSupportTimestamp(event.occurredAt)), colors.textSecondary));
        lines->addLayout(head);
        lines->addWidget(textLine(toQString(auditEventActorText(event, session)), colors.text));
        for (const std::string& detail : auditEventDetailLines(event)) {
            const bool request = detail.starts_with("Запрос: ");
            QLabel* text = textLine(toQString(detail), request ? colors.textSecondary : colors.text);
            if (request) text->setMaximumHeight(QFontMetrics(text->font()).lineSpacing() * 2 + 2);
            lines->addWidget(text);
        }
        detail_->addWidget(card);
    }
    if (h.request) {
        QPushButton* older = makeAppButton(QStringLiteral("Загрузить более ранние события"),
                                           QStringLiteral("remote-support-load-older"), AppButtonLook::outlined);
        // While they load, the drawn busy icon, not a font sign.
        if (h.olderLoading) setAppButtonIcon(older, appRefreshIcon(), AppButtonLook::outlined);
        older->setEnabled(!h.olderLoading);
        connect(older, &QPushButton::clicked, this, &RemoteSupportJournalDialog::loadOlder);
        detail_->addWidget(older);
    }
    detail_->addStretch(1);
}

}  // namespace nurv
