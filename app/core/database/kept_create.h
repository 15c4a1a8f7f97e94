#pragma once
// A create sent straight to the server (not through the outbox) whose answer
// may be lost after the server made it. Its ids (an idempotency key, an
// operation id, a client-made id) are kept in app_meta under a name of the
// caller's, beside a digest of what was asked and its first moment, until
// the server answers: the same create asked again within its window goes
// under the same ids and first moment, so a server that honours them makes
// it once. A lost or unreadable answer is told as unconfirmed; a refusal
// the server made drops the ids. Only the digest of the request is kept, so
// a password it carries never reaches the database.
//
//     const KeptCreateIds kept = keepCreateIds(db, create, freshIds);
//     ... merge kept.ids into the body, send it, catching the failure ...
//     settleKeptCreate(db, create.name, failure, unconfirmedText);

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/json.h"

#include <chrono>
#include <exception>
#include <functional>
#include <string>

namespace nurv {

class MainDatabase;

// A create sent whose answer never came: the server may have made it.
class UnconfirmedCreateError : public StateError {
public:
    using StateError::StateError;
};

// A refusal the server made, so nothing was made: a client error other than
// a time-out or a rate limit. Anything else may have reached it.
bool isDefiniteServerRefusal(const std::exception_ptr& failure);

struct KeptCreate {
    // The app_meta name: one per kind of create and its subject.
    std::string name;
    // What the person asked, without the ids: a repeat asks the same.
    Json request;
    // This attempt's moment.
    Instant at;
    // How long an unconfirmed create is the same one.
    Duration window = std::chrono::hours(24);
};

struct KeptCreateIds {
    Json ids;
    Instant firstAt;
};

// The ids of this create: the kept ones when it repeats the unconfirmed one
// within its window (at or after its first moment), else freshIds(), kept.
KeptCreateIds keepCreateIds(MainDatabase& database, const KeptCreate& create, const std::function<Json()>& freshIds);

// After the send: no failure or a definite refusal drops the kept ids (the
// refusal is raised again); any other failure keeps them and raises
// UnconfirmedCreateError with `unconfirmedText`.
void settleKeptCreate(MainDatabase& database, const std::string& name, const std::exception_ptr& failure,
                      const std::string& unconfirmedText);

}  // namespace nurv
