/*
 * Carries a supplier document from the user's choice of a point and a file to stock posted on the
 * server. importGaleonDocument checks the rights, asks for the point and the file, makes a stage
 * of the file and disposes of it at the end; runStagedImport in between requests a preview,
 * collects the line decisions and applies them. The two server steps run as the shell's busy
 * actions and hand their results back through shared optionals, where an empty one means the step
 * did not finish. Since windows can close during a wait, the flow tests `shown` again after its
 * waits before touching the screen.
 */
#include "stock/screens/import/galeon_import_flow.h"

#include "core/base/exception_text.h"
#include "core/base/text.h"
#include "core/errors/errors_operations.h"
#include "core/errors/person_error_text.h"
#include "core/net/api_error_mapping.h"
#include "core/text/money_format.h"
#include "navigation/workspace/section_rights.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "session/records/role_words.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"
#include "stock/galeon/galeon_import_requests.h"
#include "stock/screens/actions/shell_stock_actions.h"
#include "stock/screens/import/stock_import_preview_dialog.h"
#include "sync/outbox/queued_before_direct.h"
#include "sync/pull/workspace_sync_entries.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/dialogs/system_open_file_dialog.h"
#include "ui/theme/app_colors.h"

#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

// Turns an absent login into null, which canManageStockOnNext takes as no rights. The pointer
// refers to the shell's record and is meant for use at once, not for keeping across a wait.
const LoginRecord* importLoginOf(AppShellRuntime& runtime) {
    const std::optional<LoginRecord>& login = runtime.state.loginRecord();
    return login ? &*login : nullptr;
}

QString qText(const std::string& text) { return QString::fromStdString(text); }

// Makes a modal dialog over the parent's top window, so it is centred on the whole window and not
// on a section inside it. A width of 0 leaves the size to the content.
QDialog* themedDialog(QWidget* parent, const QString& name, const QString& title, int width) {
    auto* dialog = new QDialog(parent != nullptr ? parent->window() : nullptr);
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    const AppColors& colors = currentAppColors();
    dialog->setStyleSheet(QStringLiteral("QDialog { background: %1; } QLabel { color: %2; }")
                              .arg(colors.surface.name(), colors.text.name()));
    if (width > 0) dialog->setFixedWidth(width);
    return dialog;
}

QLabel* dialogTitle(const QString& text) {
    auto* title = new QLabel(text);
    title->setObjectName(QStringLiteral("galeon-dialog-title"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    return title;
}

QPushButton* filledButton(const QString& text, const QString& name, const QIcon& icon = QIcon()) {
    const AppColors& colors = currentAppColors();
    auto* button = new QPushButton(icon, text);
    button->setObjectName(name);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 8px; padding: 8px 16px; font-weight: "
                       "600; }")
            .arg(colors.primary.name(), colors.onPrimary.name()));
    return button;
}

// The platform's dialog is called directly, without a wait of its own; the function is a coroutine
// so that it can stand in the same place as the chooseDocument hook. An empty path means that
// nothing was chosen. The patterns name both cases of each extension for file dialogs that tell
// them apart.
QCoro::Task<std::optional<ChosenGaleonDocument>> choosePlatformDocument(QPointer<QWidget> context) {
    const QString path =
        chooseFileToOpen(context.data(), QStringLiteral("Документ Галеона"),
                         QStringLiteral("Документы Галеона (*.xls *.xlsx *.csv *.pdf *.XLS *.XLSX *.CSV *.PDF)"));
    if (path.isEmpty()) co_return std::nullopt;
    co_return ChosenGaleonDocument{QFileInfo(path).fileName().toStdString(), path.toStdString()};
}

