/*
 * Builds the tree of cash boxes and the grid listing of one box's voucher lines. Box_Key writes a
 * box and pay code into a node key, Parse_Key takes them out again, and they select what
 * Load_Case_List reads. A listing runs in fixed order: amount carried forward, blank row, voucher
 * lines, blank row, totals, balance. Its voucher lines hold a key in cell 7 that Parse_Row_Key
 * turns back into voucher and line. The functions keep no state between calls.
 */
#include "CaseListLogic.h"

#include "Database.h"
#include "ReportTable.h"
#include "SqlDialect.h"

#include <QLocale>
#include <QSqlQuery>

namespace CaseListLogic {

namespace {

QString Amount(Money m)
{
    return ReportTable::Money_Grouped(m);
}

// Uses the same columns as the voucher lines: the caption stands under the statement, the amounts
// under debit and credit.
Grid_Row Summary(Row_Kind kind, const QString& caption, const QString& debit, const QString& credit)
{
    Grid_Row r;
    r.kind = kind;
    r.cells = QStringList(kColumns, QString());
    r.cells[3] = caption;
    r.cells[4] = debit;
    r.cells[5] = credit;
    return r;
}

Grid_Row Spacer()
{
    Grid_Row r;
    r.kind = Row_Kind::Spacer;
    r.cells = QStringList(kColumns, QString());
    return r;
}

} // namespace

std::vector<Tree_Node> Case_Tree(Database& db, const std::array<QString, 9>& payTypeNames)
{
    std::vector<Tree_Node> nodes;
    auto addBox = [&](long box, const QString& text, const QString& parent, bool bold) {
        // Code X stands for the box with all pay types. Box 3 gets "D.003.X", and its pay type 2
        // gets "D.003.2" with the former as parent. A blank name is skipped without renumbering
        // the rest, since the index is the stored pay type.
        const QString key = Box_Key(box, QStringLiteral("X"));
        nodes.push_back({text, key, parent, bold});
        // Pay type 8 never gets a node.
        for (int i = 0; i <= 7; ++i)
            if (!payTypeNames[size_t(i)].trimmed().isEmpty())
                nodes.push_back({payTypeNames[size_t(i)], Box_Key(box, QString::number(i)), key, false});
    };
    // Heading keys have two parts, so Parse_Key reports them as no box. Parents are added ahead of
    // their children.
    nodes.push_back({QStringLiteral("Kasalar"), QStringLiteral("H.X"), QString(), false});
    addBox(0, QStringLiteral("Kasa (Merkez Kasa)"), QStringLiteral("H.X"), true);
    nodes.push_back({QStringLiteral("Çalışan Emanet Kasaları"), QStringLiteral("H.Y"), QStringLiteral("H.X"), false});
    // Number 0 is left out because the central box was added above under it.
    QSqlQuery q = db.query(QStringLiteral("SELECT EMP_Sequence, EMP_Name FROM EMPLOYEES WHERE EMP_Sequence > 0 "
                                          "ORDER BY EMP_Sequence"));
    while (q.next())
        addBox(long(q.value(0).toLongLong()), q.value(1).toString(), QStringLiteral("H.Y"), false);
    return nodes;
}

QString Box_Key(long box, const QString& payCode)
{
    return QStringLiteral("D.%1.%2").arg(box, 3, 10, QLatin1Char('0')).arg(payCode);
}

Selection Parse_Key(const QString& key)
{
    Selection s;
    const QStringList parts = key.split(QLatin1Char('.'));
    // Anything but "D", a box number and a pay code returns the default Selection. "D.003.X" gives
    // box 3 with code "X"; the code itself is not checked here.
    if (parts.size() != 3 || parts[0] != QLatin1String("D"))
        return s;
    bool ok = false;
    const long box = parts[1].toLong(&ok);
    if (!ok || box < 0)
        return s;
    s.isBox = true;
    s.box = box;
    s.payCode = parts[2];
    return s;
}

Listing Load_Case_List(Database& db, int mode, long box, const QDate& from, const QDate& to,
                       const QString& payCode, const QString& search)
{
    const SqlDialect& d = db.dialect();
    const bool searching = mode == kListSearch;
    bool payOk = false;
    const int payType = payCode.toInt(&payOk);
    // "X" or any other code that is not a number leaves the pay type unrestricted.
    const bool onePayType = payCode != QLatin1String("X") && payOk;

    // A box's lines are those filed under its employee number, 0 for the central box. An advance
    // from the central box to employee 5 thus shows as a credit in box 0 and as a debit in box 5.
    QString boxWhere = QStringLiteral(" WHERE V.VCH_Relevant_Type = 'EMPLOYEE' AND V.VCH_Relevant_ID = ?");
    const QString payWhere = onePayType ? QStringLiteral(" AND V.VCH_Payment_Type = ?") : QString();

    Listing out;
    {
        // Values must follow the order of the question marks: box, date, then the optional pay
        // type. Only days before `from` are summed, so the first listed day is not counted twice.
        QVariantList binds{qlonglong(box), d.bindDate(from)};
        if (onePayType)
            binds << payType;
        QSqlQuery q = db.query(QStringLiteral("SELECT SUM(V.VCH_Debit), SUM(V.VCH_Credit) FROM VOUCHERS V") + boxWhere
                                   + QStringLiteral(" AND V.VCH_Date < ?") + payWhere,
                               binds);
        if (q.next()) {
            out.carriedDebit = Money::fromVariant(q.value(0));
            out.carriedCredit = Money::fromVariant(q.value(1));
        }
    }
    out.rows.push_back(Summary(Row_Kind::Carried, QStringLiteral("DEVREDEN"), Amount(out.carriedDebit),
                               Amount(out.carriedCredit)));
    out.rows.push_back(Spacer());

    // The counterpart comes with each line: the order's customer, the paid customer or employee.
    QString sql = QStringLiteral(
        "SELECT V.VCH_Date, V.VCH_Sequence, V.VCH_Sub_Sequence, V.VCH_Voucher_Type, V.VCH_Statement, "
        "V.VCH_Debit, V.VCH_Credit, OC.CST_Sequence, OC.CST_Subscriber_Code, OC.CST_Name, "
        "C.CST_Sequence, C.CST_Subscriber_Code, C.CST_Name, E.EMP_Sequence, E.EMP_Name "
        "FROM VOUCHERS V "
        "LEFT JOIN ORDERS_H O ON V.VCH_Voucher_Type = 'ORDER_REALIZATION' "
        "AND O.ORH_Sequence = V.VCH_Source_Record_Sequence "
        "LEFT JOIN CUSTOMERS OC ON OC.CST_Sequence = O.ORH_Customer "
        "LEFT JOIN CUSTOMERS C ON V.VCH_Voucher_Type IN ('PAY_FROM_CUSTOMER', 'PAY_TO_CUSTOMER') "
        "AND C.CST_Sequence = V.VCH_Source_Record_Sequence "
        "LEFT JOIN EMPLOYEES E ON V.VCH_Voucher_Type IN ('PAY_TO_EMPLOYEE', 'PAY_FROM_EMPLOYEE') "
        "AND E.EMP_Sequence = V.VCH_Source_Record_Sequence")
        + boxWhere;
    QVariantList binds{qlonglong(box)};
    // A search covers the box's lines of all dates and pay types. Column and search text are both
    // put in Turkish upper case, so that dotted and dotless i match their own capitals.
    if (searching) {
        sql += QStringLiteral(" AND ") + SqlDialect::likeClause(SqlDialect::upperTr(QStringLiteral("V.VCH_Statement")));
        binds << SqlDialect::likePattern(SqlDialect::turkishUpper(search), true, true);
    } else {
        // Whole days: a time of day on the last day still counts.
        sql += QStringLiteral(" AND V.VCH_Date >= ? AND V.VCH_Date < ?") + payWhere;
        binds << d.bindDate(from) << d.bindDate(to.addDays(1));
        if (onePayType)
            binds << payType;
    }
    sql += QStringLiteral(" ORDER BY V.VCH_Date, V.VCH_Sequence, V.VCH_Sub_Sequence");
    // With the ascending order above, the limit keeps the earliest matches, and the totals below
    // cover just those.
    if (searching) {
        sql += QStringLiteral(" LIMIT ?");
        binds << kSearchLimit;
    }

    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QSqlQuery q = db.query(sql, binds);
    while (q.next()) {
        Grid_Row r;
        r.cells = QStringList(kColumns, QString());
        const long voucher = long(q.value(1).toLongLong());
        const int line = q.value(2).toInt();
        const QString type = q.value(3).toString();
        const Money debit = Money::fromVariant(q.value(5));
        const Money credit = Money::fromVariant(q.value(6));
        r.debitAbove = debit > credit;
        r.cells[1] = turkish.toString(d.readDate(q.value(0)), QLocale::ShortFormat);
        r.cells[2] = QStringLiteral("%1.%2").arg(voucher, 3, 10, QLatin1Char('0')).arg(line, 2, 10, QLatin1Char('0'));
        r.cells[3] = q.value(4).toString();
        r.cells[4] = Amount(debit);
        r.cells[5] = Amount(credit);
        r.cells[7] = QStringLiteral("%1.%2").arg(voucher, 5, 10, QLatin1Char('0')).arg(line, 4, 10, QLatin1Char('0'));
        // Index of the counterpart's number in the SELECT list, followed by its code and name: 7
        // for the order's customer, 10 for the paying or paid one. Changing the column order means
        // changing these and the 13 and 14 below.
        int first = -1;
        if (type == QLatin1String("ORDER_REALIZATION"))
            first = 7;
        else if (type == QLatin1String("PAY_FROM_CUSTOMER") || type == QLatin1String("PAY_TO_CUSTOMER"))
            first = 10;
        // NULL means the join found no such customer; cells 6 and 8 then stay empty.
        if (first > 0 && !q.value(first).isNull()) {
            r.cells[6] = q.value(first + 1).toString() + QLatin1Char(' ') + q.value(first + 2).toString();
            r.cells[8] = QString::number(q.value(first).toLongLong());
        } else if ((type == QLatin1String("PAY_TO_EMPLOYEE") || type == QLatin1String("PAY_FROM_EMPLOYEE"))
                   && !q.value(13).isNull()) {
            r.cells[6] = QString::number(q.value(13).toLongLong()) + QLatin1Char(' ') + q.value(14).toString();
            r.cells[8] = QString::number(q.value(13).toLongLong());
        }
        out.dayDebit += debit;
        out.dayCredit += credit;
        ++out.lines;
        out.rows.push_back(std::move(r));
    }
    out.countText = out.lines == 0 ? QStringLiteral(" Hiç bir kayıt listelenmedi.")
                                   : QStringLiteral("%1 Kayıt Listelendi.").arg(out.lines);
    out.rows.push_back(Spacer());
    out.rows.push_back(Summary(Row_Kind::Day_Total, QStringLiteral("GÜN TOPLAMI"), Amount(out.dayDebit),
                               Amount(out.dayCredit)));
    // The sign is shown by the column: a balance of 30 stands under debit, one of -30 appears as
    // 30 under credit, and zero puts a dash in both.
    const Money balance = out.balance();
    if (balance.isZero())
        out.rows.push_back(Summary(Row_Kind::Balance, QStringLiteral("BAKİYE"), QStringLiteral("-"), QStringLiteral("-")));
    else if (balance > Money())
        out.rows.push_back(Summary(Row_Kind::Balance, QStringLiteral("BAKİYE"), Amount(balance), QString()));
    else
        out.rows.push_back(Summary(Row_Kind::Balance, QStringLiteral("BAKİYE"), QString(), Amount(-balance)));
    return out;
}

// Summary and blank rows have an empty key and come back as the default Row_Key, as does a key
// whose voucher or line is not a positive number.
Row_Key Parse_Row_Key(const QString& hidden)
{
    const qsizetype dot = hidden.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    Row_Key k;
    k.voucher = hidden.left(dot).toLong();
    // Reads at most the four digits that the listing pads the line number to.
    k.line = hidden.mid(dot + 1, 4).toInt();
    if (k.voucher <= 0 || k.line <= 0)
        return {};
    return k;
}

} // namespace CaseListLogic
