#pragma once
// Status words renamed by the organisation's status catalogue. Every screen
// passes its own built-in word as the default; while no catalogue has been
// applied (the table is inactive) that default is what it gets.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct StatusStageLabel {
    std::string stage;               // the status key, compared exactly
    std::string title;               // the word to show
    std::vector<std::string> codes;  // further raw values, trimmed and lower-cased
};

struct StatusLabelTable {
    bool active = false;
    std::map<std::string, std::vector<StatusStageLabel>> domains;
};

// The process-wide table (initially empty and inactive); replaced whole.
const StatusLabelTable& currentStatusLabelTable();
void setStatusLabelTable(StatusLabelTable table);

// The entries of a domain in catalogue order; empty for an absent domain.
const std::vector<StatusStageLabel>& statusLabelEntries(const StatusLabelTable& table, const std::string& domain);

// The first entry of the domain whose codes hold the raw value trimmed and
// lower-cased, or whose stage equals it exactly; none for a blank value.
std::optional<StatusStageLabel> findStatusLabelEntry(const StatusLabelTable& table, const std::string& domain,
                                                     const std::optional<std::string>& rawValue);

// The title of the first entry whose stage equals the key exactly.
std::string statusLabel(const std::string& domain, const std::string& key, const std::string& defaultText);
// The title of the first entry whose codes hold, or whose stage equals, the
// raw value trimmed and lower-cased; a blank value gives the default.
std::string statusLabelInDomain(const std::string& domain, const std::optional<std::string>& rawValue,
                                const std::string& defaultText);

}  // namespace nurv
