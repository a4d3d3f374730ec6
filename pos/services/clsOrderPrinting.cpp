/*
 * Prints an order's fiche from a template and a label for each piece of its items. For the fiche,
 * Prepare_Order_Fiche must run first: it loads the template and fills numbered fields from the
 * order's header and lines. Print_Order_Fiche and Show_Order_Fiche then use those same values, on
 * paper or on a canvas, and do nothing while m_prepared is false. Labels take a separate path that
 * needs no preparation: Print_Item_Labes reads the order itself and lays each label out in code.
 * Database failures on both paths go to the error log, not to the caller.
 */
#include "clsOrderPrinting.h"

#include "ModuleLocalization.h"
#include "ModuleOrderHandler.h"
#include "ModuleTavloRecords.h"
#include "ModuleWorkShopList.h"
#include "MoneyText.h"
#include "OrderSlipTotals.h"
#include "PrintPainter.h"
#include "PrivateFiles.h"
#include "Printer_Queues.h"
#include "Regional.h"
#include "TavloContext.h"
#include "Texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QSqlQuery>
#include <cmath>

using namespace PrintForms;

namespace {

// Pads to two digits: 7 becomes "07". A null value counts as 0, so an order without a target time
// shows "00:00".
QString Fiche_Two_Digits(const QVariant& v)
{
    return QStringLiteral("%1").arg(v.toInt(), 2, 10, QLatin1Char('0'));
}

QString Fiche_Text(const QVariant& v)
{
    return Texts::rightTrimmed(v.toString());
}

// The indent and dash mark a row as belonging to the item above it; promotions and options share
// it.
constexpr char kFicheOptionPrefix[] = "     -";

} // namespace

clsOrderPrinting::clsOrderPrinting(TavloContext& ctx, std::function<std::unique_ptr<Printer_Access>()> printers)
    : m_ctx(ctx), m_printers(printers ? std::move(printers) : [] {
          return std::unique_ptr<Printer_Access>(std::make_unique<Printer_Queues>());
      }),
      m_now([] { return QDateTime::currentDateTime(); })
{
}

clsOrderPrinting::~clsOrderPrinting() = default;

// Made at first use and then kept, because the template and values loaded while preparing must
// still be there when the fiche is printed or shown. The wait set earlier is applied at that
// moment.
TemplatePrinting& clsOrderPrinting::Engine()
{
    if (!m_engine) {
        m_engine = std::make_unique<TemplatePrinting>(m_printers());
        m_engine->Set_Wait_Ms(m_waitMs);
    }
    return *m_engine;
}

void clsOrderPrinting::Set_Wait_Ms(int ms)
{
    // Negative waits count as 0. The value is stored as well as passed on, so it also reaches an
    // engine that is made later.
    m_waitMs = ms < 0 ? 0 : ms;
    if (m_engine)
        m_engine->Set_Wait_Ms(m_waitMs);
}

// Writes only while the server runs and a log function is set. The texts sent here start with
// "Print Step", the prefix TerminalServerLog::Is_Trace looks for, so changing that wording changes
// where they are shown.
void clsOrderPrinting::Log_Server(const QString& text)
{
    if (m_ctx.Server_Running && m_serverLog)
        m_serverLog(QStringLiteral("PRINTING"), text);
}

void clsOrderPrinting::Prepare_Order_Fiche(qint32 order)
{
    // Cleared before anything else, so that a failed load or a failed reading cannot leave the
    // previous order's fiche ready to print under this number.
    m_prepared = false;
    m_order = order;
    TemplatePrinting& engine = Engine();
    const QString& path = m_ctx.POS.Order_Fiche_Template;
    if (m_ctx.Server_Running && m_serverLog) {
        const bool loaded = engine.Load_Template(path);
        Log_Server(QStringLiteral("Print Step - 4A - ") + (loaded ? QStringLiteral("True") : QStringLiteral("False")) +
                   QLatin1Char(' ') + path);
    }
    if (!engine.Load_Template(path))
        return;
    Log_Server(QStringLiteral("Print Step - 4B"));
    try {
        // The header goes first: it tells whether the order was found and stores the discount that
        // Fill_Lines prints as its last row.
        Fill_Header(order);
        if (m_headerFound)
            Fill_Lines(order);
    } catch (const DbError& e) {
        // A fiche filled in part is never printed.
        engine.Initialize_Values_List();
        Write_Error_Log(QStringLiteral("PrintOrder"), e.code().isEmpty() ? QStringLiteral("0") : e.code(), e.message());
        return;
    } catch (const std::exception& e) {
        engine.Initialize_Values_List();
        Write_Error_Log(QStringLiteral("PrintOrder"), QStringLiteral("0"), QString::fromUtf8(e.what()));
        return;
    }
    m_prepared = true;
}