// Fills `result` only after the server has answered; an exception on the way leaves it empty. The
// success status is posted after that, so it cannot appear for a failed check.
QCoro::Task<void> previewGaleonDocument(AppShellRuntime* runtime, GaleonImportStage stage, std::string pointId,
                                        std::shared_ptr<std::optional<GaleonImportPreview>> result) {
    std::string token = co_await currentApiAccessToken(runtime);
    GaleonImportPreview preview = co_await requestGaleonImportPreview(&runtime->services.mainApi.get(),
                                                                      std::move(token), std::move(stage), pointId);
    *result = std::move(preview);
    AppShellState* state = &runtime->state;
    state->applyChange([state] { state->postStatus("Документ Галеона проверен. Остатки пока не изменены."); });
}

// What applyGaleonDocument tells the flow. When `unconfirmed` is set, `result` holds only its
// default values, so that flag has to be looked at first.
struct GaleonApplyOutcome {
    GaleonImportApplyResult result;
    std::string suffix;
    // The apply went out and its answer was lost: the server may have
    // carried it out, and the same document sent again is told as loaded
    // before (the server knows it), never added twice.
    bool unconfirmed = false;
};

constexpr const char* kApplyUnconfirmedTitle = "Проведение документа не подтверждено";
constexpr const char* kApplyUnconfirmedText =
    "Документ отправлен, но сервер не подтвердил, что провёл его. Загрузите этот же документ ещё раз: если сервер "
    "его уже провёл, он так и скажет и не пополнит остатки второй раз.";

// The local refresh after the apply; the failure's text, empty when it
// went through.
QCoro::Task<std::string> refreshAfterApply(AppShellRuntime* runtime) {
    // The failure is returned as text and not thrown, so the caller can go on to its second
    // attempt. A step that throws skips those after it: the reload comes last because it shows
    // what the sync has brought.
    std::string failure;
    try {
        co_await runtime->sync.ensureSyncDeviceRegistration();
        co_await runtime->sync.syncThenRefreshCashDrawer();
        co_await reloadWorkspaceData(&runtime->state);
    } catch (...) {
        failure = personErrorText(std::current_exception());
    }
    co_return failure;
}

// The second attempt, made only when refreshAfterApply reported a failure: a full snapshot in
// place of the usual sync, with no deadline, followed by the same reload. It reports in the same
// way, with an empty string for success.
QCoro::Task<std::string> refreshFromSnapshot(AppShellRuntime* runtime) {
    std::string failure;
    try {
        SyncWorkspace workspace = runtime->sync.syncWorkspace();
        const NetworkBudget budget = NetworkBudget::withoutDeadline();
        // The snapshot's return value is dropped on purpose; here a failure shows itself as an
        // exception.
        static_cast<void>(co_await runAuthoritativeSnapshotSync(std::move(workspace), budget, true));
        co_await reloadWorkspaceData(&runtime->state);
    } catch (...) {
        failure = personErrorText(std::current_exception());
    }
    co_return failure;
}

