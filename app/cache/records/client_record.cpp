/*
 * Builds the texts that show a client, from the name parts and the phone.
 */
#include "cache/records/client_record.h"

#include "core/base/text.h"

namespace nurv {

std::string clientDisplayName(const ClientRecord& client) {
    std::string name;
    for (const std::string* part : {&client.last_name, &client.first_name, &client.middle_name}) {
        // Skipping comes before the separator is added, so a client without a first name gets no
        // doubled blank between the other two parts.
        if (isBlank(*part)) continue;
        if (!name.empty()) name += ' ';
        name += *part;
    }
    return name;
}

std::string clientDisplayLabel(const ClientRecord& client) {
    std::string phone = trimText(client.phone);
    if (phone.empty()) phone = trimText(client.phone_normalized);
    const std::string name = clientDisplayName(client);
    return phone.empty() ? name : name + " · " + phone;
}

}  // namespace nurv
