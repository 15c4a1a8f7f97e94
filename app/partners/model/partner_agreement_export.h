#pragma once
// The texts of a signed partner agreement as its view shows it and as its
// plain-text copy is saved: the requisites fixed at signing and the whole
// export (title, version, text, the document and the receipt as indented
// JSON in their stored order, the digest).

#include "partners/stores/partner_agreement_copies.h"

#include <string>
#include <utility>
#include <vector>

namespace nurv {

// "Получатель", "Банк", "Счёт", "БИК", "ИНН", "Адрес", "Корреспондентский
// счёт" of the known requisites keys.
const std::vector<std::pair<std::string, std::string>>& requisiteFieldLabels();
std::string requisiteFieldLabel(const std::string& key);

// The name, the phone (when not null), "Доля партнёра: 25.50%" and each
// requisite with a text in stored order, joined by line feeds; FormatError
// "Некорректный ответ сервера" when the document, its partner or the
// requisites are not objects.
std::string signedAgreementRequisitesText(const PartnerAgreementReadResult& result);
// The plain-text copy; it ends with one line feed after the digest.
std::string signedAgreementExportText(const PartnerAgreementReadResult& result);
// "Версия 3 · 2026-12-02T09:00:00Z".
std::string signedAgreementVersionLine(const PartnerAgreementReadResult& result);

}  // namespace nurv
