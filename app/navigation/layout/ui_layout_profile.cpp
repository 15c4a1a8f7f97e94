/*
 * Turns raw layout parts into a canonical document or throws. The constructor first cleans each
 * part by itself, trimming text, lower-casing keys, bounding sizes and refusing duplicate ids,
 * then calls validateUiLayoutProfile for the rules that span several parts. The factory, copy and
 * unhide functions return either a fresh result of that constructor or a document that already
 * passed it, so a limit changed here applies to them too. Refusals leave through
 * uiLayoutProfileRefuse, which does not tell the caller which rule was broken.
 */
#include "navigation/layout/ui_layout_profile.h"

#include "core/base/text.h"
#include "navigation/sections/workspace_sections.h"

#include <algorithm>
#include <tuple>

namespace nurv {
namespace {

// Bounds the section order, the hidden list and the title list separately; titles are counted
// before repeated keys are merged.
constexpr std::size_t kMaxListedSections = 64;
constexpr std::size_t kUiLayoutProfileMaxCustomSections = 12;
constexpr std::size_t kMaxPanelOverrides = 256;
constexpr std::size_t kMaxFolders = 16;
constexpr std::size_t kTitleLength = 48;

[[noreturn]] void uiLayoutProfileRefuse() { throw LayoutProfileShapeError(); }

bool isKeyStart(char c) { return c >= 'a' && c <= 'z'; }
bool isKeyChar(char c) { return isKeyStart(c) || (c >= '0' && c <= '9') || c == '_'; }

// The size is in bytes, which equals characters here because only ASCII letters, digits and
// underscores pass.
bool matchesKeyPattern(const std::string& key) {
    if (key.empty() || key.size() > 64 || !isKeyStart(key[0])) return false;
    return std::all_of(key.begin(), key.end(), isKeyChar);
}

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Keeps the given order. Duplicates are looked for after normalising, so "Home" and " home" count
// as the same key and the whole list is refused.
std::vector<std::string> normalisedKeyList(const std::vector<std::string>& keys) {
    if (keys.size() > kMaxListedSections) uiLayoutProfileRefuse();
    std::vector<std::string> result;
    std::set<std::string> seen;
    for (const std::string& key : keys) {
        std::string normal = requireValidLayoutKey(key);
        if (!seen.insert(normal).second) uiLayoutProfileRefuse();
        result.push_back(std::move(normal));
    }
    return result;
}

// An id that does not start with a letter gets a prefix instead of being refused: "3" becomes
// "panel_3". The prefix counts towards the 64-character limit, so a 59-character id starting with
// a digit grows to 65 and is refused. Empty text gets no prefix and fails the key check.
std::string requirePanelId(const std::string& text) {
    std::string normal = toLowerText(trimText(text));
    if (!normal.empty() && !isKeyStart(normal[0])) normal = "panel_" + normal;
    return requireValidLayoutKey(normal);
}

CustomSection normalisedCustomSection(const CustomSection& section) {
    CustomSection result;
    result.id = requireValidLayoutKey(section.id);
    // Tested on the normalised id, so "Custom_Info" passes as "custom_info".
    if (!startsWith(result.id, "custom_")) uiLayoutProfileRefuse();
    result.title = requireLayoutText(section.title, kTitleLength, false);
    result.group = requireLayoutText(section.group, kTitleLength, false);
    // A section needs 1 to 24 blocks; their ids must differ within this section, but two sections
    // may use the same block id.
    if (section.blocks.empty() || section.blocks.size() > 24) uiLayoutProfileRefuse();
    std::set<std::string> ids;
    for (const CustomSectionBlock& block : section.blocks) {
        CustomSectionBlock normal;
        normal.id = requireValidLayoutKey(block.id);
        if (!ids.insert(normal.id).second) uiLayoutProfileRefuse();
        normal.type = block.type;
        normal.title = requireLayoutText(block.title, 80, true);
        // Only a heading may have an empty body; a block title may be empty for any type.
        normal.body = requireLayoutText(block.body, 4000, block.type == NurvCustomBlockType::heading);
        result.blocks.push_back(std::move(normal));
    }
    return result;
}

PanelOverride normalisedPanelOverride(const PanelOverride& panel) {
    // The copy carries over the fields that need no cleaning, breakpoint and visible; the two ids
    // are then overwritten with their normalised forms.
    PanelOverride result = panel;
    result.id = requirePanelId(panel.id);
    result.sectionId = requireValidLayoutKey(panel.sectionId);
    if (panel.order < 0 || panel.order > 999) uiLayoutProfileRefuse();
    if (panel.widthBasisPoints < 100 || panel.widthBasisPoints > 10000) uiLayoutProfileRefuse();
    if (panel.heightBasisPoints < 100 || panel.heightBasisPoints > 10000) uiLayoutProfileRefuse();
    return result;
}

SectionFolder normalisedFolder(const SectionFolder& folder) {
    SectionFolder result;
    result.id = requireFolderId(folder.id);
    result.title = requireLayoutText(folder.title, kTitleLength, false);
    // Checks the folder by itself: 2 to 24 distinct members. Whether those members exist, or also
    // sit in another folder, is left to validateUiLayoutProfile.
    if (folder.sectionIds.size() < 2 || folder.sectionIds.size() > 24) uiLayoutProfileRefuse();
    std::set<std::string> seen;
    for (const std::string& id : folder.sectionIds) {
        std::string normal = requireValidLayoutKey(id);
        if (!seen.insert(normal).second) uiLayoutProfileRefuse();
        result.sectionIds.push_back(std::move(normal));
    }
    return result;
}

bool breakpointBelongsTo(NurvLayoutBreakpoint breakpoint, NurvLayoutTarget target) {
    const bool windowsBreakpoint = breakpoint == NurvLayoutBreakpoint::compact ||
                                   breakpoint == NurvLayoutBreakpoint::standard ||
                                   breakpoint == NurvLayoutBreakpoint::wide;
    // Comparing the two booleans covers both directions: a windows target accepts just the three
    // breakpoints above, and any other target accepts just the remaining ones.
    return (target == NurvLayoutTarget::windows) == windowsBreakpoint;
}

}  // namespace

std::string requireValidLayoutKey(const std::string& text) {
    std::string normal = toLowerText(trimText(text));
    if (!matchesKeyPattern(normal)) uiLayoutProfileRefuse();
    return normal;
}

std::string requireFolderId(const std::string& text) {
    std::string id = requireValidLayoutKey(text);
    if (!startsWith(id, "folder_")) uiLayoutProfileRefuse();
    return id;
}

std::string requireLayoutText(const std::string& text, std::size_t maxLength, bool allowEmpty) {
    std::string trimmed = trimText(text);
    // Length is measured after trimming and in UTF-16 units, so a character outside the basic
    // plane counts as two.
    if (utf16Length(trimmed) > maxLength) uiLayoutProfileRefuse();
    // The bytes are read as unsigned because UTF-8 bytes from 0x80 up would be negative in a
    // signed char and be refused as control characters.
    for (unsigned char c : trimmed) {
        if (c < 0x20 && c != '\t' && c != '\n') uiLayoutProfileRefuse();
    }
    if (trimmed.empty() && !allowEmpty) uiLayoutProfileRefuse();
    return trimmed;
}

UiLayoutProfile::UiLayoutProfile(UiLayoutProfileParts parts) {
    parts_.target = parts.target;
    parts_.sectionOrder = normalisedKeyList(parts.sectionOrder);
    parts_.hiddenSections = normalisedKeyList(parts.hiddenSections);
    // The list has already been refused if it held duplicates, so the set loses nothing. Writing
    // it back sorts parts_.hiddenSections, which keeps both copies in step and makes parts()
    // independent of the order the caller gave.
    hidden_ = std::set<std::string>(parts_.hiddenSections.begin(), parts_.hiddenSections.end());
    parts_.hiddenSections.assign(hidden_.begin(), hidden_.end());

    if (parts.sectionTitles.size() > kMaxListedSections) uiLayoutProfileRefuse();
    for (const auto& [key, title] : parts.sectionTitles) {
        std::string normal = requireValidLayoutKey(key);
        std::string text = requireLayoutText(title, kTitleLength, false);
        // A repeated title key is merged, not refused: the last title wins but keeps the first
        // position. For home=A, docs=B, HOME=C the result is home=C, docs=B.
        auto it = std::find_if(parts_.sectionTitles.begin(), parts_.sectionTitles.end(),
                               [&](const auto& entry) { return entry.first == normal; });
        if (it != parts_.sectionTitles.end())
            it->second = std::move(text);
        else
            parts_.sectionTitles.emplace_back(std::move(normal), std::move(text));
    }

    if (parts.customSections.size() > kUiLayoutProfileMaxCustomSections) uiLayoutProfileRefuse();
    std::set<std::string> customIds;
    for (const CustomSection& section : parts.customSections) {
        CustomSection normal = normalisedCustomSection(section);
        if (!customIds.insert(normal.id).second) uiLayoutProfileRefuse();
        parts_.customSections.push_back(std::move(normal));
    }

    if (parts.panelOverrides.size() > kMaxPanelOverrides) uiLayoutProfileRefuse();
    // A panel may be saved once per section and breakpoint, so the same panel id can recur for
    // another breakpoint or in another section.
    std::set<std::tuple<std::string, std::string, NurvLayoutBreakpoint>> panelKeys;
    for (const PanelOverride& panel : parts.panelOverrides) {
        PanelOverride normal = normalisedPanelOverride(panel);
        if (!panelKeys.emplace(normal.sectionId, normal.id, normal.breakpoint).second) uiLayoutProfileRefuse();
        parts_.panelOverrides.push_back(std::move(normal));
    }

    if (parts.sectionFolders.size() > kMaxFolders) uiLayoutProfileRefuse();
    std::set<std::string> folderIds;
    for (const SectionFolder& folder : parts.sectionFolders) {
        SectionFolder normal = normalisedFolder(folder);
        if (!folderIds.insert(normal.id).second) uiLayoutProfileRefuse();
        parts_.sectionFolders.push_back(std::move(normal));
    }

    // Checked while still a long long; within 1200 to 4200 the narrowing to int in
    // sidebarWidthBasisPoints() cannot change the value.
    if (parts.sidebarWidthBasisPoints < 1200 || parts.sidebarWidthBasisPoints > 4200) uiLayoutProfileRefuse();
    parts_.sidebarWidthBasisPoints = parts.sidebarWidthBasisPoints;
    // Has to come last, since it reads the finished parts back through the accessors.
    validateUiLayoutProfile(*this);
}

std::optional<std::string> UiLayoutProfile::sectionTitle(const std::string& key) const {
    for (const auto& [titled, title] : parts_.sectionTitles) {
        if (titled == key) return title;
    }
    return std::nullopt;
}

bool UiLayoutProfile::isCustomSection(const std::string& key) const {
    return std::any_of(parts_.customSections.begin(), parts_.customSections.end(),
                       [&](const CustomSection& section) { return section.id == key; });
}

bool UiLayoutProfile::isFolder(const std::string& key) const {
    return std::any_of(parts_.sectionFolders.begin(), parts_.sectionFolders.end(),
                       [&](const SectionFolder& folder) { return folder.id == key; });
}

// Works with two key sets: sections (catalogue and custom) and entries (sections plus folders).
// Only the order may name a folder; hidden keys, titles, folder members and panels must name
// sections. A known section missing from the order is not an error, which lets the factory
// document have an empty one.
void validateUiLayoutProfile(const UiLayoutProfile& profile) {
    const NurvLayoutTarget target = profile.target();
    std::set<std::string> knownSections = catalogSectionKeys(target);
    for (const CustomSection& section : profile.customSections()) knownSections.insert(section.id);
    std::set<std::string> knownEntries = knownSections;
    for (const SectionFolder& folder : profile.sectionFolders()) knownEntries.insert(folder.id);

    if (!profile.sectionFolders().empty() && target != NurvLayoutTarget::windows) uiLayoutProfileRefuse();
    for (const SectionFolder& folder : profile.sectionFolders()) {
        // A folder id equal to a section key would make an entry in the order ambiguous.
        if (knownSections.count(folder.id) != 0) uiLayoutProfileRefuse();
    }
    for (const std::string& key : profile.sectionOrder()) {
        if (knownEntries.count(key) == 0) uiLayoutProfileRefuse();
    }
    for (const std::string& key : profile.hiddenSections()) {
        if (knownSections.count(key) == 0) uiLayoutProfileRefuse();
    }
    for (const auto& [key, title] : profile.sectionTitles()) {
        if (knownSections.count(key) == 0) uiLayoutProfileRefuse();
    }
    // Each folder must appear in the order, while its members must not: a section is reached
    // either directly or through exactly one folder. With folder_a holding docs and files, an
    // order of folder_a, home passes, but folder_a, docs is refused.
    const std::set<std::string> order(profile.sectionOrder().begin(), profile.sectionOrder().end());
    std::set<std::string> inFolders;
    for (const SectionFolder& folder : profile.sectionFolders()) {
        if (order.count(folder.id) == 0) uiLayoutProfileRefuse();
        for (const std::string& id : folder.sectionIds) {
            if (knownSections.count(id) == 0) uiLayoutProfileRefuse();
            if (!inFolders.insert(id).second) uiLayoutProfileRefuse();
            if (order.count(id) != 0) uiLayoutProfileRefuse();
        }
    }
    // The sections that may not be hidden depend on the target.
    const std::set<std::string> unhideable = unhideableSectionKeys(target);
    for (const std::string& key : profile.hiddenSections()) {
        if (unhideable.count(key) != 0) uiLayoutProfileRefuse();
    }
    for (const PanelOverride& panel : profile.panelOverrides()) {
        if (knownSections.count(panel.sectionId) == 0) uiLayoutProfileRefuse();
        if (!breakpointBelongsTo(panel.breakpoint, target)) uiLayoutProfileRefuse();
    }
}

// Only the target is set, so the lists stay empty and the sidebar keeps its default width of 2000.
// The function-local statics are built on first use and callers receive copies.
UiLayoutProfile defaultUiLayoutProfile(NurvLayoutTarget target) {
    // Checked once per target: every section frame starts from one.
    const auto made = [](NurvLayoutTarget of) {
        UiLayoutProfileParts parts;
        parts.target = of;
        return UiLayoutProfile(std::move(parts));
    };
    switch (target) {
        case NurvLayoutTarget::windows: {
            static const UiLayoutProfile windows = made(NurvLayoutTarget::windows);
            return windows;
        }
        case NurvLayoutTarget::androidPhone: {
            static const UiLayoutProfile phone = made(NurvLayoutTarget::androidPhone);
            return phone;
        }
        case NurvLayoutTarget::androidTablet: {
            static const UiLayoutProfile tablet = made(NurvLayoutTarget::androidTablet);
            return tablet;
        }
    }
    // Reached only for a value outside the three enumerators; it is built anew on every call.
    return made(target);
}

// An unset field keeps the old part, while a field set to an empty list clears it. The target
// cannot be changed. Because the whole result is validated again, parts that depend on each other
// must change in one call: replacing the order without the ids of the folders that remain throws.
UiLayoutProfile copyUiLayoutProfile(const UiLayoutProfile& profile, UiLayoutProfileChanges changes) {
    UiLayoutProfileParts parts = profile.parts();
    if (changes.sidebarWidthBasisPoints) parts.sidebarWidthBasisPoints = *changes.sidebarWidthBasisPoints;
    if (changes.sectionOrder) parts.sectionOrder = std::move(*changes.sectionOrder);
    if (changes.hiddenSections) parts.hiddenSections = std::move(*changes.hiddenSections);
    if (changes.sectionTitles) parts.sectionTitles = std::move(*changes.sectionTitles);
    if (changes.customSections) parts.customSections = std::move(*changes.customSections);
    if (changes.panelOverrides) parts.panelOverrides = std::move(*changes.panelOverrides);
    if (changes.sectionFolders) parts.sectionFolders = std::move(*changes.sectionFolders);
    return UiLayoutProfile(std::move(parts));
}

// Keys are compared exactly as given, so they must already be normalised; "Home" would not match a
// hidden "home".
UiLayoutProfile withSectionsUnhidden(const UiLayoutProfile& profile, const std::set<std::string>& keys) {
    std::vector<std::string> hidden;
    bool changed = false;
    for (const std::string& key : profile.hiddenSections()) {
        if (keys.count(key) != 0)
            changed = true;
        else
            hidden.push_back(key);
    }
    if (!changed) return profile;
    return copyUiLayoutProfile(profile, {.hiddenSections = std::move(hidden)});
}

}  // namespace nurv