void clsOrderPrinting::Fill_Header(qint32 order)
{
    Database& db = m_ctx.db();
    const SqlDialect& d = db.dialect();
    // Several calls or numbers give several rows: the oldest call and the first number count.
    // Employee 0 is the seeded administrator, never a courier.
    QSqlQuery q = db.query(
        QStringLiteral("SELECT ORH_Action_Date, ORH_Order_Hour, ORH_Order_Minute, CST_Name, CAL_Call_Type, "
                       "CAL_Telekom_ID, CLI_Phone_Number, ORH_Delivery_Address, ORH_Address_Description, "
                       "ORH_PayMethod, ORH_Sequence, ORH_Target_Date, ORH_Target_Hour, ORH_Target_Minute, EMP_Name, "
                       "CST_Subscriber_Code, ORH_Note "
                       "FROM ORDERS_H INNER JOIN CUSTOMERS ON ORH_Customer = CST_Sequence "
                       "LEFT JOIN CALLS ON CAL_Order_Sequence = ORH_Sequence "
                       "LEFT JOIN CLIDATA ON CLI_Customer_Sequence = CST_Sequence "
                       "LEFT JOIN EMPLOYEES ON EMP_Sequence = ORH_Porter_Employee AND ORH_Porter_Employee > 0 "
                       "WHERE ORH_Sequence = ? "
                       "ORDER BY COALESCE(CAL_Sequence, 0), COALESCE(CLI_Sub_Sequence, 0)"),
        {order});
    // Only the first row is read. The left joins keep an order that has no call, stored number or
    // courier, while the inner join needs its customer: without that record there is no header and
    // the lines are not filled either. The indexes below follow the SELECT list, so a column added
    // in the middle shifts them all.
    m_headerFound = q.next();
    if (!m_headerFound)
        return;
    TemplatePrinting& e = Engine();
    const QDate action = d.readDate(q.value(0));
    e.Set_Data(401, 0, action.isValid() ? Regional::Short_Date(action) : QString());
    e.Set_Data(402, 0, Fiche_Two_Digits(q.value(1)) + QLatin1Char(':') + Fiche_Two_Digits(q.value(2)));
    e.Set_Data(403, 0, Fiche_Text(q.value(3)));
    // The call's own number is used only when a call exists, its type is 0 and the number is not
    // blank. In other cases the customer's first stored number takes its place, and if that is
    // blank too, the phone field stays empty.
    QString number = Fiche_Text(q.value(5));
    if (q.value(4).isNull() || q.value(4).toInt() != 0 || number.trimmed().isEmpty())
        number = Fiche_Text(q.value(6));
    QString phone;
    if (!number.trimmed().isEmpty())
        ModuleTavlo::Format_Phone_Number(m_ctx, number, phone);
    e.Set_Data(404, 0, phone);
    e.Set_Data(405, 0, Fiche_Text(q.value(7)));
    e.Set_Data(406, 0, Fiche_Text(q.value(8)));
    const qint32 sequence = q.value(10).toInt();
    e.Set_Data(413, 0, QString::number(sequence));
    e.Set_Data(414, 0, QString::number(ModuleTavlo::Daily_Order_Number(m_ctx, action, sequence)));
    const QDate target = d.readDate(q.value(11));
    e.Set_Data(415, 0, target.isValid() ? Regional::Short_Date(target) : QString());
    e.Set_Data(416, 0, Fiche_Two_Digits(q.value(12)) + QLatin1Char(':') + Fiche_Two_Digits(q.value(13)));
    e.Set_Data(417, 0, Fiche_Text(q.value(14)));
    e.Set_Data(418, 0, Fiche_Text(q.value(15)));
    e.Set_Data(419, 0, q.value(16).toString());
    // A null payment method becomes -1. Only 0 to 7 may index the list of payment names; anything
    // else prints "--".
    const int pay = q.value(9).isNull() ? -1 : q.value(9).toInt();
    e.Set_Data(412, 0, pay >= 0 && pay <= 7 ? m_ctx.POS.Pay_Type_List[size_t(pay)].Name : QStringLiteral("--"));
    // Lets go of the finished query before OrderSlipTotals reads from the same database.
    q = QSqlQuery();
    // 411 stays the lines' sum for the designs that print it; the shipped slip prints what the
    // customer owes after the order-end discount and how it was paid.
    const OrderSlipTotals::Totals totals = OrderSlipTotals::Read(db, order);
    // Kept for Fill_Lines, which runs after this method and does not read the totals again.
    m_discount = totals.Discount;
    e.Set_Data(423, 0, MoneyText::Text(totals.Owed(), MoneyText::Fiche(true)));
    e.Set_Data(424, 0, OrderSlipTotals::Paid_By(totals, pay, [this](int type) {
                   return m_ctx.POS.Pay_Type_List[size_t(type)].Name;
               }));
}

