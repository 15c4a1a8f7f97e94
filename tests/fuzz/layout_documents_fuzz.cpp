// The documents of the workspace arrangement: layout documents and their
// bundle, catalogue documents, the common settings profile of the heads
// answer and the stored local settings draft. Each is read or refused with
// its documented error; what is read writes back to a document that reads
// to the same value.

#include "core/base/errors.h"
#include "core/errors/errors_rentals.h"
#include "core/errors/errors_rules.h"
#include "navigation/catalog/catalog_document.h"
#include "navigation/layout/ui_layout_json.h"
#include "navigation/publication/common_settings_document.h"
#include "navigation/publication/local_settings_draft.h"
#include "navigation/publication/settings_control_head.h"

#include "fuzz_support.h"

namespace nurv {
namespace {

void readLayoutDocuments(const Json& document) {
    // The profile and the bundle have a try block each, so a document refused as one is still
    // tried as the other. An exception of another type than the shape error leaves the function
    // and ends the run.
    try {
        const UiLayoutProfile profile = readUiLayoutProfile(document);
        // Profiles are compared through their text form, taken before the round trip and again
        // after it.
        const std::string text = uiLayoutProfileText(profile);
        const UiLayoutProfile again = readUiLayoutProfile(uiLayoutProfileToJson(profile));
        fuzz::require(uiLayoutProfileText(again) == text, "a layout document reads back to another");
        fuzz::require(layoutDocumentFingerprint(again) == layoutDocumentFingerprint(profile), "fingerprint moved");
    } catch (const LayoutProfileShapeError&) {
    }
    try {
        const UiLayoutBundle bundle = readUiLayoutBundle(document);
        fuzz::require(!bundle.profiles.empty() && bundle.profiles.size() <= 3, "bundle size out of range");
        const Json written = uiLayoutBundleToJson(bundle);
        // The first written form is the reference: reading it and writing it once more must give
        // equal JSON. The input itself is not compared, so it may differ from what the writer
        // produces.
        fuzz::require(uiLayoutBundleToJson(readUiLayoutBundle(written)) == written, "a bundle reads back to another");
        pickPublishedLayoutDocument(bundle);
    } catch (const LayoutProfileShapeError&) {
    }
}

void readCatalogue(const Json& document) {
    try {
        const CatalogDocument catalog = readCatalogDocument(document);
        fuzz::require(!catalog.entries.empty() && catalog.entries.size() <= 200, "catalogue size out of range");
        const Json written = catalogDocumentToJson(catalog);
        fuzz::require(catalogDocumentToJson(readCatalogDocument(written)) == written,
                      "a catalogue reads back to another");
        for (const CatalogEntry& entry : catalog.entries) {
            // These lookups run for their own sake on every entry that was read; their results are
            // dropped.
            menuEntryScreen(entry);
            catalogTextProperty(entry, "screen");
        }
        enabledCatalogTitles(catalog);
    } catch (const FormatError&) {
    }
}

void readCommonSettings(const Json& answer) {
    try {
        const CommonSettingsDocument settings = readCurrentCommonSettings(answer);
        fuzz::require(!settings.layout.profiles.empty(), "common settings without a layout");
        const Json encoded = encodeCommonSettings(settings);
        // The encoder gives only the settings, while the reader expects a whole heads answer, so
        // the envelope is rebuilt around them before reading again.
        const Json again = Json{{"current_profile", {{"profile", "common"}, {"settings", encoded}}}};
        fuzz::require(encodeCommonSettings(readCurrentCommonSettings(again)) == encoded,
                      "common settings read back to others");
    } catch (const FormatError&) {
    }
}

void readHead(const Json& value) {
    try {
        // There are three accepted endings: a head, an empty optional, or a FormatError. Only a
        // head that was read is checked further.
        if (const std::optional<SettingsControlHead> head = parseSettingsControlHead(value)) {
            fuzz::require(head->revision > 0 && isLowerSha256Hex(head->envelope_sha256), "a bad head was read");
            fuzz::require(parseSettingsControlHead(settingsControlHeadToJson(head))->revision == head->revision,
                          "a head reads back to another");
        }
    } catch (const FormatError&) {
    }
}

void readDraft(const std::string& text) {
    // The same text is tried under both profile names, and the reread below uses the name that
    // accepted it. A refusal under "common" moves on to "windows" and does not end the check.
    for (const char* profile : {"common", "windows"}) {
        // No try block surrounds this: the parser signals a refusal by an empty optional, so an
        // exception of any kind ends the run.
        const std::optional<LocalSettingsDraft> draft = parseLocalSettingsDraft(text, profile);
        if (!draft) continue;
        const std::optional<LocalSettingsDraft> again =
            parseLocalSettingsDraft(localSettingsDraftText(*draft), profile);
        // This has to come before the comparison, which dereferences again; fuzz::require does not
        // return when its condition is false.
        fuzz::require(again.has_value(), "a stored draft does not read back");
        fuzz::require(again->settings == draft->settings && again->reason == draft->reason &&
                          again->validityDays == draft->validityDays,
                      "a draft reads back to another");
    }
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::string text(fuzz::inputText(data, size));
    // The draft reader takes the raw text, so it runs before the JSON parse and also sees inputs
    // that are no JSON at all.
    readDraft(text);
    const std::optional<Json> document = fuzz::inputJson(data, size);
    if (!document) return 0;
    // Each of these readers catches its own refusal, so one that refuses the document does not
    // keep the next from seeing it.
    readLayoutDocuments(*document);
    readCatalogue(*document);
    readHead(*document);
    readCommonSettings(*document);
    // The document as the layout section, and as the settings, of the heads
    // answer's common profile.
    readCommonSettings(Json{{"current_profile", {{"profile", "common"}, {"settings", {{"layout", *document}}}}}});
    // With the envelope supplied here, a short input such as {"layout": ...} reaches the settings
    // reader without having to spell out current_profile and the profile name itself.
    readCommonSettings(Json{{"current_profile", {{"profile", "common"}, {"settings", *document}}}});
    // The document is const, and operator[] on a const object requires the key to exist, so
    // contains is asked first.
    if (document->is_object() && document->contains("based_on")) readHead((*document)["based_on"]);
    return 0;
}