// Sends the decisions and turns the answer into an outcome. The parameters are taken by value
// because the coroutine's frame must own them across its waits. An exception that leaves this
// function means `outcome` was not filled, and runStagedImport then reports the document as not
// posted.
QCoro::Task<void> applyGaleonDocument(AppShellRuntime* runtime, std::vector<StockImportLineDecision> decisions,
                                      GaleonImportStage stage, std::string pointId, std::string previewHash,
                                      std::shared_ptr<std::optional<GaleonApplyOutcome>> outcome) {
    // The import adds to the stock the point's queued receipts, write-offs
    // and moves change: they reach the server first.
    std::function<QCoro::Task<void>()> sendQueue = [runtime] { return runtime->sync.syncThenRefreshCashDrawer(); };
    std::function<void(const std::string&)> log = [runtime](const std::string& line) {
        runtime->state.appendDebugLog("galeon_import:" + line);
    };
    // An exception here ends the function before the import request is made, so the document is
    // not sent ahead of the point's queue. The sync and the log are passed in as functions for the
    // delivery to call.
    co_await deliverQueuedBeforeDirect(runtime->services.entityCache.get(), pointId, DirectRequestKind::record,
                                       std::move(sendQueue), std::move(log));
    // Asked for after the queue has been delivered, which may take a while, so the request carries
    // the token that is current by then.
    std::string token = co_await currentApiAccessToken(runtime);
    // The key is made anew on each call, so loading the document a second time is a new request
    // and not a repeat of this one.
    std::string key = newGaleonIdempotencyKey();
    GaleonApplyOutcome done;
    // The exception is carried out of the handler and judged below, which keeps the request's two
    // kinds of failure apart from the success path.
    std::exception_ptr sent;
    try {
        done.result = co_await requestGaleonImportApply(&runtime->services.mainApi.get(), std::move(token),
                                                        std::move(decisions), std::move(stage), std::move(key),
                                                        std::move(pointId), std::move(previewHash));
    } catch (...) {
        sent = std::current_exception();
    }
    if (sent) {
        // Only a lost answer is turned into an unconfirmed outcome, as the server may have done
        // the work. Any other failure is thrown on and `outcome` stays empty.
        if (!isLostAnswer(sent)) std::rethrow_exception(sent);
        runtime->state.appendDebugLog("galeon_import:answer_lost");
        done.unconfirmed = true;
        AppShellState* state = &runtime->state;
        state->applyChange([state] { state->postStatus(kApplyUnconfirmedTitle); });
        *outcome = std::move(done);
        // No local refresh follows an unconfirmed apply; the notice asks the user to load the same
        // document again instead.
        co_return;
    }
    // A refresh that fails never turns the posted receipt into a failure.
    const std::string pull = co_await refreshAfterApply(runtime);
    // When the sync fails but the snapshot succeeds, the suffix stays empty and the user sees
    // plain success. Only when both fail does the status carry the snapshot's error, and the debug
    // log then gets the texts of both.
    if (!pull.empty()) {
        const std::string snapshot = co_await refreshFromSnapshot(runtime);
        if (!snapshot.empty()) {
            done.suffix = " Остатки внесены на сервер, но локальное обновление не завершилось: " + snapshot;
            runtime->state.appendDebugLog("galeon_import:refresh_failed pull=" + pull + " snapshot=" + snapshot);
        }
    }
    // A reference into `done`, so the status text has to be put together before `done` is moved
    // into `outcome` below.
    const GaleonImportSummary& summary = done.result.summary;
    // For 12 positions and 40 pieces with no suffix this gives "Документ проведён: 12 поз., 40
    // шт.". A duplicate gets no figures, since nothing was added this time, but it keeps the
    // suffix, as its refresh may have failed too.
    const std::string status = done.result.duplicate
                                   ? "Этот документ уже был проведён ранее. Повторного пополнения нет." + done.suffix
                                   : "Документ проведён: " + std::to_string(summary.positions) + " поз., " +
                                         std::to_string(summary.totalQuantity) + " шт." + done.suffix;
    AppShellState* state = &runtime->state;
    state->applyChange([state, &status] { state->postStatus(status); });
    *outcome = std::move(done);
}

// The duplicate case leaves out the point and the counts, which would read as a second delivery.
// The suffix closes both texts, so a failed local refresh is told in either case.
std::string resultNoticeBody(const GaleonApplyOutcome& outcome, const std::string& pointName) {
    if (outcome.result.duplicate)
        return "Сервер распознал этот же документ и не стал повторно увеличивать остатки." + outcome.suffix;
    const GaleonImportSummary& s = outcome.result.summary;
    return "Точка: " + pointName + "\nПозиций: " + std::to_string(s.positions) +
           "\nКоличество: " + std::to_string(s.totalQuantity) +
           " шт.\nНовых карточек: " + std::to_string(s.createdCount) +
           "\nПополнено существующих: " + std::to_string(s.updatedCount) +
           "\nЗакупочная сумма со скидкой: " + formatRublesExact(s.totalDiscountedCost) + outcome.suffix;
}