void clsOrderPrinting::Fill_Lines(qint32 order)
{
    // One row of the join, not one order line: a line with three options comes as three rows that
    // repeat all but the option.
    struct Row {
        int sub;
        QString description;
        int unit;
        double qty1, qty2;
        Money total, vat;
        double vatRatio;
        int promo;
        QString promoName;
        QString option;
    };
    std::vector<Row> rows;
    m_ctx.db().forEachRow(
        QStringLiteral("SELECT ORD_Sub_Sequence, ITM_Sequence, ITM_Description, ORD_Item_Code, ITM_Unit, ORD_Qty_1, "
                       "ORD_Qty_2, ORD_Total_Price, ORD_Total_VAT, ORD_VAT_Ratio, ORD_Promo_Sequence, ORD_Promo_Name, "
                       "OPR_Description, ORD_Qty_6 "
                       "FROM ORDERS_D LEFT JOIN ITEMS ON ORD_Item_Sequence = ITM_Sequence "
                       "LEFT JOIN OPROPERTIES ON OPR_Order_Sequence = ORD_Sequence "
                       "AND OPR_OrdLine_Sequence = ORD_Sub_Sequence "
                       "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence, OPR_Sub_Sequence"),
        {order}, [&](const QSqlQuery& q) {
            // A missing ITEMS record means the item was deleted since. The line then prints the
            // code stored with the order and counts as unit 0.
            const bool item = !q.value(1).isNull();
            const int unit = item ? q.value(4).toInt() : 0;
            // The portion and count that give what the line was charged for, whoever wrote it.
            const float qty1 = q.value(5).toFloat(), qty2 = q.value(6).toFloat();
            const OrderQuantities::Point_Of_Sale_Entry shown = ModuleOrderHandler::Stored_Quantities(
                m_ctx.Profile, unit, qty1, qty2, q.value(13));
            rows.push_back({q.value(0).toInt(), Fiche_Text(item ? q.value(2) : q.value(3)), unit,
                            double(shown.Qty_1), double(shown.Qty_2), Money::fromVariant(q.value(7)),
                            Money::fromVariant(q.value(8)), q.value(9).toDouble(),
                            q.value(10).isNull() ? -1 : q.value(10).toInt(), Fiche_Text(q.value(11)),
                            Fiche_Text(q.value(12))});
        });
    if (rows.empty())
        return;
    TemplatePrinting& e = Engine();
    // Each line's price is added once, at its first row: a line of 30.00 with two options comes
    // twice but adds 30.00, not 60.00. Comparing with the row before works only because the query
    // sorts by ORD_Sub_Sequence.
    Money sum;
    for (size_t i = 0; i < rows.size(); ++i)
        if (i == 0 || rows[i].sub != rows[i - 1].sub)
            sum += rows[i].total;
    e.Set_Data(411, 0, MoneyText::Text(sum, MoneyText::Fiche(false)));

    const ModuleLocalization::Localization& profile = m_ctx.Profile;
    // One counter serves all columns, so that texts and amounts stay level. A line with a
    // promotion and two options takes rows 1 to 4 (item, promotion, first option, second option),
    // and the next item starts at row 5.
    int row = 1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        if (i == 0 || r.sub != rows[i - 1].sub) {
            const OrderQuantities::Shown_Columns shown =
                OrderQuantities::Shown_Texts(profile, r.unit, float(r.qty1), float(r.qty2));
            e.Set_Data(407, row, r.description);
            e.Set_Data(408, row, shown.Portion);
            e.Set_Data(409, row, shown.Quantity);
            e.Set_Data(410, row, MoneyText::Text(r.total, MoneyText::Fiche(false)));
            e.Set_Data(421, row, Regional::Pattern_Number(r.vatRatio, QStringLiteral("#0")) + QLatin1Char('%'));
            e.Set_Data(422, row, MoneyText::Text(r.vat, MoneyText::Fiche(true)));
            ++row;
            if (r.promo >= 0)
                e.Set_Data(407, row++, QLatin1String(kFicheOptionPrefix) + r.promoName);
        }
        // Stands outside the first-row test because each joined row carries its own option, the
        // first one included.
        if (!r.option.trimmed().isEmpty())
            e.Set_Data(407, row++, QLatin1String(kFicheOptionPrefix) + r.option);
    }
    // The discount takes the row after the last line, as a negative amount. Field 411 was set
    // before and stays the sum without it; the amount owed is in field 423. An order without lines
    // has already returned and gets no such row.
    if (m_discount != Money()) {
        e.Set_Data(407, row, OrderSlipTotals::Discount_Caption());
        e.Set_Data(410, row, MoneyText::Text(-m_discount, MoneyText::Fiche(false)));
    }
}

