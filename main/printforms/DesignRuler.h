#pragma once

#include <QWidget>

// A millimetre ruler beside the designer's page: a blue tick every millimetre, a red one with
// the centimetres every ten. Moves with the page's scroll bar. Used on the UI thread.
class DesignRuler : public QWidget
{
    Q_OBJECT
public:
    DesignRuler(Qt::Orientation orientation, int lengthMm, QWidget* parent = nullptr);

    // The page's scroll position in pixels: the ruler moves by minus it.
    void setOffset(int px);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    int m_lengthMm;
    int m_offset = 0;
};
