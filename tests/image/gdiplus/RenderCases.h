#pragma once

#include "DrawingReference.h"

#include <QImage>

#include <string>
#include <vector>

class c32bppDIB;

// The table of Render cases drawn onto an opaque image (QImage::Format_RGB32) through a
// painter, and the expected pictures made from the plain reference of DrawingReference.cpp.
// The expected pictures are kept as PNG files in tests/image/render/, one per case, written
// once by make_render_fixtures (MakeRenderFixtures.cpp) from ExpectedImage.
namespace RenderCases {

struct Case {
    std::string name;
    DrawRef::RenderArgs args;
    bool smooth = false;          // HighQualityInterpolation
    bool halfTone = true;         // Render's SetHalfTone
    bool linear = false;          // the sampler the drawing scales and turns with
    bool shadowFirst = false;     // RenderDropShadow_JIT at (8, 10) before the picture
};

std::vector<Case> Cases();

// The picture drawn (24 x 16, every kind of alpha) and the background (64 x 48).
DrawRef::Picture Source();
DrawRef::Picture BackgroundPicture();

QImage ToImage(const DrawRef::Picture& picture);  // opaque: Format_RGB32
DrawRef::Picture FromImage(const QImage& image);  // alpha 255

// The reference's drawing of a case onto the background.
QImage ExpectedImage(const Case& c);
// The case drawn by c32bppDIB::Render (own engine, the toolkit bridge switched off) onto the
// background through a painter and a PainterSurface.
QImage RenderedImage(const Case& c);

} // namespace RenderCases
