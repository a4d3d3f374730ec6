/*
 * Draws the PIN keys into a kept image and turns a press and its release into one KeyTouched
 * signal. A key whose pressed look changes is drawn again by itself, and painting just copies the
 * image to the widget. The press remembers the key under the finger, and the release reports that
 * key wherever the finger is by then.
 */
#include "UCPinPad.h"

#include "PinPadLogic.h"

#include <QMouseEvent>
#include <QPainter>

UCPinPad::UCPinPad(QWidget* parent) : QWidget(parent)
{
    // The size comes first, because redraw makes the canvas from size().
    setFixedSize(PinPadLogic::Pad_Size());
    setAttribute(Qt::WA_OpaquePaintEvent);
    redraw();
}

void UCPinPad::Set_Icon_Folder(const QString& folder)
{
    m_keyFace.Load(folder, QStringLiteral("sButtonBG.png"));
    redraw();
}

QPoint UCPinPad::Key_Centre(int index)
{
    return PinPadLogic::Keys()[size_t(index)].rect.center();
}

void UCPinPad::redraw()
{
    m_canvas = QImage(size(), QImage::Format_RGB32);
    m_canvas.fill(Qt::black);
    for (int i = 0; i < int(PinPadLogic::Keys().size()); ++i)
        Draw_Key(i, i == m_pressed);
}

void UCPinPad::Draw_Key(int index, bool pressed)
{
    const PinPadLogic::Key& k = PinPadLogic::Keys()[size_t(index)];
    // The face is two pixels smaller than the key each way, which leaves a black gap on its right
    // and below.
    const QRect face(k.rect.topLeft(), k.rect.size() - QSize(2, 2));
    {
        QPainter p(&m_canvas);
        // Clearing the whole key first also removes the caption from its former, shifted or
        // unshifted, place.
        p.fillRect(k.rect, Qt::black);
    }
    if (m_keyFace.isEmpty())
        QPainter(&m_canvas).fillRect(face, pressed ? QColor(90, 90, 90) : QColor(48, 48, 48));
    else
        m_keyFace.Draw(m_canvas, face);
    QPainter p(&m_canvas);
    // Digits as large as the keyboard's; the erasing key's sign needs a font that has it, the
    // confirming key's word a smaller size to fit.
    QFont font(k.action == PinPadLogic::Action::Erase ? QStringLiteral("DejaVu Sans") : QStringLiteral("Arial"));
    font.setPointSizeF(k.action == PinPadLogic::Action::Confirm ? 12 : 20.25);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    const int shift = pressed ? 2 : 0;
    p.drawText(face.translated(shift, shift), Qt::AlignCenter, k.caption);
    update(k.rect);
}

void UCPinPad::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_canvas);
}

void UCPinPad::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_pressed = PinPadLogic::Key_At(e->position().toPoint());
    if (m_pressed >= 0)
        Draw_Key(m_pressed, true);
}

void UCPinPad::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || m_pressed < 0)
        return;
    const int key = m_pressed;
    // Cleared before the signal, so a slot that asks pressedKey() gets -1.
    m_pressed = -1;
    Draw_Key(key, false);
    emit KeyTouched(key);
}
