#pragma once
// The JSON form of layout documents ("nurv.ui_layout.v1", and
// "nurv.ui_layout.v2" with folders), its strict reader, the fingerprint over
// the compact text form, and the published bundle of documents.

#include "core/base/json.h"
#include "navigation/layout/ui_layout_profile.h"

#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kUiLayoutFormatV1 = "nurv.ui_layout.v1";
inline constexpr const char* kUiLayoutFormatV2 = "nurv.ui_layout.v2";
inline constexpr const char* kUiLayoutBundleFormat = "nurv.ui_layout_bundle.v1";

// Keys in the document's fixed order; "section_folders" last, only in v2.
Json uiLayoutProfileToJson(const UiLayoutProfile& profile);
// Exactly the keys of the format with their types, then the constructor;
// any failure is LayoutProfileShapeError.
UiLayoutProfile readUiLayoutProfile(const Json& value);
// The compact text form (UTF-8, no white space).
std::string uiLayoutProfileText(const UiLayoutProfile& profile);
// Lower-case hex SHA-256 of the text form.
std::string layoutDocumentFingerprint(const UiLayoutProfile& profile);

struct UiLayoutBundle {
    std::vector<UiLayoutProfile> profiles;  // 1..3, distinct targets
};

Json uiLayoutBundleToJson(const UiLayoutBundle& bundle);
// Exactly "format" and "profiles"; LayoutProfileShapeError otherwise.
UiLayoutBundle readUiLayoutBundle(const Json& value);

// The bundle's first windows document, else the factory windows document.
UiLayoutProfile pickPublishedLayoutDocument(const UiLayoutBundle& bundle);

}  // namespace nurv
