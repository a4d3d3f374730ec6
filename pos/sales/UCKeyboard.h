#pragma once

#include "TouchLayout.h"
#include "TouchPicture.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>

// The on-screen Turkish keyboard. A touched key is posted to the target control as a key
// press and release with its character; the keyboard leaves Caps Lock as it is and sends
// letters in upper case itself.
class UCKeyboard : public QWidget
{
    Q_OBJECT
public:
    explicit UCKeyboard(QWidget* parent = nullptr);

    void SetTargetObject(QWidget* target) { m_target = target; }
    void ClearBorder();
    void Set_Container(const QImage* container, int top, int left);
    void Prepare_Keyboard();
    void Set_Icon_Folder(const QString& folder);

    const std::vector<TouchLayout::Key_Record>& keys() const { return m_keys; }
    int pressedKey() const { return m_pressed; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void Draw_Key(int index, bool pressed);
    void redraw();

    std::vector<TouchLayout::Key_Record> m_keys;
    int m_pressed = -1;
    QPointer<QWidget> m_target;
    const QImage* m_container = nullptr;
    int m_top = 0, m_left = 0;
    bool m_border = true;
    QString m_iconFolder;
    TouchPicture m_keyFace;
    QImage m_canvas;
};

class FormKeyboard : public QDialog
{
    Q_OBJECT
public:
    explicit FormKeyboard(const QString& iconFolder, QWidget* parent = nullptr);
    UCKeyboard* UCKeyboard1;
};
