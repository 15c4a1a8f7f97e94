#pragma once
// The deletion of a catalog card (a spare part or a service) after the
// user's confirmation: the section's delete right, the question, then as the
// shell's busy action the deletion on the current backend (next: the entity
// marked deleted with its "delete" event; legacy: a queued row deletion, or
// for a row never sent the removal of its queued creation, and the cache row
// removed, in one transaction), the card editor emptied when it shows the
// card, the workspace reloaded and the notice.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

class AppShellRuntime;
class BusinessOperationStore;
class Clock;
class MainDatabase;

struct CatalogCardDeletion {
    std::string sectionKey;    // "parts" or "services": the delete right
    std::string refusalTitle;  // shown without the right
    std::string refusalText;
    std::string question;  // "Удалить запчасть?"
    std::string name;      // of the card, under the question
    std::int64_t localId = 0;
    std::optional<std::string> localRef;
    std::string entityType;  // "parts" or "services", also the legacy table
    std::string cacheTable;  // "parts_cache" or "services_cache"
    // Empties the card editor when it shows this card.
    std::function<void()> resetEditorShowingIt;
    std::string doneText;
};

// The legacy deletion alone: a row that reached the server gets a queued
// "table.delete" (its pending patches dropped), a row never sent loses its
// queued creation instead; then its cache row goes. One transaction.
void deleteLegacyCatalogCard(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                             const CatalogCardDeletion& deletion);

QCoro::Task<void> deleteCatalogCardWithConfirmation(AppShellRuntime* runtime, QPointer<QWidget> context,
                                                    BusinessOperationStore* store, MainDatabase* database,
                                                    CatalogCardDeletion deletion);

}  // namespace nurv
