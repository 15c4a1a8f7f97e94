#pragma once
// The organisation's contract service and its signing site on the tests'
// fake server. "category-prepare" issues one contract for the rental the
// request names, its terms taken from the request, and GET reads its current
// offer; the signing site behind the offer's URL shows the contract and takes
// the client's PIN: the right PIN signs the contract (a receipt over the same
// document digest), a wrong one is refused and signs nothing. Header only:
// the test target links the rental operations.

#include "rentals/operations/contracts/rental_contract_intent.h"
#include "server_answers/rental_contract_answers.h"
#include "support/fake_http_server.h"

#include <string>

namespace nurv::testing {

class FakeRentalContractRoutes {
public:
    FakeRentalContractRoutes(FakeHttpServer& server, std::string contractId, std::string pin)
        : contractId_(std::move(contractId)), pin_(std::move(pin)), signingUrl_(server.baseUrl() + signingPath()) {
        server.route("POST", "/api/rental-contracts/category-prepare", [this](const RecordedRequest& request) {
            const Json body = request.json();
            rentalId = body.value("rental_id", std::string());
            const Json payload = body.value("payload", Json::object());
            terms = Json{
                {"rental_id", rentalId},
                {"point_id", payload.value("point_id", Json())},
                {"client_id", payload.value("client_id", Json())},
                {"client_name", clientName},
                {"point_name", "Центр"},
                {"start_time", "2026-01-01T10:00:00Z"},
                {"planned_end_time", "2026-01-01T11:00:00Z"},
                {"total_amount", 450},
                {"paid_amount", 450},
                {"items",
                 Json::array({Json{{"bike_name", "Stels Navigator 500"}, {"inventory_number", 12}, {"price", 450}}})}};
            return FakeResponse::json(200, offer());
        });
        server.route("GET", "/api/rental-contracts/" + contractId_,
                     [this](const RecordedRequest&) { return FakeResponse::json(200, offer()); });
        server.route("GET", signingPath(), [this](const RecordedRequest&) {
            return FakeResponse::text(200,
                                      "<!doctype html><title>Договор</title><p>" + documentText +
                                          "</p><form method=post><input name=pin></form>",
                                      "text/html; charset=utf-8");
        });
        server.route("POST", signingPath(), [this](const RecordedRequest& request) {
            if (request.json().value("pin", std::string()) != pin_) {
                return FakeResponse::json(403, Json{{"detail", "PIN не подходит"}});
            }
            signedByClient = true;
            return FakeResponse::json(200, Json{{"state", "signed"}});
        });
    }
    FakeRentalContractRoutes(const FakeRentalContractRoutes&) = delete;
    FakeRentalContractRoutes& operator=(const FakeRentalContractRoutes&) = delete;

    const std::string& contractId() const { return contractId_; }
    const std::string& signingUrl() const { return signingUrl_; }
    std::string signingPath() const { return "/sign/" + contractId_; }

    // The contract's document: its text, template and the terms of the rental.
    Json document() const {
        Json document{{"text", documentText}, {"terms", terms}};
        if (!templateVersion.empty()) document["template_version"] = templateVersion;
        return document;
    }
    // The document's digest as the service computes it: over its keys sorted.
    std::string digest() const { return serving::rentalContractDigest(document()); }

    // The offer as the contract service answers it now.
    Json offer() const {
        serving::RentalContractRecord record;
        record.contractId = contractId_;
        record.rentalId = rentalId;
        record.state = signedByClient ? "signed" : "awaiting_signature";
        record.signingUrl = signingUrl_;
        record.pin = pin_;
        record.expiresAt = "2026-01-01T12:00:00Z";
        record.acceptedAt = "2026-01-01T10:01:00Z";
        record.document = document();
        Json answer = serving::rentalContractOffer(record);
        if (signedByClient) {
            answer["receipt"]["id"] = "receipt-1";
            answer["receipt"]["client_id"] = terms.value("client_id", Json());
        }
        return answer;
    }

    std::string documentText = "Договор проката";
    std::string templateVersion = "rental_document_registry.v1:1";
    std::string clientName = "Кузнецов Алексей";
    Json terms = Json::object();
    std::string rentalId;
    bool signedByClient = false;

private:
    std::string contractId_;
    std::string pin_;
    std::string signingUrl_;
};

}  // namespace nurv::testing