// Returns how many forms were printed; 0 also stands for a fiche that was not prepared or a
// printer that could not be set. With kPredefined the form goes to each configured slip printer in
// turn, and one that cannot be set is skipped without stopping the rest.
int clsOrderPrinting::Print_Order_Fiche(const QString& printer)
{
    if (!m_prepared)
        return 0;
    TemplatePrinting& e = Engine();
    int printed = 0;
    if (printer == QLatin1String(kPredefined)) {
        for (const QString& slot : m_ctx.POS.Order_Slip_Printers) {
            if (ModuleWorkShopList::No_Printer(slot) || !e.Set_Printer(slot))
                continue;
            Log_Server(QStringLiteral("Print Step - 6A"));
            // Handles waiting events before each form, so the windows can repaint while several
            // printers are served.
            QCoreApplication::processEvents();
            printed += e.Print_Form() ? 1 : 0;
        }
    } else if (!ModuleWorkShopList::No_Printer(printer) && e.Set_Printer(printer)) {
        Log_Server(QStringLiteral("Print Step - 6B"));
        printed += e.Print_Form() ? 1 : 0;
    }
    QCoreApplication::processEvents();
    return printed;
}

bool clsOrderPrinting::Show_Order_Fiche(QPainter& painter, double pxPerMm)
{
    if (!m_prepared)
        return false;
    // Draws from the same engine and values as the printing, so what is shown is the fiche that
    // would be printed.
    Engine().Display_Canvas(painter, pxPerMm);
    return true;
}

// An empty result means that no labels are wanted. "NONE" is compared without regard to case or
// surrounding blanks.
QString clsOrderPrinting::Label_Printer() const
{
    // The profile says "NONE" when it names no label printer.
    const QString name = Texts::rightTrimmed(m_ctx.Profile.Label_Printer_Name);
    const bool none = name.trimmed().compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0;
    return none || ModuleWorkShopList::No_Printer(name) ? QString() : name;
}

std::vector<clsOrderPrinting::Label_Line> clsOrderPrinting::Label_Lines(qint32 order, int subSequence, int piece,
                                                                        int pieces, const QString& grandTotal,
                                                                        const QString& customer, const QString& address,
                                                                        const QString& item)
{
    return {{8, QString()},
            {12, QStringLiteral("SIP/SR:%1 / %2 - ETK:%3/%4 - (%5)")
                     .arg(order)
                     .arg(subSequence)
                     .arg(piece)
                     .arg(pieces)
                     .arg(grandTotal)},
            {10, customer},
            {10, address},
            {10, item},
            {10, QString()}};
}

