#include "app_entry.h"

#include "analytics/projection/incremental_projection.h"
#include "analytics/screens/analytics_section_wiring.h"
#include "analytics/screens/report_snapshot_wiring.h"
#include "analytics/screens/section/analytics_section.h"
#include "app_analytics_exports.h"
#include "bookings/screens/booking_section.h"
#include "cash/shifts/screens/cash_section_screen.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "cash/shifts/screens/shell_cash_shift_flows.h"
#include "cash/shifts/screens/workspace/cash_section_workspace.h"
#include "clients/screens/client_loyalty_wiring.h"
#include "clients/screens/section/client_section_screen.h"
#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/base/system_clock.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/database/main_database_open.h"
#include "core/files/app_data_directory.h"
#include "core/files/debug_log.h"
#include "core/net/backend_config.h"
#include "core/platform/tick_sound_device.h"
#include "core/screens/app_root.h"
#include "core/screens/qt_window_manager.h"
#include "core/screens/startup_failure_view.h"
#include "core/sound/wave_out_sound_player.h"
#include "core/startup/application_startup.h"
#include "core/startup/demo_data_reset.h"
#include "core/startup/entity_cache_background_check.h"
#include "core/startup/qt_russian_translations.h"
#include "core/startup/startup_failure_text.h"
#include "core/startup/wal_checkpoint_worker.h"
#include "core/startup/window_channel_handler.h"
#include "core/update/process_launcher.h"
#include "core/update/update_handoff.h"
#include "fiscal/api/kassa_shift_request.h"
#include "fiscal/screens/shell_kassa_services.h"
#include "fiscal/screens/shell_rental_register_hooks.h"
#include "inventory/screens/section/inventory_section_screen.h"
#include "navigation/frame/section_toolbar_arranger.h"
#include "partners/client/partner_rentals_api_client.h"
#include "partners/screens/partner_section.h"
#include "partners/screens/shell_partner_withdrawals.h"
#include "rentals/screens/customer_display/runtime_customer_display.h"
#include "rentals/screens/workspace/rental_section_screen.h"
#include "rentals/screens/workspace/shell_operational_deletion.h"
#include "rentals/screens/workspace/shell_rental_changes.h"
#include "repairs/screens/editor/payment_composition_dialog.h"
#include "repairs/screens/workspace/repair_editor_wiring.h"
#include "repairs/screens/workspace/repair_section_screen.h"
#include "reports/scanning/passport_auto_crop.h"
#include "reports/screens/reports_section_screens.h"
#include "settings/screens/catalogs/control_centre_catalogues.h"
#include "settings/screens/control/settings_control_wiring.h"
#include "settings/screens/control_centre/control_centre_registration.h"
#include "settings/screens/knowledge_base_body.h"
#include "settings/screens/workspace/settings_section_screens.h"
#include "shell/screens/app_shell.h"
#include "shell/state/rule_runtime_start.h"
#include "shell/state/shell_partner_route.h"
#include "shell/state/shell_support_heartbeat.h"
#include "shell/tours/training_tours.h"
#include "shop/screens/shell_shop_sale_host.h"
#include "shop/screens/shop_section_screen.h"
#include "staff/screens/payroll/payroll_section_screen.h"
#include "staff/screens/payroll/payroll_shell_wiring.h"
#include "staff/screens/points/points_section.h"
#include "staff/screens/schedule_section.h"
#include "staff/screens/staff_section_screen.h"
#include "stock/screens/actions/shell_stock_actions.h"
#include "stock/screens/list/parts_section_screen.h"
#include "support/capture/desktop_capture_probe.h"
#include "support/controller/remote_controller_opening.h"
#include "support/devices/support_devices.h"
#include "support/host_requests/remote_host_platform.h"
#include "support/remote_session_interfaces.h"
#include "support/remote_session_notifier.h"
#include "support/screens/devices/support_devices_page_wiring.h"
#include "support/screens/diagnostics_section.h"
#include "support/screens/remote/remote_support_screens.h"
#include "support/screens/remote_screen/remote_screen_installation.h"
#include "sync/triggers/business_auto_confirmation.h"
#include "ui/callbacks/application_restart.h"
#include "ui/controls/wheel_stepping.h"
#include "ui/platform/qt_win32_window_api.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/application_content.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <clocale>
#include <memory>

