#pragma once

#include "DesignerLogic.h"

#include <QPointF>
#include <QWidget>
#include <functional>
#include <memory>

// The designer's A4 page: the design drawn at 3.78 pixels per millimetre on ivory, the dotted
// crosshair following the pointer, and the mouse handed on in millimetres. Reads the logic it
// is given (not owned); used on the UI thread.
class DesignPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kPxPerMm = 3.78;
    static constexpr int kWidthMm = 210;
    static constexpr int kHeightMm = 297;

    DesignPage(const PrintForms::DesignerLogic& logic, QWidget* parent = nullptr);
    ~DesignPage() override;

    // The pixel of a point in millimetres, and back.
    static QPoint Pixel(QPointF mm);
    static QPointF Millimetres(QPointF px);

signals:
    void Pressed(QPointF mm);
    void Moved(QPointF mm);
    void Released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const PrintForms::DesignerLogic& m_logic;
    std::unique_ptr<PrintForms::Font_Measure> m_measure;
    QPointF m_pointer{-1, -1};
};
