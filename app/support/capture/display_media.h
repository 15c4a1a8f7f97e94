#pragma once
// What capture needs of the WebRTC stack: its list of capture sources and
// its display-media request. The stack's implementation is handed in by
// the host program; tests use a recording fake.

#include "core/base/json.h"
#include "support/remote_session_interfaces.h"

#include <QCoroTask>

#include <memory>
#include <string>
#include <vector>

namespace nurv {

enum class CaptureSourceType { screen, window };

struct CaptureSource {
    std::string id;
    std::string name;
    CaptureSourceType type = CaptureSourceType::screen;
};

class DisplayMediaSources {
public:
    virtual ~DisplayMediaSources() = default;
    // The sources of the given kind that the stack lists.
    virtual QCoro::Task<std::vector<CaptureSource>> listCaptureSources(CaptureSourceType type) = 0;
    // A stream for the constraints (their "video"."deviceId"."exact" names
    // the source); raises when the stack cannot open one.
    virtual QCoro::Task<std::shared_ptr<RemoteMediaStream>> getDisplayMedia(Json constraints) = 0;
};

}  // namespace nurv
