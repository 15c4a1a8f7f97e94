/*
 * Keeps original photos, thumbnails and photo catalogs as files in one folder and makes the
 * pictures that are absent. A photo request looks for its file in a queue per photo key, then
 * joins or starts a job in the in-flight table; the job waits for a slot, loads or renders the
 * bytes and writes them through the same queue. A change counter per key, read at the start and
 * compared again after waits, makes work begun before an invalidation end with no result. Code
 * that resumes after a wait tests a weak reference to life_ before it touches the store's members.
 */
#include "core/photos/photo_store.h"

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/files/atomic_file.h"
#include "core/photos/photo_worker_jobs.h"

#include <QCoreApplication>

#include <chrono>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>

namespace nurv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCatalogMaxEntries = 256;
constexpr auto kTouchAge = std::chrono::minutes(45);
constexpr auto kTemporaryFileAge = std::chrono::minutes(10);

std::string digestPrefix(const std::string& text, std::size_t digits) {
    return sha256HexOfText(text).substr(0, digits);
}

bool bothTextsNonEmpty(const std::string& a, const std::string& b) { return !isBlank(a) && !isBlank(b); }

// Rejects a loader's missing, empty or oversized answer; a picture of exactly the limit passes.
bool acceptableImageSize(const std::optional<std::string>& bytes) {
    return bytes && !bytes->empty() && static_cast<std::int64_t>(bytes->size()) <= kPhotoStoreMaxImageBytes;
}

// Ready-made tasks for the queued lambdas, whose return paths must all give the same task type.
// They supply the answer when the store is gone by the time a lambda runs; readyFlag also wraps
// the result of a synchronous write.
QCoro::Task<bool> readyFlag(bool value) { co_return value; }
QCoro::Task<PhotoFile> noPhotoFile() { co_return std::nullopt; }
QCoro::Task<std::vector<Json>> noCatalogEntries() { co_return std::vector<Json>{}; }
QCoro::Task<void> nothingToDo() { co_return; }

using StoreLife = std::weak_ptr<const void>;

// Clears the table entry (when it still holds this job) before the waiters
// resume, so that a waiter asking again starts a fresh job.
QCoro::Task<void> driveTrackedPhotoJob(QCoro::Task<PhotoFile> job, Completion<PhotoFile> completion,
                                       std::shared_ptr<std::map<std::string, Completion<PhotoFile>>> table,
                                       std::string key) {
    std::exception_ptr failure;
    PhotoFile file;
    try {
        file = co_await std::move(job);
    } catch (...) {
        failure = std::current_exception();
    }
    if (const auto it = table->find(key); it != table->end() && it->second.sameAs(completion)) table->erase(it);
    if (failure) {
        completion.setError(failure);
    } else {
        completion.setValue(std::move(file));
    }
}

// Keeps the count of running thumbnail builds from bytes.
QCoro::Task<PhotoFile> countedThumbnailBuild(QCoro::Task<PhotoFile> job, std::shared_ptr<int> running) {
    std::exception_ptr failure;
    PhotoFile file;
    try {
        file = co_await std::move(job);
    } catch (...) {
        failure = std::current_exception();
    }
    // Must run on failure as well as on success: otherwise a failed build would keep its place in
    // the count, and thumbnailFromBytes would end up refusing new work.
    --*running;
    if (failure) std::rethrow_exception(failure);
    co_return file;
}

PhotoFile nonEmptyFileOrNull(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size == 0) return std::nullopt;
    return file;
}

}  // namespace

// The zero byte between the parts keeps pairs apart that would join to the same text, such as "ab"
// + "c" and "a" + "bc". Both parts are trimmed, so outer blanks do not make a second key.
std::string photoStoreKey(const std::string& scope, const std::string& id) {
    std::string text = trimText(scope);
    text.push_back('\0');
    text += trimText(id);
    return digestPrefix(text, 32);
}

// The trimming callback holds this store's address. A null clock and a zero process id are
// replaced here, so the methods below can use both without checking.
PhotoStore::PhotoStore(PhotoStoreSettings settings)
    : settings_(std::move(settings)), trimming_([this] { return trimPhotoStore(); }) {
    if (settings_.clock == nullptr) settings_.clock = &Clock::system();
    if (settings_.processId == 0) settings_.processId = QCoreApplication::applicationPid();
}

