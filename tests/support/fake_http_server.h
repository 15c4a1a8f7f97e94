#pragma once
// The fake server of the tests: the loopback server that the stand-in server
// answers through too, under the names the tests use. Each test scripts its
// answers per route or as a queue and reads back every request; the shapes
// of the organization's answers come from server_answers/server_answers.h.

#include "server_answers/loopback_http_server.h"
#include "server_answers/server_answers.h"

namespace nurv::testing {

using FakeHttpServer = serving::LoopbackHttpServer;
using RecordedRequest = serving::ServerRequest;
using FakeResponse = serving::ServerResponse;
using serving::MultipartPart;
using serving::RandomFailureCounts;
using serving::RandomFailures;

}  // namespace nurv::testing
