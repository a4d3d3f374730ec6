/*
 * Shows couriers as tiles on a touch strip and reports a choice, made by touch or by card, through
 * PorterClicked with the courier's Sequence. The strip draws from the list by index, so
 * LoadPorters replaces the list first and resets the strip after it. A scanned card is looked up
 * in the database, not in the loaded list.
 */
#include "UCPorterSelector.h"

#include "DbError.h"
#include "ModuleGeneral.h"
#include "ScreenRoutines.h"
#include "TavloContext.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>

UCPorterSelector::UCPorterSelector(TavloContext& ctx, QWidget* parent) : TouchTileStrip(290, 60, parent), m_ctx(ctx)
{
    connect(this, &TouchTileStrip::TileReleased, this, [this](int i) { emit PorterClicked(m_list[size_t(i)].Sequence); });
    m_courier.Load(ctx.Icon_Folder, QStringLiteral("Courier.png"));
}

qint32 UCPorterSelector::SelectedPorter() const
{
    const int i = selectedIndex();
    // The bounds check also covers an index left over from a longer list.
    return i >= 0 && i < int(m_list.size()) ? m_list[size_t(i)].Sequence : -1;
}

void UCPorterSelector::LoadPorters(const QString& searchText)
{
    if (!m_ctx.DB_Connection)
        return;
    try {
        m_list = CustomerListLogic::Load_Porters(m_ctx.db(), searchText);
    } catch (const DbError& e) {
        ModuleGeneral::Write_Log(m_ctx, QStringLiteral("UCPorterSelector.LoadPorters()"), 0, e.message());
        return;
    }
    reset();
    // 0 stands for no courier: the old choice went with the old list.
    emit PorterClicked(0);
}

void UCPorterSelector::CardScanned(const QString& code)
{
    qint32 found = -1;
    try {
        found = CustomerListLogic::Porter_By_Card(m_ctx.db(), code);
    } catch (const DbError& e) {
        ModuleGeneral::Write_Log(m_ctx, QStringLiteral("UCPorterSelector.CardScanned()"), 0, e.message());
        return;
    }
    if (found <= 0)
        return;
    emit PorterClicked(found);
    // Lets events queued by the first signal run before DoubleClick follows; other waiting input
    // is handled here too.
    QCoreApplication::processEvents();
    emit DoubleClick();
}

void UCPorterSelector::drawTile(QImage& canvas, int index, QPoint corner, bool selected) const
{
    ScreenRoutines::Draw_Panel_Frame(canvas, corner.x(), corner.y(), 288, 58,
                                     selected ? QColor(214, 214, 214) : QColor(208, 208, 208),
                                     selected ? QColor(208, 208, 208) : QColor(250, 250, 250));
    m_courier.Draw(canvas, QRect(corner + QPoint(6, 6), QSize(32, 32)));
    QFont bold = font();
    bold.setPointSize(14);
    bold.setBold(true);
    QString name = m_list[size_t(index)].Name;
    while (!name.isEmpty() && name.front().isSpace())
        name.remove(0, 1);
    QPainter p(&canvas);
    p.setFont(bold);
    p.setPen(QColor(80, 170, 170));
    // 48 + 240 = 288, so the fitted name ends at the frame's right edge.
    p.drawText(QRect(corner + QPoint(48, 6), QSize(240, 30)), Qt::AlignLeft | Qt::AlignTop,
               ScreenRoutines::Fit_Text(name, ScreenRoutines::Measure_With(QFontMetricsF(bold)), 240));
}
