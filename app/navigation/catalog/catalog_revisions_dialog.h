#pragma once
// The catalogue editor as a dialog: it loads the current catalogue of one
// kind, lets the user rename, hide and add records in a working copy, and
// publishes the whole list with a reason (online only). It ends with the
// published document, or nothing when it is closed.

#include "navigation/catalog/catalog_engine_client.h"

#include <QCoroTask>
#include <QPointer>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

class Clock;

// The prefix, "_" and the time in microseconds since the epoch in base 36.
std::string newCatalogRecordId(const std::string& prefix, std::int64_t microsSinceEpoch);
// Every run of whitespace as one blank, both ends trimmed.
std::string collapseSpaces(const std::string& text);
// "Название — от 1 до 80 символов." or "Название «…» уже есть в
// справочнике." (case-insensitive over every other record); none when fine.
std::optional<std::string> validateCatalogTitle(const std::vector<CatalogEntry>& records, const std::string& text,
                                                const std::optional<std::string>& excludedId);
// The first message over all records, each checked against the others.
std::optional<std::string> validateAllCatalogTitles(const std::vector<CatalogEntry>& records);
// Order, ids, titles, visibility, parents, merges and properties compared.
bool catalogHasChanges(const CatalogDocument& loaded, const std::vector<CatalogEntry>& records);

// Shows the editor over the context's window; the clock stamps new ids.
QCoro::Task<std::optional<CatalogDocument>> openCatalogRevisionsDialog(QPointer<QWidget> context, std::string prefix,
                                                                       CatalogRevisionOperations operations,
                                                                       std::string title, Clock* clock);

}  // namespace nurv
