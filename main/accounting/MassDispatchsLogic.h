#pragma once

#include "Money.h"
#include "ReportFile.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class Database;

// The mass-dispatch page without its widgets: the dispatches of a period with their order
// counts and statuses, the detail of one dispatch, and its two route documents as report
// files. QtCore/QtSql only; used on the thread that owns the connection. Reads throw DbError.
class MassDispatchsLogic
{
public:
    static constexpr int kUnconfirmed = 3;
    static constexpr int kDelivered = 8;
    static constexpr int kCancelled = 9;

    struct Counts {
        int Total = 0;
        int Delivered = 0;
        int Cancelled = 0;
    };
    struct Dispatch_Row {
        long Sequence = 0;
        int Status = 0; // after the write-back: 3 stays, else from the counts
        Counts Orders;
        QDateTime Created;
        QString Creator;
        long Fiche = 0;
        long Porter = 0;
        long Outlet_WareHouse = 0;
        long Inlet_WareHouse = 0;
    };
    struct Detail {
        long Sequence = 0;
        int Status = 0;
        long Fiche = 0;
        QDateTime Created;
        long Porter = 0;
        long Outlet_WareHouse = 0;
        long Inlet_WareHouse = 0;
        QStringList Groups; // the dispatch groups of its orders
        Counts Orders;
        int State = 0; // from the counts alone: 0, 1 or 2
    };
    // One line of the items summary after merging.
    struct Summary_Line {
        long Item = 0;
        QString User_Code;
        int Unit = 0;
        QString Description;
        Money Unit_Price;
        double Quantity = 0;
        Money Total;
        QString Option_Mask; // 65 characters, "1" where an option of that index is set
        QString Option_Text;
        int Position = 0;    // in the read list, from 1
        bool Item_Gone = false; // the item was deleted since: Description is the code the line kept
    };

    explicit MassDispatchsLogic(Database& db) : m_db(db) {}

    // 0 without orders, 2 when all are delivered or cancelled, 1 when some are, else 0.
    static int State_Of(const Counts& c);
    // The processed share as the programs write a rate ("%25", "%33,33").
    static QString Share_Text(const Counts& c);
    // A count of the detail with its share of `total`: "3 (%37,5)"; "0 (%0)" without a total.
    static QString Count_Text(int n, int total);

    // The dispatches created from `min` to `max` (whole days), newest first, with their
    // counts read in one grouped query; a status other than 3 is brought up to date and
    // written back where it changed.
    std::vector<Dispatch_Row> Prepare_Dispatchs_List(const QDate& min, const QDate& max);
    std::optional<Detail> Display_Detail(long dispatch);

    // The option mask and text of one order line.
    std::pair<QString, QString> Order_Line_Options(long order, int line);
    // The items of the dispatch's orders by description, merged by item and options (the
    // first line of a key takes the later ones; its unit price becomes total / quantity).
    std::vector<Summary_Line> Dispatch_Summary(long dispatch);

    // The two documents. `unitFormat` gives a unit's number format ("#0.000");
    // `phoneText` formats a stored telephone number.
    ReportFile::Report Summary_Report(long dispatch, const QString& courier, const QString& label,
                                      const std::function<QString(int unit)>& unitFormat);
    ReportFile::Report Route_List_Report(long dispatch, const QString& courier, const QString& label,
                                         const std::function<QString(const QString&)>& phoneText);

    // The dispatch's label: "#", the number, two blanks and the time in brackets.
    static QString Dispatch_Label(long dispatch, const QDateTime& created);

private:
    Counts countsOf(long dispatch);

    Database& m_db;
};
