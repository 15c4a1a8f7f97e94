#include "reports/screens/reports_section_screens.h"

#include "core/async/background_worker_pool.h"
#include "navigation/frame/section_screen_switch.h"
#include "reports/export/csv_encoding.h"
#include "reports/screens/evening/evening_report_run.h"
#include "reports/screens/evening/report_clipboard.h"
#include "reports/screens/evening/report_period_restore.h"
#include "reports/screens/export/csv_export_panel.h"
#include "reports/screens/reports_screen.h"
#include "session/records/role_words.h"
#include "shell/frame/section_screen_registry.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/section_opening.h"
#include "ui/dialogs/system_save_file_dialog.h"
#include "ui/status/floating_snack_bar.h"

#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <memory>

namespace nurv {
namespace {

// The shown reports screen, over whose window the messages float.
struct ReportsSnackHost {
    QPointer<QWidget> screen;
    QPointer<FloatingSnackBar> bar;
};

std::shared_ptr<ReportsSectionContext> reportsContextOf(AppShellRuntime& runtime, ReportClipboard* clipboard) {
    auto context = std::make_shared<ReportsSectionContext>();
    context->runtime = &runtime;
    context->clipboard = clipboard != nullptr ? clipboard : &systemReportClipboard();
    auto host = std::make_shared<ReportsSnackHost>();
    Clock* clock = &runtime.state.clock();
    context->showSnack = [host, clock](const std::string& text) {
        if (host->screen.isNull()) return;
        QWidget* window = host->screen->window();
        if (host->bar.isNull() || host->bar->parentWidget() != window) host->bar = new FloatingSnackBar(*clock, window);
        SnackBarMessage message;
        message.key = "reports-snack";
        message.text = text;
        host->bar->showMessage(message);
    };
    // The screen registers itself as the host when it is built.
    context->snackHost = [host](QWidget* screen) { host->screen = screen; };
    return context;
}

QWidget* reportsScreenOver(const std::shared_ptr<ReportsSectionContext>& context) {
    // Built when the section opens, before its first load.
    const bool restored = adoptRestoredReportPeriod(*context->runtime, context->restoredPeriodLogin);
    auto* screen = new ReportsScreen(context);
    if (restored) {
        // After the opening's own steps: a refresh already running was for
        // the period before, so the restored one is loaded as the newest.
        // An evening report run that opened the section brings its own.
        std::weak_ptr<ReportsSectionContext> weak = context;
        QTimer::singleShot(0, screen, [weak] {
            const std::shared_ptr<ReportsSectionContext> shown = weak.lock();
            if (!shown || shown->eveningReportInFlight.inFlight()) return;
            AppShellRuntime* runtime = shown->runtime;
            const SectionOpeningHooks& hooks = runtime->state.sectionHooks;
            if (!runtime->lists.reportCache().periodReport && hooks.loadReportsSection) hooks.loadReportsSection();
        });
    }
    if (context->snackHost) context->snackHost(screen);
    QPointer<ReportsScreen> shown(screen);
    setSectionScreenRefresh(screen, [shown] {
        if (!shown.isNull()) shown->refreshFromShell();
    });
    return screen;
}

CsvExportPanelInputs exportInputsOf(AppShellRuntime* runtime, const std::shared_ptr<SaveFileDialog>& dialog) {
    AppShellState& shell = runtime->state;
    CsvExportPanelInputs in;
    in.clients = shell.lists.clients;
    in.inventory = shell.lists.workspace.bikes;
    in.services = shell.lists.workspace.services;
    in.parts = shell.lists.workspace.parts;
    in.employees = shell.employees;
    in.cash = shell.lists.cash.bundle;
    in.historyIncomplete = shell.lists.cash.hasMoreOperations || shell.lists.cash.loadingOperations;
    in.busy = shell.busy;
    in.hooks.choosePath = [dialog](const std::string& title, const std::string& name, const std::string& extension) {
        return dialog->askSavePath(title, name, extension);
    };
    in.hooks.encodeCsvRows = [](Json rows) { return csvFileBytes(BackgroundWorkerPool::shared(), std::move(rows)); };
    in.hooks.showNotice = [runtime](const std::string& text) {
        AppShellState& state = runtime->state;
        state.applyChange([&state, &text] { state.postStatus(text); });
    };
    in.hooks.debugLog = [runtime](const std::string& line) { runtime->state.appendDebugLog(line); };
    in.hooks.isMounted = [runtime] { return runtime->state.mounted(); };
    in.reportFailure = [runtime](std::exception_ptr failure) {
        static_cast<void>(runtime->state.showOperationError("Не удалось сохранить CSV. Попробуйте ещё раз.", failure));
    };
    return in;
}

QWidget* exportPanelOver(AppShellRuntime* runtime, SaveFileDialog* given) {
    // The client list and the cash lists are the administrators' alone.
    const std::optional<LoginRecord>& login = runtime->state.loginRecord();
    if (!isAdministratorLogin(login ? &*login : nullptr)) return nullptr;
    auto dialog = std::make_shared<std::shared_ptr<SaveFileDialog>>();
    auto* panel = new CsvExportPanel(CsvExportPanelInputs{});
    if (given != nullptr)
        *dialog = std::shared_ptr<SaveFileDialog>(given, [](SaveFileDialog*) {});
    else
        *dialog = std::make_shared<SystemSaveFileDialog>(panel);
    panel->setInputs(exportInputsOf(runtime, *dialog));
    // The cards scroll where the window is lower than they need (at 1280x800
    // the last row stood past the window's foot).
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("csv-export-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(panel);
    scroll->viewport()->setAutoFillBackground(false);
    panel->setAutoFillBackground(false);
    QPointer<CsvExportPanel> shown(panel);
    setSectionScreenRefresh(scroll, [shown, runtime, dialog] {
        if (!shown.isNull()) shown->setInputs(exportInputsOf(runtime, *dialog));
    });
    return scroll;
}

}  // namespace

void registerReportsSectionScreens(SectionScreenRegistry& registry, ReportsSectionOptions options) {
    ReportClipboard* clipboard = options.clipboard;
    registry.add(AppSection::reports, [clipboard](AppShellRuntime& runtime) -> SectionScreenBuilder {
        std::shared_ptr<ReportsSectionContext> context = reportsContextOf(runtime, clipboard);
        // The home's «Вечерний отчёт» and the shift close's option.
        runtime.runEveningReportOnce = [context] { return runEveningReportOnce(context.get()); };
        return [context](const WindowsSectionFrame&) -> QWidget* { return reportsScreenOver(context); };
    });
    SaveFileDialog* saveDialog = options.saveDialog;
    registry.add(AppSection::export_, [saveDialog](AppShellRuntime& runtime) -> SectionScreenBuilder {
        AppShellRuntime* owner = &runtime;
        return
            [owner, saveDialog](const WindowsSectionFrame&) -> QWidget* { return exportPanelOver(owner, saveDialog); };
    });
}

}  // namespace nurv
