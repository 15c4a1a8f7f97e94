#pragma once
// The binding tests' one valid fixture family: the golden documents written
// by fixtures/binding/make_binding_goldens.py, the build settings they were
// made for, and helpers that change one thing of a document or of a read
// binding and report how the reader or the validation refused it.

#include "command_fixtures.h"
#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "commands/binding/runtime_binding_validation.h"
#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "core/json/canonical_json.h"

#include <QFile>

#include <functional>
#include <string>

namespace nurv::testing {

// The club card consent text the goldens' "consent_text_sha256" names.
inline const std::string kBindingFixtureConsentText =
    "Согласие на обработку персональных данных владельца клубной карты.";

inline ClientContractSettings bindingFixtureSettings() {
    ClientContractSettings settings;
    settings.clubCardConsentTextSha256 = sha256HexOfText(kBindingFixtureConsentText);
    return settings;
}

// The golden text byte for byte; "" when the file is missing.
inline std::string readBindingGolden(const std::string& name) {
    QFile file(commandFixturePath(QString::fromStdString("binding/runtime_binding_" + name + ".json")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

inline Json bindingGoldenJson(const std::string& name) { return Json::parse(readBindingGolden(name)); }

inline ClientPilotRuntimeBinding readBindingFixture(const std::string& name = "v1_active") {
    return parseRuntimeBindingDocument(readBindingGolden(name), bindingFixtureSettings());
}

// The canonical text of a document after an edit of its body, with the body
// digest computed again and, when asked, the grant and capability digests.
inline std::string resealBindingDocument(Json document, bool rehashParts = true) {
    Json& body = document["body"];
    if (rehashParts && body.is_object()) {
        if (body.contains("grant") && body["grant"].contains("metadata")) {
            body["grant"]["metadata_sha256"] = canonicalJsonSha256(body["grant"]["metadata"]);
        }
        if (body.contains("capability") && body["capability"].contains("snapshot")) {
            body["capability"]["snapshot_sha256"] = canonicalJsonSha256(body["capability"]["snapshot"]);
        }
    }
    if (body.is_object()) document["body_sha256"] = canonicalJsonSha256(body);
    return encodeCanonicalJson(document);
}

// How an action was refused: the runtime binding code, "format: " and the
// text of a format error (contract readers included), or "passed".
inline std::string bindingRefusalOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const NurvV3ClientPilotRuntimeBindingException& error) {
        return error.code();
    } catch (const FormatError& error) {
        return std::string("format: ") + error.what();
    }
    return "passed";
}

inline std::string bindingReadRefusal(const std::string& text) {
    return bindingRefusalOf([&] { static_cast<void>(parseRuntimeBindingDocument(text, bindingFixtureSettings())); });
}

inline std::string bindingValidationRefusal(const ClientPilotRuntimeBindingFields& fields,
                                            const ClientContractSettings& settings = bindingFixtureSettings()) {
    return bindingRefusalOf([&] { validateRuntimeBindingBody(fields, settings); });
}

// The grant and capability digests of edited fields, as a writer would set them.
inline void rehashBindingParts(ClientPilotRuntimeBindingFields& fields) {
    fields.grantMetadataSha256 = canonicalJsonSha256(encodeGrantMetadata(fields.grant));
    fields.capabilitySnapshotSha256 = canonicalJsonSha256(encodeCapabilitySnapshot(fields.capability));
}

}  // namespace nurv::testing
