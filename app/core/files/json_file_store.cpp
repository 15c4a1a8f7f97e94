/*
 * Loads and saves one JSON object, with failures hidden from the caller in both directions.
 */
#include "core/files/json_file_store.h"

#include "core/base/text.h"
#include "core/files/atomic_file.h"

#include <QFile>

namespace nurv {

Json JsonFileStore::read() const {
    QFile file(QString::fromStdString(path_.string()));
    if (!file.open(QIODevice::ReadOnly)) return Json::object();
    const QByteArray bytes = file.readAll();
    // The view borrows from `bytes`, which must live until parsing is done.
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (!isValidUtf8(text)) return Json::object();
    std::optional<Json> parsed = tryParseJson(text);
    if (!parsed || !parsed->is_object()) return Json::object();
    return *parsed;
}

void JsonFileStore::write(const Json& value) const {
    try {
        std::error_code error;
        std::filesystem::create_directories(path_.parent_path(), error);
        // dump() runs before the file is touched, so a value it throws on, such as invalid UTF-8,
        // leaves the old content in place.
        writeFileAtomically(path_, value.dump());
    } catch (...) {
        // A lost write only loses persistence; the caller goes on.
    }
}

}  // namespace nurv