namespace nurv {
namespace {

// Process-wide state that lives as long as the application module runs.
struct ApplicationProcess {
    AppDataLocation location = AppDataLocation::fromProcess();
    // The UI preference store's own holder; it shares the connection with
    // every other holder of the main database.
    MainDatabase preferencesDatabase{location};
    UiPreferenceStore preferences{preferencesDatabase};
    GuidedTourController trainingTours{trainingTourCatalogue()};
    ValueNotifier<double> uiScale{1.0};
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
    DebugLog debugLog{location, Clock::system()};
    WindowChannelHandler hostCalls;
    // The host's channel, which every shell attaches to while it lives.
    AppWindowChannel* channel = nullptr;
    std::unique_ptr<QtWindowManager> window;
    // The shell's own holder of the main database (the connection is shared).
    MainDatabase shellDatabase{location};
    QtProcessLauncher launcher;
    // The one tick player of the process, made by the tick sound start.
    std::unique_ptr<WaveOutSoundPlayer> tickPlayer;
    std::vector<std::string> arguments;
    // The restart of the latest shell; it stays while a request waits.
    std::unique_ptr<ApplicationRestart> restart;
    // Done once the start-up check of the entity cache has passed; every
    // shell's login waits for it. A refused check never completes it: the
    // root with its shells is gone by then.
    Completion<void> cacheChecked;
};

ApplicationProcess* process() {
    static ApplicationProcess* instance = new ApplicationProcess();
    return instance;
}

// Approximates the desktop's brightness from the platform palette.
bool platformPaletteIsDark() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }

// Puts `view` into the host, filling it, in place of the view mounted
// before (the start screen, or a root whose start failed).
void mountInHost(QWidget* host, QWidget* view) {
    if (host->layout() == nullptr) new QVBoxLayout(host);
    QLayout* layout = host->layout();
    layout->setContentsMargins(0, 0, 0, 0);
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* before = item->widget()) {
            before->hide();
            before->deleteLater();
        }
        delete item;
    }
    layout->addWidget(view);
}

