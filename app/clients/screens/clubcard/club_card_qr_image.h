#pragma once
// The server's QR code document drawn as an image. Only a self-contained
// document is drawn: every reference in it points into the document ("#…")
// or is a "data:" address, and it holds no script or foreign content.

#include <QImage>

#include <string>

namespace nurv {

bool isSelfContainedSvg(const std::string& svg);
// The QR drawn square on white at `side` pixels; a null image when the
// document is not self-contained or does not draw.
QImage drawClubCardQr(const std::string& svg, int side);

}  // namespace nurv
