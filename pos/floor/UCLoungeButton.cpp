/*
 * Paints a lounge button as a framed panel with a white caption, lighter while pressed. A new
 * caption or icon redraws the resting face at once, while new totals are only stored.
 */
#include "UCLoungeButton.h"

#include "ScreenRoutines.h"

#include <QFontMetricsF>
#include <QPainter>

UCLoungeButton::UCLoungeButton(QWidget* parent) : TouchButton(parent, QColor(70, 70, 70), Qt::black)
{
    // The base constructor cannot reach this class's draw, so the first face is made here.
    draw(Face::Normal);
}

void UCLoungeButton::SetCaption(const QString& caption)
{
    // An unchanged caption costs no redraw.
    if (caption == m_caption)
        return;
    m_caption = caption;
    draw(restingFace());
}

void UCLoungeButton::SetBackGolor(const QColor& colour)
{
    SetBackColor(colour);
}

void UCLoungeButton::set_Totals(int total, int free, int occupied)
{
    m_total = total;
    m_free = free;
    m_occupied = occupied;
}

void UCLoungeButton::SetIcon(const QString& iconFolder, const QString& fileName)
{
    m_icon.Load(iconFolder, fileName);
    draw(restingFace());
}

void UCLoungeButton::draw(Face face)
{
    QImage& img = newFace();
    const bool pressed = face == Face::Pressed;
    ScreenRoutines::Draw_Panel_Frame(img, -1, -1, img.width() + 1, img.height() + 1,
                                     pressed ? QColor(240, 240, 240) : QColor(154, 154, 154),
                                     pressed ? QColor(208, 208, 208) : m_colour);
    if (m_caption.isEmpty())
        return;
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(14);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::white);
    // drawText takes the baseline, so adding the ascent puts the top of the text at 6.
    p.drawText(QPointF(10, 6 + QFontMetricsF(font).ascent()), m_caption);
}
