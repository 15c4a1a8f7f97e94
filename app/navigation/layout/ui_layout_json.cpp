/*
 * Converts layout profiles and bundles to JSON and back, and hashes a profile's text. Reading is
 * strict: each object must have exactly the expected keys and each value the expected type, and a
 * mismatch raises LayoutProfileShapeError. The readers collect plain parts and pass them to the
 * UiLayoutProfile constructor, which has the last word on ranges. Writer and reader share the key
 * names, so a key added on one side must be added on the other, or documents written here can no
 * longer be read.
 */
#include "navigation/layout/ui_layout_json.h"

#include "core/base/enum_text.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"

#include <initializer_list>
#include <set>

namespace nurv {
namespace {

[[noreturn]] void refuse() { throw LayoutProfileShapeError(); }

// Equal size plus the presence of each listed key rules out extra keys, as long as the list names
// no key twice. Readers call this before indexing, because operator[] on a const Json must not be
// given a missing key.
void requireExactKeys(const Json& value, std::initializer_list<const char*> keys) {
    if (!value.is_object() || value.size() != keys.size()) refuse();
    for (const char* key : keys) {
        if (!value.contains(key)) refuse();
    }
}

// The reference points into the JSON value, so it must not outlive it.
const std::string& text(const Json& value) {
    if (!value.is_string()) refuse();
    return value.get_ref<const std::string&>();
}

// A number written with a fraction, such as 5.0, is stored as floating point and refused; there is
// no rounding.
long long integer(const Json& value) {
    if (!value.is_number_integer()) refuse();
    return value.get<long long>();
}

const Json& list(const Json& value) {
    if (!value.is_array()) refuse();
    return value;
}

template <typename E>
E enumValue(const Json& value) {
    // Enums travel by name, so renaming an enumerator makes stored documents unreadable.
    auto parsed = parseEnumValueName<E>(text(value));
    if (!parsed) refuse();
    return *parsed;
}

int boundedInt(const Json& value) {
    const long long number = integer(value);
    // Outside any allowed range; the constructor refuses it.
    if (number < -1 || number > 1000000) return -1;
    return static_cast<int>(number);
}

CustomSection readCustomSection(const Json& value) {
    requireExactKeys(value, {"blocks", "group", "id", "title"});
    CustomSection section;
    section.id = text(value["id"]);
    section.title = text(value["title"]);
    section.group = text(value["group"]);
    for (const Json& item : list(value["blocks"])) {
        // Blocks are held to the same exact-key rule as the section around them, so one bad block
        // refuses the whole document.
        requireExactKeys(item, {"body", "id", "title", "type"});
        section.blocks.push_back(
            {text(item["id"]), enumValue<NurvCustomBlockType>(item["type"]), text(item["title"]), text(item["body"])});
    }
    return section;
}

PanelOverride readPanelOverride(const Json& value) {
    requireExactKeys(
        value, {"breakpoint", "height_basis_points", "id", "order", "section_id", "visible", "width_basis_points"});
    PanelOverride panel;
    panel.id = text(value["id"]);
    panel.sectionId = text(value["section_id"]);
    panel.breakpoint = enumValue<NurvLayoutBreakpoint>(value["breakpoint"]);
    panel.order = boundedInt(value["order"]);
    // 0, 1 or "true" are not taken for a boolean.
    if (!value["visible"].is_boolean()) refuse();
    panel.visible = value["visible"].get<bool>();
    panel.widthBasisPoints = boundedInt(value["width_basis_points"]);
    panel.heightBasisPoints = boundedInt(value["height_basis_points"]);
    return panel;
}

SectionFolder readFolder(const Json& value) {
    requireExactKeys(value, {"id", "section_ids", "title"});
    SectionFolder folder;
    folder.id = text(value["id"]);
    folder.title = text(value["title"]);
    for (const Json& id : list(value["section_ids"])) folder.sectionIds.push_back(text(id));
    return folder;
}

}  // namespace

Json uiLayoutProfileToJson(const UiLayoutProfile& profile) {
    // The content chooses the format: a profile without folders is written as V1, so dissolving
    // the last folder brings the document back to V1.
    const bool v2 = !profile.sectionFolders().empty();
    Json document = Json::object();
    Json custom = Json::array();
    for (const CustomSection& section : profile.customSections()) {
        Json blocks = Json::array();
        for (const CustomSectionBlock& block : section.blocks) {
            Json item = Json::object();
            item["body"] = block.body;
            item["id"] = block.id;
            item["title"] = block.title;
            item["type"] = std::string(enumValueName(block.type));
            blocks.push_back(std::move(item));
        }
        Json item = Json::object();
        item["blocks"] = std::move(blocks);
        item["group"] = section.group;
        item["id"] = section.id;
        item["title"] = section.title;
        custom.push_back(std::move(item));
    }
    document["custom_sections"] = std::move(custom);
    document["format"] = v2 ? kUiLayoutFormatV2 : kUiLayoutFormatV1;
    Json hidden = Json::array();
    for (const std::string& key : profile.hiddenSections()) hidden.push_back(key);
    document["hidden_sections"] = std::move(hidden);
    Json panels = Json::array();
    for (const PanelOverride& panel : profile.panelOverrides()) {
        Json item = Json::object();
        item["breakpoint"] = std::string(enumValueName(panel.breakpoint));
        item["height_basis_points"] = panel.heightBasisPoints;
        item["id"] = panel.id;
        item["order"] = panel.order;
        item["section_id"] = panel.sectionId;
        item["visible"] = panel.visible;
        item["width_basis_points"] = panel.widthBasisPoints;
        panels.push_back(std::move(item));
    }
    document["panel_overrides"] = std::move(panels);
    document["section_order"] = profile.sectionOrder();
    Json titles = Json::object();
    for (const auto& [key, title] : profile.sectionTitles()) titles[key] = title;
    document["section_titles"] = std::move(titles);
    document["sidebar_width_basis_points"] = profile.sidebarWidthBasisPoints();
    document["target"] = std::string(enumValueName(profile.target()));
    // Written for V2 alone, because the V1 key check in readUiLayoutProfile refuses a document
    // that has section_folders, even an empty one.
    if (v2) {
        Json folders = Json::array();
        for (const SectionFolder& folder : profile.sectionFolders()) {
            Json item = Json::object();
            item["id"] = folder.id;
            item["section_ids"] = folder.sectionIds;
            item["title"] = folder.title;
            folders.push_back(std::move(item));
        }
        document["section_folders"] = std::move(folders);
    }
    return document;
}

UiLayoutProfile readUiLayoutProfile(const Json& value) {
    // The format is read before the key check, since it decides which set of keys applies; hence
    // the separate test that it is present.
    if (!value.is_object() || !value.contains("format")) refuse();
    const std::string& format = text(value["format"]);
    const bool v2 = format == kUiLayoutFormatV2;
    if (!v2 && format != kUiLayoutFormatV1) refuse();
    if (v2) {
        requireExactKeys(value, {"custom_sections", "format", "hidden_sections", "panel_overrides", "section_order",
                                 "section_titles", "sidebar_width_basis_points", "target", "section_folders"});
    } else {
        requireExactKeys(value, {"custom_sections", "format", "hidden_sections", "panel_overrides", "section_order",
                                 "section_titles", "sidebar_width_basis_points", "target"});
    }
    UiLayoutProfileParts parts;
    parts.target = enumValue<NurvLayoutTarget>(value["target"]);
    parts.sidebarWidthBasisPoints = integer(value["sidebar_width_basis_points"]);
    for (const Json& key : list(value["section_order"])) parts.sectionOrder.push_back(text(key));
    // Repeated hidden keys are dropped and the first is kept, so ["a", "b", "a"] reads as a, b.
    // Other lists are passed on with their repeats.
    std::set<std::string> hidden;
    for (const Json& key : list(value["hidden_sections"])) {
        if (hidden.insert(text(key)).second) parts.hiddenSections.push_back(text(key));
    }
    if (!value["section_titles"].is_object()) refuse();
    for (const auto& [key, title] : value["section_titles"].items()) parts.sectionTitles.emplace_back(key, text(title));
    for (const Json& item : list(value["custom_sections"])) parts.customSections.push_back(readCustomSection(item));
    for (const Json& item : list(value["panel_overrides"])) parts.panelOverrides.push_back(readPanelOverride(item));
    if (v2) {
        for (const Json& item : list(value["section_folders"])) parts.sectionFolders.push_back(readFolder(item));
    }
    // Types and keys have been checked by now; limits on the values are left to this constructor.
    return UiLayoutProfile(std::move(parts));
}

std::string uiLayoutProfileText(const UiLayoutProfile& profile) {
    return writeCompactJson(uiLayoutProfileToJson(profile));
}

// The hash covers the compact JSON text, so a change to the key names, the formats or the way
// values are written changes the fingerprint of profiles that did not change themselves.
std::string layoutDocumentFingerprint(const UiLayoutProfile& profile) {
    return sha256HexOfText(uiLayoutProfileText(profile));
}

Json uiLayoutBundleToJson(const UiLayoutBundle& bundle) {
    Json profiles = Json::array();
    for (const UiLayoutProfile& profile : bundle.profiles) profiles.push_back(uiLayoutProfileToJson(profile));
    Json document = Json::object();
    document["format"] = kUiLayoutBundleFormat;
    document["profiles"] = std::move(profiles);
    return document;
}

UiLayoutBundle readUiLayoutBundle(const Json& value) {
    requireExactKeys(value, {"format", "profiles"});
    if (text(value["format"]) != kUiLayoutBundleFormat) refuse();
    const Json& profiles = list(value["profiles"]);
    // The count is tested before a profile is parsed, so an oversized bundle is refused early.
    if (profiles.empty() || profiles.size() > 3) refuse();
    UiLayoutBundle bundle;
    std::set<NurvLayoutTarget> targets;
    for (const Json& item : profiles) {
        UiLayoutProfile profile = readUiLayoutProfile(item);
        // insert reports false when the target was seen already; a second document for one target
        // refuses the bundle instead of replacing the first.
        if (!targets.insert(profile.target()).second) refuse();
        bundle.profiles.push_back(std::move(profile));
    }
    return bundle;
}

UiLayoutProfile pickPublishedLayoutDocument(const UiLayoutBundle& bundle) {
    for (const UiLayoutProfile& profile : bundle.profiles) {
        if (profile.target() == NurvLayoutTarget::windows) return profile;
    }
    // A bundle without a Windows document is no error here; the caller gets the default layout and
    // cannot tell the two cases apart from the result.
    return defaultUiLayoutProfile(NurvLayoutTarget::windows);
}

}  // namespace nurv
