/*
 * Holds the search window's state without any widget: the stored field texts, the rows found, the
 * selection and the scroll position. Search checks the typed text, has Orders_Statement build one
 * query for the chosen field and swaps in the new rows once they have all been read. Press, Move
 * and Release follow one touch in that order, and the speed Release returns is fed to Glide_Step
 * until it returns false. Rows and scroll state are reset together in Clear_List, so an offset or
 * selection never outlives its list.
 */
#include "FormSearchOrderLogic.h"

#include "Database.h"
#include "ModuleOrderHandler.h"
#include "Regional.h"
#include "SqlDialect.h"
#include "TavloContext.h"
#include "TextIndexes.h"
#include "TouchLayout.h"

#include <QSqlQuery>
#include <cmath>
#include <limits>

FormSearchOrderLogic::FormSearchOrderLogic(TavloContext& ctx) : m_ctx(ctx) {}

QString FormSearchOrderLogic::Caption(int field)
{
    static const char* const kCaptions[kFieldCount] = {"Sipariş No :", "Sipariş Tarihi :", "Teslim Tarihi :",
                                                       "Müşteri Adı :", "Telefonu :"};
    // An index out of range gives an empty caption. The literals hold Turkish letters, hence the
    // UTF-8 conversion.
    return field >= 0 && field < kFieldCount ? QString::fromUtf8(kCaptions[field]) : QString();
}

void FormSearchOrderLogic::Load(const QDate& today)
{
    Clear_List();
    const QString day = Regional::Short_Date(today);
    // Same order as the captions: both date fields start with today, the others empty.
    m_stored = {QString(), day, day, QString(), QString()};
}

// Leaves the stored field texts alone. Ending the drag means that a finger still down scrolls
// nothing until the next press.
void FormSearchOrderLogic::Clear_List()
{
    m_rows.clear();
    m_selected = -1;
    m_touched = -1;
    m_offset = 0;
    m_dragging = false;
    m_direction = 0;
}

// Reads the digits after leading white space and stops at the first other character: " 12ab" gives
// 12, while "abc", "-5" and an empty text give 0.
qint64 FormSearchOrderLogic::Leading_Number(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        const int digit = text[i].unicode() - u'0';
        // Tests before multiplying, since signed overflow is undefined; a number too long stays at
        // the 64-bit maximum, which Search then treats as too large.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return value;
}

// Gives an invalid date for unfinished or impossible input such as "5.3." or "31.2.2024"; Search
// relies on that to wait for a full date.
QDate FormSearchOrderLogic::Typed_Date(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* format : {"d.M.yyyy", "d/M/yyyy", "d-M-yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1StringView(format));
        if (d.isValid())
            return d;
    }
    return {};
}

// Binds are positional, so each must be appended in the order its placeholder appears in the text.
// For the date fields the text must already have passed Typed_Date, as Search ensures.
FormSearchOrderLogic::Statement FormSearchOrderLogic::Orders_Statement(const SqlDialect& dialect, Field field,
                                                                       const QString& text, qint32 customer)
{
    Statement s;
    s.Sql = QStringLiteral("SELECT ORDERS_H.ORH_Sequence, CUSTOMERS.CST_Sequence, CUSTOMERS.CST_Subscriber_Code, "
                           "CUSTOMERS.CST_Name, ORDERS_H.ORH_Delivery_Address, ORDERS_H.ORH_Action_Date, "
                           "ORDERS_H.ORH_Target_Date, ORDERS_H.ORH_Order_Total, "
                           // The first number of each customer in the same statement, not one
                           // statement per row.
                           "(SELECT CLIDATA.CLI_Phone_Number FROM CLIDATA WHERE CLIDATA.CLI_Customer_Sequence = "
                           "CUSTOMERS.CST_Sequence ORDER BY CLIDATA.CLI_Sub_Sequence LIMIT 1) "
                           "FROM ORDERS_H, CUSTOMERS WHERE ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence ");
    // The rows stored are in no order of their own: the number search lists from the number
    // up, the others the newest orders first.
    QString order = QStringLiteral("ORDER BY ORDERS_H.ORH_Sequence DESC ");
    auto dayRange = [&](const char* column) {
        // A whole day, whatever time of day a writer stored.
        const QDate day = Typed_Date(text);
        // For 5.3.2024 this takes from 5 March inclusive to 6 March exclusive.
        s.Sql += QStringLiteral("AND %1 >= ? AND %1 < ? ").arg(QLatin1StringView(column));
        s.Binds << dialect.bindDate(day) << dialect.bindDate(day.addDays(1));
    };
    switch (field) {
    case Order_No:
        s.Sql += QStringLiteral("AND ORDERS_H.ORH_Sequence >= ? ");
        // Typing 120 lists 120 and the orders after it; a text without a leading number counts as
        // 0.
        s.Binds << Leading_Number(text);
        order = QStringLiteral("ORDER BY ORDERS_H.ORH_Sequence ");
        break;
    case Order_Date:
        dayRange("ORDERS_H.ORH_Action_Date");
        break;
    case Target_Date:
        dayRange("ORDERS_H.ORH_Target_Date");
        break;
    case Customer_Name: {
        const QString folded = SqlDialect::turkishUpper(text);
        const QString like = SqlDialect::likeClause(SqlDialect::upperTr(QStringLiteral("CUSTOMERS.CST_Name")));
        if (SqlDialect::textIndexServes(folded)) {
            const TextIndexDef& names = TextIndexes::customerNames();
            // The index only narrows the customers down; the LIKE condition still decides which
            // names match.
            s.Sql += QStringLiteral("AND CUSTOMERS.CST_Sequence IN (SELECT K FROM (") + dialect.textIndexKeys(names)
                + QStringLiteral(") AS N) AND ") + like + QLatin1Char(' ');
            s.Binds << dialect.textIndexBinds(names, folded);
        } else {
            // The customers first: a short name that few or none hold then reads the customers
            // once instead of every order.
            s.Sql += QStringLiteral("AND CUSTOMERS.CST_Sequence IN (SELECT CUSTOMERS.CST_Sequence FROM CUSTOMERS WHERE ")
                + like + QStringLiteral(") ");
        }
        // In both branches the LIKE placeholder comes last, so its pattern is bound after any
        // index binds.
        s.Binds << SqlDialect::likePattern(folded, true, true);
        break;
    }
    case Phone:
        s.Sql += QStringLiteral("AND CUSTOMERS.CST_Sequence = ? ");
        // The typed text plays no part here; the caller has already resolved it to a customer.
        s.Binds << qlonglong(customer);
        break;
    }
    s.Sql += order + QStringLiteral("LIMIT %1").arg(kMaxRows);
    return s;
}