// Preview, decisions, apply and the result notice over a made stage.
QCoro::Task<void> runStagedImport(AppShellRuntime* runtime, QPointer<QWidget> context, GaleonImportStage stage,
                                  RentalPoint point) {
    // Asked after each wait: the window may have been closed or the workspace left meanwhile. The
    // flow then ends without a word, even when the apply has already gone through.
    const auto shown = [runtime, context] { return !context.isNull() && runtime->state.mounted(); };
    // Trimmed in the same way as in chooseGaleonImportPoint, which has already refused points
    // whose identifier is blank.
    const std::string pointId = trimText(point.external_id.value_or(std::string()));
    auto preview = std::make_shared<std::optional<GaleonImportPreview>>();
    // The lambda is not a coroutine itself: it calls one that takes its arguments by value, so the
    // running body does not depend on the lambda's captures staying alive.
    std::function<QCoro::Task<void>()> previewBody = [runtime, stage, pointId, preview] {
        return previewGaleonDocument(runtime, stage, pointId, preview);
    };
    co_await runtime->state.runExclusiveBusyAction(std::move(previewBody));
    if (!shown()) co_return;
    // An empty holder after the busy action means that the check did not finish; the notice shows
    // the shell's current status message as the reason.
    if (!*preview) {
        co_await showGaleonImportNotice(context, "Не удалось проверить документ", runtime->state.statusMessage());
        co_return;
    }
    // Copied before the preview is moved into the dialog on the next statement. The apply sends it
    // along, tying the decisions to the preview the user saw.
    const std::string previewHash = (*preview)->previewHash;
    auto* dialog = new StockImportPreviewDialog(std::move(**preview), point.name, partCategoryChoices(*runtime),
                                                context->window());
    // The dialog can be destroyed with its parent window during the wait, so it is reached only
    // through guarded pointers afterwards.
    QPointer<StockImportPreviewDialog> open(dialog);
    QPointer<QDialog> running(dialog);
    co_await runDialogUntilFinished(running);
    // No decisions means the dialog was closed without confirming; nothing has been changed on the
    // server by then, so the flow just stops.
    if (!shown() || open.isNull() || !open->decisions()) co_return;
    std::vector<StockImportLineDecision> decisions = *open->decisions();
    auto outcome = std::make_shared<std::optional<GaleonApplyOutcome>>();
    // The captures are copies and the lambda passes them on by value again, so the stage and the
    // decisions are still whole here whatever the apply moves away.
    std::function<QCoro::Task<void>()> applyBody = [runtime, decisions, stage, pointId, previewHash, outcome] {
        return applyGaleonDocument(runtime, decisions, stage, pointId, previewHash, outcome);
    };
    co_await runtime->state.runExclusiveBusyAction(std::move(applyBody));
    if (!shown()) co_return;
    if (!*outcome) {
        co_await showGaleonImportNotice(context, "Документ не проведён", runtime->state.statusMessage());
        co_return;
    }
    // This check must stand before the one for a duplicate: an unconfirmed outcome has no server
    // result, and its default values would otherwise be shown as a finished import.
    if ((*outcome)->unconfirmed) {
        co_await showGaleonImportNotice(context, kApplyUnconfirmedTitle, kApplyUnconfirmedText);
        co_return;
    }
    const std::string title = (*outcome)->result.duplicate ? "Документ уже был загружен" : "Остатки пополнены";
    co_await showGaleonImportNotice(context, title, resultNoticeBody(**outcome, point.name));
}

}  // namespace

bool canManageStockOnNext(AppShellRuntime& runtime) {
    return canManageStockOnNext(importLoginOf(runtime), runtime.state.backend);
}

