#pragma once
// The status line at the top of the settings profile screen: whether the
// screen works on the server's current copy, its status message, the
// published version and a reload.

#include <QFrame>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

// A published version of the settings: its number and its digest, each
// possibly unknown.
struct SettingsVersionMark {
    std::optional<std::int64_t> revision;
    std::optional<std::string> digest;
};

// True when a local draft exists, the server's copy is loaded and the draft
// was made from another published version: the numbers differ, the digests
// differ, or only one of the two is known.
bool settingsDraftConflicts(bool hasDraft, bool loaded, const SettingsVersionMark& draftBase,
                            const SettingsVersionMark& server);

class SettingsServerStatusHead : public QFrame {
    Q_OBJECT
public:
    SettingsServerStatusHead(bool loaded, bool versionConflict, const QString& statusText,
                             std::optional<std::int64_t> version, std::function<void()> onRefresh,
                             QWidget* parent = nullptr);

    bool attention() const { return attention_; }

private:
    bool attention_;
};

}  // namespace nurv