// The tick asset built into the module.
std::string loadTickSoundAsset() {
    QFile file(QStringLiteral(":/nurv/assets/wheel_tick.wav"));
    if (!file.open(QIODevice::ReadOnly)) throw StateError("Tick sound asset is missing");
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Creates the process's player and prepares it on the next turn of the event
// loop, so the window does not wait for the sound device.
void startTickSoundPreparation(ApplicationProcess* app) {
    if (app->tickPlayer) return;
    AppDataLocation location = app->location;
    app->tickPlayer = std::make_unique<WaveOutSoundPlayer>(systemTickSoundDevice(), Clock::system(), loadTickSoundAsset,
                                                           [location] { return appDataDirectory(location); });
    WaveOutSoundPlayer* player = app->tickPlayer.get();
    QTimer::singleShot(0, [player] { player->prepareTickSound(); });
}

// The shell of the main window over the process's services.
// The cash row notices' follow-ups that the rentals and repairs sections own:
// the annulment of the row's rental (with the register refund after it) and
// its repair in the editor.
QCoro::Task<void> annulRentalFromCashNotice(std::shared_ptr<ShellOperationalDeletion> annulment, std::string rentalId,
                                            std::string name) {
    co_await annulRentalWithPreview(annulment.get(), std::move(rentalId), std::move(name), nullptr);
}

QCoro::Task<void> openRepairFromCashNotice(std::shared_ptr<RepairEditorRoadHolder> holder, QPointer<QWidget> view,
                                           RepairRecord repair) {
    openRepairFromDesk(holder->runtime(), *holder, view, repair);
    co_return;
}

void bindCashNoticeFollowUps(ShellCashShiftFlows& flows, AppShellRuntime& runtime, QWidget* view) {
    QPointer<QWidget> window(view);
    auto annulment = std::make_shared<ShellOperationalDeletion>(
        runtime, [window] { return window.isNull() ? QPointer<QWidget>() : QPointer<QWidget>(window->window()); });
    annulment->setRegisterHooks(shellRentalRegisterHooks(runtime));
    flows.annulRentalWithPreview = [annulment](std::string rentalId, std::string name) {
        return annulRentalFromCashNotice(annulment, std::move(rentalId), std::move(name));
    };
    std::shared_ptr<RepairEditorRoadHolder> holder = repairEditorHolderOf(runtime);
    flows.openRepairEditor = [holder, window](RepairRecord repair) {
        return openRepairFromCashNotice(holder, window, std::move(repair));
    };
}

// The one partner rentals client of the shell: its requests go through the
// shell's partner route, its stores open the shell's main database; the
// partner routes of the runtime (the bike owner change) send through it.
std::shared_ptr<PartnerRentalsApiClient> installPartnerRentalsClient(AppShellRuntime& runtime, MainDatabase* database,
                                                                     std::string baseAddress) {
    AppShellRuntime* shellRuntime = &runtime;
    auto client = std::make_shared<PartnerRentalsApiClient>(
        [shellRuntime](std::string method, std::string path, std::optional<Json> body) {
            return partnerRouteRequest(shellRuntime, std::move(method), std::move(path), std::move(body));
        },
        database, [shellRuntime] { return shellRuntime->state.actorUserId.value_or(std::string()); },
        std::move(baseAddress), [shellRuntime] { return shellPartnerLoginScope(*shellRuntime); },
        [shellRuntime] { return shellPartnerActorName(*shellRuntime); });
    runtime.partnerRequest = [client](std::string method, std::string path, std::optional<Json> body) {
        return client->send(std::move(method), std::move(path), std::move(body));
    };
    return client;
}

// The analytics section over the shell's report service: the browser of
// the bank connection is the customer display's, the clipboard the
// application's.
void installAnalyticsSection(AppShell* shell, UiPreferenceStore* preferences) {
    AppShellRuntime* runtime = &shell->runtime();
    AnalyticsSectionPlatform platform;
    platform.openExternalUrl = [runtime](const std::string& url) {
        return runtimeCustomerDisplay(*runtime)->openUrlExternally(url);
    };
    platform.copyToClipboard = [](const std::string& url) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(url));
    };
    platform.preferences = [preferences] { return preferences; };
    std::shared_ptr<AnalyticsSectionWiring> analytics = installAnalyticsSectionLoading(*runtime, std::move(platform));
    runtime->state.sectionHooks.loadAnalyticsSection = [analytics] { analytics->loadAnalyticsSection(); };
    runtime->state.pointSwitch.loadAnalyticsSection = [analytics] { return analytics->loadAnalyticsSectionAwaited(); };
    analytics->startBankAccountsRefreshTimer();
}

QCoro::Task<void> runDayEndShiftClose(std::shared_ptr<ShiftAutoCloseAction> close) {
    if (*close) co_await (*close)();
}

