#pragma once
// The analytics section's loading plugged into the shell: the loader over
// the shell's report service, entity cache, cash data, projection and
// workbook reader, the two bank links with their five-minute refresh, and
// the analytics view's period callback. The application's entry binds the
// loads to the section switch and the point switch.

#include "analytics/analytics_facts_service.h"

#include <QCoroTask>
#include <QDate>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

class AppShellRuntime;
class BankAccountsActions;
class PersistentWorkerClient;
class UiPreferenceStore;

struct AnalyticsSectionPlatform {
    // Opens an address in the external browser; false when it could not.
    std::function<bool(const std::string&)> openExternalUrl;
    std::function<void(const std::string&)> copyToClipboard;
    // The user's preferences the periods are kept in; none: not kept.
    std::function<UiPreferenceStore*()> preferences;
    // The projection worker of the full rebuild; none: the application's.
    PersistentWorkerClient* projectionWorker = nullptr;
};

class AnalyticsSectionWiring {
public:
    virtual ~AnalyticsSectionWiring() = default;
    // One analytics load (the section switch starts it, not awaited).
    virtual void loadAnalyticsSection() = 0;
    // The same load, awaited (the point switch).
    virtual QCoro::Task<void> loadAnalyticsSectionAwaited() = 0;
    virtual void setAnalyticsPeriod(std::optional<QDate> from, std::optional<QDate> to) = 0;
    virtual BankAccountsActions& bankAccounts() = 0;
    // Cancels a running refresh timer and starts the 300 s one.
    virtual void startBankAccountsRefreshTimer() = 0;
};

// Over the shell's analytics facts (shellAnalyticsFacts: the service set's,
// whose builder installReportSnapshots installs).
std::shared_ptr<AnalyticsSectionWiring> installAnalyticsSectionLoading(AppShellRuntime& runtime,
                                                                       AnalyticsSectionPlatform platform);

}  // namespace nurv
