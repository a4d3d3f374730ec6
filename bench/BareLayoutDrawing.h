#pragma once

#include "PrintLayout.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

// The reference side of the printed-form benchmarks: a finished layout's texts, fonts and boxes
// drawn with a bare QPainter at `pxPerMm`, no layout work.
inline void Bare_Draw(QPainter& p, const PrintForms::Layout& l, double pxPerMm)
{
    using PrintForms::Draw_Command;
    const double scale = pxPerMm * 25.4 / p.device()->logicalDpiY();
    p.setPen(Qt::black);
    for (const Draw_Command& c : l.commands) {
        if (c.kind == Draw_Command::Kind::Rectangle) {
            p.drawRect(QRectF(c.box.left() * pxPerMm, c.box.top() * pxPerMm, c.box.width() * pxPerMm,
                              c.box.height() * pxPerMm));
        } else if (c.kind == Draw_Command::Kind::Text) {
            QFont f = PrintForms::Make_Font(c.font);
            f.setPointSizeF(f.pointSizeF() * scale);
            p.setFont(f);
            p.drawText(QPointF(c.box.left() * pxPerMm, c.box.top() * pxPerMm + p.fontMetrics().ascent()), c.text);
        }
    }
}