QWidget* createAppShell(ApplicationProcess* app, AppSection section, QWidget* parent) {
    AppShellViewInputs inputs;
    inputs.initialSection = section;
    AppShellServiceInputs& services = inputs.runtime.services;
    services.config = BackendConfig();
    services.database = &app->shellDatabase;
    services.demoEpoch = &DemoEpochState::process();
    services.analyticsProjection = analyticsProjectionHook();
    const std::string serverBaseAddress = services.config.baseUrl();
    DebugLog* log = &app->debugLog;
    AppUpdateServiceParts updateParts;
    updateParts.handoff = UpdateHandoffPlatform::current(app->launcher);
    updateParts.backupsFolder = app->shellDatabase.expectedFilePath().parent_path() / "backups";
    inputs.runtime.updateParts = std::move(updateParts);
    // With the build's settings-signing keyring the shell opens the rule
    // storage under the data folder; without one there is no rule runtime.
    const AppDataLocation location = app->location;
    inputs.runtime.rules = shellRuleRuntimePlatform([location] { return appDataDirectory(location); });
    GuidedTourController* tours = &app->trainingTours;
    inputs.guideActions = demoGuideActionsOf(tours);
    // The restart of the demo's reset banner: the own executable about two
    // seconds later; a start that fails is shown on the shell's status line.
    auto shown = std::make_shared<QPointer<AppShell>>();
    app->restart = std::make_unique<ApplicationRestart>(
        Clock::system(), ownExecutableRestartHooks(app->arguments, [shown](const std::string& failure) {
            if (!shown->isNull()) (*shown)->state().postStatus(failure);
        }));
    ApplicationRestart* restart = app->restart.get();
    inputs.restartApplication = [restart] { restart->restartApplication(); };
    inputs.windowManager = app->window.get();
    inputs.windowChannel = app->channel;
    inputs.hostCalls = &app->hostCalls;
    inputs.tours = tours;
    // The rental edit's "Состав оплаты" is the repairs' composition dialog;
    // the rentals list's receipt and refund entries use the fiscal services.
    // A free slot of the rentals board starts the bookings section's new booking.
    auto bookingSlots = std::make_shared<BookingSlotRoads>();
    registerRentalSectionScreens(inputs.sectionScreens,
                                 shellRentalChangeFlows(repairPaymentComposition, shellRentalRegisterHooks),
                                 bookingSlots);
    registerCashSectionScreens(inputs.sectionScreens);
    registerControlCentreScreen(inputs.sectionScreens);
    registerBookingSectionScreens(inputs.sectionScreens, {}, bookingSlots);
    registerRepairSectionScreens(inputs.sectionScreens);
    // Every scanned passport page goes through the auto-crop.
    registerClientSectionScreens(inputs.sectionScreens, [](PassportScanner& scanner) {
        return std::unique_ptr<PassportScanner>(std::make_unique<AutoCroppingPassportScanner>(scanner));
    });
    registerStaffSectionScreens(inputs.sectionScreens);
    registerDiagnosticsSectionScreens(inputs.sectionScreens);
    registerScheduleSectionScreen(inputs.sectionScreens);
    registerPointsSectionScreen(inputs.sectionScreens);
    registerPayrollSectionScreen(inputs.sectionScreens);
    registerSettingsSectionScreens(inputs.sectionScreens);
    registerShopSectionScreens(inputs.sectionScreens);
    InventorySectionHooks inventoryHooks;
    inventoryHooks.startBusinessAutoConfirmation = [](AppShellRuntime& runtime, std::string operationId) {
        static_cast<void>(runBusinessAutoConfirmation(runtime.sync, std::move(operationId)));
    };
    registerInventorySectionScreens(inputs.sectionScreens, std::move(inventoryHooks));
    registerPartsSectionScreen(inputs.sectionScreens);
    // The reports section with the evening report, and the CSV exports.
    registerReportsSectionScreens(inputs.sectionScreens);
    // «Аналитика»: the figures of the shell's analytics load; its toolbar
    // saves the workbook and the PDF.
    registerAnalyticsSectionScreen(inputs.sectionScreens, analyticsExportServices());
    // The partner section and cabinet over the shell's partner client, made
    // below once the shell exists.
    auto partnerSection = std::make_shared<PartnerSectionClient>();
    registerPartnerSectionScreens(inputs.sectionScreens, partnerSection);
    // The day-end shift close works on the shell's runtime, so it is filled
    // in once the shell exists, before the event loop can fire its timer.
    auto dayEndClose = std::make_shared<ShiftAutoCloseAction>();
    inputs.shiftAutoClose = [dayEndClose] { return runDayEndShiftClose(dayEndClose); };
    auto* shell = new AppShell(std::move(inputs), parent);
    *shown = shell;
    // The partner payout requests' alert on the workspace timer and in the
    // quick actions.
    partnerSection->client = installPartnerRentalsClient(shell->runtime(), &app->shellDatabase, serverBaseAddress);
    installPartnerWithdrawalAlerts(*shell, partnerSection->client);
    installPartnerCabinet(*shell, partnerSection);
    const std::shared_ptr<CashShiftShellServices> cash = installCashShiftServices(shell->runtime(), shell);
    // The report cache's figures come from the report worker.
    installReportSnapshots(shell->runtime(), [cash] { return cash->sources(); });
    *dayEndClose = legacyDayEndShiftClose(shell->runtime());
    // The analytics section's load on the section and point switches, its
    // period callback and the bank accounts with their 300 s refresh.
    installAnalyticsSection(shell, &app->preferences);
    // The cash section shows its shift panel above the cash screen.
    installCashSectionWorkspace(cash);
    // "Взять аванс" of the cash section and of the home quick actions.
    installPayrollServices(cash, shell);
    const std::shared_ptr<ShellKassaServices> kassa = installFiscalServices(shell->runtime(), shell);
    // The register shift that follows a cash shift command goes through the
    // register client of the fiscal services.
    cash->kassaShiftRequest = kassaShiftRequestOver([kassa] { return kassa->makeKassaApiClient(); });
    installRepairEditor(shell->runtime(), shell);
    // «Продажи» of the home and the shop's sale dialogs, paid by card at the
    // point's register.
    installShopSaleRoads(shell->runtime(), shell, [kassa](ShopSalePayment sale, RentalPoint point) {
        return payShopSaleAtRegister(kassa, std::move(sale), std::move(point));
    });
    // The part card of a search hit and the stock actions on parts.
    installStockActions(shell->runtime(), shell);
    bindCashNoticeFollowUps(cash->flows(), shell->runtime(), shell);
    installSettingsControlScreens(*shell);
    installControlCentreCataloguePages(*shell);
    installControlCentreJournal(*shell);
    installClientLoyaltyScreens(*shell);
    // The remote screen of a point computer over the window, connected by
    // the WebRTC stack the host program installed (without one a session
    // shows the connection error); the devices page opens it.
    installRemoteScreen(*shell,
                        [](std::shared_ptr<RemoteControllerSession> session, std::shared_ptr<RemoteSignalingClient>)
                            -> QCoro::Task<void> { co_await session->startRemoteControllerSession(); });
    installSupportDevicesPage(*shell);
    shell->runtime().openRemoteScreen = [state = &shell->runtime().state](SupportDevice device) {
        return openRemoteScreen(state->remoteController, remoteScreenDeviceFacts(device));
    };
    // The support heartbeat beats for the life of the shell's timers.
    startSupportHeartbeatTimer(shell->runtime());
    // Remote support requests on this computer, shared and controlled
    // through the host's window and the WebRTC stack it installed.
    installRemoteSupportHost(*shell, hostRemoteSupportPlatform(app->channel));
    // The duration wheels tick on the process's player once it is made.
    shell->runtime().wheelTick = [app](int count) {
        if (app->tickPlayer) wheelTickSound (*app->tickPlayer)(count);
    };
    // The quick actions' «База знаний» shows the built-in instructions.
    shell->quickActionViews.knowledgeBase = buildKnowledgeBaseBody;
    shell->state().session.appendDebugLog = [log](const std::string& line) { log->appendDebugLog(line); };
    ShellSignIn& session = shell->runtime().session;
    session.preferences = &app->preferences;
    session.themeChoice = &app->themeChoice;
    session.uiScale = &app->uiScale;
    session.setLearner = [tours](const std::string& login) { tours->setLearner(login); };
    session.entityCacheChecked = app->cacheChecked;
    return shell;
}

