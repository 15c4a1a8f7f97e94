#pragma once
// The services section of the shell's workspace: the catalogue list over
// the workspace's services and the service card with its save.

#include "repairs/screens/services/service_card_save.h"
#include "repairs/screens/services/services_list_view.h"
#include "shell/frame/section_screen_registry.h"
#include "shell/state/found_record_opening.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace nurv {

class AppShellRuntime;
class AppShellState;
class RepairEditorRoadHolder;

// The card's fields of one runtime, shared by the list and its dialogs.
struct ServiceCardState {
    std::shared_ptr<ServiceCardFields> fields = std::make_shared<ServiceCardFields>();
};

// No selected service, empty texts, "0" in the price and the minutes.
void resetServiceEditor(ServiceCardState& card);

// The category catalogue of the kind ("service_category": "Категории
// услуг", "part_category": "Категории запчастей") in the catalogue editor
// over the form; a published list becomes the categories in force while the
// shell is still shown. Nothing without a catalogue engine client.
QCoro::Task<void> editServiceCategoryCatalog(AppShellState* shell, QPointer<QWidget> form, std::string kind);

// The service a search hit names: in the workspace's list, then in the
// entity cache (next backend), last, for a hit not of the next engine, in
// the legacy cache.
std::optional<ServiceRecord> findFoundService(AppShellRuntime& runtime, const FoundRecord& record);

// The category lists of the service card and of the part card.
QCoro::Task<void> editServiceCategories(AppShellState* shell, QPointer<QWidget> form);
QCoro::Task<void> editPartCategories(AppShellState* shell, QPointer<QWidget> form);

// The workspace's category names of the services now.
std::vector<std::string> workspaceServiceCategoryNames(AppShellRuntime& runtime);

// The checks, then the save as the shell's busy action, the card cleared,
// the workspace reloaded and the notice "Услуга создана …" / "Услуга
// сохранена …"; a refusal or failure leaves the fields as they are.
QCoro::Task<void> saveServiceCardEdit(AppShellRuntime* runtime, std::shared_ptr<RepairEditorRoadHolder> holder,
                                      std::shared_ptr<ServiceCardState> card);

// Empties the service card and opens it under "Новая услуга".
QCoro::Task<void> openNewServiceCard(AppShellRuntime* runtime, std::shared_ptr<RepairEditorRoadHolder> holder,
                                     std::shared_ptr<ServiceCardState> card, QPointer<QWidget> context);

// «Удалить услугу»: the services delete right ("Услуга не удалена"), the
// question "Удалить услугу?" and the deletion; the card is emptied when it
// shows the service.
QCoro::Task<void> deleteServiceWithConfirmation(AppShellRuntime* runtime,
                                                std::shared_ptr<RepairEditorRoadHolder> holder,
                                                std::shared_ptr<ServiceCardState> card, QPointer<QWidget> context,
                                                ServiceRecord service);

ServicesListConfig servicesListConfigOf(AppShellRuntime& runtime, const std::shared_ptr<RepairEditorRoadHolder>& holder,
                                        const std::shared_ptr<ServiceCardState>& card, QPointer<QWidget> context);

// The section builder of `services`.
SectionScreenBuilder serviceSectionScreenOver(AppShellRuntime& runtime);

}  // namespace nurv