// The jobs in flight see the store's end at their next step.
PhotoStore::~PhotoStore() { life_.reset(); }

// A key without an entry counts as 0, and invalidatePhotoKey raises the value. Work remembers the
// value it started with and gives up its result once the two differ.
std::uint64_t PhotoStore::photoChangeCounter(const std::string& photoKey) const {
    const auto it = counters_.find(photoKey);
    return it == counters_.end() ? 0 : it->second;
}

fs::path PhotoStore::photoStoreDirectory() {
    // The folder setting is asked for once. The path is remembered only after the directories
    // exist, so a failed creation is tried again by the next call.
    if (folder_) return *folder_;
    fs::path folder = fs::absolute(settings_.folder()).lexically_normal();
    // A setting such as "/data/photos/" keeps an empty last component after normalizing. Dropping
    // it makes the path equal to parent_path() of the files inside, which checkInsideFolder
    // compares.
    if (folder.filename().empty()) folder = folder.parent_path();
    fs::create_directories(folder);
    folder_ = folder;
    return folder;
}

// The name starts with the photo key and "--", the prefix by which deleteKeyFiles finds every file
// of a photo. The digest after it separates the variants, and the fixed ending separates an
// original from a thumbnail.
fs::path PhotoStore::storedImageFile(const std::string& scope, const std::string& id, const std::string& variant) {
    std::string text = variant;
    text.push_back('\0');
    text += "original-image-v1";
    return photoStoreDirectory() / (photoStoreKey(scope, id) + "--" + digestPrefix(text, 24) + ".image");
}

// The size is part of the digest, so thumbnails of 320 and 640 pixels of one photo live side by
// side. Changing the fixed ending would change the names, and thumbnails already stored would no
// longer be found.
fs::path PhotoStore::photoThumbnailFile(int maxDimension, const std::string& scope, const std::string& id,
                                        const std::string& variant) {
    std::string text = variant;
    text.push_back('\0');
    text += std::to_string(maxDimension);
    text.push_back('\0');
    text += "2";
    return photoStoreDirectory() / (photoStoreKey(scope, id) + "--" + digestPrefix(text, 24) + ".jpg");
}

fs::path PhotoStore::bikePhotoCatalogFile(const std::string& bikeServerId) {
    return photoStoreDirectory() / (photoStoreKey("bike-photo-catalog", bikeServerId) + "--catalog.json");
}

fs::path PhotoStore::photoStoreTempFile(const fs::path& target) const {
    return temporaryPhotoFile(target, settings_.processId, settings_.clock->now().microsSinceEpoch());
}

void PhotoStore::checkInsideFolder(const fs::path& file) {
    if (file.parent_path() != photoStoreDirectory()) throw StateError("Thumbnail cache path escaped its root");
}

// Converts the configured clock to the file system's clock, so that file ages follow the same time
// source as the rest of the store.
fs::file_time_type PhotoStore::fileNow() const {
    using namespace std::chrono;
    const sys_time<microseconds> now(microseconds(settings_.clock->now().microsSinceEpoch()));
    return time_point_cast<fs::file_time_type::duration>(file_clock::from_sys(now));
}

// The modification time serves as the time of last use, by which trimming picks the oldest files.
// It is renewed only after 45 minutes, so a file touched 30 minutes ago costs no write. Errors are
// ignored, since only the age is at stake.
void PhotoStore::touchPhotoFile(const fs::path& file) const {
    std::error_code error;
    const fs::file_time_type modified = fs::last_write_time(file, error);
    if (error) return;
    const fs::file_time_type now = fileNow();
    if (modified <= now - kTouchAge) fs::last_write_time(file, now, error);
}

std::vector<std::string> PhotoStore::inFlightKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, job] : *inFlight_) keys.push_back(key);
    return keys;
}