// Returns false only for an incomplete date, leaving the current list as it was; true means the
// list was replaced, possibly by an empty one. If the database throws, the former rows also
// remain, because new ones are collected locally first.
bool FormSearchOrderLogic::Search(Field field, const QString& text)
{
    qint32 customer = 0;
    switch (field) {
    case Order_Date:
    case Target_Date:
        if (!Typed_Date(text).isValid())
            return false;
        break;
    case Order_No:
        // Order numbers are 32-bit: a larger one has no order, and the server would refuse it.
        if (Leading_Number(text) > std::numeric_limits<qint32>::max()) {
            Clear_List();
            return true;
        }
        break;
    case Phone:
        customer = ModuleOrderHandler::Find_Customer_By_Phone(m_ctx, text);
        if (customer == 0) {
            Clear_List();
            return true;
        }
        break;
    default:
        break;
    }
    Database& db = m_ctx.db();
    const SqlDialect& dialect = db.dialect();
    const Statement s = Orders_Statement(dialect, field, text, customer);
    std::vector<Found_Order_Row> rows;
    rows.reserve(kMaxRows);
    db.forEachRow(s.Sql, s.Binds, [&](const QSqlQuery& q) {
        Found_Order_Row r;
        // The column numbers follow the SELECT list in Orders_Statement; change both together.
        r.Order_Sequence = q.value(0).toInt();
        r.Customer_Sequence = q.value(1).toInt();
        r.Subscriber_Code = q.value(2).toString();
        r.Name = q.value(3).toString();
        r.Delivery_Address = q.value(4).toString();
        r.Action_Date = dialect.readDate(q.value(5));
        r.Target_Date = dialect.readDate(q.value(6));
        r.Order_Total = Money::fromVariant(q.value(7));
        r.Phone_Number = q.value(8).toString();
        rows.push_back(std::move(r));
    });
    // Must come before the assignment, since it empties m_rows as well.
    Clear_List();
    // A new search selects nothing: the order chosen before may not be listed any more.
    m_rows = std::move(rows);
    return true;
}

bool FormSearchOrderLogic::Press(int y, qint64 nowMs)
{
    m_dragging = true;
    m_downY = m_lastY = y;
    m_downSeconds = nowMs / 1000;
    // floor, not a plain cast: with an offset of 8, a press at y 3 gives -5, which a cast would
    // turn into row 0 but floor puts at -1, above the list.
    m_touched = int(std::floor(double(y - m_offset) / kRowPitch));
    if (m_touched >= 0 && m_touched < int(m_rows.size()))
        m_selected = m_rows[size_t(m_touched)].Order_Sequence;
    else
        m_selected = -1;
    return m_selected != -1;
}

void FormSearchOrderLogic::Move(int y)
{
    if (!m_dragging)
        return;
    m_offset += y - m_lastY;
    // Measured from where the press began, not from the last move, so a finger back at its start
    // counts as a tap.
    m_direction = y == m_downY ? 0 : (y < m_downY ? -1 : 1);
    m_lastY = y;
    // Pulled too far below the top, the list springs back: 28 plus a move of 5 makes 33, which
    // becomes 8.
    if (m_offset > 30)
        m_offset = 8;
}

int FormSearchOrderLogic::Release(qint64 nowMs)
{
    m_dragging = false;
    // Counts whole clock seconds. A touch within one second gives 0, which becomes 30 to avoid
    // dividing by zero, and so a speed of 5 either way; three seconds give 6 and a speed of 25.
    qint64 t = 2 * (nowMs / 1000 - m_downSeconds);
    if (t <= 0)
        t = 30;
    return TouchLayout::Round_Even(double(m_direction) * 150.0 / double(t));
}

bool FormSearchOrderLogic::Glide_Step(int& speed)
{
    if (std::abs(speed) <= 2)
        return false;
    speed = int(double(speed) / 1.15); // toward zero, so that every glide slows down
    m_offset += speed;
    if (m_offset > 0) {
        m_offset = 16;
        return false;
    }
    // With several rows, this offset leaves the top of the last one at y 90, so a glide upwards
    // cannot carry the whole list out of view.
    const int bottom = 90 - kRowPitch * (Row_Count() - 1);
    if (m_offset < bottom) {
        m_offset = bottom;
        return false;
    }
    return true;
}
