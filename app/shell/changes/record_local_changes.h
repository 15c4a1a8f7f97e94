#pragma once
// The local changes of an area or one record that the server has not
// received yet, read from the send queues of the main database, and the
// dialog that lists them.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/enums/enums_core.h"
#include "core/files/app_data_directory.h"
#include "sync/journal/local_change_entry.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

namespace nurv {

inline constexpr int kLocalChangeRowsPerQueue = 30;
inline constexpr int kLocalChangePhotoRows = 10;
inline constexpr int kLocalChangesShown = 30;

// Opens a connection of its own (closed again before returning, also on a
// failure, which then reaches the caller). A record id given matches the
// record itself and every payload that mentions it.
std::vector<LocalChangeEntry> collectRecordLocalChanges(const AppDataLocation& location, BackendKind backend,
                                                        const std::string& areaWord, const std::string& recordId,
                                                        const std::string& entityType, Instant now);

// The object of a JSON text; the empty object for anything else.
Json decodeJsonObject(const std::optional<std::string>& text);

// "История: " + the area word, the entries in the operations journal list
// (or the empty state) and "Закрыть".
std::unique_ptr<QDialog> buildLocalChangesDialog(const std::string& areaWord, std::vector<LocalChangeEntry> entries,
                                                 QWidget* parent = nullptr);

// Collects the changes and, while `view` is still shown, lists them in the
// dialog until it is closed.
void showRecordLocalChanges(QWidget* view, const AppDataLocation& location, BackendKind backend,
                            const std::string& areaWord, const std::string& recordId, const std::string& entityType,
                            Instant now);

}  // namespace nurv
