// The installation id and the sync device session of AuthSessionStore.

#include "session/store/auth_session_store.h"

#include "core/base/text.h"
#include "core/crypto/identifiers.h"

namespace nurv {

// --- installation id ---

QCoro::Task<std::string> AuthSessionStore::installationIdFuture() {
    // A copy: co_return of a member lvalue would move out of it.
    if (cachedInstallationId_) co_return std::string(*cachedInstallationId_);
    // The load reads and writes the database without suspending, so callers
    // cannot overlap it and no other identity write can happen during it:
    // the first caller caches the id for everybody after it. Its own store
    // of a new id moves the generation, which must not keep that id from
    // being cached.
    std::string id = loadOrCreateInstallationId();
    cachedInstallationId_ = id;
    if (!lastStoredInstallationId_) lastStoredInstallationId_ = id;
    co_return id;
}

std::string AuthSessionStore::loadOrCreateInstallationId() {
    try {
        const std::optional<std::string> stored = readAppMetaValue(database_, kInstallationIdKey);
        if (stored && !isBlank(*stored)) {
            if (std::optional<std::string> id = normalizeInstallationId(unwrapProtectedValue(*stored))) {
                if (!isProtected(*stored)) storeInstallationId(*id);
                return *id;
            }
        }
    } catch (const std::exception&) {
        // An unreadable or unstorable value is replaced below.
    }
    std::optional<std::string> id;
    if (std::optional<DeviceSession> device = loadDeviceSession()) id = normalizeInstallationId(device->installationId);
    if (!id) id = generateUuidV4();
    storeInstallationId(*id);
    return *id;
}

void AuthSessionStore::storeInstallationId(const std::string& id) {
    const bool differs = lastStoredInstallationId_ != id;
    const WriteCount count(*this, differs, false);
    if (differs) {
        ++generation_;
        lastStoredInstallationId_ = id;
    }
    try {
        writeAppMetaValue(database_, kInstallationIdKey, protect(id));
    } catch (...) {
        if (lastStoredInstallationId_ == id) {
            ++generation_;
            lastStoredInstallationId_.reset();
            cachedInstallationId_.reset();
        }
        throw;
    }
}

// --- device session ---

std::optional<DeviceSession> AuthSessionStore::loadDeviceSession() {
    const std::int64_t generation = generation_;
    const std::optional<std::string> stored = readAppMetaValue(database_, kDeviceSessionKey);
    if (!stored || isBlank(*stored)) {
        recordLoad(deviceFingerprint_, std::nullopt, generation);
        return std::nullopt;
    }
    try {
        const Json decoded = decodeProtectedJson(*stored, kDeviceSessionKey);
        if (!decoded.is_object()) return std::nullopt;
        DeviceSession session = readDeviceSession(decoded);
        if (!isUsableDeviceSession(session)) return std::nullopt;
        recordLoad(deviceFingerprint_, deviceSessionFingerprint(session), generation);
        if (!isProtected(*stored)) writeDeviceSession(session);
        return session;
    } catch (const std::exception&) {
        // Registration makes a new one; a device key that could not be
        // protected does not stay in the clear.
        deleteDeviceSession();
        return std::nullopt;
    }
}

void AuthSessionStore::writeDeviceSession(const DeviceSession& session) {
    writeAppMetaValue(database_, kDeviceSessionKey, protect(deviceSessionToJson(session).dump()));
}

void AuthSessionStore::deleteDeviceSession() {
    ++generation_;
    const WriteCount count(*this, true, false);
    deviceFingerprint_.known = true;
    deviceFingerprint_.value.reset();
    deleteAppMetaRow(kDeviceSessionKey);
}

DeviceSession AuthSessionStore::storeDeviceSession(const DeviceRegistration& answer, const std::string& installationId,
                                                   const std::string& ownerUserId) {
    DeviceSession session;
    session.deviceId = answer.deviceId;
    session.deviceKey = answer.deviceKey;
    session.pointId = answer.pointId;
    session.scopeAll = answer.scopeAll;
    session.savedAt = clock_.now().toUtc();
    session.ownerUserId = trimText(ownerUserId);
    session.installationId = trimText(installationId);

    const std::string fingerprint = deviceSessionFingerprint(session);
    const bool changed = !deviceFingerprint_.known || deviceFingerprint_.value != fingerprint;
    const WriteCount count(*this, changed, false);
    recordWrite(deviceFingerprint_, fingerprint);
    try {
        writeDeviceSession(session);
    } catch (...) {
        if (changed) undoWrite(deviceFingerprint_, fingerprint);
        throw;
    }
    return session;
}

}  // namespace nurv
