/*
 * Draws a light touch button into an image, layer by layer: background cut-out, rounded frame,
 * caption, icon. The setters store their value and draw again at once, and `draw` picks the
 * colours and the pressed shift from the face it is given.
 */
#include "UCWButton.h"

#include "ScreenRoutines.h"
#include "TouchLayout.h"

#include <QFontMetricsF>
#include <QPainter>

UCWButton::UCWButton(QWidget* parent) : TouchButton(parent, Qt::white, Qt::white)
{
    // The base constructor cannot reach this override, so the first face is drawn here.
    draw(Face::Normal);
}

void UCWButton::Set_Background(const QImage& picture, int x, int y)
{
    if (picture.isNull())
        return;
    // Cut at the button's present size, so the geometry has to be set first; a later resize does
    // not cut it anew.
    m_background = picture.copy(x, y, std::max(width(), 1), std::max(height(), 1)).convertToFormat(QImage::Format_RGB32);
    draw(Face::Normal);
}

void UCWButton::SetCaption(const QString& caption)
{
    m_caption = caption;
    draw(restingFace());
}

void UCWButton::SetIcon(const QString& iconFolder, const QString& fileName, bool fullIcon)
{
    m_fullIcon = fullIcon;
    m_icon.Load(iconFolder, fileName);
    draw(restingFace());
}

void UCWButton::draw(Face face)
{
    QImage& img = newFace();
    const int w = img.width(), h = img.height();
    if (!m_background.isNull())
        QPainter(&img).drawImage(0, 0, m_background);
    const QColor border = face == Face::Pressed ? QColor(154, 154, 154) : QColor(208, 208, 208);
    const QColor fill = face == Face::Pressed ? QColor(208, 208, 208)
        : face == Face::Disabled              ? QColor(224, 224, 224)
                                              : m_colour;
    // The rounded corners keep the background's pixels.
    ScreenRoutines::Draw_Panel_Frame(img, -1, -1, w + 1, h + 1, border, fill);
    const bool hasCaption = !m_caption.isEmpty();
    if (hasCaption) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(9);
        const QFontMetricsF metrics(font);
        const int offset = face == Face::Pressed ? 1 : 0;
        // A caption 50 wide on a button of 110 starts at x 30, or 31 while pressed.
        const int x = TouchLayout::Round_Even((w - metrics.horizontalAdvance(m_caption)) / 2) + offset;
        const int y = TouchLayout::Round_Even(h - 18) + offset;
        QPainter p(&img);
        p.setFont(font);
        // Set_Background draws the normal face whatever the state, so m_disabled is needed to keep
        // the caption grey then.
        p.setPen(face == Face::Disabled || m_disabled ? QColor(144, 144, 144) : QColor(Qt::black));
        p.drawText(QPointF(x, y + metrics.ascent()), m_caption);
    }
    m_icon.Draw(img, TouchLayout::Light_Button_Icon(w, h, m_fullIcon, hasCaption, face == Face::Pressed),
                face == Face::Disabled);
}
