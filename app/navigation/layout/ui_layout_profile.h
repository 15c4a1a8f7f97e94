#pragma once
// A workspace layout document: section order, folders, hidden sections,
// renamed sections, information sections, sidebar width and saved panel
// sizes of one layout target. Every document in memory went through the
// constructor, which normalises and validates all of it; any violation is
// the one LayoutProfileShapeError (core's error families).

#include "core/enums/enums_navigation.h"
#include "core/errors/errors_rentals.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

struct CustomSectionBlock {
    std::string id;
    NurvCustomBlockType type = NurvCustomBlockType::text;
    std::string title;
    std::string body;
    friend bool operator==(const CustomSectionBlock&, const CustomSectionBlock&) = default;
};

struct CustomSection {
    std::string id;  // begins "custom_"
    std::string title;
    std::string group;
    std::vector<CustomSectionBlock> blocks;
    friend bool operator==(const CustomSection&, const CustomSection&) = default;
};

struct PanelOverride {
    std::string id;
    std::string sectionId;
    NurvLayoutBreakpoint breakpoint = NurvLayoutBreakpoint::standard;
    int order = 0;
    bool visible = true;
    int widthBasisPoints = 10000;
    int heightBasisPoints = 10000;
    friend bool operator==(const PanelOverride&, const PanelOverride&) = default;
};

struct SectionFolder {
    std::string id;  // begins "folder_"
    std::string title;
    std::vector<std::string> sectionIds;
    friend bool operator==(const SectionFolder&, const SectionFolder&) = default;
};

inline constexpr int kDefaultSidebarWidthBasisPoints = 2000;

// The raw parts a document is built from (and taken apart into).
struct UiLayoutProfileParts {
    NurvLayoutTarget target = NurvLayoutTarget::windows;
    long long sidebarWidthBasisPoints = kDefaultSidebarWidthBasisPoints;
    std::vector<std::string> sectionOrder;
    std::vector<std::string> hiddenSections;
    std::vector<std::pair<std::string, std::string>> sectionTitles;  // in the order given
    std::vector<CustomSection> customSections;
    std::vector<PanelOverride> panelOverrides;
    std::vector<SectionFolder> sectionFolders;
};

class UiLayoutProfile {
public:
    // Normalises and validates; throws LayoutProfileShapeError.
    explicit UiLayoutProfile(UiLayoutProfileParts parts);

    NurvLayoutTarget target() const { return parts_.target; }
    int sidebarWidthBasisPoints() const { return static_cast<int>(parts_.sidebarWidthBasisPoints); }
    const std::vector<std::string>& sectionOrder() const { return parts_.sectionOrder; }
    const std::set<std::string>& hiddenSections() const { return hidden_; }
    const std::vector<std::pair<std::string, std::string>>& sectionTitles() const { return parts_.sectionTitles; }
    std::optional<std::string> sectionTitle(const std::string& key) const;
    const std::vector<CustomSection>& customSections() const { return parts_.customSections; }
    const std::vector<PanelOverride>& panelOverrides() const { return parts_.panelOverrides; }
    const std::vector<SectionFolder>& sectionFolders() const { return parts_.sectionFolders; }
    const UiLayoutProfileParts& parts() const { return parts_; }

    bool isCustomSection(const std::string& key) const;
    bool isFolder(const std::string& key) const;

    friend bool operator==(const UiLayoutProfile& a, const UiLayoutProfile& b) {
        return a.parts_.target == b.parts_.target &&
               a.parts_.sidebarWidthBasisPoints == b.parts_.sidebarWidthBasisPoints &&
               a.parts_.sectionOrder == b.parts_.sectionOrder && a.hidden_ == b.hidden_ &&
               a.parts_.sectionTitles == b.parts_.sectionTitles && a.parts_.customSections == b.parts_.customSections &&
               a.parts_.panelOverrides == b.parts_.panelOverrides && a.parts_.sectionFolders == b.parts_.sectionFolders;
    }

private:
    UiLayoutProfileParts parts_;
    std::set<std::string> hidden_;
};

// The trimmed, lower-cased key matching "^[a-z][a-z0-9_]{0,63}$".
std::string requireValidLayoutKey(const std::string& text);
// A valid key that begins "folder_".
std::string requireFolderId(const std::string& text);
// The trimmed text: at most `maxLength` UTF-16 units, no control character
// but tab and line feed, and not empty unless `allowEmpty`.
std::string requireLayoutText(const std::string& text, std::size_t maxLength, bool allowEmpty);

// Rules that hold across the parts (catalogue keys, folders, hiding rules,
// breakpoints); throws LayoutProfileShapeError.
void validateUiLayoutProfile(const UiLayoutProfile& profile);

// The factory document of a target.
UiLayoutProfile defaultUiLayoutProfile(NurvLayoutTarget target);

// A copy with the given parts replaced, built through the constructor.
struct UiLayoutProfileChanges {
    std::optional<long long> sidebarWidthBasisPoints;
    std::optional<std::vector<std::string>> sectionOrder;
    std::optional<std::vector<std::string>> hiddenSections;
    std::optional<std::vector<std::pair<std::string, std::string>>> sectionTitles;
    std::optional<std::vector<CustomSection>> customSections;
    std::optional<std::vector<PanelOverride>> panelOverrides;
    std::optional<std::vector<SectionFolder>> sectionFolders;
};
UiLayoutProfile copyUiLayoutProfile(const UiLayoutProfile& profile, UiLayoutProfileChanges changes);

// The same document when none of the keys is hidden, else a copy without them
// in the hidden set.
UiLayoutProfile withSectionsUnhidden(const UiLayoutProfile& profile, const std::set<std::string>& keys);

}  // namespace nurv
