#include "repairs/screens/issue/repair_issue_recovery_dialogs.h"

#include "ui/dialogs/action_dialog.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace nurv {

namespace {

QLabel* textLabel(const std::string& text, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// One intent: its summary as the title and its lines beneath.
QWidget* intentEntry(const std::string& icon, const std::string& title, const std::vector<std::string>& lines,
                     QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* entry = new QWidget(parent);
    entry->setObjectName(QStringLiteral("repair-issue-intent"));
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 6, 0, 6);
    auto* mark = new QLabel(QString::fromStdString(icon), entry);
    mark->setAlignment(Qt::AlignTop);
    row->addWidget(mark);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    column->addWidget(textLabel(title, entry, true));
    for (const std::string& line : lines) {
        QLabel* label = textLabel(line, entry);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
        column->addWidget(label);
    }
    row->addLayout(column, 1);
    return entry;
}

QPushButton* footerButton(const QString& key, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(key);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

std::string repairIntentSavedMinute(const RepairIssueIntentRecord& intent) {
    if (!intent.savedAt) return {};
    const CalendarFields f = intent.savedAt->fields();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d", f.year, f.month, f.day, f.hour, f.minute);
    return text;
}

QCoro::Task<RepairIssueRecoveryAnswer> showRepairIssueRecoveryDialog(QPointer<QWidget> parent,
                                                                     std::vector<RepairIssueIntentRecord> intents) {
    auto answer = std::make_shared<RepairIssueRecoveryAnswer>(RepairIssueRecoveryAnswer::dismissed);
    ActionDialogOptions options;
    options.width = 620;
    options.footerBuilder = [answer](DialogRebuild, DialogClose close) -> QWidget* {
        auto* footer = new QWidget();
        auto* row = new QHBoxLayout(footer);
        row->addStretch(1);
        QPushButton* history =
            footerButton(QStringLiteral("repair-issue-recovery-history"), QStringLiteral("Открыть историю"), footer);
        QPushButton* confirm = footerButton(QStringLiteral("repair-issue-recovery-acknowledge"),
                                            QStringLiteral("Подтвердить просмотр"), footer);
        QObject::connect(history, &QPushButton::clicked, footer, [answer, close] {
            *answer = RepairIssueRecoveryAnswer::history;
            close();
        });
        QObject::connect(confirm, &QPushButton::clicked, footer, [answer, close] {
            *answer = RepairIssueRecoveryAnswer::acknowledge;
            close();
        });
        row->addWidget(history);
        row->addWidget(confirm);
        return footer;
    };
    // A named builder: lambda temporaries inside co_await are miscompiled by GCC.
    DialogContentBuilder content = [intents](DialogRebuild) -> QWidget* {
        // The dialog renames the widget it is given; the key sits one level in.
        auto* frame = new QWidget();
        auto* frameLayout = new QVBoxLayout(frame);
        frameLayout->setContentsMargins(0, 0, 0, 0);
        auto* body = new QWidget(frame);
        frameLayout->addWidget(body);
        body->setObjectName(QStringLiteral("repair-issue-recovery"));
        auto* column = new QVBoxLayout(body);
        column->addWidget(
            textLabel("Не выдавайте ремонт повторно. Локальная операция уже сохранена, но "
                      "приложение не успело зафиксировать, что оператор увидел результат.",
                      body));
        for (const RepairIssueIntentRecord& intent : intents) {
            std::vector<std::string> lines;
            const std::string saved = repairIntentSavedMinute(intent);
            if (!saved.empty()) lines.push_back(saved);
            lines.push_back("Операция " + intent.operationId);
            lines.push_back("Ремонт " + intent.repairId);
            column->addWidget(intentEntry("🔧", intent.summary, lines, body));
        }
        return frame;
    };
    co_await showActionDialog(parent, std::move(content), QStringLiteral("✔ Выдача ремонта уже сохранена"), options);
    co_return *answer;
}

QCoro::Task<void> showRepairIssueHistoryDialog(QPointer<QWidget> parent, std::vector<RepairIssueIntentRecord> intents) {
    ActionDialogOptions options;
    options.width = 680;
    options.footerBuilder = [](DialogRebuild, DialogClose close) -> QWidget* {
        auto* footer = new QWidget();
        auto* row = new QHBoxLayout(footer);
        row->addStretch(1);
        QPushButton* done =
            footerButton(QStringLiteral("repair-issue-history-close"), QStringLiteral("Закрыть"), footer);
        QObject::connect(done, &QPushButton::clicked, footer, [close] { close(); });
        row->addWidget(done);
        return footer;
    };
    // A named builder: lambda temporaries inside co_await are miscompiled by GCC.
    DialogContentBuilder content = [intents](DialogRebuild) -> QWidget* {
        // The dialog renames the widget it is given; the key sits one level in.
        auto* frame = new QWidget();
        auto* frameLayout = new QVBoxLayout(frame);
        frameLayout->setContentsMargins(0, 0, 0, 0);
        auto* body = new QWidget(frame);
        frameLayout->addWidget(body);
        body->setObjectName(QStringLiteral("repair-issue-history"));
        auto* column = new QVBoxLayout(body);
        bool first = true;
        for (const RepairIssueIntentRecord& intent : intents) {
            if (!first) {
                auto* line = new QFrame(body);
                line->setFrameShape(QFrame::HLine);
                column->addWidget(line);
            }
            first = false;
            std::vector<std::string> lines;
            const std::string saved = repairIntentSavedMinute(intent);
            if (!saved.empty()) lines.push_back("Сохранено: " + saved);
            lines.push_back("Операция: " + intent.operationId);
            lines.push_back("Ремонт: " + intent.repairId);
            lines.push_back("Ревизия: " + std::to_string(intent.expectedRevision));
            if (!intent.fingerprint.empty()) lines.push_back("Контрольная сумма: " + intent.fingerprint);
            column->addWidget(intentEntry("", intent.summary, lines, body));
        }
        return frame;
    };
    co_await showActionDialog(parent, std::move(content), QStringLiteral("История сохранённой выдачи ремонта"),
                              options);
}

}  // namespace nurv
