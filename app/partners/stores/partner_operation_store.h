#pragma once
// Partner changes that must reach the server exactly once (an agreement's
// preparation, a partner's contacts and requisites): the body is kept in the
// settings table before it is sent, under a key of one server, user,
// partner and kind; while it is kept only that same body may be sent, until
// the server confirms it or a stated refusal is discarded into an archive
// key.

#include "core/base/json.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

class PartnerRentalsApiClient;

inline constexpr const char* kPartnerAgreementOperation = "agreement";
inline constexpr const char* kPartnerProfileOperation = "profile";

// "partner.online.v1." + lower-case hex SHA-256 of the sorted JSON text of
// [base address, actor id, partner id, kind].
std::string partnerOperationKey(const PartnerRentalsApiClient& client, const std::string& partnerId,
                                const std::string& kind);

// The 409 codes that make a refusal stated.
bool isPartnerOperationRejectionCode(const std::string& code);

class PartnerOperationStore {
public:
    using Acceptance = std::function<bool(const Json& answer)>;

    PartnerOperationStore(const PartnerRentalsApiClient& client, std::string partnerId);

    const std::string& partnerId() const { return partnerId_; }

    // The stored pending body of the kind, or none; FormatError "Некорректный
    // ответ сервера" for a stored text that is not a JSON object.
    std::optional<Json> readPendingPartnerOperation(const std::string& kind) const;
    // Stores the body (or finds it stored), sends it and returns the answer
    // once `accept` passes. StateErrors "Нужен вход в учётную запись.",
    // "Сначала проверь предыдущую сохранённую операцию.", "Учётная запись
    // изменилась."; FormatError "Ответ сервера не подтверждает сохранённую
    // операцию."; request failures pass unchanged (a stated 409 refusal is
    // marked first).
    QCoro::Task<Json> submitPartnerOperation(std::string kind, std::string method, std::string path, Json body,
                                             Acceptance accept) const;
    // Moves a body whose refusal the server stated to the archive key;
    // StateError "Нет подтверждённого отказа. Повтори проверку исходной
    // операции." otherwise (nothing changes).
    void discardRejectedPartnerOperation(const std::string& kind) const;

private:
    // The check-and-insert of one transaction; StateError when another body
    // is stored under the key.
    void storePendingPartnerOperation(const std::string& key, const std::string& sortedBody) const;
    void archiveRejectedPartnerOperation(const std::string& key) const;

    const PartnerRentalsApiClient& client_;
    std::string partnerId_;
};

}  // namespace nurv
