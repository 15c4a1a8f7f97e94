#pragma once
// The user's API check (the title bar's connection indicator, the quick
// action "Проверить API") as one guarded action: nothing while another one
// runs.

#include "shell/state/api_health_probe.h"

#include <QCoroTask>

namespace nurv {

class AppShellState;

QCoro::Task<void> checkApiConnectionGuarded(AppShellState* shell, HealthRequest request);

}  // namespace nurv
