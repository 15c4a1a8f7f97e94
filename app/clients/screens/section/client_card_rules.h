#pragma once
// The client card view's rules: the short passport, the photo counts and
// their summary line, the photo panel's placement for a width and the
// blacklist banner's last line.

#include "cache/records/client_record.h"
#include "core/records/client_photo_outbox_row.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// "Серия и номер: 4510 123456 …" gives "4510 123456"; else the trimmed text,
// cut to 39 characters and "…" when longer than 40.
std::string shortPassportText(const std::optional<std::string>& passport);

struct ClientPhotoCounts {
    int total = 0;
    int server = 0;
    int local = 0;
    int pending = 0;
};
bool isServerClientPhoto(const ClientPhotoOutboxRow& row);
ClientPhotoCounts clientPhotoCounts(const ClientRecord& client, const std::vector<ClientPhotoOutboxRow>& rows);
std::string clientPhotoSummaryText(const ClientPhotoCounts& counts, bool photosLoading);

// The photo panel beside the details from 720 points on (0.36 of the width
// within 260..380, 360 high, 300 below 960), else above them, 280 high.
struct ClientCardPlacement {
    bool sideBySide = false;
    int photoWidth = 0;  // 0: the full width
    int photoHeight = 0;
};
ClientCardPlacement clientCardPlacement(int availableWidth);

// The banner's last line: the pending change, else the update time; empty
// when neither.
std::string clientBlacklistBannerNote(const ClientRecord& client);

// The stored passport is shown read-only to a non-administrator.
bool isPassportLocked(const std::optional<ClientRecord>& client, bool administrator);

}  // namespace nurv
