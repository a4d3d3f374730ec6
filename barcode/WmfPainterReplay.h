#pragma once

#include <QRect>

#include <cstdint>
#include <vector>

class QPainter;

// Plays a metafile written by this library onto a painter, the way a device context plays
// it: the metafile's window (its SetWindowOrg/SetWindowExt records) is mapped onto
// `viewport`, given in the painter's coordinates. Understands the records that the library
// writes and refuses any other. Rectangles are filled with the brush and framed inside with
// the pen (at least one pixel wide); text is drawn turned by its font's escapement, without
// a background box. Needs a QGuiApplication (fonts). Leaves the painter's state as it found
// it. False, with nothing drawn, when the bytes are not such a metafile.
namespace zebrik {

bool Play_Metafile(QPainter& painter, const std::vector<uint8_t>& bytes, const QRect& viewport);

} // namespace zebrik
