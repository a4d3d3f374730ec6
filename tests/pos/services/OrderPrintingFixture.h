/*
 * Seeds the order tables that the fiche and label tests read, and gives them a printing object
 * over the test's own point-of-sale context. SetUp fills in unit formats, payment names and a
 * generated template before it builds that object; a test then inserts rows through small SQL
 * helpers, calls the printing, and reads back its values or its error log. The helpers write
 * straight to the tables, so the caller picks the sequence numbers that link customers, calls,
 * headers, lines and options. A derived fixture adds a CUPS server whose life lies inside that of
 * the base.
 */
#pragma once

#include "AppSocketPeer.h"
#include "PrintLayoutSupport.h"
#include "PrivateCups.h"
#include "SalesFixture.h"
#include "clsOrderPrinting.h"

#include <QFile>

// Orders for the fiche and label tests: customers, calls, headers, lines and their options,
// a point-of-sale context whose fiche template has a field for every value, and the fiche
// printing over it (no wait after printing, a fixed clock for the error log).
class OrderPrintingTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it is checked again here
        // before ctx is touched.
        if (IsSkipped())
            return;
        ctx->Data_Folder = testDb().folder();
        // Tests depend on these decimals: a quantity of 1 prints as "1,0" in unit 1.
        ctx->Profile.Units[0].FORMAT = QStringLiteral("#0");
        ctx->Profile.Units[1].FORMAT = QStringLiteral("#0.0");
        ctx->Profile.Units[2].FORMAT = QStringLiteral("#0.00");
        ctx->POS.Pay_Type_List[0].Name = QStringLiteral("Nakit");
        ctx->POS.Pay_Type_List[7].Name = QStringLiteral("Yemek Kartı");
        ctx->POS.Order_Fiche_Template = writeTemplate(QStringLiteral("SIPARIS.PVF"));
        printing = std::make_unique<clsOrderPrinting>(*ctx);
        printing->Set_Wait_Ms(0);
        printing->Set_Clock([] { return QDateTime(QDate(2026, 3, 9), QTime(8, 5, 30)); });
    }
    void TearDown() override
    {
        // Goes before the base teardown because it was built on *ctx. After a skipped SetUp the
        // pointer is still null and reset() does nothing.
        printing.reset();
        SalesTest::TearDown();
    }

    // An order receipt with a field for every code the fiche fills, the list 40 mm down.
    QString writeTemplate(const QString& name, bool whole = true)
    {
        PrintTemplate::Template t;
        t.Form_Type = 4;
        t.Fields.fill(PrintTemplate::Empty_Field());
        int i = 0;
        // The 15 codes fill slots 0 to 14, each field 2 mm below the last. The comma operator runs
        // ++i after the assignment, so slot and offset use the same i.
        for (int code : {401, 402, 403, 404, 405, 406, 411, 412, 413, 414, 415, 416, 417, 418, 419})
            t.Fields[size_t(i)] = textField(code, 5 + 2 * i, 10, 90, 5), ++i;
        t.Fields[size_t(i++)] = textField(407, 40, 10, 80, 30);
        // Slots 16 to 20 form columns beside the 80 mm wide 407 field: i - 16 runs from 0 to 4,
        // giving left edges 90, 105, 120, 135 and 150.
        for (int code : {408, 409, 410, 421, 422})
            t.Fields[size_t(i)] = textField(code, 40, 90 + 15 * (i - 16), 15, 30), ++i;
        QByteArray bytes = PrintTemplate::Write(t);
        // Keeps the first two thirds of the bytes, so the file exists and opens but ends too
        // early.
        if (!whole)
            bytes = bytes.left(bytes.size() * 2 / 3);
        const QString path = QDir(testDb().folder()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    void customer(int seq, const QString& name, const QString& phone = {})
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Subscriber_Code) VALUES (?, ?, ?)"),
                     {seq, name, QStringLiteral("AB%1").arg(seq)});
        // Without a phone there is no CLIDATA row at all, which is how a test gets a customer with
        // no number.
        if (!phone.isEmpty())
            db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                        "VALUES (?, 0, ?)"),
                         {seq, phone});
    }
    void call(int seq, int order, int type, const QString& number)
    {
        db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Order_Sequence, CAL_Call_Type, CAL_Telekom_ID, "
                                    "CAL_Unique_Id, CAL_Terminal) VALUES (?, ?, ?, ?, ?, ?)"),
                     {seq, order, type, number, QStringLiteral("U%1").arg(seq), QStringLiteral("T%1").arg(seq)});
    }
    struct Header {
        int sequence;
        int customer = 1;
        int pay = 0;
        int courier = 0;
        double grand = 0;
    };
    // Dates, hours, address and note are fixed, and HeaderValues expects exactly these. Dates go
    // through the dialect's bindDate because the tests run on more than one engine.
    void header(const Header& h)
    {
        const SqlDialect& d = db().dialect();
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Type, ORH_Status, "
                                    "ORH_Action_Date, ORH_Order_Hour, ORH_Order_Minute, ORH_Delivery_Address, "
                                    "ORH_Address_Description, ORH_PayMethod, ORH_Target_Date, ORH_Target_Hour, "
                                    "ORH_Target_Minute, ORH_Porter_Employee, ORH_Note, ORH_Grand_Total) "
                                    "VALUES (?, ?, 2, 1, ?, 9, 5, 'Çamlık Sk. 3', 'Kapı yanı', ?, ?, 13, 0, ?, "
                                    "'Zil bozuk', ?)"),
                     {h.sequence, h.customer, d.bindDate(QDate(2026, 3, 9)), h.pay, d.bindDate(QDate(2026, 3, 10)),
                      h.courier, h.grand});
    }
    struct Line {
        int sub;
        int item;
        double qty1, qty2;
        double total, vat;
        int promo = -1;
        QString promoName = QString();
    };
    void line(int order, const Line& l)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                    "ORD_Item_Code, ORD_Qty_1, ORD_Qty_2, ORD_Total_Price, ORD_Total_VAT, ORD_VAT_Ratio, "
                                    "ORD_Promo_Sequence, ORD_Promo_Name, ORD_Unique_Identifier) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 8, ?, ?, ?)"),
                     {order, l.sub, l.item, QStringLiteral("K%1").arg(l.item), l.qty1, l.qty2, l.total, l.vat, l.promo,
                      l.promoName, order * 100 + l.sub});
    }
    void lineOption(int order, int sub, int n, const QString& text)
    {
        db().execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
                                    "OPR_Description) VALUES (?, ?, ?, ?)"),
                     {order, sub, n, text});
    }
    // A file that cannot be opened reads as an empty string, so "no log written" and "empty log"
    // look the same to a test.
    QString errorLog() const
    {
        QFile f(printing->Error_Log_Path());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::unique_ptr<clsOrderPrinting> printing;
};

// What the printers of a private CUPS server receive.
class OrderPrintingCupsTest : public OrderPrintingTest
{
protected:
    void SetUp() override
    {
        OrderPrintingTest::SetUp();
        if (IsSkipped())
            return;
        cups = std::make_unique<PrivateCups>();
        ASSERT_TRUE(cups->started()) << cups->error().toStdString();
    }
    void TearDown() override
    {
        // The server goes first, while the printing object of the base still exists; reset() also
        // copes with a SetUp that stopped before creating it.
        cups.reset();
        OrderPrintingTest::TearDown();
    }
    std::unique_ptr<PrivateCups> cups;
};

