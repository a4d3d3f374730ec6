#pragma once

#include <QColor>

class QPainter;

// The drawing helpers of ModuleGeneral; they need a painter, so they live apart from the core.
namespace ModuleGeneral {

// Shrinks the rectangle by one pixel on every side (the caller's values change), then fills
// it with `back` and outlines it with `fore`. The further colour is not used.
void Draw_Panel_Frame(QPainter& painter, int& left, int& top, int& width, int& height, const QColor& fore,
                      const QColor& back, const QColor& further = {});

} // namespace ModuleGeneral
