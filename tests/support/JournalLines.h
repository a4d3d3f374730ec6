/*
 * Reads the rows of one voucher into plain values that a test can compare with an expected list,
 * and prints a line in readable form when a comparison fails.
 */
#pragma once

#include "Database.h"
#include "Money.h"

#include <QSqlQuery>
#include <QString>
#include <ostream>
#include <vector>

// One journal line as the tests of both programs' postings compare it.
struct Journal_Line {
    int sub;
    QString account;
    Money debit;
    Money credit;
    QString statement;
    QString lineType;
    QString relevantType;
    long relevantId;
    int operation;
    int payType;
    // Compares every member, so two lists are equal only with the same lines in the same order.
    bool operator==(const Journal_Line&) const = default;
};

// The lines of one voucher in VCH_Sub_Sequence order.
inline std::vector<Journal_Line> Read_Journal_Lines(Database& db, long voucher)
{
    std::vector<Journal_Line> out;
    // The columns stand in the order of Journal_Line's members, because the values are read by
    // index and fill the struct by position; a change to one needs the same change in the others.
    QSqlQuery q = db.query(QStringLiteral("SELECT VCH_Sub_Sequence, VCH_GL_Account, VCH_Debit, VCH_Credit, "
                                          "VCH_Statement, VCH_Line_Type, VCH_Relevant_Type, VCH_Relevant_ID, "
                                          "VCH_Case_Operation_ID, VCH_Payment_Type FROM VOUCHERS "
                                          "WHERE VCH_Sequence = ? ORDER BY VCH_Sub_Sequence"),
                           {qlonglong(voucher)});
    while (q.next())
        out.push_back({q.value(0).toInt(), q.value(1).toString(), Money::fromVariant(q.value(2)),
                       Money::fromVariant(q.value(3)), q.value(4).toString(), q.value(5).toString(),
                       q.value(6).toString(), long(q.value(7).toLongLong()), q.value(8).toInt(), q.value(9).toInt()});
    return out;
}

// GoogleTest finds this by its name and argument type; without it a failed comparison would show
// the line's raw bytes.
inline void PrintTo(const Journal_Line& l, std::ostream* os)
{
    *os << l.sub << " " << l.account.toStdString() << " D " << l.debit.toString().toStdString() << " C "
        << l.credit.toString().toStdString() << " '" << l.statement.toStdString() << "' " << l.lineType.toStdString()
        << " " << l.relevantType.toStdString() << " " << l.relevantId << " op " << l.operation << " pay " << l.payType;
}
