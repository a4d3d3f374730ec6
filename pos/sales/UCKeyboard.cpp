/*
 * Paints an on-screen keyboard into m_canvas and turns touches into key events for a target
 * widget. redraw composes background, border and keys, and paintEvent only copies the result. A
 * press draws one key as pressed and keeps its index in m_pressed; the release posts the stroke
 * and draws the key normally again. The dialog at the end is a fixed-size window around one
 * borderless keyboard.
 */
#include "UCKeyboard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

UCKeyboard::UCKeyboard(QWidget* parent) : QWidget(parent)
{
    setFixedSize(TouchLayout::kKeyboardWidth, TouchLayout::kKeyboardHeight);
    // The canvas is opaque and covers the whole fixed size, so Qt need not clear the widget before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Prepare_Keyboard();
}

void UCKeyboard::Set_Icon_Folder(const QString& folder)
{
    m_iconFolder = folder;
    m_keyFace.Load(folder, QStringLiteral("sButtonBG.png"));
    redraw();
}

void UCKeyboard::ClearBorder()
{
    m_border = false;
    redraw();
}

void UCKeyboard::Set_Container(const QImage* container, int top, int left)
{
    // Only the pointer is kept and each redraw reads it, so the image must outlive its use here;
    // null gives a plain black ground.
    m_container = container;
    m_top = top;
    m_left = left;
    Prepare_Keyboard();
}

void UCKeyboard::Prepare_Keyboard()
{
    m_keys = TouchLayout::Prepare_Keyboard();
    // The pressed index refers to the key table just replaced, so it is dropped with it.
    m_pressed = -1;
    redraw();
}

void UCKeyboard::redraw()
{
    m_canvas = QImage(TouchLayout::kKeyboardWidth, TouchLayout::kKeyboardHeight, QImage::Format_RGB32);
    m_canvas.fill(Qt::black);
    if (m_container && !m_container->isNull()) {
        QPainter p(&m_canvas);
        p.drawImage(0, 0, *m_container, m_left, m_top);
    }
    if (m_border) {
        QPainter p(&m_canvas);
        p.setPen(Qt::white);
        // A one-pixel pen draws one pixel beyond the given width and height, hence the minus 1 to
        // keep the right and bottom edges visible.
        p.drawRect(0, 0, m_canvas.width() - 1, m_canvas.height() - 1);
    }
    for (int i = 0; i < int(m_keys.size()); ++i)
        Draw_Key(i, false);
    update();
}

void UCKeyboard::Draw_Key(int index, bool pressed)
{
    const TouchLayout::Key_Record& k = m_keys[size_t(index)];
    const QRect r = k.rect;
    // QRect::right() is left + width - 1, so the face is 3 pixels smaller than the key: one 60
    // wide at x 10 has right 69 and a face of 57.
    QRect face(r.left(), r.top(), r.right() - r.left() - 2, r.bottom() - r.top() - 2);
    if (m_keyFace.isEmpty()) {
        QPainter p(&m_canvas);
        p.fillRect(face, pressed ? QColor(90, 90, 90) : QColor(48, 48, 48));
    } else {
        // The face picture is the same in both states; only the caption, moved from 4 to 6 pixels,
        // shows the press.
        m_keyFace.Draw(m_canvas, face);
    }
    QPainter p(&m_canvas);
    QFont font(k.font);
    font.setPointSizeF(20.25);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    const int shift = pressed ? 6 : 4;
    p.drawText(QRect(r.left() + shift, r.top() + shift, face.width(), face.height()), Qt::AlignLeft | Qt::AlignTop,
               k.caption);
    update();
}

void UCKeyboard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_canvas);
}

void UCKeyboard::resizeEvent(QResizeEvent*)
{
    redraw();
}

void UCKeyboard::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    m_pressed = -1;
    for (int i = 0; i < int(m_keys.size()); ++i) {
        // Each key is tested as a list of one, so a hit comes back as index 0 and the loop
        // variable names the key.
        if (TouchLayout::Key_At({m_keys[size_t(i)]}, pos) == 0) {
            Draw_Key(i, true);
            m_pressed = i;
        }
    }
}

void UCKeyboard::mouseReleaseEvent(QMouseEvent*)
{
    // The key marked at press time is sent, wherever the finger is lifted.
    if (m_pressed < 0)
        return;
    const TouchLayout::Key_Stroke stroke = TouchLayout::Key_Stroke_For(m_keys[size_t(m_pressed)]);
    if (m_target) {
        m_target->setFocus();
        const Qt::KeyboardModifiers mods = stroke.shift ? Qt::ShiftModifier : Qt::NoModifier;
        // postEvent takes ownership of the events, which is why they are on the heap, and delivers
        // them after this handler has returned.
        QCoreApplication::postEvent(m_target, new QKeyEvent(QEvent::KeyPress, stroke.qtKey, mods, stroke.text));
        QCoreApplication::postEvent(m_target, new QKeyEvent(QEvent::KeyRelease, stroke.qtKey, mods, stroke.text));
    }
    Draw_Key(m_pressed, false);
    m_pressed = -1;
}

FormKeyboard::FormKeyboard(const QString& iconFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Ekran Klavyesi"));
    setFixedSize(881, 243);
    setStyleSheet(QStringLiteral("background: black;"));
    UCKeyboard1 = new UCKeyboard(this);
    UCKeyboard1->Set_Icon_Folder(iconFolder);
    UCKeyboard1->ClearBorder();
    UCKeyboard1->Prepare_Keyboard();
    UCKeyboard1->move(0, 0);
}
