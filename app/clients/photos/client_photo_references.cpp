/*
 * Stateless helpers for photo rows and documents: they encode bytes as a data URL, directly or
 * from a JSON job, rank documents by kind, and rebuild a row list around one client. Each works on
 * its arguments alone and returns a new value.
 */
#include "clients/photos/client_photo_references.h"

#include "cache/records/client_record.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <QByteArray>

namespace nurv {

std::string buildDataUrl(std::string_view bytes, const std::string& mimeType) {
    std::string mime = trimText(mimeType);
    if (mime.empty()) mime = "application/octet-stream";
    // The length is passed explicitly, so zero bytes inside an image do not end it early. The
    // bytes "Man" with " image/png " give "data:image/png;base64,TWFu".
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return "data:" + mime + ";base64," + data.toBase64().toStdString();
}

Json encodeDataUrlJob(const Json& payload) {
    // A payload that is no object leaves this null and ends in the FormatError below, before
    // mimeType is looked up in it.
    const Json* bytes = payload.is_object() ? findMember(payload, "bytes") : nullptr;
    std::string data;
    if (bytes != nullptr && bytes->is_binary()) {
        const auto& binary = bytes->get_binary();
        data.assign(binary.begin(), binary.end());
    } else if (bytes != nullptr && bytes->is_array()) {
        data.reserve(bytes->size());
        // Only the low eight bits are kept: 255 stays 255, 256 becomes 0 and -1 becomes 255.
        for (const Json& value : *bytes) data.push_back(static_cast<char>(toIntLenient(value) & 0xff));
    } else {
        throw FormatError("Data URL job needs a list of bytes.");
    }
    const Json* mime = findMember(payload, "mimeType");
    // Missing and null both become empty text, which buildDataUrl replaces with its default type.
    const std::string mimeType = mime == nullptr || mime->is_null() ? std::string() : jsonTextForm(*mime);
    return Json{{"dataUrl", buildDataUrl(data, mimeType)}};
}

int photoKindRank(const std::string& kind) {
    const std::string key = toLowerText(trimText(kind));
    if (key == "face" || key == "photo" || key == "client_photo") return 0;
    // The first group must match exactly, but this one matches anywhere: " Passport_Scan " ranks
    // 1, while "face_old" ranks 2.
    if (key.find("passport") != std::string::npos) return 1;
    return 2;
}

int comparePhotoDocumentsByKind(const Json& a, const Json& b) {
    const auto typeOf = [](const Json& document) {
        const Json* type = document.is_object() ? findMember(document, "type") : nullptr;
        return type == nullptr ? std::string() : jsonTextForm(*type);
    };
    // Negative means that a comes first: a face against a passport gives 0 - 1 = -1. Ranks run
    // from 0 to 2, so the subtraction cannot overflow. Equal ranks give 0, so only a stable sort
    // keeps their order.
    return photoKindRank(typeOf(a)) - photoKindRank(typeOf(b));
}

ClientPhotoOutboxRow stripPhotoRowData(const ClientPhotoOutboxRow& row) {
    ClientPhotoOutboxRow stripped = row;
    stripped.data_url.clear();
    return stripped;
}

bool isPhotoRowOfClient(const ClientPhotoOutboxRow& row, const ClientRecord& client) {
    return row.client_id == client.id;
}

// With rows A1, B1, A2 and merged A3 for client A, the result is B1, A3. An empty merged list
// removes the client's rows altogether. The merged rows are appended without checking whose they
// are.
std::vector<ClientPhotoOutboxRow> replaceClientPhotoRows(const std::vector<ClientPhotoOutboxRow>& rows,
                                                         const ClientRecord& client,
                                                         std::vector<ClientPhotoOutboxRow> merged) {
    std::vector<ClientPhotoOutboxRow> replaced;
    replaced.reserve(rows.size() + merged.size());
    for (const ClientPhotoOutboxRow& row : rows)
        if (!isPhotoRowOfClient(row, client)) replaced.push_back(row);
    for (ClientPhotoOutboxRow& row : merged) replaced.push_back(std::move(row));
    return replaced;
}

}  // namespace nurv
