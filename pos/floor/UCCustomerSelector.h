#pragma once

#include "CustomerListLogic.h"
#include "TouchPicture.h"
#include "TouchTileStrip.h"

struct TavloContext;

// The touch customer list: tiles of customers found by free text, an exact number or a
// loyalty id. A database failure of a load is logged and leaves the list as it was. UI thread.
class UCCustomerSelector : public TouchTileStrip
{
    Q_OBJECT
public:
    explicit UCCustomerSelector(TavloContext& ctx, QWidget* parent = nullptr);

    // The selected customer's key; -1 when none.
    qint32 SelectedCustomer() const;
    int ListLength() const { return int(m_list.size()); }
    const CustomerListLogic::Customers& entries() const { return m_list; }
    void LoadCustomers(const QString& searchText);
    // True when the code belongs to exactly one customer, who becomes selected (DoubleClick).
    bool LoyalityCardCheck(const QString& code);

signals:
    void CustomerClicked(qint32 customer);

protected:
    int tileCount() const override { return int(m_list.size()); }
    void drawTile(QImage& canvas, int index, QPoint corner, bool selected) const override;

private:
    TavloContext& m_ctx;
    CustomerListLogic::Customers m_list;
    TouchPicture m_customer, m_home, m_phone;
};
