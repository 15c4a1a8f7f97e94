#include "clients/screens/notices/passport_notices_panel.h"

#include "clients/notices/passport_change_notice.h"
#include "clients/screens/common/client_screen_parts.h"
#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nurv {

PassportChangeNoticesPanel::PassportChangeNoticesPanel(std::vector<Json> notices, PassportNoticeAcknowledge acknowledge,
                                                       QWidget* parent)
    : QWidget(parent), notices_(std::move(notices)), acknowledge_(std::move(acknowledge)) {
    setObjectName(QStringLiteral("client-passport-notices"));
    setFixedWidth(560 + 48);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(24, 20, 24, 20);
    rebuild();
}

std::vector<std::string> PassportChangeNoticesPanel::listedIds() const {
    std::vector<std::string> ids;
    for (const Json& notice : notices_) ids.push_back(parsePassportChangeNotice(notice).id);
    return ids;
}

void PassportChangeNoticesPanel::rebuild() {
    if (body_ != nullptr) {
        // Out of the tree at once, deleted once the current event is handled.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    const AppColors& colors = currentAppColors();
    const QString title = toQString(passportNoticesTitle(notices_.size()));
    if (window() != this) window()->setWindowTitle(title);
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(makeClientScreenText(
        title, QStringLiteral("client-passport-notices-title"), body_,
        QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(colors.text.name()), true));
    if (notices_.empty()) {
        column->addWidget(makeClientScreenText(QStringLiteral("Новых изменений паспортов нет."),
                                               QStringLiteral("client-passport-notices-empty"), body_,
                                               QStringLiteral("color: %1;").arg(colors.textSecondary.name()), true));
    }
    auto* list = new QWidget(body_);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(20);
    for (const Json& object : notices_) {
        const PassportChangeNotice notice = parsePassportChangeNotice(object);
        const QString id = toQString(notice.id);
        auto* row = new QWidget(list);
        row->setObjectName(QStringLiteral("client-passport-notice-") + id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(4);
        const QString plain = QStringLiteral("color: %1;").arg(colors.text.name());
        texts->addWidget(
            makeClientScreenText(notice.clientName.empty() ? QStringLiteral("Клиент") : toQString(notice.clientName),
                                 QStringLiteral("client-passport-notice-client"), row,
                                 QStringLiteral("font-weight: 700; font-size: 15px; %1").arg(plain), true));
        texts->addWidget(makeClientScreenText(toQString(passportNoticeActionLine(notice)),
                                              QStringLiteral("client-passport-notice-action"), row,
                                              QStringLiteral("color: %1;").arg(colors.textSecondary.name()), true));
        texts->addWidget(makeClientScreenText(toQString("Было: " + notice.previousText),
                                              QStringLiteral("client-passport-notice-before"), row, plain, true));
        texts->addWidget(makeClientScreenText(toQString(passportNoticeNewLine(notice)),
                                              QStringLiteral("client-passport-notice-after"), row, plain, true));
        line->addLayout(texts, 1);
        QPushButton* read = makeAppButton(QStringLiteral("Прочитано"), QStringLiteral("client-passport-notice-read"),
                                          AppButtonLook::outlined, row);
        read->setEnabled(!marking_.contains(notice.id));
        connect(read, &QPushButton::clicked, this,
                [this, id = notice.id] { static_cast<void>(markPassportNoticesRead({id})); });
        line->addWidget(read, 0, Qt::AlignTop);
        rows->addWidget(row);
    }
    QScrollArea* scroll = makeClientScrollBody(list, QStringLiteral("client-passport-notices-scroll"), body_);
    scroll->setMaximumHeight(460);
    scroll->setMinimumHeight(notices_.empty() ? 0 : std::min(460, list->sizeHint().height()));
    scroll->setVisible(!notices_.empty());
    column->addWidget(scroll);
    auto* actions = new QHBoxLayout();
    if (error_) {
        actions->addWidget(makeClientScreenText(toQString(*error_), QStringLiteral("client-passport-notices-error"),
                                                body_, QStringLiteral("color: %1;").arg(colors.danger.name()), true),
                           1);
    } else {
        actions->addStretch(1);
    }
    if (notices_.size() > 1) {
        QPushButton* all =
            makeAppButton(QStringLiteral("Прочитать все"), QStringLiteral("client-passport-notices-read-all"),
                          AppButtonLook::outlined, body_);
        all->setEnabled(marking_.empty());
        connect(all, &QPushButton::clicked, this, [this] { static_cast<void>(markPassportNoticesRead(listedIds())); });
        actions->addWidget(all);
    }
    QPushButton* close = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("client-passport-notices-close"),
                                       AppButtonLook::filled, body_);
    connect(close, &QPushButton::clicked, this, [this] {
        if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->accept();
    });
    actions->addWidget(close);
    column->addLayout(actions);
    layout_->addWidget(body_);
    body_->show();
}

void PassportChangeNoticesPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (auto* dialog = qobject_cast<QDialog*>(window()); dialog != nullptr && !watching_) {
        watching_ = true;
        connect(dialog, &QDialog::finished, this, [this] { stopped_ = true; });
        dialog->setWindowTitle(toQString(passportNoticesTitle(notices_.size())));
    }
}

QCoro::Task<void> PassportChangeNoticesPanel::markPassportNoticesRead(std::vector<std::string> ids) {
    QPointer<PassportChangeNoticesPanel> self(this);
    for (const std::string& id : ids) marking_.insert(id);
    error_.reset();
    rebuild();
    for (const std::string& id : ids) {
        const bool accepted = acknowledge_ ? co_await acknowledge_(id) : false;
        if (self.isNull() || stopped_) co_return;
        marking_.erase(id);
        if (accepted) {
            std::erase_if(notices_, [&id](const Json& notice) { return parsePassportChangeNotice(notice).id == id; });
        } else {
            error_ = "Не удалось отметить уведомление. Проверьте связь и повторите.";
        }
        rebuild();
    }
}

}  // namespace nurv
