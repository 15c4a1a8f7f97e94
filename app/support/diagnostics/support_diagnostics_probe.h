#pragma once
// The measurements of the support device report: who the computer is, how
// far its data is (cursor, queues, cache sizes) and whether a remote
// desktop tool is installed. Every probe gives its default when it fails,
// so a broken database or an unreadable file never stops the heartbeat.

#include "core/base/instant.h"
#include "core/platform/platform_description.h"
#include "rules/support/support_device_report.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace nurv {

class MainDatabase;
class SqliteDatabase;

// What the shell hands in for one report.
struct SupportReportContext {
    std::string installId;
    std::string pointId;
    std::optional<Instant> lastSyncAt;
    std::string lastSyncError;
    std::string cashPointId;
    std::optional<Money> localCashAmount;
    std::optional<Instant> cashObservedAt;
};

// The computer's description (core/platform).
using SystemIdentity = PlatformDescription;

struct SupportOutboxBuckets {
    std::int64_t pending = 0;
    std::int64_t failed = 0;
    std::int64_t dead = 0;
    std::int64_t rejected = 0;
};

struct RemoteDesktopToolId {
    std::string provider = "rudesktop";
    std::string id;
};

// The environment variable's value; none when unset.
using SupportEnvironment = std::function<std::optional<std::string>(const std::string& name)>;
using BoundedTextFileReader = std::function<std::optional<std::string>(const std::string& path)>;

// One per shell: the main database, the process environment with the file
// reader, and the system identity.
struct SupportDiagnosticsProbe {
    MainDatabase* database = nullptr;
    SupportEnvironment environment;
    BoundedTextFileReader readBoundedTextFile;
    std::function<SystemIdentity()> systemIdentity;
};

// The probe over the process's environment, readBoundedTextFile and
// readSystemIdentity.
SupportDiagnosticsProbe makeSupportDiagnosticsProbe(MainDatabase& database);

// Never fails.
SupportDeviceReport collectSupportDeviceReport(const SupportDiagnosticsProbe& probe,
                                               const SupportReportContext& context);
// The host name, the operating system's version text and the build's ABI
// ("windows_x64" on this build's target); never fails.
SystemIdentity readSystemIdentity();

bool sqliteTableExists(SqliteDatabase& db, const std::string& table);
// app_meta's "next_sync_cursor"; none when the table, row or value is missing.
std::optional<std::string> readStoredSyncCursor(SqliteDatabase& db);
SupportOutboxBuckets countSupportOutboxBuckets(SqliteDatabase& db);
std::int64_t countPendingPhotosForSupport(SqliteDatabase& db);
// Live cache rows per entity type as a safe key ("/" as "_", at most 64
// types in type order); types folding into one key add up.
std::map<std::string, std::int64_t> countEntityCacheByType(SqliteDatabase& db);
// The id of the remote desktop tool's configuration under APPDATA, then
// LOCALAPPDATA (each folder once); none without one.
std::optional<RemoteDesktopToolId> detectRemoteDesktopTool(const SupportEnvironment& environment,
                                                           const BoundedTextFileReader& readFile);
// The file's text when it exists and holds 1 to 262144 bytes; else none.
std::optional<std::string> readBoundedTextFile(const std::string& path);
// The whole file decoded as UTF-8 (malformed sequences replaced); throws
// when it cannot be read.
std::string readTextFileUtf8(const std::string& path);

}  // namespace nurv
