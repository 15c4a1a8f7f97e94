/*
 * Looks up the word for a status in one process-wide table, falling back to the caller's default.
 * `setStatusLabelTable` swaps the whole content, after which references to the old entries no
 * longer hold. Both title lookups check `active` first and then take the first match in the
 * domain; `findStatusLabelEntry` works on the table it is given and ignores that flag.
 */
#include "ui/status_labels.h"

#include "core/base/text.h"

#include <algorithm>

namespace nurv {
namespace {

StatusLabelTable& table() {
    static StatusLabelTable current;
    return current;
}

}  // namespace

const StatusLabelTable& currentStatusLabelTable() { return table(); }

void setStatusLabelTable(StatusLabelTable next) { table() = std::move(next); }

const std::vector<StatusStageLabel>& statusLabelEntries(const StatusLabelTable& labels, const std::string& domain) {
    // A shared empty list, so that a reference can be returned for an absent domain.
    static const std::vector<StatusStageLabel> none;
    auto it = labels.domains.find(domain);
    return it == labels.domains.end() ? none : it->second;
}

std::string statusLabel(const std::string& domain, const std::string& key, const std::string& defaultText) {
    const StatusLabelTable& labels = currentStatusLabelTable();
    if (!labels.active) return defaultText;
    for (const StatusStageLabel& entry : statusLabelEntries(labels, domain)) {
        if (entry.stage == key) return entry.title;
    }
    return defaultText;
}

std::optional<StatusStageLabel> findStatusLabelEntry(const StatusLabelTable& labels, const std::string& domain,
                                                     const std::optional<std::string>& rawValue) {
    const std::string value = toLowerText(trimText(rawValue.value_or(std::string())));
    if (value.empty()) return std::nullopt;
    for (const StatusStageLabel& entry : statusLabelEntries(labels, domain)) {
        // With stage `done` and code `closed`, the raw value ` Closed ` finds the entry here,
        // while `statusLabel` with that key does not. A stage must itself be lower case to match
        // here.
        if (entry.stage == value || std::find(entry.codes.begin(), entry.codes.end(), value) != entry.codes.end()) {
            return entry;
        }
    }
    return std::nullopt;
}

std::string statusLabelInDomain(const std::string& domain, const std::optional<std::string>& rawValue,
                                const std::string& defaultText) {
    const StatusLabelTable& labels = currentStatusLabelTable();
    if (!labels.active) return defaultText;
    const std::optional<StatusStageLabel> entry = findStatusLabelEntry(labels, domain, rawValue);
    return entry ? entry->title : defaultText;
}

}  // namespace nurv
