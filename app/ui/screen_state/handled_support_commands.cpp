#include "ui/screen_state/handled_support_commands.h"

#include <algorithm>

namespace nurv {

bool HandledSupportCommands::handled(const std::string& commandId) const {
    return std::find(handled_.begin(), handled_.end(), commandId) != handled_.end();
}

bool HandledSupportCommands::begin(const std::string& commandId) {
    if (executing(commandId) || handled(commandId)) return false;
    executing_.insert(commandId);
    return true;
}

void HandledSupportCommands::finish(const std::string& commandId) {
    executing_.erase(commandId);
    if (!handled(commandId)) handled_.push_back(commandId);
    while (handled_.size() > limit) handled_.pop_front();
}

}  // namespace nurv
