// Delivery plans: the detailed plan by delivery date (150) or by order date (112), built
// block by block, and the summary of the items due (151).
#include "Database.h"
#include "ModuleGeneral.h"
#include "ModuleLocalization.h"
#include "Regional.h"
#include "ReportFiller.h"
#include "ReportWorkers.h"

#include <QHash>

namespace ReportWorkers {

using ReportFiller::Columns;
using ReportTable::Kind;
using ReportTable::Table;
using ReportTable::kLeft;
using ReportTable::kRight;

namespace {

// The filters of a detailed plan after "WHERE", with their values.
QString planFilters(Database& db, const ReportFilters& f, bool byTargetDate, QVariantList& binds)
{
    QString sql = QStringLiteral("ORDERS_H.ORH_Sequence > 0 ");
    if (byTargetDate) {
        sql += Date_Clauses(QStringLiteral("AND "), QStringLiteral("ORDERS_H.ORH_Target_Date"), db, f, binds);
        return sql + Courier_Region_Clauses(f, binds);
    }
    sql += Date_Clauses(QStringLiteral("AND "), QStringLiteral("ORDERS_H.ORH_Action_Date"), db, f, binds)
        + Status_Clause(f.status);
    // The order list by order date filters by what its own panel shows.
    sql += Shown_Courier_Region_Clauses(f, binds);
    sql += Order_Source_Clause(f, binds);
    return sql;
}

} // namespace

Table Delivery_Plan(Database& db, const ReportFilters& f, bool byTargetDate)
{
    const int q = int(std::min<qsizetype>(f.quantityCaptions.size(), 3));
    Table t;
    t.title = QStringLiteral("AYRINTILI TESLİMAT PLANI");
    t.captions = QStringList{"Sip.No", "Sip.Tarihi", "Tes.Tarihi", "Müşteri", "Hes.Baky.", "S", "Ürün Tanımı"};
    for (int k = 0; k < q; ++k)
        t.captions << f.quantityCaptions[k];
    t.captions << QStringLiteral("Tutar") << QStringLiteral("Özellikler") << QString();
    const int columns = 10 + q;
    const int total = 7 + q;
    const int options = 8 + q;
    t.types = QString(columns, QLatin1Char('T'));
    t.types[4] = QLatin1Char('C');
    t.types[5] = QLatin1Char('N');
    t.types[total] = QLatin1Char('C');
    for (int c = 0; c < columns; ++c)
        t.sumFlags << QStringLiteral("??");
    t.kinds.assign(size_t(columns), Kind::Text);
    t.widths = {0.02, 0.05, 0.05, 0.3, 0.1, 0.02, 0.15};
    for (int k = 0; k < q; ++k)
        t.widths.push_back(0.03);
    t.widths.insert(t.widths.end(), {0.1, 0.2, 0});

    QVariantList binds;
    const QString where = planFilters(db, f, byTargetDate, binds);
    const QString orders = QStringLiteral("FROM ORDERS_H LEFT JOIN CUSTOMERS ON ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence "
                                          "WHERE ")
        + where;

    // The numbers of the customers and the options of the lines, read once for the period.
    // One result at a time: the server's driver drops the rest of an unfinished one.
    QHash<qint64, QStringList> phones;
    {
        QSqlQuery read = Query(db, f,
                               QStringLiteral("SELECT CLI_Customer_Sequence, CLI_Phone_Number FROM CLIDATA "
                                              "WHERE CLI_Customer_Sequence IN (SELECT ORDERS_H.ORH_Customer ")
                                   + orders + QStringLiteral(") ORDER BY CLI_Customer_Sequence, CLI_Sub_Sequence"),
                               binds);
        while (read.next())
            phones[read.value(0).toLongLong()] << read.value(1).toString();
    }
    QHash<QPair<qint64, int>, QStringList> lineOptions;
    {
        QSqlQuery read = Query(db, f,
                               QStringLiteral("SELECT OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Description FROM OPROPERTIES "
                                              "WHERE OPR_Order_Sequence IN (SELECT ORDERS_H.ORH_Sequence ")
                                   + orders
                                   + QStringLiteral(") ORDER BY OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence"),
                               binds);
        while (read.next())
            lineOptions[{read.value(0).toLongLong(), read.value(1).toInt()}] << read.value(2).toString().trimmed();
    }

    QString sql = QStringLiteral("SELECT ORH_Sequence, ") + db.dialect().dateText(QStringLiteral("ORH_Action_Date"))
        + QStringLiteral(", ") + db.dialect().dateText(QStringLiteral("ORH_Target_Date"))
        + QStringLiteral(", CST_Subscriber_Code || ' ' || CST_Name, "
                                 "CST_Total_Debit - CST_Total_Credit, ORD_Sub_Sequence, "
                                 "ITM_User_Code || ' ' || ITM_Description AS CODENAME, ");
    for (int k = 1; k <= q; ++k)
        sql += QStringLiteral("ORD_Qty_%1, ").arg(k);
    sql += QStringLiteral("ORD_Total_Price, CST_Sequence, ITM_Unit, ORH_Delivery_Address, ORH_Note, ORD_Item_Code "
                          "FROM ((ORDERS_H LEFT JOIN ORDERS_D ON ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence) "
                          "LEFT JOIN CUSTOMERS ON ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence) "
                          "LEFT JOIN ITEMS ON ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence WHERE ")
        + where
        // Orders without a customer first on both engines, as the server this came from sorts NULL.
        + QStringLiteral("ORDER BY COALESCE(CST_Region_Code, ''), ORH_Action_Date, ORH_Sequence, ORD_Sub_Sequence");
    const int priceField = 7 + q;
    const int customerField = priceField + 1, unitField = priceField + 2, addressField = priceField + 3,
              noteField = priceField + 4, itemCodeField = priceField + 5;

    struct Block {
        std::vector<ReportTable::Row> lines;
        QString customer, address, phones, note;
        Money total;
    };
    const auto emptyRow = [columns] {
        ReportTable::Row r;
        r.cells.resize(size_t(columns));
        return r;
    };
    const auto text = [](ReportTable::Row& r, int column, const QString& value, int align, bool bold = false) {
        ReportTable::Cell& c = r.cells[size_t(column)];
        c.text = value;
        c.hasText = true;
        c.align = align;
        c.bold = bold;
    };
    bool anyBlock = false;
    const auto closeBlock = [&](Block& b) {
        if (anyBlock)
            t.rows.push_back(emptyRow());
        anyBlock = true;
        const size_t n = b.lines.size();
        const size_t rows = std::max<size_t>(n, 3) + 1;
        for (size_t i = n; i < rows; ++i)
            b.lines.push_back(emptyRow());
        text(b.lines[0], 3, b.customer, kLeft);
        text(b.lines[1], 3, b.address, kLeft);
        text(b.lines[2], 3, b.phones, kLeft);
        text(b.lines[3], 3, b.note, kLeft);
        text(b.lines.back(), 6, QStringLiteral("SİPARİŞ TOPLAMI"), kLeft, true);
        text(b.lines.back(), total, ReportTable::Money_Grouped(b.total), kRight, true);
        for (ReportTable::Row& r : b.lines)
            t.rows.push_back(std::move(r));
        b = Block{};
    };

    // Made once, not per cell, with the one option Pattern_Number uses, so it is not copied per cell.
    QLocale turkish = Regional::Turkish();
    turkish.setNumberOptions(QLocale::OmitGroupSeparator);
    // A unit's format is looked up once per unit.
    QHash<int, QString> unitFormats;
    Block block;
    qint64 current = 0;
    bool open = false;
    QSqlQuery r = Query(db, f, sql, binds);
    while (r.next()) {
        const qint64 order = r.value(0).toLongLong();
        const bool first = !open || order != current;
        if (first && open)
            closeBlock(block);
        open = true;
        current = order;
        ReportTable::Row row = emptyRow();
        const QVariant unit = r.value(unitField);
        QString unitFormat = QStringLiteral("#");
        if (!unit.isNull()) {
            const int key = unit.toInt();
            auto known = unitFormats.constFind(key);
            if (known == unitFormats.constEnd())
                known = unitFormats.insert(key, Unit_Format(f, unit));
            unitFormat = *known;
        }
        if (first) {
            // The order number as the plain number it is, not in a quantity's format.
            text(row, 0, QString::number(order), kRight);
            if (!r.value(1).isNull())
                text(row, 1, Regional::Short_Date(db.dialect().readDate(r.value(1))), kLeft);
            if (!r.value(2).isNull())
                text(row, 2, Regional::Short_Date(db.dialect().readDate(r.value(2))), kLeft);
            if (!r.value(4).isNull())
                text(row, 4, ReportTable::Money_Grouped(Money::fromVariant(r.value(4))), kRight);
            block.customer = r.value(3).toString();
            block.address = r.value(addressField).toString();
            block.note = r.value(noteField).toString();
            if (!r.value(customerField).isNull()) {
                const QStringList numbers = phones.value(r.value(customerField).toLongLong());
                QString joined;
                for (qsizetype i = 0; i < numbers.size(); ++i) {
                    QString number = numbers[i], formatted;
                    if (f.profile
                        && ModuleGeneral::Format_Phone_Number(number, formatted, f.profile->Phone_Display_Mask,
                                                              f.profile->Phone_Valid_Masks))
                        joined += formatted;
                    if (i + 1 < numbers.size())
                        joined += QStringLiteral(" - ");
                }
                block.phones = joined;
            }
        }
        const QVariant line = r.value(5);
        if (!line.isNull())
            text(row, 5, line.toString(), kLeft);
        const QVariant name = r.value(6);
        if (!name.isNull())
            text(row, 6, name.toString(), kLeft);
        else if (!line.isNull())
            text(row, 6, r.value(itemCodeField).toString(), kLeft);
        for (int k = 0; k < q; ++k) {
            const QVariant quantity = r.value(7 + k);
            if (!quantity.isNull())
                text(row, 7 + k, Regional::Pattern_Number(quantity.toDouble(), unitFormat, turkish), kRight);
        }
        const QVariant price = r.value(priceField);
        if (!price.isNull()) {
            const Money amount = Money::fromVariant(price);
            block.total += amount;
            text(row, total, ReportTable::Money_Grouped(amount), kRight);
        }
        QString opts;
        if (!line.isNull()) {
            const auto found = lineOptions.constFind({order, line.toInt()});
            if (found != lineOptions.constEnd())
                opts = found->join(QLatin1Char(','));
        }
        text(row, options, opts, kLeft);
        block.lines.push_back(std::move(row));
    }
    if (open) {
        closeBlock(block);
    } else {
        block.lines.push_back(emptyRow());
        closeBlock(block);
    }
    return t;
}

Table Delivery_Plan_By_Target(Database& db, const ReportFilters& f)
{
    return Delivery_Plan(db, f, true);
}

Table Delivery_Plan_By_Order(Database& db, const ReportFilters& f)
{
    return Delivery_Plan(db, f, false);
}

Table Delivery_Plan_Summary(Database& db, const ReportFilters& f)
{
    QVariantList binds;
    QString sql = QStringLiteral("SELECT ITEMS.ITM_Sequence, ITEMS.ITM_Sequence, SUM(ORD_Qty_6) AS Q1, "
                                       "SUM(ORD_Total_Price) AS Q5, ITEMS.ITM_User_Code, ITEMS.ITM_Description, ITEMS.ITM_Unit "
                                       "FROM ORDERS_D, ORDERS_H, ITEMS, CUSTOMERS "
                                       "WHERE ORDERS_D.ORD_Sequence = ORDERS_H.ORH_Sequence "
                                       "AND ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence "
                                       "AND ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence ")
        + Date_Clauses(QStringLiteral("AND "), QStringLiteral("ORDERS_H.ORH_Target_Date"), db, f, binds);
    // Appended apart, so that the values are bound in the order of their marks.
    sql += Courier_Region_Clauses(f, binds);
    sql += QStringLiteral("GROUP BY ITEMS.ITM_Sequence, ITEMS.ITM_User_Code, ITEMS.ITM_Description, ITEMS.ITM_Unit "
                         "ORDER BY ITEMS.ITM_Sequence ");
    Columns c{{QStringLiteral("Ürün Kodu"), QStringLiteral("Ürün Tanımı"), QStringLiteral("Toplam Miktar"),
               QStringLiteral("Tutar")},
              {Kind::Whole, Kind::Whole, Kind::Double, Kind::Money},
              {{3, QLatin1Char('3')}, {4, QLatin1Char('C')}},
              {4}};
    Table t;
    t.title = QStringLiteral("İCMAL TESLİMAT PLANI");
    QSqlQuery q = Query(db, f, sql, binds);
    QLocale turkish = Regional::Turkish();
    turkish.setNumberOptions(QLocale::OmitGroupSeparator);
    ReportFiller::Fill_Report_Grid(t, q, db.dialect(), c, [&f, &turkish](const QSqlQuery& q, Table& t, int row) {
        t.setText(row, 1, QLatin1Char(' ') + q.value(4).toString(), kLeft);
        t.setText(row, 2, QLatin1Char(' ') + q.value(5).toString(), kLeft);
        t.setText(row, 3, Regional::Pattern_Number(q.value(2).toDouble(), Unit_Format(f, q.value(6)), turkish));
    });
    ReportFiller::Label_Totals(t, 2, QStringLiteral("TOPLAM"));
    t.widths = {0.05, 0.1, 0.5, 0.15, 0.2};
    return t;
}

} // namespace ReportWorkers
