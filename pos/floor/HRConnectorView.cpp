/*
 * Composes the icon into an off-screen image each time the connector signals iconChanged; paint
 * events only copy that image and never ask the connector.
 */
#include "HRConnectorView.h"

#include "HRConnector.h"

#include <QPainter>

HRConnectorView::HRConnectorView(const HRConnector& connector, const QString& iconFolder, QWidget* parent)
    : QWidget(parent), m_connector(connector)
{
    setFixedSize(kWidth, kHeight);
    setToolTip(QStringLiteral("Ordolin ve Hostrel Bağlantısı"));
    m_good.Load(iconFolder, QStringLiteral("aGood.png"));
    m_bad.Load(iconFolder, QStringLiteral("aBad.png"));
    connect(&connector, &HRConnector::iconChanged, this, &HRConnectorView::DrawStatusIcon);
    // Gives the face its first content, since no signal may have come yet.
    DrawStatusIcon();
}

void HRConnectorView::DrawStatusIcon()
{
    m_face = QImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    // Wipes the previous icon; for None this black ground is the whole face.
    m_face.fill(Qt::black);
    switch (m_connector.iconShown()) {
    case HRConnector::Icon::Good:
        m_good.Draw(m_face, kIconRect);
        break;
    case HRConnector::Icon::Bad:
        m_bad.Draw(m_face, kIconRect);
        break;
    case HRConnector::Icon::None:
        break;
    }
    update();
}

void HRConnectorView::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, m_face);
}