// Returns true when a file for the current counter is in place, even if another writer made it.
// The bytes go to a temporary name first, because lookups use the final name and would otherwise
// find a half-written picture. A stale counter ends in false, with this call's own file removed.
bool PhotoStore::writeStoredImageNow(const fs::path& file, const std::string& bytes, std::uint64_t counter,
                                     const std::string& key) {
    if (photoChangeCounter(key) != counter) return false;
    const fs::path temporary = photoStoreTempFile(file);
    std::error_code ignored;
    try {
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Closing flushes the buffer, so a full disk shows up in the stream state tested next
            // and not after the rename.
            out.close();
            if (!out)
                throw StateError(
                    "Не удалось записать файл фото. Проверьте место на диске и права на папку данных программы.");
        }
        if (photoChangeCounter(key) != counter) {
            fs::remove(temporary, ignored);
            return false;
        }
        if (fs::exists(file)) {  // another writer finished first; its file stays
            fs::remove(temporary, ignored);
            return photoChangeCounter(key) == counter;
        }
        fs::rename(temporary, file);
        if (photoChangeCounter(key) != counter) {
            fs::remove(file, ignored);
            return false;
        }
        return true;
    } catch (...) {
        fs::remove(temporary, ignored);
        throw;
    }
}

bool PhotoStore::writePhotoFile(const fs::path& file, const std::string& bytes) {
    checkInsideFolder(file);
    // Recovers the photo key from the file name: the key is hexadecimal digits, so the first "--"
    // ends it. Unlike writeStoredImage, this writes at once, outside the queue of the key.
    const std::string key = file.filename().string().substr(0, file.filename().string().find("--"));
    return writeStoredImageNow(file, bytes, photoChangeCounter(key), key);
}

QCoro::Task<bool> PhotoStore::writeStoredImage(fs::path file, std::string bytes, std::uint64_t counter,
                                               std::string key) {
    checkInsideFolder(file);
    // The queue may run this lambda after the store is destroyed, when `this` no longer points to
    // anything. The weak reference is therefore tested before any member is used; the other queued
    // lambdas follow the same pattern.
    auto write = [this, life = StoreLife(life_), file, bytes = std::move(bytes), counter, key] {
        if (life.expired()) return readyFlag(false);
        return readyFlag(writeStoredImageNow(file, bytes, counter, key));
    };
    QCoro::Task<bool> serialized = runPhotoStoreSerialized<bool>(key, std::move(write));
    co_return co_await std::move(serialized);
}

QCoro::Task<PhotoFile> PhotoStore::findCachedNow(fs::path file, std::string key, std::uint64_t counter) {
    if (photoChangeCounter(key) != counter) co_return std::nullopt;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) co_return std::nullopt;
    if (size == 0) {
        // An empty file has to go, because writeStoredImageNow takes an existing file for another
        // writer's finished work and would keep it.
        fs::remove(file, error);
        co_return std::nullopt;
    }
    touchPhotoFile(file);
    if (photoChangeCounter(key) != counter) co_return std::nullopt;
    co_return file;
}

QCoro::Task<PhotoFile> PhotoStore::findCachedPhotoFile(fs::path file, std::string key, std::uint64_t counter) {
    auto find = [this, life = StoreLife(life_), file, key, counter] {
        if (life.expired()) return noPhotoFile();
        return findCachedNow(file, key, counter);
    };
    QCoro::Task<PhotoFile> serialized = runPhotoStoreSerialized<PhotoFile>(key, std::move(find));
    co_return co_await std::move(serialized);
}

// Requests with the same key share one job and its result. Joining comes before the limits, so a
// full table turns away new jobs but not callers of a running one. A refusal is an empty result,
// not an error, and nothing is queued for later.
QCoro::Task<PhotoFile> PhotoStore::runTrackedJob(std::string inFlightKey, std::function<QCoro::Task<PhotoFile>()> start,
                                                 std::function<bool()> allowed) {
    std::optional<Completion<PhotoFile>> joined;
    if (const auto it = inFlight_->find(inFlightKey); it != inFlight_->end()) joined = it->second;
    if (!joined) {
        if (inFlight_->size() >= kPhotoStoreMaxInFlight) co_return std::nullopt;
        if (allowed && !allowed()) co_return std::nullopt;
        // The entry goes into the table before start() is called. QCoro tasks begin running at
        // once, so a job may finish inside the call, and the driver must then find the entry to
        // remove it.
        Completion<PhotoFile> completion;
        (*inFlight_)[inFlightKey] = completion;
        joined = completion;
        try {
            // The returned task is dropped on purpose: the driver keeps running by itself and
            // reports through the completion. The catch covers a throw from start(), before the
            // driver has taken over the entry.
            driveTrackedPhotoJob(start(), completion, inFlight_, inFlightKey);
        } catch (...) {
            inFlight_->erase(inFlightKey);
            completion.setError(std::current_exception());
        }
    }
    Completion<PhotoFile> awaited = *joined;
    co_return co_await awaited;
}

