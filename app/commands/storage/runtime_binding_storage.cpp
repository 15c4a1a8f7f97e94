/*
 * Seals a binding document into its meta row and opens it again. A store validates and seals the
 * text before it opens the connection, then checks payout history, the grant row and the row being
 * replaced inside the retried write, and inserts last. A plain read and the guard for other
 * mutations share one path: unprotect, parse, hold against payout history, return the text. Coded
 * problems and SQLite errors leave that path unchanged; other failures are wrapped under one code
 * with their cause kept.
 */
#include "commands/storage/runtime_binding_storage.h"

#include "commands/database/offline_grant_secrets.h"
#include "commands/database/pilot_caused_problem.h"
#include "commands/database/pilot_value_protector.h"
#include "commands/database/pilot_write_retry.h"
#include "commands/staging/pilot_coded_readers.h"
#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "core/json/contract_timestamps.h"
#include "core/sqlite/sqlite_error.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace nurv {

namespace {

bool bindingStorageIsHex64(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The default argument is evaluated at the call, so inside a catch block it captures the exception
// being handled as the cause. Called outside a handler, the cause would be a null pointer.
[[noreturn]] void bindingStorageRaise(const char* code, const char* message,
                                      std::exception_ptr cause = std::current_exception()) {
    throw PilotCausedProblem(code, message, std::move(cause));
}

std::optional<Json> bindingStorageRow(SqliteDatabase& db) {
    return db.queryOne("SELECT value FROM nurv_v3_meta WHERE key = ? LIMIT 1", {kRuntimeBindingMetaKey});
}

// The unprotected text of a stored value; refuses a value that is not text
// or does not carry the prefix of the protector in use.
std::string bindingStorageUnprotect(const PilotValueProtector& protector, const Json& value, const char* notProtected) {
    if (!value.is_string() || !value.get_ref<const std::string&>().starts_with(protector.prefix())) {
        throw StateError(notProtected);
    }
    return protector.unprotect(value.get<std::string>());
}

// Unprotects, reads and holds against the payout history a stored value.
std::string bindingStorageOpenStored(const ClientPilotDatabase& database, SqliteDatabase& db, const Json& value,
                                     const RuntimeBindingStorageOptions& options) {
    const std::string text =
        bindingStorageUnprotect(database.valueProtector(), value, "Runtime binding is not protected.");
    if (text.empty()) throw StateError("Runtime binding is empty.");
    // The parse serves as validation and feeds the payout check. The caller gets the unprotected
    // text itself, not a re-serialised binding, so its SHA-256 is the one a later store can pass
    // as `expectedSha256`.
    const ClientPilotRuntimeBinding binding = parseRuntimeBindingDocument(text, options.settings);
    options.payoutHistory.check(db, binding);
    return text;
}

}  // namespace

RuntimeBindingPayoutHistory emptyPayoutHistoryOnly() {
    RuntimeBindingPayoutHistory history;
    history.hasHistory = [](SqliteDatabase& db) {
        return db.queryOne("SELECT 1 FROM nurv_v3_cash_payout_intents LIMIT 1").has_value();
    };
    // `hasHistory` is copied into the closure, so `check` stays valid when the struct is copied or
    // moved, but replacing the `hasHistory` member later does not change what `check` uses.
    history.check = [hasHistory = history.hasHistory](SqliteDatabase& db, const ClientPilotRuntimeBinding& binding) {
        // No checkpoint and no intents passes; no checkpoint with one intent is refused, and a
        // checkpoint is refused even over zero intents, without running the query.
        if (binding.fields().cashPayoutCheckpoint.has_value() || hasHistory(db)) {
            throw NurvV3PilotDatabaseException(
                "cash_payout_checkpoint_mismatch",
                "Payout history differs from protected intent checkpoint; do not pay again.");
        }
    };
    return history;
}

std::string requireRuntimeBindingForMutation(const ClientPilotDatabase& database, SqliteDatabase& db,
                                             const RuntimeBindingStorageOptions& options) {
    try {
        const std::optional<Json> row = bindingStorageRow(db);
        // A missing row is refused here even with no payout history, where
        // readStoredRuntimeBinding would return nothing: a mutation needs a binding to authorise
        // it.
        if (!row) {
            throw NurvV3PilotDatabaseException("runtime_binding_missing",
                                               "Runtime mutation requires an active protected SQLite binding.");
        }
        return bindingStorageOpenStored(database, db, (*row)["value"], options);
    } catch (const NurvV3PilotDatabaseException&) {
        // These already carry their own code, such as runtime_binding_missing or the payout
        // mismatch, and must leave before the general handler below would replace it.
        throw;
    } catch (const SqliteError&) {
        throw;  // busy and locked reach the retry
    } catch (const std::exception&) {
        bindingStorageRaise("runtime_binding_unprotectable", "Protected runtime binding cannot authorize a mutation.");
    }
}

// The strings and options are taken by value because the body suspends and later uses them from
// the coroutine frame. `database` is a bare pointer and must outlive the whole task.
QCoro::Task<void> storeProtectedRuntimeBinding(ClientPilotDatabase* database, std::string bindingJson,
                                               std::optional<std::string> expectedSha256, std::string grantId,
                                               std::string grantMetadataSha256, RuntimeBindingStorageOptions options) {
    const std::string grant = requireCanonicalUuid(Json(grantId), "grantId");
    if (!bindingStorageIsHex64(grantMetadataSha256)) {
        throw NurvV3PilotDatabaseException("runtime_binding_grant_hash_invalid",
                                           "Runtime binding grant hash is invalid.");
    }
    if (expectedSha256 && !bindingStorageIsHex64(*expectedSha256)) {
        throw NurvV3PilotDatabaseException("runtime_binding_cas_invalid",
                                           "Runtime binding compare-and-swap hash is invalid.");
    }
    try {
        // Parse errors and a grant mismatch both surface as runtime_binding_payload_invalid; the
        // StateError survives only as the cause.
        const ClientPilotRuntimeBinding binding = parseRuntimeBindingDocument(bindingJson, options.settings);
        if (binding.fields().grant.grantId != grant || binding.fields().grantMetadataSha256 != grantMetadataSha256) {
            throw StateError("Runtime binding does not match the exact grant assertion.");
        }
    } catch (const std::exception&) {
        bindingStorageRaise("runtime_binding_payload_invalid", "Runtime binding payload is invalid.");
    }
    const PilotValueProtector& protector = database->valueProtector();
    std::string sealed;
    try {
        sealed = protector.protect(bindingJson);
        // Three tests before anything is written: the protector changed the text, it left the
        // prefix that bindingStorageUnprotect demands, and unprotecting gives back the exact
        // input. Without them a row could be stored that no later read can open.
        if (sealed == bindingJson || !sealed.starts_with(protector.prefix()) ||
            protector.unprotect(sealed) != bindingJson) {
            throw StateError("Binding protection round-trip failed.");
        }
    } catch (const std::exception&) {
        bindingStorageRaise("runtime_binding_protection_failed", "Runtime binding could not be protected.");
    }

    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    const ClientPilotDatabase& holder = *database;
    // The closure holds references into this coroutine's frame, which works only because the retry
    // is awaited below. It may run several times, so each attempt reads the grant, history and
    // current row afresh while reusing the text sealed once above.
    auto write = [&holder, &options, &bindingJson, &expectedSha256, &grant, &grantMetadataSha256,
                  &sealed](SqliteDatabase& db) {
        const ClientPilotRuntimeBinding binding = parseRuntimeBindingDocument(bindingJson, options.settings);
        options.payoutHistory.check(db, binding);

        const std::vector<Json> grants = db.query("SELECT * FROM nurv_v3_offline_grants WHERE grant_id = ?", {grant});
        if (grants.size() != 1 || grants[0]["metadata_sha256"] != grantMetadataSha256) {
            throw NurvV3PilotDatabaseException("runtime_binding_exact_grant_missing",
                                               "Exact immutable grant metadata is unavailable for this binding.");
        }
        verifyProtectedGrantSecret(holder, grants[0]);

        const std::optional<Json> current = bindingStorageRow(db);
        // A binding with a checkpoint may only follow a stored one that itself opens and passes
        // the payout check; the returned text is dropped because only the throw matters. The
        // default options never get here, since their check already refuses any checkpoint.
        if (binding.fields().cashPayoutCheckpoint) {
            if (!current) {
                throw NurvV3PilotDatabaseException("cash_payout_checkpoint_missing",
                                                   "New login cannot adopt unbound payout history.");
            }
            static_cast<void>(requireRuntimeBindingForMutation(holder, db, options));
        }
        // Compare-and-swap on the unprotected text. If two callers both read text with hash A and
        // the first stores text with hash B, the second still expects A, finds B and is refused.
        // Without an expected hash the row is replaced with no comparison.
        if (expectedSha256) {
            if (!current) {
                throw NurvV3PilotDatabaseException("runtime_binding_changed",
                                                   "Runtime binding changed before its trusted-time update.");
            }
            std::string previous;
            try {
                previous = bindingStorageUnprotect(holder.valueProtector(), (*current)["value"],
                                                   "Existing binding is not protected.");
            } catch (const std::exception&) {
                bindingStorageRaise("runtime_binding_unprotectable", "Existing runtime binding cannot be unprotected.");
            }
            if (sha256HexOfText(previous) != *expectedSha256) {
                throw NurvV3PilotDatabaseException("runtime_binding_changed",
                                                   "Runtime binding changed before its trusted-time update.");
            }
        }
        db.execute("INSERT OR REPLACE INTO nurv_v3_meta (key, value, updated_at) VALUES (?, ?, ?)",
                   {kRuntimeBindingMetaKey, sealed, formatUtcIsoTimestamp(holder.now())});
    };
    co_await retrySqliteWriteOnBusy(connection, &database->clock(), write);
}

QCoro::Task<std::optional<std::string>> readStoredRuntimeBinding(ClientPilotDatabase* database,
                                                                 RuntimeBindingStorageOptions options) {
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    const ClientPilotDatabase& holder = *database;
    auto read = [&holder, &options](SqliteDatabase& db) -> std::optional<std::string> {
        try {
            const std::optional<Json> row = bindingStorageRow(db);
            if (!row) {
                // No row but existing intents means the binding that should account for them is
                // gone. Returning nothing would look like a fresh database, so it is an error.
                if (options.payoutHistory.hasHistory(db)) {
                    throw NurvV3PilotDatabaseException("cash_payout_checkpoint_missing",
                                                       "Payout history has no protected parent binding.");
                }
                return std::nullopt;
            }
            return bindingStorageOpenStored(holder, db, (*row)["value"], options);
        } catch (const NurvV3PilotDatabaseException&) {
            throw;
        } catch (const SqliteError&) {
            throw;  // busy and locked reach the retry
        } catch (const std::exception&) {
            bindingStorageRaise("runtime_binding_unprotectable", "Protected runtime binding cannot be unprotected.");
        }
    };
    std::optional<std::string> text = co_await retrySqliteWriteOnBusy(connection, &database->clock(), read);
    co_return text;
}

}  // namespace nurv