QCoro::Task<void> runStartupSequence(ApplicationProcess* app, std::vector<std::string> arguments, QWidget* host,
                                     QFuture<std::exception_ptr> cacheCheck) {
    const QPointer<QWidget> shownHost(host);
    StartupServices services;
    services.location = app->location;
    services.window = app->window.get();
    services.platformIsDark = platformPaletteIsDark;
    services.trainingTours = &app->trainingTours;
    services.preferences = &app->preferences;
    services.uiScale = &app->uiScale;
    services.themeChoice = &app->themeChoice;
    services.startTickSoundPreparation = [app] {
        try {
            startTickSoundPreparation(app);
        } catch (const std::exception& error) {
            app->debugLog.appendDebugLog(std::string("tick_sound:error ") + error.what());
        }
    };
    // This module is built for the demo edition (the NURV_Demo host).
    services.resetDemoDataOnNewEpoch =
        [settings = demoResetSettings(/*demoEdition=*/true, app->location, BackendConfig(), Clock::system())] {
            return resetDemoDataOnNewEpoch(settings);
        };
    // The capture probe opens the desktop capture a session opens: through
    // the WebRTC stack the host installed in the probe instance too.
    services.runDesktopCaptureProbe = [app] { return runSessionDesktopCaptureProbe(app->channel, &Clock::system()); };

    services.mainDatabaseLocked = [file = app->preferencesDatabase.expectedFilePath()] {
        return mainDatabaseFileLockedElsewhere(file);
    };
    services.showStartScreen = [shownHost](const std::string& text) {
        if (!shownHost.isNull()) mountInHost(shownHost, new StartScreenView(text, shownHost));
    };
    services.clock = &Clock::system();

    const StartupOutcome outcome = co_await runApplicationStartup(services, arguments);
    if (outcome.probeMode) {
        // The start runs before the host's event loop does; the exit waits
        // for the loop, which would not see an exit asked before it began.
        const int code = outcome.probeExitCode;
        QTimer::singleShot(0, [code] { QCoreApplication::exit(code); });
        co_return;
    }
    // The host's window may have closed while the start ran.
    if (shownHost.isNull()) co_return;
    AppRoot::setThemeHooks({[](bool dark) { setAppDarkMode(dark); },
                            [](QWidget* content) -> QWidget* { return wrapApplicationContent(content); }});
    // Section toolbars follow the workspace layout and its editor.
    installWorkspaceToolbarArranger();
    AppRoot::setShellFactory(
        [app](AppSection section, QWidget* parent) -> QWidget* { return createAppShell(app, section, parent); });
    auto* root =
        new AppRoot(outcome.section, app->themeChoice, app->uiScale, *app->window, platformPaletteIsDark, host);
    // The window keeps the title the host gave it: the application finds
    // its own window by that title.
    mountInHost(host, root);
    // The login window is usable while the entity cache's check runs on
    // (it began before everything above); a login waits for it before the
    // workspace reads the cache. A refused check takes the root away, and
    // its refusal is shown in the window instead.
    const QPointer<AppRoot> shown(root);
    std::exception_ptr refused;
    try {
        co_await finishEntityCacheCheck(std::move(cacheCheck));
    } catch (...) {
        refused = std::current_exception();
    }
    if (refused) {
        if (!shown.isNull()) {
            shown->hide();
            shown->deleteLater();
        }
        std::rethrow_exception(refused);
    }
    app->cacheChecked.setValue();
}

