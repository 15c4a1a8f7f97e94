#include "core/database/main_database.h"

#include "core/base/errors.h"
#include "core/database/main_database_open.h"

namespace nurv {

MainDatabase::MainDatabase(AppDataLocation location)
    : MainDatabase(std::move(location), [](SqliteDatabase& db) {
          runMainDatabaseOpenSequence(db, Clock::system(), EntityCacheCheck::inBackground);
      }) {}

MainDatabase::MainDatabase(AppDataLocation location, Preparer prepare)
    : location_(std::move(location)), prepare_(std::move(prepare)) {}

std::shared_ptr<SqliteDatabase> MainDatabase::open() {
    if (handle_ && handle_->isOpen()) return handle_;
    handle_.reset();
    handle_ = createMainDatabaseConnection();
    return handle_;
}

std::filesystem::path MainDatabase::expectedFilePath() const {
    return mainDatabaseDirectory(appDataDirectory(location_)) / kMainDatabaseFileName;
}

std::shared_ptr<SqliteDatabase> MainDatabase::createMainDatabaseConnection() {
    probeSqliteLibrary();
    const std::filesystem::path dataDir = appDataDirectory(location_);
    const std::filesystem::path folder = mainDatabaseDirectory(dataDir);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw StateError("Не удалось создать папку базы данных: " + folder.string());
    filePath_ = folder / kMainDatabaseFileName;
    // The open sequence switches to the write-ahead journal itself, after it
    // has refused a file of a newer build: switching is a write.
    SqliteOpenOptions options;
    options.walJournal = false;
    return SqliteDatabase::open(*filePath_, options, prepare_);
}

void probeSqliteLibrary() {
    SqliteOpenOptions options;
    options.walJournal = false;
    auto probe = SqliteDatabase::open(":memory:", options);
    probe->close();
}

std::optional<std::string> readAppMetaValue(MainDatabase& database, const std::string& key) {
    auto db = database.open();
    std::optional<Json> row = db->queryOne("SELECT value FROM app_meta WHERE key = ? LIMIT 1", {key});
    if (!row) return std::nullopt;
    const Json& value = (*row)["value"];
    if (!value.is_string()) throw FormatError("app_meta value of \"" + key + "\" is not text");
    return value.get<std::string>();
}

void writeAppMetaValue(MainDatabase& database, const std::string& key, const std::string& value) {
    auto db = database.open();
    db->execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)", {key, value});
}

}  // namespace nurv
