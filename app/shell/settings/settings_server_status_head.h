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
