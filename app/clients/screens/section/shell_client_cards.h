#pragma once
// The shell's side of the clients section over the runtime of the shell's
// view: the section's state (search text, shown clients, selection, the
// card's inputs, the passport filter), which lives as long as the runtime
// and survives section changes; the client writers of both backends; and
// the section's dialogs (acquisition source, new client form, client card,
// debt, questions). Made once per runtime by the section's registration;
// other forms create clients through `createClientForForm`.

#include "cache/records/created_form_client.h"
#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "clients/flow/client_editor_save.h"
#include "clients/flow/passport_capture.h"
#include "clients/photos/client_photo_queue_reads.h"
#include "clients/referral/referral_sources.h"
#include "clients/screens/section/client_section_views.h"
#include "clients/screens/section/clients_list_rules.h"
#include "core/records/client_photo_outbox_row.h"
#include "shell/lists/shell_client_list_filter.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

class ActionDialog;
class AppShellRuntime;
class ClientIdentityService;
class DeferredImageCache;
class LegacyClientWriter;
class PhotoStore;
struct ClientHistorySources;

// The clients section's state held by the shell.
struct ClientsSectionState {
    std::string searchText;
    std::vector<ClientRecord> shown;
    std::optional<ClientRecord> selected;
    ClientEditorInputs editor;
    // The new client's passport picture: taken, chosen or being scanned.
    PassportCaptureState capture;
    bool passportFilterOn = false;
    std::optional<std::set<std::string>> passportIds;
    std::optional<Instant> passportRequestedAt;
    std::int64_t passportGeneration = 0;
    ClientsSort sort;
    bool preferencesRestored = false;
};

class ShellClientCards final : public ClientEditorShell, public PassportCaptureShell {
public:
    explicit ShellClientCards(AppShellRuntime& runtime, PassportScannerDecorator decorateScanner = {});
    ~ShellClientCards() override;

    ClientsSectionState& section() { return section_; }
    AppShellRuntime& runtime() { return runtime_; }
    void setDialogContext(QWidget* context) { context_ = context; }
    // Redraws the section's screen after a change of the section's state.
    void setSectionRefresh(std::function<void()> refresh) { sectionRefresh_ = std::move(refresh); }
    QPointer<QWidget> dialogContext() const;
    // The catalog's referral list; empty hooks: the local list.
    ReferralSourceCatalogHooks referralCatalog;

    // --- the section's operations ---
    // The shown list from the loaded one by the search text, ranked by the
    // shell's index; nothing while a guarded action runs.
    void applyClientListSearch();
    // The same whatever runs, after the loaded list changed.
    void refreshShownClients();
    // The search over the loaded list; |announce| puts its count on the
    // status line (typing does not: every status change redraws the frame,
    // which would take the keyboard from the field).
    void setSearchText(const std::string& text, bool announce = true);
    void setClientsPassportMissingFilter(bool on);
    // Asks the server for the clients with a scan but no passport line.
    QCoro::Task<void> loadClientsMissingPassport(bool quiet);
    void refreshClientsMissingPassportIfStale();
    void saveClientsListPreferences();
    void restoreClientsListPreferences();
    // Selects the client and fills the card's inputs from it.
    void selectClientAndLoadPhotos(const ClientRecord& client);
    QCoro::Task<void> openClientEditor(ClientRecord client);
    // "Новый" in the open card: the source first, then an empty card.
    QCoro::Task<void> startNewClientInOpenCard();
    // The new client's club card switch: the flag, then the new-rental
    // fields' price with it (a reason it cannot be priced goes to the
    // status line).
    void setClubCardFlag(bool on);
    // The card's save with the club card step after it.
    QCoro::Task<void> startClientEditorSave();
    QCoro::Task<void> openAddClientDebt(ClientRecord client);
    QCoro::Task<void> showClientsLocalChanges();
    // The quick creation of another form over its window: the created
    // client, or none.
    QCoro::Task<std::optional<CreatedFormClient>> createClientForForm(QPointer<QWidget> context,
                                                                      std::string formPointId);
    // The client card of a global search hit, in the clients section.
    QCoro::Task<void> openFoundClient(std::string recordId, bool fromCurrentBackend);
    // The client's own rows of the photo queue, read from the table.
    std::vector<ClientPhotoOutboxRow> clientPhotoRows(const ClientRecord& client) const;
    // The client's rows among the workspace's loaded queue (its newest rows).
    std::vector<ClientPhotoOutboxRow> queuedClientPhotoRows(const ClientRecord& client) const;
    // The history lists: every point's rentals, repairs and bikes and the
    // client's debts fresh from the cache on the current backend.
    ClientHistorySources historySourcesOf(const ClientRecord& client);
    bool busy() const;
    bool canBlacklist() const;
    bool passportScanRunning(std::int64_t clientId) const { return scanning_.count(clientId) != 0; }
    // The shell's one photo store.
    PhotoStore& photoStore();
    // The images of the card's photo panel, shared by its redraws.
    std::shared_ptr<DeferredImageCache> cardPhotoImages();
    // Replaces the passport picker and the scanner (none: the computer's
    // own); the replacements must outlive their use.
    void usePassportDevices(PassportImagePicker* picker, PassportScanner* scanner);
    // The card dialog shown now, if any, and the width it was opened with.
    ActionDialog* openCardDialog() const { return cardDialog_.data(); }
    int cardDialogWidth() const { return cardDialogWidth_; }

