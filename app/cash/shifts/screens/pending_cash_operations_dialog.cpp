/*
 * Builds the widgets that show stored cash commands and the wait for the server, and runs the
 * first of them as an awaited question. Each intent is reduced to a plain summary, each summary
 * becomes one row in a scrolling list, and the two buttons report through a single callback. The
 * coroutine hands the builder a callback that stores the answer and closes the surrounding window,
 * then reads the stored answer once the dialog has ended. Nothing here contacts the server or
 * changes an intent; the caller acts on the returned bool.
 */
#include "cash/shifts/screens/pending_cash_operations_dialog.h"

#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/theme/app_colors.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <utility>

namespace nurv {

namespace {

// The row's object name carries the operation id, while the icon and detail names repeat in every
// row, so a lookup of those two has to start from the row. `rejected` picks both the icon and the
// state text, and the two choices must stay in step.
QWidget* intentRow(const PendingCashCommandSummary& intent, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* row = new QWidget(parent);
    row->setObjectName(QString::fromStdString("pending-cash-operation-" + intent.operationId));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    auto* icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("pending-cash-operation-icon"));
    if (intent.rejected) {
        icon->setPixmap(tintedIcon(appWarningIcon(), colors.danger, 18).pixmap(18, 18));
    } else {
        icon->setPixmap(tintedIcon(appRefreshIcon(), colors.textSecondary, 18).pixmap(18, 18));
    }
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto* label = new QLabel(QString::fromStdString(intent.summary), row);
    label->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(colors.text.name()));
    label->setWordWrap(true);
    texts->addWidget(label);
    const QString state = intent.rejected ? QStringLiteral(
                                                "Сервер отклонил операцию. Нужно восстановить актуальное "
                                                "состояние кассы; повторно эта команда не проводится.")
                                          : QStringLiteral(
                                                "Ожидается проверка серверной квитанции и актуального "
                                                "остатка кассы.");
    // Three lines: state, time, operation id. With neither time known the middle line stays blank
    // and the id keeps its place.
    auto* detail =
        new QLabel(state + QStringLiteral("\n") + QString::fromStdString(pendingCashCommandTimeText(intent)) +
                       QStringLiteral("\n") + QString::fromStdString(intent.operationId),
                   row);
    detail->setObjectName(QStringLiteral("pending-cash-operation-detail"));
    detail->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    detail->setWordWrap(true);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    return row;
}

}  // namespace

// The braces fill the summary by position, so this order must follow the struct's fields. Both
// times have the same type, and swapping them would still compile.
PendingCashCommandSummary pendingCashCommandSummary(const CashCommandIntent& intent) {
    return {intent.operationId, intent.label, intent.occurredAt, intent.createdAt, intent.refused};
}

// The fraction is printed in two steps: 5007 microseconds give ".005" and then "007", so
// ".005007", while 5000 give just ".005". The zero padding in both steps keeps the digits in their
// decimal places.
std::string pendingCashCommandTimeText(const PendingCashCommandSummary& command) {
    const std::optional<Instant> at = command.occurredAt ? command.occurredAt : command.createdAt;
    if (!at) return {};
    const CalendarFields f = at->toLocal().fields();
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second, f.microsecond / 1000);
    // Copied out before the buffer is used again for the last three digits.
    std::string out = text;
    if (f.microsecond % 1000 != 0) {
        std::snprintf(text, sizeof text, "%03d", f.microsecond % 1000);
        out += text;
    }
    return out;
}

// Returns a widget that doesn't close itself: the buttons only call `answer`, and closing is left
// to whoever supplied it.
QWidget* buildPendingCashOperationsContent(const std::vector<PendingCashCommandSummary>& commands,
                                           std::function<void(bool)> answer, QWidget* parent, int windowHeight) {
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
    for (const PendingCashCommandSummary& command : commands) rows->addWidget(intentRow(command, list));
    // The scroll area stretches the list to its viewport, so the stretch takes the spare height
    // and a few rows stay together at the top.
    rows->addStretch(1);
    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The child selectors reach through the viewport to the list widget, so the dialog's own
    // background shows behind the rows.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(list);
    // With no height given and no screen either, the value stays 0 and the list gets no upper
    // bound.
    if (windowHeight <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen != nullptr) windowHeight = screen->availableGeometry().height();
    }
    // The cast drops the fraction: a height of 1001 gives 600.6 and so a limit of 600. It is a
    // maximum only, and longer lists scroll.
    if (windowHeight > 0) scroll->setMaximumHeight(static_cast<int>(windowHeight * kPendingCashOperationsHeightShare));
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
    // Both button handlers share one callable, so state held inside it is common to them. An empty
    // callable is allowed and makes the clicks do nothing.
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
    // An equal minimum and maximum of 0 turn the bar into Qt's busy indicator, since no percentage
    // is known.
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

CashRecoveryProgressDialog::CashRecoveryProgressDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("cashRestoreProgressDialog");
    setWindowTitle(QStringLiteral("Восстановление кассы"));
    // Changing window flags hides a visible widget, so this belongs in the constructor, before the
    // dialog is shown. The empty reject() covers the remaining ways to close, as QDialog's close
    // event goes through it.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildCashRestoreProgressContent(this));
}

// The answer starts as false and only a button handler writes it, so ending the dialog by any
// other route returns false.
QCoro::Task<bool> askToSettlePendingCashOperations(QPointer<QWidget> shell, std::vector<CashCommandIntent> intents) {
    auto answer = std::make_shared<bool>(false);
    std::vector<PendingCashCommandSummary> commands;
    commands.reserve(intents.size());
    for (const CashCommandIntent& intent : intents) commands.push_back(pendingCashCommandSummary(intent));
    // The list takes at most its share of the shell window's height.
    const int windowHeight = shell.isNull() ? 0 : shell->window()->height();
    DialogContentBuilder content = [commands, answer, windowHeight](DialogRebuild) -> QWidget* {
        // The callback needs the view, which exists only after the builder returns, so it gets
        // this holder and the holder is filled below. The QPointer turns null if the view is
        // destroyed first.
        auto built = std::make_shared<QPointer<QWidget>>();
        QWidget* view = buildPendingCashOperationsContent(
            commands,
            [answer, built](bool value) {
                *answer = value;
                // The content's window is the dialog it sits in.
                if (!built->isNull()) (*built)->window()->close();
            },
            nullptr, windowHeight);
        *built = view;
        return view;
    };
    ActionDialogOptions options;
    options.width = kPendingCashOperationsDialogWidth;
    co_await showActionDialog(shell, content, QStringLiteral("Предыдущая операция кассы"), options);
    co_return *answer;
}

}  // namespace nurv
