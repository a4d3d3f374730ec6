#include "ModuleGeneralUi.h"

#include <QPainter>

namespace ModuleGeneral {

void Draw_Panel_Frame(QPainter& painter, int& left, int& top, int& width, int& height, const QColor& fore,
                      const QColor& back, const QColor&)
{
    left += 1;
    top += 1;
    width -= 2;
    height -= 2;
    painter.save();
    painter.setPen(fore);
    painter.setBrush(back);
    painter.drawRect(left, top, width, height);
    painter.restore();
}

} // namespace ModuleGeneral
