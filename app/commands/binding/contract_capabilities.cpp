/*
 * Reads the server's capabilities in two passes: the first checks keys and types while filling the
 * struct, the second checks the filled struct for allowed values and for rules that span several
 * fields. Both encoders go through capabilityJson and differ only in the order of the accepted
 * contracts. The contract "rental.close.v3" ties the parts together: schema 2 must list one mode
 * for it, and capabilityCloseMode hands that mode out.
 */
#include "commands/binding/contract_capabilities.h"

#include "commands/binding/binding_field_rules.h"
#include "commands/fields/command_syntax.h"
#include "core/base/errors.h"
#include "core/json/contract_readers.h"
#include "core/json/contract_timestamps.h"

#include <algorithm>
#include <set>

namespace nurv {

namespace {

const std::vector<std::string_view> kCapabilitySchema1Keys = {"schema_version",
                                                              "enabled",
                                                              "selection_mode",
                                                              "preferred_transport",
                                                              "accepted_contracts",
                                                              "max_batch",
                                                              "offline_grant_ttl_minutes",
                                                              "shared_receipt_namespace",
                                                              "blacklist_expiry_supported",
                                                              "server_time"};

// These names are the suffixes of the "rental.close.v3:" kinds that an offline grant may list, so
// a new mode has to be added there and in the capability terms too.
bool isCapabilityCloseMode(const std::string& mode) {
    return mode == "partial_preserve" || mode == "final_preserve_no_deposit" ||
           mode == "final_preserve_cash_deposit_return";
}

// Keeps the order and any repeats of the array; uniqueness is the caller's concern. An empty array
// gives an empty list, and an element is reported under the name of the whole list.
std::vector<std::string> capabilityTextList(const Json& value, std::string_view field) {
    if (!value.is_array()) throwContractFormatError(std::string(field) + " must be an array");
    std::vector<std::string> texts;
    for (const Json& element : value) texts.push_back(readStringField(element, field));
    return texts;
}

// The contract list comes as its own argument so that the caller decides its order; the list
// inside the struct is not looked at here.
Json capabilityJson(const ContractCapabilities& capabilities, std::vector<std::string> acceptedContracts) {
    Json object = Json::object();
    object["schema_version"] = capabilities.schemaVersion;
    object["enabled"] = capabilities.enabled;
    object["selection_mode"] = capabilities.selectionMode;
    object["preferred_transport"] = capabilities.preferredTransport;
    object["accepted_contracts"] = std::move(acceptedContracts);
    // Schema 1 leaves the key out rather than writing an empty object, since the reader's key list
    // for schema 1 does not contain it.
    if (capabilities.schemaVersion == 2) {
        Json modes = Json::object();
        for (const auto& [contract, list] : capabilities.contractModes) modes[contract] = list;
        object["contract_modes"] = std::move(modes);
    }
    object["max_batch"] = capabilities.maxBatch;
    object["offline_grant_ttl_minutes"] = capabilities.offlineGrantTtlMinutes;
    object["shared_receipt_namespace"] = capabilities.sharedReceiptNamespace;
    object["blacklist_expiry_supported"] = capabilities.blacklistExpirySupported;
    // Uses the server's time form, not the formatter of the bootstrap and the grant. Exchanging
    // the two would change the text and with it any digest taken over it.
    object["server_time"] = formatServerUtcTimestamp(capabilities.serverTime);
    return object;
}

}  // namespace

ContractCapabilities readContractCapabilities(const Json& value) {
    const Json object = readJsonObjectField(value, "capabilities");
    ContractCapabilities capabilities;
    // The version comes first because the expected key set depends on it. A missing key is passed
    // on as null, so that the integer reader judges it instead of at() throwing the JSON library's
    // own exception.
    capabilities.schemaVersion =
        readIntegerField(object.contains("schema_version") ? object.at("schema_version") : Json(), "schema_version");
    std::vector<std::string_view> keys = kCapabilitySchema1Keys;
    // Any version other than 2 is measured against the schema 1 keys. Version 3 with exactly those
    // keys therefore gets past this point and is refused by the version check further down.
    if (capabilities.schemaVersion == 2) keys.push_back("contract_modes");
    requireExactObjectKeys(object, keys);

    capabilities.enabled = readBoolField(object.at("enabled"), "enabled");
    capabilities.sharedReceiptNamespace =
        readBoolField(object.at("shared_receipt_namespace"), "shared_receipt_namespace");
    capabilities.blacklistExpirySupported =
        readBoolField(object.at("blacklist_expiry_supported"), "blacklist_expiry_supported");
    capabilities.selectionMode = readStringField(object.at("selection_mode"), "selection_mode");
    capabilities.preferredTransport = readStringField(object.at("preferred_transport"), "preferred_transport");
    capabilities.acceptedContracts = capabilityTextList(object.at("accepted_contracts"), "accepted_contracts");
    capabilities.maxBatch = readIntegerField(object.at("max_batch"), "max_batch");
    capabilities.offlineGrantTtlMinutes =
        readIntegerField(object.at("offline_grant_ttl_minutes"), "offline_grant_ttl_minutes");
    capabilities.serverTime = readUtcTimestampField(object.at("server_time"), "server_time");
    if (capabilities.schemaVersion == 2) {
        const Json modes = readJsonObjectField(object.at("contract_modes"), "contract_modes");
        for (const auto& [contract, list] : modes.items()) {
            capabilities.contractModes[contract] = capabilityTextList(list, "contract_modes." + contract);
        }
    }

    // Construction checks.
    for (const std::string& contract : capabilities.acceptedContracts) {
        requireContractSyntax(contract, "accepted_contracts");
    }
    // The set drops repeats, so a smaller size reveals them: a, b, a gives 2 against 3. It serves
    // again below to look up the rental close contract.
    const std::set<std::string> distinct(capabilities.acceptedContracts.begin(), capabilities.acceptedContracts.end());
    if (distinct.size() != capabilities.acceptedContracts.size()) {
        throwContractFormatError("accepted_contracts must be unique");
    }
    if (capabilities.schemaVersion != 1 && capabilities.schemaVersion != 2) {
        throwContractFormatError("schema_version must be 1 or 2");
    }
    if (capabilities.schemaVersion == 1 && !capabilities.contractModes.empty()) {
        throwContractFormatError("contract_modes requires schema_version 2");
    }
    if (capabilities.schemaVersion == 2) {
        const auto close = capabilities.contractModes.find("rental.close.v3");
        // Schema 2 needs exactly one entry, for "rental.close.v3", holding exactly one known mode,
        // and the contract must also be among the accepted ones. {"rental.close.v3":
        // ["partial_preserve"]} qualifies; a second mode or a second contract does not. The tests
        // for end() and for size 1 must stay ahead of the accesses they guard.
        if (capabilities.contractModes.size() != 1 || close == capabilities.contractModes.end() ||
            close->second.size() != 1 || !isCapabilityCloseMode(close->second.front()) ||
            !distinct.contains("rental.close.v3")) {
            throwContractFormatError("contract_modes must contain one supported rental.close.v3 mode");
        }
    }
    if (capabilities.selectionMode != "canary" && capabilities.selectionMode != "all") {
        throwContractFormatError("selection_mode must be canary or all");
    }
    if (capabilities.preferredTransport != "legacy_sync" && capabilities.preferredTransport != "nurv_v3_commands") {
        throwContractFormatError("preferred_transport is invalid");
    }
    requireIntegerInRange(capabilities.maxBatch, 1, 100, "max_batch");
    // The upper limit of 10080 minutes is seven days (7 * 24 * 60).
    requireIntegerInRange(capabilities.offlineGrantTtlMinutes, 15, 10080, "offline_grant_ttl_minutes");
    requireUtcTimestamp(capabilities.serverTime, "server_time");
    return capabilities;
}

Json encodeContractCapabilities(const ContractCapabilities& capabilities) {
    return capabilityJson(capabilities, capabilities.acceptedContracts);
}

// Sorting makes the stored text independent of the order in which the server lists its contracts:
// b, a and a, b give the same snapshot. It also puts equal names side by side, so comparing
// neighbours finds every repeat. Capabilities from readContractCapabilities have no repeats, so
// the refusal concerns structs filled in another way.
Json encodeCapabilitySnapshot(const ContractCapabilities& capabilities) {
    std::vector<std::string> sorted = capabilities.acceptedContracts;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        refuseRuntimeBinding("runtime_binding_array_not_unique");
    }
    return capabilityJson(capabilities, std::move(sorted));
}

// Schema 1 may accept "rental.close.v3" but cannot name a mode, so the answer is then empty. The
// mode text is returned as held, without checking it against the known modes.
std::optional<std::string> capabilityCloseMode(const ContractCapabilities& capabilities) {
    if (capabilities.schemaVersion != 2) return std::nullopt;
    const auto close = capabilities.contractModes.find("rental.close.v3");
    if (close == capabilities.contractModes.end() || close->second.size() != 1) return std::nullopt;
    return close->second.front();
}

}  // namespace nurv
