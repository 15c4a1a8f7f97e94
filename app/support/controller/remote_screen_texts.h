#pragma once
// What the remote screen shows for the state it is in: the title by what
// the session shares (the application window or the whole desktop), the
// session number, the body's title and text by the first rule that applies,
// the active view's bar and notice line, and the minimized bar's line.

#include "support/remote_session_notifier.h"
#include "support/remote_support_records.h"

#include <optional>
#include <string>

namespace nurv {

// What the texts are read from.
struct RemoteScreenFacts {
    RemoteSupportSession session;
    std::optional<std::string> pendingNote;
    std::optional<std::string> connectionError;
    bool starting = false;
    bool hasController = false;
    RemoteSessionPhase phase = RemoteSessionPhase::idle;
    std::string statusText;
    std::optional<std::string> detailText;
    // Why the session ended, once it has.
    std::optional<RemoteSessionEndReason> endReason;
    bool videoUsable = false;
};

enum class RemoteScreenBodyKind { message, active };

// Why the point computer ended a session, as its end reason tells the
// super-administrator, in lower case to follow the status.
std::string remoteSideEndReasonText(RemoteSessionEndReason reason);

struct RemoteScreenBody {
    RemoteScreenBodyKind kind = RemoteScreenBodyKind::message;
    std::string title;
    std::string text;
    bool spinner = false;
    // Shown in red below a waiting text.
    std::optional<std::string> note;
};

// A session that shares the whole desktop of the point computer.
bool isRemoteDesktopSession(const RemoteSupportSession& session);

// "Удалённая поддержка — окно NURV", or "— рабочий стол" for the desktop.
std::string remoteScreenTitle(const RemoteSupportSession& session);
// The id trimmed and cut to its first 8 characters.
std::string remoteSessionNumber(const std::string& sessionId);
// "Сеанс " and the session number.
std::string remoteSessionNumberLine(const RemoteSupportSession& session);

RemoteScreenBody remoteScreenBody(const RemoteScreenFacts& facts);

// "УДАЛЁННАЯ ПОДДЕРЖКА АКТИВНА • " and the controller's status text.
std::string remoteScreenActiveBarText(const RemoteScreenFacts& facts);
// The detail text, else what the mouse and keys reach, else the wait for
// the video.
std::string remoteScreenNoticeLine(const RemoteScreenFacts& facts);
// The controller's status text, or the session number line without one.
std::string remoteScreenMinimizedLine(const RemoteScreenFacts& facts);

}  // namespace nurv
