/*
 * Edits single menu entries by copying the affected lists out of the profile, changing the copies
 * and passing them to copyUiLayoutProfile; the profile passed in stays as it was. Adding and
 * deleting take their starting order from buildSectionKeyList, so the saved order afterwards names
 * the top-level entries in full, hidden ones included. Ids are compared as given, without
 * normalising, so callers pass them in the form the profile stores.
 */
#include "navigation/layout/menu_entry_edits.h"

#include "core/base/text.h"
#include "navigation/layout/layout_navigation.h"
#include "navigation/sections/workspace_sections.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace nurv {

namespace {

std::vector<std::pair<std::string, std::string>> titlesWithout(const UiLayoutProfile& profile, const std::string& id) {
    std::vector<std::pair<std::string, std::string>> titles;
    for (const auto& entry : profile.sectionTitles()) {
        if (entry.first != id) titles.push_back(entry);
    }
    return titles;
}

}  // namespace

// The id is looked up among folders first, then custom sections; whatever is left is treated as a
// built-in section, whose new title can live only in the override list.
UiLayoutProfile renameMenuEntry(const UiLayoutProfile& profile, const std::string& id, const std::string& title) {
    const std::string trimmed = trimText(title);
    // A title of nothing but blanks ends up here as well, since the test runs on the trimmed text.
    if (trimmed.empty()) return profile;
    UiLayoutProfileChanges changes;
    std::vector<SectionFolder> folders = profile.sectionFolders();
    for (SectionFolder& folder : folders) {
        if (folder.id != id) continue;
        folder.title = trimmed;
        // Moving the list from inside its own loop works because the function returns on the next
        // line and does not touch the loop again.
        changes.sectionFolders = std::move(folders);
        return copyUiLayoutProfile(profile, std::move(changes));
    }
    std::vector<CustomSection> customs = profile.customSections();
    for (CustomSection& custom : customs) {
        if (custom.id != id) continue;
        custom.title = trimmed;
        changes.customSections = std::move(customs);
        // layoutEntryTitle reads the override before the section's own title, so an override left
        // in place would cover the new name.
        changes.sectionTitles = titlesWithout(profile, id);
        return copyUiLayoutProfile(profile, std::move(changes));
    }
    std::vector<std::pair<std::string, std::string>> titles = titlesWithout(profile, id);
    const auto catalogTitle = catalogSectionTitle(profile.target(), id);
    // The old override is already gone from titles, so typing the catalogue title returns the
    // section to its default. An id without a catalogue title gets an override in any case.
    if (!catalogTitle || *catalogTitle != trimmed) titles.emplace_back(id, trimmed);
    changes.sectionTitles = std::move(titles);
    return copyUiLayoutProfile(profile, std::move(changes));
}

CustomSection customSectionWithContent(std::string id, std::string title, std::string group, std::string content) {
    return CustomSection{std::move(id),
                         std::move(title),
                         std::move(group),
                         {CustomSectionBlock{"content", NurvCustomBlockType::instruction, "", std::move(content)}}};
}

UiLayoutProfile addCustomMenuSection(const UiLayoutProfile& profile, std::int64_t nowMicros, const std::string& title,
                                     const std::string& group, const std::string& content) {
    // With nowMicros 1700 the id is "custom_1700". Uniqueness rests on the caller passing a
    // different time for each new section.
    const std::string id = "custom_" + std::to_string(nowMicros);
    std::vector<CustomSection> customs = profile.customSections();
    customs.push_back(customSectionWithContent(id, title, group, content));
    // Built from the profile before the section is added, so the new id is not in the list yet and
    // the push below enters it once, at the end.
    std::vector<std::string> order = buildSectionKeyList(profile);
    order.push_back(id);
    UiLayoutProfileChanges changes;
    changes.customSections = std::move(customs);
    changes.sectionOrder = std::move(order);
    return copyUiLayoutProfile(profile, std::move(changes));
}

UiLayoutProfile editCustomMenuSection(const UiLayoutProfile& profile, const std::string& id, const std::string& title,
                                      const std::string& group, const std::string& content) {
    std::vector<CustomSection> customs = profile.customSections();
    for (CustomSection& custom : customs) {
        // The section is rebuilt whole, so its former blocks give way to the single content block.
        // Its id and its position in the list stay, and with an unknown id no section changes.
        if (custom.id == id) custom = customSectionWithContent(id, title, group, content);
    }
    UiLayoutProfileChanges changes;
    changes.customSections = std::move(customs);
    return copyUiLayoutProfile(profile, std::move(changes));
}

UiLayoutProfile deleteCustomMenuSection(const UiLayoutProfile& profile, const std::string& id) {
    std::vector<std::string> order = buildSectionKeyList(profile);
    // Has no effect when the section sits in a folder, because members are not in this list; the
    // loop below then takes it out of the folder.
    std::erase(order, id);
    std::vector<SectionFolder> folders;
    // Each folder is taken by value, so erasing a member changes the copy and not the profile.
    for (SectionFolder folder : profile.sectionFolders()) {
        const bool member =
            std::find(folder.sectionIds.begin(), folder.sectionIds.end(), id) != folder.sectionIds.end();
        if (!member) {
            folders.push_back(std::move(folder));
            continue;
        }
        std::erase(folder.sectionIds, id);
        // A folder needs two members to survive. With order {home, folder_1, tasks} and folder_1
        // holding custom_5 and notes, deleting custom_5 leaves one member, so folder_1 is not kept
        // and the order becomes {home, notes, tasks}.
        if (folder.sectionIds.size() > 1) {
            folders.push_back(std::move(folder));
            continue;
        }
        auto place = std::find(order.begin(), order.end(), folder.id);
        if (folder.sectionIds.size() == 1 && place != order.end()) {
            *place = folder.sectionIds.front();
        } else if (place != order.end()) {
            order.erase(place);
        }
    }
    std::vector<std::string> hidden;
    for (const std::string& entry : profile.hiddenSections()) {
        if (entry != id) hidden.push_back(entry);
    }
    std::vector<CustomSection> customs;
    for (const CustomSection& custom : profile.customSections()) {
        if (custom.id != id) customs.push_back(custom);
    }
    UiLayoutProfileChanges changes;
    changes.sectionOrder = std::move(order);
    changes.sectionFolders = std::move(folders);
    changes.hiddenSections = std::move(hidden);
    changes.sectionTitles = titlesWithout(profile, id);
    changes.customSections = std::move(customs);
    return copyUiLayoutProfile(profile, std::move(changes));
}

}  // namespace nurv
