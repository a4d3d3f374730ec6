#pragma once

#include "CustomerListLogic.h"
#include "TouchPicture.h"
#include "TouchTileStrip.h"

#include <vector>

struct TavloContext;

// The touch courier list, picked by touch or by the courier's card. A database failure is
// logged and leaves the list as it was. UI thread.
class UCPorterSelector : public TouchTileStrip
{
    Q_OBJECT
public:
    explicit UCPorterSelector(TavloContext& ctx, QWidget* parent = nullptr);

    qint32 SelectedPorter() const;
    int ListLength() const { return int(m_list.size()); }
    void LoadPorters(const QString& searchText);
    // A courier's card: PorterClicked with the courier, then DoubleClick; an unknown card does nothing.
    void CardScanned(const QString& code);

signals:
    void PorterClicked(qint32 employee);

protected:
    int tileCount() const override { return int(m_list.size()); }
    void drawTile(QImage& canvas, int index, QPoint corner, bool selected) const override;

private:
    TavloContext& m_ctx;
    std::vector<CustomerListLogic::Porter_Entry> m_list;
    TouchPicture m_courier;
};
