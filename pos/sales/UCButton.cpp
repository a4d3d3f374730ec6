#include "UCButton.h"

#include "ScreenRoutines.h"
#include "TouchLayout.h"

#include <QFontMetricsF>
#include <algorithm>
#include <QPainter>

UCButton::UCButton(QWidget* parent) : TouchButton(parent, QColor(70, 70, 70), Qt::black)
{
    draw(Face::Normal);
}

void UCButton::SetCaption(const QString& caption)
{
    m_caption = caption;
    draw(Face::Normal);
}

void UCButton::SetIcon(const QString& iconFolder, const QString& fileName)
{
    m_icon.Load(iconFolder, fileName);
    draw(Face::Normal);
}

void UCButton::draw(Face face)
{
    QImage& img = newFace();
    const int w = img.width(), h = img.height();
    const QColor fill = face == Face::Pressed ? QColor(208, 208, 208) : m_colour;
    ScreenRoutines::Draw_Panel_Frame(img, -1, -1, w + 1, h + 1, QColor(154, 154, 154), fill);
    if (face == Face::Normal || !m_caption.isEmpty()) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(9);
        const QFontMetricsF metrics(font);
        // A tall button's icon grows past x 40: its caption starts beside the icon, not under it.
        const int left = m_icon.isEmpty() ? 40 : std::max(40, TouchLayout::Dark_Button_Icon(w, h, true).right() + 7);
        const QStringList lines = TouchLayout::Wrap_Caption(m_caption, ScreenRoutines::Measure_With(metrics), w - left);
        const double lineHeight = metrics.height();
        double top = TouchLayout::Round_Even((h - lineHeight * lines.size()) / 2) + 1;
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::white);
        for (const QString& line : lines) {
            p.drawText(QPointF(left, top + metrics.ascent()), line);
            top += lineHeight;
        }
    }
    m_icon.Draw(img, TouchLayout::Dark_Button_Icon(w, h, face != Face::Normal), face == Face::Disabled);
}
