#pragma once
// Enumerations of navigation and workspace layout, and of the application
// shell, home, search and guides.

#include "core/base/enum_text.h"

namespace nurv {

// In the order in which every walk over all sections goes.
NURV_ENUM(AppSection, home, clients, rental, bookings, inventory, repair, workshop, services, parts, shop, employees,
          payroll, schedule, superAdminCenter, users, points, settings, help, export_, diagnostics, cash, reports,
          analytics, partners);
NURV_ENUM(NurvLayoutTarget, windows, androidPhone, androidTablet);
NURV_ENUM(NurvLayoutBreakpoint, compact, standard, wide, phone, tablet);
NURV_ENUM(NurvCustomBlockType, heading, text, instruction, warning, knowledge);
NURV_ENUM(WindowsLayoutEditorSurface, editor, entry, hidden);
NURV_ENUM(Nurv3ShellConnection, checking, offline, online, signInRequired);

// In declaration order; the home screen's table has its own order.
NURV_ENUM(QuickActionId, newRental, newRepair, sellPart, takeAdvance, encashment, eveningReport, refreshLocal, loadData,
          checkUpdates, checkApi);
NURV_ENUM(Nurv3SearchKind, client, inventory, none, part, rental, repair, service);
NURV_ENUM(NurvGuideFrame, button, card, field, group, list, row);
NURV_ENUM(NurvGuideAdvance, manual, tap);
// In the order the knowledge base shows its topics.
NURV_ENUM(NurvKnowledgeCategory, gettingStarted, clients, rental, repairs, stockAndCatalogs, salesAndCash, team,
          reports, administration, settingsAndSync);

}  // namespace nurv
