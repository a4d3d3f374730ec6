#pragma once

#include "TouchPicture.h"

#include <QColor>
#include <QImage>
#include <QWidget>

// What the two touch buttons share: caption, icon, face colour and the disabled flag, a kept
// face image redrawn on every change and resize, and the press and release of the left button
// (pressed face, then the normal face and Clicked), ignored while disabled.
class TouchButton : public QWidget
{
    Q_OBJECT
public:
    void Disable();
    void Enable();
    void SetBackColor(const QColor& colour);

    QString caption() const { return m_caption; }
    bool isDisabledFlag() const { return m_disabled; }
    const QImage& face() const { return m_face; }

signals:
    void Clicked();

protected:
    enum class Face { Normal, Pressed, Disabled };
    TouchButton(QWidget* parent, QColor faceColour, QColor background);
    // Draws the face into the kept image (made fresh by newFace) and repaints.
    virtual void draw(Face face) = 0;
    Face restingFace() const { return m_disabled ? Face::Disabled : Face::Normal; }
    // A new face image of the widget's size, cleared to the background colour.
    QImage& newFace();

    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

    QString m_caption = QStringLiteral(" ");
    QColor m_colour;
    bool m_disabled = false;
    TouchPicture m_icon;

private:
    QColor m_background;
    QImage m_face;
};
