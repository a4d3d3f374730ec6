#pragma once

#include "TouchPicture.h"

#include <QImage>
#include <QWidget>

// The digit keys of the PIN panel, drawn as the on-screen keyboard draws its keys (the key
// face picture, white caption, the caption moving when pressed). A touch on a key raises
// KeyTouched with the key's index in PinPadLogic::Keys() when the finger is lifted; a touch
// in a gap does nothing.
class UCPinPad : public QWidget
{
    Q_OBJECT
public:
    explicit UCPinPad(QWidget* parent = nullptr);
    // Loads the key face from the icon folder; without it the keys are plain dark faces.
    void Set_Icon_Folder(const QString& folder);
    // The middle of key `index` on the pad, where a finger touches it.
    static QPoint Key_Centre(int index);
    int pressedKey() const { return m_pressed; }

signals:
    void KeyTouched(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void redraw();
    void Draw_Key(int index, bool pressed);

    TouchPicture m_keyFace;
    QImage m_canvas;
    int m_pressed = -1;
};