    // --- ClientPhotoShell ---
    BackendKind backendKind() const override;
    MainDatabase& mainDatabase() override;
    const Clock& clock() const override;
    bool isShellMounted() const override;
    void showStatusNotice(const std::string& text) override;
    void appendDebugLog(const std::string& line) override;
    void markPassportScanRunning(std::int64_t clientId, bool running) override;
    void refreshOpenClientDialog() override;
    void reloadClientPhotoQueue() override;
    std::optional<ClientRecord> selectedClient() const override { return section_.selected; }
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) override;
    QCoro::Task<std::optional<std::string>> pickClientImageFile() override;
    PassportScanner& passportScanner() override;

    // --- PassportCaptureShell ---
    PassportCaptureState& passportCapture() override { return section_.capture; }
    PassportImagePicker& passportImagePicker() override;

    // --- ClientCreationShell ---
    const std::vector<ClientRecord>& loadedClients() const override;
    const std::vector<ClientRecord>& visibleClients() const override { return section_.shown; }
    void storeLoadedClients(std::vector<ClientRecord> clients) override;
    void selectClient(const ClientRecord& client) override { selectClientAndLoadPhotos(client); }
    QCoro::Task<void> reloadClientLists() override;
    void refreshPendingClientCount() override;
    ClientIdentityService& clientIdentityService() override;
    EntityCacheStore& entityCache() override;
    LegacyClientWriter& legacyClientWriter() override;
    std::string legacyDeviceId() override;
    ClientCreationScope clientCreationScope(const std::string& formPointId) override;
    QCoro::Task<std::optional<std::string>> pickReferralSource() override;
    QCoro::Task<std::optional<NewClientData>> openNewClientDialog(std::string referralSource) override;
    QCoro::Task<void> showClientCreationFailedDialog(std::string message) override;
    QCoro::Task<std::optional<ClientRecord>> activateNewClientClubCard(ClientRecord client) override;

    // --- ClientCardShell ---
    bool isAdministrator() const override;
    bool canDeleteClients() const override;
    std::string workingPointId() override;
    BusinessOperationStore& businessOperationStore() override;
    QCoro::Task<std::optional<std::string>> askBlacklistReason(ClientRecord client, bool putOn) override;
    QCoro::Task<bool> confirmDeletion(std::string title, std::string name) override;
    QCoro::Task<void> showOperationError(std::string title, std::string message) override;
    void showToast(const std::string& text, Duration shownFor) override;
    ClientCardTraces clientCardTraces(const ClientRecord& client) override;
    void clearClientEditorIfShowing(const ClientRecord& client) override;
    void prepareNewClientEditor(const std::string& referralSource) override;
    QCoro::Task<void> openClientDialog(std::string title) override;
    QCoro::Task<void> reloadWorkspaceData() override;

    // --- ClientEditorShell ---
    ClientEditorInputs& clientEditorInputs() override { return section_.editor; }
    QCoro::Task<bool> confirmPassportClearing(ClientRecord client) override;
    // The stored switch of the rental promotions (current backend only).
    bool rentalPromotionsEnabled() const override;

private:
    void changed();
    // Empties the card: no selected client, blank fields, no passport scan.
    void resetClientEditor();
    void filterShownClients();
    void followBusyFlag();
    // The bodies of the busy actions (coroutines over copies).
    static QCoro::Task<void> submitClientDebt(ShellClientCards* self, ClientDebtDialogAnswer typed, ClientRecord client,
                                              EmployeeRecord employee, RentalPoint point);
    static QCoro::Task<void> saveInto(ShellClientCards* self, std::optional<ClientRecord>* needsCard);

    AppShellRuntime& runtime_;
    QPointer<QWidget> context_;
    // The calling form's window while its quick creation runs.
    QPointer<QWidget> formContext_;
    QPointer<ActionDialog> cardDialog_;
    int cardDialogWidth_ = 560;
    std::function<void()> sectionRefresh_;
    bool shownBusy_ = false;
    ClientsSectionState section_;
    std::set<std::int64_t> scanning_;
    ShellClientListFilter filter_;
    // The loaded list as the index was built from.
    ClientList indexed_;
    std::string lastSearchNotice_;
    std::unique_ptr<BusinessOperationStore> store_;
    std::unique_ptr<ClientIdentityService> identity_;
    std::unique_ptr<LegacyClientWriter> legacyWriter_;
    std::unique_ptr<PassportScanner> scanner_;
    std::unique_ptr<PassportImagePicker> picker_;
    PassportImagePicker* pickerInUse_ = nullptr;
    PassportScanner* scannerInUse_ = nullptr;
    // The computer's scanner as the application wraps it (auto-crop).
    std::unique_ptr<PassportScanner> decoratedScanner_;
    std::shared_ptr<DeferredImageCache> cardPhotoImages_;
    // Every painted row reads its client's photos.
    mutable ClientPhotoOutboxReads photoReads_;
};

}  // namespace nurv