// The conditions are tested in turn: a login, an administrator's login, the `next` backend. After
// that a super administrator's role is enough by itself, while other administrators need both the
// right to create parts and the right to edit them.
bool canManageStockOnNext(const LoginRecord* login, BackendKind backend) {
    if (login == nullptr) return false;
    if (!isAdministratorLogin(login)) return false;
    if (backend != BackendKind::next) return false;
    std::string word = toLowerText(trimText(login->role));
    // Runs of blanks and dashes read as one "_".
    std::string folded;
    // " Super - Admin " is first trimmed and lowered to "super - admin". The blank then adds "_",
    // the dash and the second blank find "_" at the end and add nothing, and the result is
    // "super_admin". A "_" typed in the role is copied as it stands.
    for (const char c : word) {
        const bool joiner = c == ' ' || c == '-' || c == '\t';
        if (joiner) {
            if (folded.empty() || folded.back() != '_') folded += '_';
        } else {
            folded += c;
        }
    }
    if (isSuperAdminRoleWord(folded)) return true;
    return canCreateParts(login) && canEditParts(login);
}

QCoro::Task<std::string> currentApiAccessToken(AppShellRuntime* runtime) {
    co_return co_await runtime->session.sharedAccessToken();
}

bool isSupportedGaleonDocumentName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // Only the part after the last dot counts, so "приход.05.XLSX" gives "xlsx" and "приход."
    // gives an empty extension and is refused. A name without a dot is compared whole, so a file
    // called just "pdf" passes. The content is not looked at here.
    const std::string extension = toLowerText(trimText(dot == std::string::npos ? name : name.substr(dot + 1)));
    return extension == "xls" || extension == "xlsx" || extension == "csv" || extension == "pdf";
}

// Shows a message and returns once it has been closed, so the callers wait for the user before
// they end. The texts are taken by value to outlive the caller's temporaries during that wait.
// Without a window it returns at once and the message is not shown.
QCoro::Task<void> showGaleonImportNotice(QPointer<QWidget> context, std::string title, std::string body) {
    if (context.isNull()) co_return;
    QDialog* dialog = themedDialog(context.data(), QStringLiteral("galeon-import-notice"), qText(title), 0);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(dialogTitle(qText(title)));
    auto* text = new QLabel(qText(body));
    text->setObjectName(QStringLiteral("galeon-import-notice-body"));
    text->setWordWrap(true);
    text->setMaximumWidth(560);
    // Selectable text lets the user copy an error out of the notice.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    auto* close = filledButton(QStringLiteral("Закрыть"), QStringLiteral("galeon-import-notice-close"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close);
    layout->addLayout(row);
    QPointer<QDialog> running(dialog);
    co_await runDialogUntilFinished(running);
}

