#pragma once
// The mark of a gallery tile whose photo failed to load: the drawn broken
// picture in the muted text colour, centred in the tile's picture area, so
// that it is not stretched across the tile.

#include <QIcon>
#include <QSize>

namespace nurv {

QIcon brokenPhotoTileIcon(QSize pictureArea);

}  // namespace nurv
