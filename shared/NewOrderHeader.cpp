/*
 * Stores the header of a newly created order with one parameterised INSERT into ORDERS_H. The
 * caller fills a New_Order_Header; the dates go through the connection's dialect, the money
 * through its variant form and the loyalty id through Texts, and the columns without a parameter
 * are written as literal 0 or ''.
 */
#include "NewOrderHeader.h"

#include "Database.h"
#include "Texts.h"

void Insert_New_Order_Header(Database& db, const New_Order_Header& h)
{
    const SqlDialect& d = db.dialect();
    // Values are bound by position, so the column list, the 24 question marks and the bound list
    // must change together and keep one order. The order total is worked out in Money before
    // binding: a grand total of 118 with VAT 18 stores 100.
    db.execute(
        QStringLiteral(
            "INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Action_Date, ORH_Order_Hour, "
            "ORH_Order_Minute, ORH_Target_Date, ORH_Target_Hour, ORH_Target_Minute, ORH_Delivery_Date, "
            "ORH_Delivery_Hour, ORH_Delivery_Minute, ORH_Delivery_Address, ORH_Address_Description, "
            "ORH_Order_Total, ORH_Order_VAT, ORH_Grand_Total, ORH_Toll_Collected, ORH_Total_Collected, "
            "ORH_Customer, ORH_Porter_Employee, ORH_Voucher_Sequence, ORH_PayMethod, ORH_WayBill_Number, "
            "ORH_Invoice_Number, ORH_Selected, ORH_TV_Price_Rank, ORH_Operator, ORH_Terminal, ORH_Live_Status, "
            "ORH_Common_Sequence, ORH_Status_Changed, ORH_Table_Code, ORH_Stock_Fiche, ORH_Note, ORH_ysOrderId, "
            "ORH_Note_Complaint, ORH_Cancel_Reason, ORH_Outlet_WareHouse, ORH_MDP_Sequence, ORH_MDP_Group, "
            "ORH_LoyalityId, ORH_Lat, ORH_Lon, ORH_Total_Pieces) "
            "VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, 0, 0, ?, ?, 0, 0, '', '', 0, 0, ?, ?, 0, "
            "?, 0, ?, 0, '', '', '', '', 0, 0, ?, ?, ?, ?, 0)"),
        {qlonglong(h.Sequence), h.Type, d.bindDate(h.Action_Date), h.Hour, h.Minute, d.bindDate(h.Target_Date), h.Hour,
         h.Minute, d.bindDate(h.Delivery_Date), h.Delivery_Address, h.Address_Description,
         (h.Grand_Total - h.VAT).toVariant(), h.VAT.toVariant(), h.Grand_Total.toVariant(), qlonglong(h.Customer),
         qlonglong(h.Porter_Employee), qlonglong(h.Operator), h.Terminal, qlonglong(h.Common_Sequence), h.Table_Code,
         qlonglong(h.MDP_Group), Texts::bound(h.Loyalty_Id), h.Lat, h.Lon});
}