// Gives the point that will receive the goods, or none when the dialog is cancelled, the window is
// gone or no point can be used. The question is asked even when there is only one candidate.
QCoro::Task<std::optional<RentalPoint>> chooseGaleonImportPoint(AppShellRuntime* runtime, QPointer<QWidget> context) {
    const ShellPointScope scope = runtime->state.pointScope();
    std::vector<RentalPoint> candidates;
    // A point with a blank identifier is left out: the identifier is what the preview and the
    // apply send to the server.
    for (const RentalPoint& point : pointsInUserScope(scope))
        if (!trimText(point.external_id.value_or(std::string())).empty()) candidates.push_back(point);
    if (context.isNull()) co_return std::nullopt;
    if (candidates.empty()) {
        QDialog* dialog = themedDialog(context.data(), QStringLiteral("galeon-no-point"),
                                       QStringLiteral("Загрузка документа Галеона"), 0);
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(20, 16, 20, 16);
        layout->addWidget(dialogTitle(QStringLiteral("Загрузка документа Галеона")));
        auto* text = new QLabel(
            QStringLiteral("Нет доступной точки с серверным идентификатором. Сначала синхронизируйте приложение."));
        text->setWordWrap(true);
        layout->addWidget(text);
        // A window dialog is not closed by a click beside it, so it has a
        // button of its own.
        auto* close = filledButton(QStringLiteral("Закрыть"), QStringLiteral("galeon-no-point-close"));
        QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(close);
        layout->addLayout(row);
        QPointer<QDialog> running(dialog);
        co_await runDialogUntilFinished(running);
        co_return std::nullopt;
    }
    // The first candidate is the fallback: it stays selected when there is no current point, or
    // when the current one has no identifier and so is not in the list.
    std::size_t preset = 0;
    if (const std::optional<RentalPoint> current = currentScopedPoint(scope)) {
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (pointMatchesSelection(candidates[i], *current)) {
                preset = i;
                break;
            }
    }
    QDialog* dialog =
        themedDialog(context.data(), QStringLiteral("galeon-point-dialog"), QStringLiteral("Куда принять товар"), 460);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(dialogTitle(QStringLiteral("Куда принять товар")));
    auto* caption = new QLabel(QStringLiteral("Точка"));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().textMuted.name()));
    layout->addWidget(caption);
    auto* choice = new QComboBox;
    choice->setObjectName(QStringLiteral("galeon-point-choice"));
    // The shown name is not used to find the point later; the trimmed identifier rides along as
    // the item's data, so two points with the same name stay distinct.
    for (const RentalPoint& point : candidates)
        choice->addItem(qText(point.name), qText(trimText(point.external_id.value_or(std::string()))));
    choice->setCurrentIndex(static_cast<int>(preset));
    layout->addWidget(choice);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"));
    cancel->setObjectName(QStringLiteral("galeon-point-cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* choose = filledButton(QStringLiteral("Выбрать документ"), QStringLiteral("galeon-point-choose"),
                                rentalGlyphIcon(RentalGlyph::openInNew, currentAppColors().onPrimary));
    QObject::connect(choose, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(cancel);
    row->addWidget(choose);
    layout->addLayout(row);
    auto chosen = std::make_shared<std::string>();
    // The choice is copied out while the combo box still exists. After the wait the dialog may be
    // gone, so the code below reads only the shared string.
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [choice, chosen] { *chosen = toStdString(choice->currentData().toString()); });
    QPointer<QDialog> running(dialog);
    const int result = co_await runDialogUntilFinished(running);
    if (result != QDialog::Accepted || chosen->empty()) co_return std::nullopt;
    // The identifier is trimmed here just as when the list was filled; without that, an identifier
    // with blanks around it would not be found again.
    for (const RentalPoint& point : candidates)
        if (trimText(point.external_id.value_or(std::string())) == *chosen) co_return point;
    co_return std::nullopt;
}

