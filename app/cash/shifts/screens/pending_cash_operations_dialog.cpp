#include "cash/shifts/screens/pending_cash_operations_dialog.h"

#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/theme/app_colors.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace nurv {

namespace {

QString intentTimeText(const CashCommandIntent& intent) {
    const std::optional<Instant> at = intent.occurredAt ? intent.occurredAt : intent.createdAt;
    if (!at) return {};
    return QDateTime::fromMSecsSinceEpoch(at->millisSinceEpoch()).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QWidget* intentRow(const CashCommandIntent& intent, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* row = new QWidget(parent);
    row->setObjectName(QString::fromStdString("pending-cash-operation-" + intent.operationId));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    auto* icon = new QLabel(row);
    if (intent.refused) {
        icon->setText(QStringLiteral("⚠"));
        icon->setStyleSheet(QStringLiteral("color: %1; font-size: 18px;").arg(colors.danger.name()));
    } else {
        icon->setPixmap(tintedIcon(appRefreshIcon(), colors.textSecondary, 18).pixmap(18, 18));
    }
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto* label = new QLabel(QString::fromStdString(intent.label), row);
    label->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(colors.text.name()));
    label->setWordWrap(true);
    texts->addWidget(label);
    const QString state = intent.refused ? QStringLiteral(
                                               "Сервер отклонил операцию. Нужно восстановить актуальное "
                                               "состояние кассы; повторно эта команда не проводится.")
                                         : QStringLiteral(
                                               "Ожидается проверка серверной квитанции и актуального "
                                               "остатка кассы.");
    auto* detail = new QLabel(state + QStringLiteral("\n") + intentTimeText(intent) + QStringLiteral("\n") +
                                  QString::fromStdString(intent.operationId),
                              row);
    detail->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    detail->setWordWrap(true);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    return row;
}

}  // namespace

QWidget* buildPendingCashOperationsContent(const std::vector<CashCommandIntent>& intents,
                                           std::function<void(bool)> answer, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* content = new QWidget(parent);
    content->setObjectName(QStringLiteral("pending-cash-operations"));
    content->setFixedWidth(kPendingCashOperationsDialogWidth);
    auto* column = new QVBoxLayout(content);
    auto* intro = new QLabel(QStringLiteral("Операция сохранена на этом компьютере. Перед новой операцией нужно "
                                            "проверить результат предыдущей и восстановить актуальный остаток. "
                                            "Отклонённая команда не будет автоматически проведена заново."),
                             content);
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(colors.text.name()));
    column->addWidget(intro);
    auto* list = new QWidget(content);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 16, 0);
    for (const CashCommandIntent& intent : intents) rows->addWidget(intentRow(intent, list));
    rows->addStretch(1);
    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(list);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) scroll->setMaximumHeight(static_cast<int>(screen->availableGeometry().height() * 0.6));
    column->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* close = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("pending-cash-operations-close"),
                                       AppButtonLook::text, content);
    QPushButton* sync = makeAppButton(QStringLiteral("Синхронизировать и проверить"),
                                      QStringLiteral("pending-cash-operations-sync"), AppButtonLook::filled, content);
    sync->setIcon(appRefreshIcon());
    buttons->addWidget(close);
    buttons->addWidget(sync);
    column->addLayout(buttons);
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(answer));
    QObject::connect(close, &QPushButton::clicked, content, [shared] {
        if (*shared) (*shared)(false);
    });
    QObject::connect(sync, &QPushButton::clicked, content, [shared] {
        if (*shared) (*shared)(true);
    });
    return content;
}

QWidget* buildCashRestoreProgressContent(QWidget* parent) {
    auto* content = new QWidget(parent);
    content->setObjectName(QStringLiteral("cash-restore-progress"));
    auto* column = new QVBoxLayout(content);
    auto* progress = new QProgressBar(content);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    column->addWidget(progress);
    auto* text = new QLabel(
        QStringLiteral("Проверяем квитанцию и загружаем состояние сервера. Деньги повторно не списываются."), content);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().text.name()));
    column->addWidget(text);
    return content;
}

QCoro::Task<bool> askToSettlePendingCashOperations(QPointer<QWidget> shell, std::vector<CashCommandIntent> intents) {
    auto answer = std::make_shared<bool>(false);
    DialogContentBuilder content = [intents, answer](DialogRebuild) -> QWidget* {
        auto built = std::make_shared<QPointer<QWidget>>();
        QWidget* view = buildPendingCashOperationsContent(intents, [answer, built](bool value) {
            *answer = value;
            // The content's window is the dialog it sits in.
            if (!built->isNull()) (*built)->window()->close();
        });
        *built = view;
        return view;
    };
    ActionDialogOptions options;
    options.width = kPendingCashOperationsDialogWidth;
    co_await showActionDialog(shell, content, QStringLiteral("Предыдущая операция кассы"), options);
    co_return *answer;
}

}  // namespace nurv
