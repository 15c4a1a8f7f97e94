#include "sync/legacy/legacy_operation_secrets.h"

#include "core/platform/data_protector.h"
#include "core/sqlite/sqlite_database.h"

#include <QByteArray>

namespace nurv {

namespace {

void ensureSecretsTable(SqliteDatabase& db) {
    db.execute(
        "CREATE TABLE IF NOT EXISTS outbox_operation_secrets (operation_id TEXT NOT NULL, field TEXT NOT NULL, "
        "sealed TEXT NOT NULL, PRIMARY KEY (operation_id, field))",
        {});
}

}  // namespace

void storeLegacyOperationSecret(SqliteDatabase& tx, DataProtector& protector, const std::string& operationId,
                                const std::string& field, const std::string& plain) {
    ensureSecretsTable(tx);
    const std::string sealed = protector.protectBytes(plain);
    const QByteArray text = QByteArray(sealed.data(), static_cast<qsizetype>(sealed.size())).toBase64();
    tx.execute("INSERT OR REPLACE INTO outbox_operation_secrets (operation_id, field, sealed) VALUES (?, ?, ?)",
               {operationId, field, text.toStdString()});
}

bool joinLegacyOperationSecrets(SqliteDatabase& db, DataProtector& protector, const std::string& operationId,
                                Json& payload) {
    ensureSecretsTable(db);
    for (const Json& row :
         db.query("SELECT field, sealed FROM outbox_operation_secrets WHERE operation_id = ?", {operationId})) {
        const std::string text = row.value("sealed", std::string());
        const QByteArray sealed = QByteArray::fromBase64(QByteArray::fromStdString(text));
        try {
            const std::string plain = protector.unprotectBytes(std::string_view(sealed.constData(), sealed.size()));
            if (payload.is_object()) payload[row.value("field", std::string())] = plain;
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

bool hasLegacyOperationSecrets(SqliteDatabase& db, const std::string& operationId) {
    ensureSecretsTable(db);
    return db.queryOne("SELECT 1 AS found FROM outbox_operation_secrets WHERE operation_id = ? LIMIT 1", {operationId})
        .has_value();
}

void dropLegacyOperationSecrets(SqliteDatabase& db, const std::string& operationId) {
    ensureSecretsTable(db);
    db.execute("DELETE FROM outbox_operation_secrets WHERE operation_id = ?", {operationId});
}

}  // namespace nurv
