#pragma once
// The paths the stand-in server answers, over the organisation's state: the
// server's health, sign-in and sessions, device registration, the reference
// bootstrap, the change feed with its acknowledgement and snapshot, the push
// and the command submit, features, users and categories; its own control
// paths that take it offline and back and move its clock forward; a JSON
// problem for any other path.
// Every request goes to the request log (method and path, one a line) and
// every answer carries the demo epoch header.

#include "server_answers/loopback_http_server.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace nurv::standin {

class StandinState;
class StandinSigningKey;

inline constexpr const char* kStandinOfflinePath = "/standin/control/offline";
inline constexpr const char* kStandinOnlinePath = "/standin/control/online";
// POST {"failing": true|false}: while failing, every delivery of the send
// queue (the legacy push and the operations' submit) is answered 500, as a
// server that takes the connection and cannot apply anything.
inline constexpr const char* kStandinFailDeliveriesPath = "/standin/control/fail-deliveries";
// {"now": UTC text}: the stand-in's clock moves forward to that instant.
inline constexpr const char* kStandinClockPath = "/standin/control/clock";

class StandinClock;

// "METHOD /pattern" of every path the stand-in serves ("{}" stands for one
// path segment), from the same table that answers them.
std::vector<std::string> standinServedPaths(StandinState& state, const std::filesystem::path& requestLog,
                                            const Clock& clock);

// The answer of the stand-in's paths to one request, as installed below (a
// caller that has no socket, as the rights tests, asks it directly).
using StandinAnswerer = std::function<serving::ServerResponse(const serving::ServerRequest&)>;
StandinAnswerer standinAnswerer(StandinState& state, const std::filesystem::path& requestLog, const Clock& clock,
                                const StandinSigningKey* signingKey = nullptr, StandinClock* movableClock = nullptr);

// Routes every path of `server` to `state`; `requestLog` is appended to.
// With a signing key the signed paths publish the demo organisation's
// signed settings and rules; the key must outlive the server. With a
// movable clock (the one `clock` reads) the clock's control path moves it.
void installStandinRoutes(serving::LoopbackHttpServer& server, StandinState& state,
                          const std::filesystem::path& requestLog, const Clock& clock,
                          const StandinSigningKey* signingKey = nullptr, StandinClock* movableClock = nullptr);

}  // namespace nurv::standin
