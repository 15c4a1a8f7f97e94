#pragma once
// Finding the JSON payload that the server puts under "server_payload" of
// a refusal, in error texts and stored answers that may nest it inside
// other answer members or carry it as JSON text.

#include "core/base/json.h"

#include <deque>
#include <optional>
#include <string>

namespace nurv {

// A list or an object comes back unchanged; any other value is reduced to
// its plain error text (text form, plainErrorText, trimmed): empty text
// gives nothing, text that begins with "{" or "[" is decoded as JSON (a
// decoding failure gives nothing), other text gives nothing. Never raises.
std::optional<Json> decodeErrorDetailJson(const Json& value);

// The object under "server_payload" of the value (decoded), else searched
// in the members "result", "error", "detail", "conflict" and
// "operation_result" in this order, and in each element of a list; the
// first found wins. The search stops at depth 7. Call with depth 0.
std::optional<Json> findServerPayload(const Json& value, int depth = 0);

// The same walk for the bike of a bike conflict: the payload's "bike" when
// that is an object, else the payload itself when it has "name" or
// "inventory_number", else the walk goes on.
std::optional<Json> findBikePayload(const Json& value, int depth = 0);

// One payload search whose results are read in place: what it decodes from
// JSON text stays with it, and what it finds is returned by address, so a
// deeply nested answer is never copied. Results live as long as the search
// and the values passed in.
class RejectionPayloadSearch {
public:
    enum class Kind { server, bike };
    explicit RejectionPayloadSearch(Kind kind = Kind::server) : kind_(kind) {}

    // findServerPayload or findBikePayload, by address; nullptr for nothing.
    const Json* find(const Json& value, int depth = 0);
    // The builders' search: the detail first, the error only when the
    // detail has nothing. An absent detail has nothing.
    const Json* findInDetailThenError(const Json& error, const std::optional<std::string>& detail);

private:
    const Json* decode(const Json& value);
    const Json* payloadOf(const Json& serverPayload);

    Kind kind_;
    std::deque<Json> decoded_;
};

}  // namespace nurv
