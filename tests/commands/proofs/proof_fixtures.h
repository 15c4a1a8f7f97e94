#pragma once
// Shared fixtures of the proof tests: the oracle's version-5 UUIDs, a
// valid cash payout permit, and an expectation that a call raises a given
// error with a given text.

#include "command_fixtures.h"
#include "core/base/json.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nurv::testing {

using NamePair = std::pair<std::string, std::string>;

// The oracle's RFC 4122 version-5 UUIDs (Python's uuid.uuid5) of
// namespace / name pairs; an empty list when the oracle failed.
inline std::vector<std::string> oracleNameBasedUuids(const std::vector<NamePair>& pairs) {
    Json input = Json::array();
    for (const NamePair& pair : pairs) input.push_back(Json::array({pair.first, pair.second}));
    QProcess process;
    const QString oracle = QDir(QCoreApplication::applicationDirPath()).filePath("canonical_sha256_oracle.py");
    process.start(QStringLiteral("python3"), {oracle, QStringLiteral("--uuid5")});
    process.write(QByteArray::fromStdString(input.dump()));
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitCode() != 0) return {};
    return Json::parse(process.readAllStandardOutput().toStdString()).get<std::vector<std::string>>();
}

inline std::string oracleNameBasedUuid(const std::string& namespaceUuid, const std::string& name) {
    const std::vector<std::string> ids = oracleNameBasedUuids({{namespaceUuid, name}});
    return ids.empty() ? std::string() : ids.front();
}

// The standard Base64 of the bytes 192..255.
inline constexpr const char* kProofPermitSignature =
    "wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==";

// A valid permit, its JSON form in its own key order.
inline Json proofPermitJson() {
    return Json::parse(R"({
 "payload": {
  "format": "nurv.rental_cash_payout_permit.v1",
  "permit_id": "00000000-0000-4000-8000-000000000061",
  "organization_id": "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",
  "point_id": "1b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e",
  "device_id": "4e5f6a7b-8c9d-4eaf-8b1c-3c4d5e6f7081",
  "actor_user_id": "2c3d4e5f-6a7b-4c8d-ae9f-1a2b3c4d5e6f",
  "actor_employee_id": "3d4e5f6a-7b8c-4d9e-bf0a-2b3c4d5e6f70",
  "offline_actor_grant_id": "00000000-0000-4000-8000-000000000070",
  "rental_id": "00000000-0000-4000-8000-000000000060",
  "receive_event_id": "00000000-0000-4000-8000-000000000063",
  "receive_financial_id": "00000000-0000-4000-8000-000000000064",
  "amount_kopecks": 150000,
  "currency": "RUB",
  "method": "cash",
  "issued_at": "2025-03-01T09:00:00Z",
  "prepare_before": "2025-03-01T09:30:00.250+00:00"
 },
 "signing_key_id": "permit-key.2025_03",
 "signature_algorithm": "ed25519",
 "signature": ")" + std::string(kProofPermitSignature) +
                       R"("
})");
}

// A queued outbox row of an observation text of the fixture permit, not
// yet sent.
inline Json queuedObservationRow(const std::string& text, const std::string& sha256, const std::string& operationId) {
    return Json::object({{"observation_sha256", sha256},
                         {"observation_json", text},
                         {"operation_id", operationId},
                         {"ownership_id", "00000000-0000-4000-8000-000000000061"},
                         {"organization_id", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"},
                         {"point_id", "1b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e"},
                         {"device_id", "4e5f6a7b-8c9d-4eaf-8b1c-3c4d5e6f7081"},
                         {"user_id", "2c3d4e5f-6a7b-4c8d-ae9f-1a2b3c4d5e6f"},
                         {"queued_at", "2025-03-01T09:20:00.000Z"},
                         {"receipt_json", nullptr},
                         {"failure_code", nullptr}});
}

// The call raises E and the error's text is `text`.
template <typename E>
void expectRaises(const std::function<void()>& call, const std::string& text, const std::string& label) {
    try {
        call();
        ADD_FAILURE() << label << ": nothing was raised, expected " << text;
    } catch (const E& error) {
        EXPECT_EQ(std::string(error.what()), text) << label;
    } catch (const std::exception& error) {
        ADD_FAILURE() << label << ": another error was raised: " << error.what();
    }
}

}  // namespace nurv::testing
