#pragma once
// The caller-ID connector's status icon on the call bar: the good icon, steady, while the link
// is up with the device plugged in; otherwise the bad icon, blinking with the bar's tick. It
// draws what the connector reports and nothing else; the connector belongs to the bar.
// UI thread.

#include "TouchPicture.h"

#include <QImage>
#include <QWidget>

class HRConnector;

class HRConnectorView : public QWidget
{
    Q_OBJECT
public:
    HRConnectorView(const HRConnector& connector, const QString& iconFolder, QWidget* parent = nullptr);

    static constexpr int kWidth = 52;
    static constexpr int kHeight = 50;
    // Where the icon goes, in the control's pixels.
    static constexpr QRect kIconRect{28, 23, 24, 24};

    // Draws the face again from the connector's state.
    void DrawStatusIcon();
    // The face as last drawn.
    const QImage& image() const { return m_face; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const HRConnector& m_connector;
    TouchPicture m_good;
    TouchPicture m_bad;
    QImage m_face;
};