// The whole import, from the rights check to the cleanup. `actions` is held by value, so the
// object that gave the runtime stays alive through the waits. Each early return before the stage
// is made has nothing to clean up.
QCoro::Task<void> importGaleonDocument(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> context,
                                       std::shared_ptr<const GaleonImportHooks> hooks) {
    AppShellRuntime* runtime = &actions->runtime();
    // The section's screen may be built anew while the flow waits (a theme
    // change); the flow follows the window that shows it.
    const QPointer<QWidget> window(context.isNull() ? nullptr : context->window());
    context = window;
    const auto shown = [runtime, window] { return !window.isNull() && runtime->state.mounted(); };
    if (!canManageStockOnNext(*runtime)) {
        co_await showGaleonImportNotice(
            context, "Нет доступа",
            "Для загрузки документа нужны права просмотра, создания и редактирования в разделе «Запчасти».");
        co_return;
    }
    const std::optional<RentalPoint> point = co_await chooseGaleonImportPoint(runtime, context);
    if (!shown() || !point) co_return;

    std::optional<ChosenGaleonDocument> chosen;
    std::string dialogFailure;
    // co_await is not allowed inside a catch handler, so the handler only records the failure and
    // the notice is shown after it.
    bool dialogFailed = false;
    try {
        // A hook, when given, takes the place of the system's file dialog and must answer in the
        // same form, with none for a cancelled choice.
        if (hooks && hooks->chooseDocument) {
            chosen = co_await hooks->chooseDocument(context);
        } else {
            chosen = co_await choosePlatformDocument(context);
        }
    } catch (...) {
        dialogFailed = true;
        dialogFailure = exceptionText(std::current_exception());
    }
    if (!shown()) co_return;
    if (dialogFailed) {
        co_await showGaleonImportNotice(context, "Не удалось открыть документ", dialogFailure);
        co_return;
    }
    // A cancelled choice ends the flow silently, unlike the refusals below, which tell the user
    // what to do.
    if (!chosen) co_return;
    const std::string name = trimText(chosen->name);
    // The name is checked before the path is used, so a document of another kind is refused before
    // its file is opened.
    if (!isSupportedGaleonDocumentName(name)) {
        co_await showGaleonImportNotice(context, "Неподдерживаемый документ",
                                        "Выберите документ Галеона в формате XLS, XLSX, CSV или PDF.");
        co_return;
    }
    const std::string path = trimText(chosen->path);
    if (path.empty()) {
        co_await showGaleonImportNotice(context, "Документ не прочитан",
                                        "Приложению не удалось получить путь к выбранному файлу.");
        co_return;
    }

    // Stays empty when staging throws; the handlers below then set the title and the text for the
    // notice, which has to wait until they are left. The two specific errors come before the
    // catch-all, which would otherwise take them.
    std::optional<GaleonImportStage> stage;
    std::string stageTitle;
    std::string stageText;
    try {
        GaleonStagePlace place = hooks ? hooks->stagePlace : GaleonStagePlace{};
        stage = co_await stageGaleonDocument(name, path, std::move(place));
    } catch (const GaleonDocumentTooLargeError&) {
        stageTitle = "Документ слишком большой";
        stageText = "Максимальный размер документа — 20 МБ.";
    } catch (const GaleonDocumentEmptyError&) {
        stageTitle = "Документ не прочитан";
        stageText = "Выбранный файл пуст.";
    } catch (...) {
        // A folder, a pipe or an unreadable file: the file system's own text
        // names the full path in the library's words, so it goes to the
        // debug log and the notice says what to do.
        stageTitle = "Документ не прочитан";
        stageText = "Не удалось прочитать выбранный файл. Выберите файл документа и повторите попытку.";
        runtime->state.appendDebugLog("galeon_import:stage_failed " + exceptionText(std::current_exception()));
    }
    // Without a stage there is nothing to dispose of, so the flow may return here. The notice is
    // skipped if the window has closed, and the debug log still has the entry for an unreadable
    // file.
    if (!stage) {
        if (shown()) co_await showGaleonImportNotice(context, stageTitle, stageText);
        co_return;
    }

    // From here on the stage has to be disposed of. runStagedImport returns early in many places,
    // so the cleanup stands after the call and not inside it, and an exception is held back until
    // the cleanup is done. The call gets a copy of the stage; this one is kept for the disposal.
    std::exception_ptr unexpected;
    try {
        co_await runStagedImport(runtime, context, *stage, *point);
    } catch (...) {
        unexpected = std::current_exception();
    }
    // A failed cleanup goes to the debug log only, with the folder that was left behind. Letting
    // it out would hide the exception held in `unexpected`, or make a posted document look failed.
    try {
        disposeGaleonImportStage(*stage);
    } catch (...) {
        const std::string error = personErrorText(std::current_exception());
        runtime->state.appendDebugLog("galeon_import:stage_cleanup_failed " + error + "\n" +
                                      "at disposeGaleonImportStage " + stage->folder.string());
    }
    // Thrown on only now, after the stage has been dealt with, so the caller still learns of the
    // failure.
    if (unexpected) std::rethrow_exception(unexpected);
}

}  // namespace nurv
