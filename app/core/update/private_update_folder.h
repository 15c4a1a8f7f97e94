#pragma once
// The folders an update works in (the download folder and the hand-off
// folder) lie in the shared temporary folder, so they are made afresh and
// for this user alone: another local user must not be able to place or swap
// the installer there.

#include <filesystem>

namespace nurv {

// Makes `folder` (its parent must exist) new and owner-only (mode 0700). A
// folder of this user that is already there is deleted first with
// everything in it. Something at that path that belongs to another user,
// and a folder that appears again before it is made, are left alone and
// refused with an AppError; other failures raise an OperatingSystemError.
void makeFreshPrivateFolder(const std::filesystem::path& folder);

}  // namespace nurv