// Runs after the job for each caller. Trimming may delete the very file just made, and an
// invalidation may arrive during the wait, so the counter and the file are checked again before
// the path is handed out.
QCoro::Task<PhotoFile> PhotoStore::finishPhotoJob(PhotoFile file, std::string key, std::uint64_t counter) {
    if (!file || photoChangeCounter(key) != counter) co_return std::nullopt;
    const StoreLife life = life_;
    try {
        co_await trimPhotoStoreOnce();
    } catch (const std::exception&) {
        // A pass that could not list the folder ends; the next job tries again.
    }
    if (life.expired() || photoChangeCounter(key) != counter) co_return std::nullopt;
    co_return nonEmptyFileOrNull(*file);
}

// Runs while holding a slot. The store and the counter are checked again after the loader returns,
// since loading may take long. A standard exception, the loader's included, becomes an empty
// result, so callers see no photo instead of an error.
QCoro::Task<PhotoFile> PhotoStore::storedImageJob(PhotoBytesLoader loader, fs::path file, std::string key,
                                                  std::uint64_t counter) {
    const StoreLife life = life_;
    try {
        if (photoChangeCounter(key) != counter) co_return std::nullopt;
        const std::optional<std::string> bytes = co_await loader();
        if (life.expired() || !acceptableImageSize(bytes) || photoChangeCounter(key) != counter) co_return std::nullopt;
        const bool written = co_await writeStoredImage(file, *bytes, counter, key);
        if (!written) co_return std::nullopt;
        co_return file;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<PhotoFile> PhotoStore::getOrCreateStoredImage(PhotoBytesLoader loader, std::string scope, std::string id,
                                                          std::string variant) {
    if (!bothTextsNonEmpty(scope, id)) co_return std::nullopt;
    const std::string key = photoStoreKey(scope, id);
    // Read before the first wait, so that an invalidation at any later point is noticed.
    const std::uint64_t counter = photoChangeCounter(key);
    const fs::path file = storedImageFile(scope, id, variant);
    const StoreLife life = life_;
    const PhotoFile cached = co_await findCachedPhotoFile(file, key, counter);
    // The life check has to come before the counter check on the next line, because
    // photoChangeCounter reads a member of the store.
    if (cached || life.expired()) co_return cached;
    if (photoChangeCounter(key) != counter) co_return std::nullopt;
    std::function<QCoro::Task<PhotoFile>()> start = [this, life, loader, file, key, counter] {
        auto job = [this, life, loader, file, key, counter] {
            if (life.expired()) return noPhotoFile();
            return storedImageJob(loader, file, key, counter);
        };
        return slots_.runInPhotoJobSlots(std::move(job));
    };
    // The counter is part of the key: after an invalidation a request looks for "...@1" and starts
    // a new job instead of joining the outdated "...@0". Trimming also uses these keys to spare
    // files that are being worked on.
    std::string inFlightKey = file.string() + "@" + std::to_string(counter);
    const PhotoFile made = co_await runTrackedJob(std::move(inFlightKey), std::move(start), {});
    if (life.expired()) co_return std::nullopt;
    co_return co_await finishPhotoJob(made, key, counter);
}

// The common last step of both thumbnail paths, called with a slot already held. Rendering happens
// on the worker pool, after which the store may be gone, so its life is tested before the write.
QCoro::Task<PhotoFile> PhotoStore::buildAndStoreThumbnail(std::string bytes, fs::path file, int maxDimension,
                                                          BackgroundComputePriority priority, std::string key,
                                                          std::uint64_t counter) {
    const StoreLife life = life_;
    try {
        if (photoChangeCounter(key) != counter) co_return std::nullopt;
        if (bytes.empty()) throw FormatError("Photo is empty");
        const std::string rendered =
            co_await renderThumbnailInWorker(std::move(bytes), file.string(), maxDimension, priority, settings_.pool);
        if (life.expired()) co_return std::nullopt;
        const bool written = co_await writeStoredImage(file, rendered, counter, key);
        if (!written) co_return std::nullopt;
        co_return file;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<PhotoFile> PhotoStore::thumbnailFromBytes(std::string bytes, std::string scope, std::string id,
                                                      std::string variant, int maxDimension,
                                                      BackgroundComputePriority priority) {
    if (!bothTextsNonEmpty(scope, id) || bytes.empty() ||
        static_cast<std::int64_t>(bytes.size()) > kPhotoStoreMaxImageBytes) {
        co_return std::nullopt;
    }
    const std::string key = photoStoreKey(scope, id);
    const std::uint64_t counter = photoChangeCounter(key);
    const fs::path file = photoThumbnailFile(maxDimension, scope, id, variant);
    const StoreLife life = life_;
    const PhotoFile cached = co_await findCachedPhotoFile(file, key, counter);
    if (cached || life.expired()) co_return cached;
    if (photoChangeCounter(key) != counter) co_return std::nullopt;
    std::shared_ptr<int> running = byteThumbnailBuilds_;
    // Waiting builds hold their photo bytes in memory, so they have a limit of their own besides
    // the size of the in-flight table. The test runs only for a new job; joining a running one is
    // not restricted.
    std::function<bool()> allowed = [running] { return *running < kPhotoStoreMaxByteThumbnailBuilds; };
    std::function<QCoro::Task<PhotoFile>()> start = [this, life, bytes = std::move(bytes), file, maxDimension, priority,
                                                     key, counter, running] {
        // Counts the build from here, including the time it waits for a slot;
        // countedThumbnailBuild takes it back. The shared pointer lets the count outlive the
        // store.
        ++*running;
        auto job = [this, life, bytes, file, maxDimension, priority, key, counter] {
            if (life.expired()) return noPhotoFile();
            return buildAndStoreThumbnail(bytes, file, maxDimension, priority, key, counter);
        };
        return countedThumbnailBuild(slots_.runInPhotoJobSlots(std::move(job)), running);
    };
    std::string inFlightKey = file.string() + "@" + std::to_string(counter);
    const PhotoFile made = co_await runTrackedJob(std::move(inFlightKey), std::move(start), std::move(allowed));
    if (life.expired()) co_return std::nullopt;
    co_return co_await finishPhotoJob(made, key, counter);
}

QCoro::Task<PhotoFile> PhotoStore::loaderThumbnailJob(PhotoBytesLoader loader, fs::path file,
                                                      BackgroundComputePriority priority, std::string key,
                                                      std::uint64_t counter) {
    const StoreLife life = life_;
    try {
        if (photoChangeCounter(key) != counter) co_return std::nullopt;
        const std::optional<std::string> bytes = co_await loader();
        if (life.expired() || !acceptableImageSize(bytes) || photoChangeCounter(key) != counter) co_return std::nullopt;
        // Called directly, in the slot this job already holds. Asking for a second slot here could
        // block for good once every slot was held by a job doing the same.
        co_return co_await buildAndStoreThumbnail(*bytes, file, kDefaultPhotoThumbnailSize, priority, key, counter);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<PhotoFile> PhotoStore::getOrBuildThumbnailFromLoader(PhotoBytesLoader loader, std::string scope,
                                                                 std::string id, std::string variant,
                                                                 BackgroundComputePriority priority) {
    if (!bothTextsNonEmpty(scope, id)) co_return std::nullopt;
    const std::string key = photoStoreKey(scope, id);
    const std::uint64_t counter = photoChangeCounter(key);
    // Name and in-flight key match those of thumbnailFromBytes at the default size, so both
    // methods share the cached file and can join each other's job.
    const fs::path file = photoThumbnailFile(kDefaultPhotoThumbnailSize, scope, id, variant);
    const StoreLife life = life_;
    const PhotoFile cached = co_await findCachedPhotoFile(file, key, counter);
    if (cached || life.expired()) co_return cached;
    if (photoChangeCounter(key) != counter) co_return std::nullopt;
    std::function<QCoro::Task<PhotoFile>()> start = [this, life, loader, file, priority, key, counter] {
        auto job = [this, life, loader, file, priority, key, counter] {
            if (life.expired()) return noPhotoFile();
            return loaderThumbnailJob(loader, file, priority, key, counter);
        };
        return slots_.runInPhotoJobSlots(std::move(job));
    };
    std::string inFlightKey = file.string() + "@" + std::to_string(counter);
    const PhotoFile made = co_await runTrackedJob(std::move(inFlightKey), std::move(start), {});
    if (life.expired()) co_return std::nullopt;
    co_return co_await finishPhotoJob(made, key, counter);
}

QCoro::Task<void> PhotoStore::deleteKeyFiles(std::string key) {
    const fs::path folder = photoStoreDirectory();
    const std::string prefix = key + "--";
    std::error_code error;
    // Names are collected first and removed afterwards, so the folder does not change while it is
    // being listed. Errors are ignored, and a listing that breaks off still removes what it found.
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().rfind(prefix, 0) == 0) doomed.push_back(it->path());
    }
    for (const fs::path& file : doomed) fs::remove(file, error);
    co_return;
}

QCoro::Task<void> PhotoStore::invalidatePhotoKey(std::string scope, std::string id) {
    if (!bothTextsNonEmpty(scope, id)) co_return;
    const std::string key = photoStoreKey(scope, id);
    // Raised at once and not in the queue: jobs in flight then drop their results at their next
    // check, while the deletion waits its turn behind queued work of the same key.
    ++counters_[key];
    auto remove = [this, life = StoreLife(life_), key] {
        if (life.expired()) return nothingToDo();
        return deleteKeyFiles(key);
    };
    QCoro::Task<void> serialized = runPhotoStoreSerialized<void>(key, std::move(remove));
    co_await std::move(serialized);
}

QCoro::Task<void> PhotoStore::trimPhotoStoreOnce() { return trimming_.schedulePhotoStorePrune(); }

// Clears out old temporary files while listing the folder, then deletes stored files from the
// oldest on until both limits hold. Catalog files are counted and may be removed like pictures. A
// folder that cannot be listed raises an exception, which finishPhotoJob swallows.
QCoro::Task<void> PhotoStore::trimPhotoStore() {
    const fs::path folder = photoStoreDirectory();
    const fs::file_time_type cutOff = fileNow() - kTemporaryFileAge;
    const std::vector<std::string> jobs = inFlightKeys();
    std::vector<StoredPhotoFile> records;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::error_code error;
        if (!entry.is_regular_file(error)) continue;
        const std::string name = entry.path().filename().string();
        if (const std::size_t mark = name.find(".tmp-"); mark != std::string::npos) {
            // A temporary file may belong to any running job, so all of them stay while the table
            // has entries. With none, those older than ten minutes go; for "x.jpg.tmp-1" the base
            // is "x.jpg".
            if (!jobs.empty()) continue;
            const fs::path base = folder / name.substr(0, mark);
            const fs::file_time_type modified = fs::last_write_time(entry.path(), error);
            if (!error && modified < cutOff && !photoFileInUse(base, jobs)) fs::remove(entry.path(), error);
            continue;
        }
        const std::uintmax_t length = fs::file_size(entry.path(), error);
        if (error) continue;
        const fs::file_time_type modified = fs::last_write_time(entry.path(), error);
        if (error) continue;
        records.push_back({entry.path(), length, modified});
    }
    records = photoFilesOldestFirst(std::move(records));
    std::uintmax_t total = storedPhotoBytes(records);
    std::size_t count = records.size();
    for (const StoredPhotoFile& record : records) {
        // Both limits must hold before the loop stops. Files in use are passed over, so the folder
        // can stay above a limit until a later pass.
        if (count <= settings_.maxFiles && total <= settings_.maxBytes) break;
        if (photoFileInUse(record.path, jobs)) continue;
        std::error_code error;
        fs::remove(record.path, error);
        // The totals drop only when the file is really gone; a failed removal makes the loop go on
        // to the next oldest file.
        if (!fs::exists(record.path, error)) {
            total -= record.length;
            --count;
        }
    }
    co_return;
}

QCoro::Task<bool> PhotoStore::writeCatalogIfCurrent(fs::path file, std::string bytes, std::string lockKey,
                                                    std::shared_ptr<int> token) {
    const auto it = catalogTokens_.find(lockKey);
    // Compares the token's address, not its number. A later writeBikePhotoCatalog call has put its
    // own token in the table, so an older write still in the queue is skipped.
    if (it == catalogTokens_.end() || it->second != token) co_return false;
    checkInsideFolder(file);
    writeFileAtomically(file, bytes);
    co_return true;
}

QCoro::Task<void> PhotoStore::writeBikePhotoCatalog(std::string bikeServerId, std::vector<Json> entries) {
    const std::string id = trimText(bikeServerId);
    if (id.empty()) co_return;
    Json list = Json::array();
    for (std::size_t i = 0; i < entries.size() && i < kCatalogMaxEntries; ++i) {
        list.push_back(sanitizePhotoCatalogEntry(entries[i]));
    }
    std::string bytes = list.dump();
    // This is the limit readCatalogNow applies, so a larger file would not be read back; nothing
    // is written and no token is set.
    if (bytes.size() > kBikePhotoCatalogMaxBytes) co_return;
    const std::string lockKey = "catalog:" + photoStoreKey("bike-photo-catalog", id);
    auto token = std::make_shared<int>(0);
    catalogTokens_[lockKey] = token;
    const fs::path file = bikePhotoCatalogFile(id);
    const StoreLife life = life_;
    bool written = false;
    std::exception_ptr failure;
    try {
        auto write = [this, life, file, bytes = std::move(bytes), lockKey, token] {
            if (life.expired()) return readyFlag(false);
            return writeCatalogIfCurrent(file, bytes, lockKey, token);
        };
        QCoro::Task<bool> serialized = runPhotoStoreSerialized<bool>(lockKey, std::move(write));
        written = co_await std::move(serialized);
    } catch (...) {
        failure = std::current_exception();
    }
    if (life.expired()) co_return;
    // Only the newest call removes the entry. Erasing another call's token would make that call's
    // queued write look outdated and be skipped.
    if (const auto it = catalogTokens_.find(lockKey); it != catalogTokens_.end() && it->second == token) {
        catalogTokens_.erase(it);
    }
    // Rethrown only after the token is cleaned up, so a failed write leaves no entry behind.
    if (failure) std::rethrow_exception(failure);
    if (written) co_await trimPhotoStoreOnce();
}

QCoro::Task<std::vector<Json>> PhotoStore::readCatalogNow(fs::path file) {
    std::vector<Json> entries;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    // A missing or oversized file gives an empty list and is left alone, unlike the broken content
    // handled below.
    if (error || size > kBikePhotoCatalogMaxBytes) co_return entries;
    try {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) throw StateError("Photo catalog could not be read");
        const Json value = Json::parse(text);
        if (!value.is_array()) co_return entries;
        touchPhotoFile(file);
        for (std::size_t i = 0; i < value.size() && i < kCatalogMaxEntries; ++i) {
            if (!value[i].is_object()) throw FormatError("Photo catalog entry is not an object");
            entries.push_back(value[i]);
        }
    } catch (const std::exception&) {
        // One entry that is not an object discards the whole catalog, including the entries read
        // before it. Leaving the try block has already closed the stream, which matters on systems
        // that refuse to delete an open file.
        fs::remove(file, error);
        entries.clear();
    }
    co_return entries;
}

QCoro::Task<std::vector<Json>> PhotoStore::readBikePhotoCatalog(std::string bikeServerId) {
    const std::string id = trimText(bikeServerId);
    if (id.empty()) co_return std::vector<Json>{};
    // The same lock key as in writeBikePhotoCatalog, so a read waits for writes queued before it.
    // The "catalog:" prefix keeps this queue apart from those of the photo keys.
    const std::string lockKey = "catalog:" + photoStoreKey("bike-photo-catalog", id);
    const fs::path file = bikePhotoCatalogFile(id);
    auto read = [this, life = StoreLife(life_), file] {
        if (life.expired()) return noCatalogEntries();
        return readCatalogNow(file);
    };
    QCoro::Task<std::vector<Json>> serialized = runPhotoStoreSerialized<std::vector<Json>>(lockKey, std::move(read));
    co_return co_await std::move(serialized);
}

}  // namespace nurv