int clsOrderPrinting::Print_Item_Labes(qint32 order)
{
    const QString name = Label_Printer();
    if (name.isEmpty())
        return 0;
    // Labels use a printer access of their own, so the engine's chosen printer and prepared fiche
    // stay untouched. A printer that is not installed ends the job before the database is read.
    std::unique_ptr<Printer_Access> printers = m_printers();
    if (!printers->Installed_Printers().contains(name))
        return 0;

    struct Line {
        int sub;
        int pieces;
        QString customer, address, item;
        Money grand;
    };
    // All lines are read before the first label is printed, so a database failure gives no labels
    // at all and not a part of them.
    std::vector<Line> lines;
    try {
        m_ctx.db().forEachRow(
            QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Qty_2, CST_Name, ORH_Delivery_Address, ITM_Description, "
                           "ORH_Grand_Total, ITM_Sequence, ORD_Item_Code FROM ORDERS_H "
                           "INNER JOIN ORDERS_D ON ORD_Sequence = ORH_Sequence "
                           "INNER JOIN CUSTOMERS ON CST_Sequence = ORH_Customer "
                           "LEFT JOIN ITEMS ON ITM_Sequence = ORD_Item_Sequence "
                           "WHERE ORH_Sequence = ? ORDER BY ORD_Sub_Sequence"),
            {order}, [&](const QSqlQuery& q) {
                // Whole pieces, halves to even; a negative count prints nothing.
                const double pieces = std::nearbyint(q.value(1).toDouble());
                // A line whose item was deleted since is labelled with the code it kept.
                const QVariant item = q.value(6).isNull() ? q.value(7) : q.value(4);
                // With halves to even, 2.5 gives 2 labels, 3.5 gives 4 and 0.5 gives none. The
                // clamp comes before the cast because a double outside the range of int has no
                // defined conversion.
                lines.push_back({q.value(0).toInt(), int(std::clamp(pieces, 0.0, 100000.0)), Fiche_Text(q.value(2)),
                                 Fiche_Text(q.value(3)), Fiche_Text(item), Money::fromVariant(q.value(5))});
            });
    } catch (const DbError& e) {
        Write_Error_Log(QStringLiteral("PrintItemLabes"), e.code().isEmpty() ? QStringLiteral("0") : e.code(),
                        e.message());
        return 0;
    }

    Font_Measure measure;
    const PrintTemplate::Template none;
    int printed = 0;
    for (const Line& l : lines) {
        for (int piece = 1; piece <= l.pieces; ++piece) {
            Layout label;
            // Running height of the label: each entry starts where the one before ended. Empty
            // entries add their height but no drawing command.
            double top = 0;
            for (const Label_Line& t : Label_Lines(order, l.sub, piece, l.pieces, MoneyText::Text(l.grand, MoneyText::Fiche(true)),
                                                   l.customer, l.address, l.item)) {
                const Font_Style font{QStringLiteral("Arial"), t.Size, false, false};
                const double height = measure.Height(font);
                if (!t.Text.isEmpty()) {
                    Draw_Command c;
                    c.kind = Draw_Command::Kind::Text;
                    c.box = QRectF(0, top, measure.Width(font, t.Text), height);
                    c.text = t.Text;
                    c.font = font;
                    label.commands.push_back(std::move(c));
                }
                top += height;
            }
            // The printer is opened anew for each label, which makes every piece a print job of
            // its own. A label that fails is not counted, and the loop goes on with the next.
            std::unique_ptr<QPrinter> device = printers->Open(name);
            QString error;
            if (device && Print_Layout(*device, label, none, error))
                ++printed;
        }
    }
    return printed;
}

// Without a data folder the path is empty, and Write_Error_Log then writes nothing.
QString clsOrderPrinting::Error_Log_Path() const
{
    return m_ctx.Data_Folder.isEmpty() ? QString() : QDir(m_ctx.Data_Folder).filePath(QLatin1String(kErrorLogName));
}

void clsOrderPrinting::Write_Error_Log(const QString& procedure, const QString& number, const QString& text)
{
    const QString path = Error_Log_Path();
    if (path.isEmpty())
        return;
    const QDateTime now = m_now();
    // The same layout as TerminalServerLog::Error_Line, but the date goes through Regional and the
    // line end is already part of the text.
    const QString line = Regional::Short_Date(now.date()) + QStringLiteral("  ") + now.toString(QStringLiteral("HH:mm")) +
                         QStringLiteral("Funct : ") + procedure + QStringLiteral("\t\t   Error : '") + number +
                         QLatin1Char('-') + text + QString(Texts::kCrLf);
    QFile f(path);
    // If the file cannot be opened, the entry is dropped and the caller is not told; its return
    // value does not depend on the log.
    if (PrivateFiles::Open(f, QIODevice::WriteOnly | QIODevice::Append))
        f.write(line.toUtf8());
}