QCoro::Task<void> startApplication(std::vector<std::string> arguments, AppWindowChannel* channel) {
    // Before any connection to the main database opens: its write-ahead log
    // is copied back on a worker in a quiet second, not inside a commit on
    // the window's thread.
    checkpointMainDatabaseInBackground();
    ApplicationProcess* app = process();
    app->arguments = arguments;
    QWidget* host = channel->contentHost();
    const QPointer<QWidget> shownHost(host);
    // The toolkit's standard buttons and dialogs speak Russian too.
    if (!installQtRussianTranslations(QCoreApplication::instance()))
        app->debugLog.appendDebugLog("startup:qt_translations missing");
    app->window = std::make_unique<QtWindowManager>(host->window());
    app->channel = channel;
    // Remote support finds and drives the main window through the host's
    // Qt windows.
    installWin32WindowApiLoader(qtWin32WindowApiLoader());

    // Everything of the start, the reading of the configuration included,
    // fails into this one place: the failure is logged and shown in the
    // window, which stays open so that the person can read it.
    // The entity cache check starts first and runs off the UI thread, so the
    // window shows without waiting for it.
    QFuture<std::exception_ptr> cacheCheck =
        startEntityCacheCheck(app->preferencesDatabase.expectedFilePath(), &Clock::system());
    std::exception_ptr failure;
    try {
        co_await runStartupSequence(app, std::move(arguments), host, std::move(cacheCheck));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    std::string message = "unknown error";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        // what-for-log: the start's failure for the debug log; the window shows startupFailureText
        message = error.what();
    } catch (...) {
    }
    app->debugLog.appendDebugLog("startup:error message=" + message);
    if (shownHost.isNull()) co_return;
    mountInHost(host, new StartupFailureView(startupFailureText(failure), host));
}

}  // namespace
}  // namespace nurv

void nurv_app_install_webrtc(nurv::RemotePeerConnectionFactory* stack) {
    // The host owns the stack: the sessions share it without deleting it.
    std::shared_ptr<nurv::RemotePeerConnectionFactory> shared;
    if (stack != nullptr) shared = std::shared_ptr<nurv::RemotePeerConnectionFactory>(stack, [](auto*) {});
    nurv::installRemoteWebRtcStack(std::move(shared));
}

int nurv_app_main(int argc, const char* const* argv, nurv::AppWindowChannel* channel) {
    if (channel == nullptr || channel->contentHost() == nullptr) return 2;
    // Qt applied the desktop's locale at start; numbers stay in the C form for
    // the C library, and so for SQLite's JSON functions, which read reals
    // with strtod (under a decimal-comma locale "1499.99" would read as 1499).
    std::setlocale(LC_NUMERIC, "C");
    std::vector<std::string> arguments(argv, argv + argc);
    nurv::startApplication(std::move(arguments), channel);
    return 0;
}
