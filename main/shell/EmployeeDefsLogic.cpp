/*
 * Moves employees between the EMPLOYEES table and the settings page. The constructor reads
 * employee 0's rights into m_bound once, and Save_Employee cuts the rights of the others down to
 * it. Load fills a Fields that the page edits and gives back to Save_Employee, with texts trimmed
 * on the way out and cut to a fixed length on the way in. Delete_Employee doesn't look at
 * References_Of, so a caller who wants to warn has to ask first.
 */
#include "EmployeeDefsLogic.h"

#include "Database.h"
#include "ModuleGeneral.h"
#include "PinIndex.h"
#include "Texts.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <optional>

namespace {

QString rightsOf(Database& db, int sequence)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT EMP_Module_Rights FROM EMPLOYEES WHERE EMP_Sequence = ?"), {sequence});
    // A row with an empty rights text grants nothing; only the lack of a value falls back to all
    // rights.
    return v.isValid() ? Texts::rightTrimmed(v.toString()) : EmployeeDefsLogic::kAllRights;
}

} // namespace

EmployeeDefsLogic::EmployeeDefsLogic(Database& db, Phone_Format phone) : m_db(db), m_phone(std::move(phone))
{
    // Later changes to employee 0's rights are seen only by a newly constructed object.
    m_bound = rightsOf(m_db, 0);
}

std::vector<EmployeeDefsLogic::List_Row> EmployeeDefsLogic::Load_Employee_List()
{
    QSqlQuery q = m_db.query(QStringLiteral("SELECT EMP_Sequence, EMP_Name, EMP_Is_User, EMP_Associated_Warehouse FROM EMPLOYEES "
                                            "ORDER BY EMP_Sequence"));
    std::vector<List_Row> rows;
    while (q.next())
        rows.push_back({q.value(0).toInt(), Texts::rightTrimmed(q.value(1).toString()), SqlDialect::readBool(q.value(2)),
                        q.value(3).toInt()});
    return rows;
}

std::optional<EmployeeDefsLogic::Fields> EmployeeDefsLogic::Load(int sequence)
{
    QSqlQuery q = m_db.query(QStringLiteral("SELECT EMP_Name, EMP_GSM_Number, EMP_EMail_Address, EMP_LiveID, EMP_LivePWD, "
                                            "EMP_Card_Id, EMP_Associated_Warehouse, EMP_Is_User, EMP_Is_Porter, "
                                            "EMP_Can_Toll_Collect, EMP_Module_Rights, EMP_Program_Password "
                                            "FROM EMPLOYEES WHERE EMP_Sequence = ?"),
                             {sequence});
    if (!q.next())
        return std::nullopt;
    Fields f;
    f.name = Texts::rightTrimmed(q.value(0).toString());
    const QString stored = Texts::rightTrimmed(q.value(1).toString());
    bool valid = false;
    const QString formatted = Format_Phone(stored, &valid);
    // A number that fits no mask is shown as it was stored, not in the stripped form Format_Phone
    // returns for it.
    f.gsm = valid ? formatted : stored;
    f.email = Texts::rightTrimmed(q.value(2).toString());
    f.liveId = Texts::rightTrimmed(q.value(3).toString());
    f.livePassword = Texts::rightTrimmed(q.value(4).toString());
    f.cardId = Texts::rightTrimmed(q.value(5).toString());
    f.warehouse = q.value(6).toInt();
    f.isUser = SqlDialect::readBool(q.value(7));
    f.isPorter = SqlDialect::readBool(q.value(8));
    f.canCollect = SqlDialect::readBool(q.value(9));
    f.rights = Boxes_Of(Texts::rightTrimmed(q.value(10).toString()));
    // Only the presence of a password leaves this class. programPassword stays empty, which
    // Save_Employee takes as "keep the stored one".
    f.hasPassword = !q.value(11).toString().trimmed().isEmpty();
    return f;
}

QString EmployeeDefsLogic::Stored_Name(int sequence)
{
    return Texts::rightTrimmed(
        m_db.scalar(QStringLiteral("SELECT EMP_Name FROM EMPLOYEES WHERE EMP_Sequence = ?"), {sequence}).toString());
}

QString EmployeeDefsLogic::Rights_String(const Right_Boxes& boxes, const QString& bound)
{
    QString out;
    // Boxes 1110000000 under a bound starting 1011000000 give 1010000000, and with the fixed tail
    // 1010000000111111. Past the end of a short bound mid() is empty, so those boxes become 0.
    for (int i = 0; i < kRightBoxes; ++i)
        out += boxes[size_t(i)] && bound.mid(i, 1) == QLatin1String("1") ? QLatin1Char('1') : QLatin1Char('0');
    return out + QStringLiteral("111111");
}

EmployeeDefsLogic::Right_Boxes EmployeeDefsLogic::Boxes_Of(const QString& rights)
{
    // A text shorter than ten characters leaves the remaining boxes off: "101" sets boxes 0 and 2
    // alone.
    Right_Boxes boxes{};
    for (int i = 0; i < kRightBoxes; ++i)
        boxes[size_t(i)] = rights.mid(i, 1) == QLatin1String("1");
    return boxes;
}

QString EmployeeDefsLogic::Format_Phone(const QString& text, bool* valid) const
{
    QString digits = ModuleGeneral::Phone_Digits(text);
    QString formatted;
    const bool ok = ModuleGeneral::Format_Phone_Number(digits, formatted, m_phone.displayMask, m_phone.validMasks);
    // `valid` may be null when the caller only wants the text. On a misfit the return value is the
    // bare digits.
    if (valid)
        *valid = ok;
    return ok ? formatted : digits;
}

bool EmployeeDefsLogic::Passwords_Match(const Fields& f, const QString& repeated)
{
    // Someone who isn't a program user passes whatever was typed. Two empty boxes match as well,
    // which leaves the password alone.
    return !f.isUser || f.programPassword == repeated;
}

int EmployeeDefsLogic::Save_Employee(int sequence, const Fields& f)
{
    // Hashed before the save: the installation key may have to be made first, under its own lock.
    const std::optional<PinIndex::Stored_Password> password =
        f.programPassword.isEmpty() ? std::nullopt : std::optional(PinIndex::Store(m_db, f.programPassword.left(50)));
    // Lookup, choice of key and all writes share one transaction, so a new row isn't committed
    // before its fields are filled.
    TransactionScope tx(m_db, QStringLiteral("EMPLOYEES"));
    QSqlQuery q = m_db.query(QStringLiteral("SELECT EMP_Name, EMP_Module_Rights FROM EMPLOYEES WHERE EMP_Sequence = ?"),
                             {sequence});
    // A key of 0 or more whose row is gone is treated like -1: the employee is inserted again
    // under a new key.
    const bool exists = sequence >= 0 && q.next();
    const QString storedName = exists ? q.value(0).toString() : QString();
    const QString storedRights = exists ? Texts::rightTrimmed(q.value(1).toString()) : QString();
    // Ends the read before the same connection starts writing.
    q.finish();
    // Needs the row to exist: saving key 0 without one creates an ordinary employee instead of an
    // administrator.
    const bool administrator = exists && sequence == 0;
    int key = sequence;
    if (!exists) {
        // With a highest key of 7 the new one is 8; gaps below are not filled. With employee 0
        // alone, or an empty table, the result is 1, so key 0 is never handed out.
        key = m_db.scalar(QStringLiteral("SELECT MAX(EMP_Sequence) FROM EMPLOYEES")).toInt() + 1;
        if (!m_db.exists(QStringLiteral("SELECT EMP_Sequence FROM EMPLOYEES")))
            key = 1;
        // Only the key, a random identifier from 0 to 1000000 and empty password fields go in
        // here; the UPDATE below fills the rest for new and old rows alike.
        m_db.execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Unique_Identifier, EMP_Program_Password, "
                                    "EMP_PIN_Lookup) VALUES (?, ?, '', '')"),
                     {key, int(QRandomGenerator::global()->bounded(1000001))});
    }
    const QString gsm = ModuleGeneral::Phone_Digits(f.gsm).left(50);
    // Employee 0's stored text is written back unchanged, since it is the bound itself and
    // Rights_String would force its last six characters to 1.
    const QString rights = administrator ? storedRights : Rights_String(f.rights, m_bound);
    const SqlDialect& d = m_db.dialect();
    // Each save also sets the last location to 0/0 and stamps it with the current time. For
    // employee 0 the name typed on the page is ignored and both the user and the collecting flag
    // are forced on.
    m_db.execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Name = ?, EMP_GSM_Number = ?, EMP_EMail_Address = ?, EMP_LiveID = ?, "
                                "EMP_LivePWD = ?, EMP_Card_Id = ?, EMP_Associated_Warehouse = ?, EMP_Is_User = ?, "
                                "EMP_Is_Porter = ?, EMP_Can_Toll_Collect = ?, EMP_Module_Rights = ?, EMP_Last_Location_Lat = 0, "
                                "EMP_Last_Location_Lon = 0, EMP_Last_Location_Update = ? WHERE EMP_Sequence = ?"),
                 {Texts::bound(administrator ? storedName : f.name.left(50)), Texts::bound(gsm), Texts::bound(f.email.left(50)), Texts::bound(f.liveId.left(50)),
                  Texts::bound(f.livePassword.left(50)), Texts::bound(f.cardId.left(32)), f.warehouse, d.bindBool(administrator || f.isUser),
                  d.bindBool(f.isPorter), d.bindBool(administrator || f.canCollect), rights,
                  d.bindDateTime(QDateTime::currentDateTime()), key});
    // Hash and lookup entry come from the same Store call and must change together. Without a
    // typed password both columns stay as they are, which for a new employee means empty.
    if (password)
        m_db.execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Program_Password = ?, EMP_PIN_Lookup = ? WHERE EMP_Sequence = ?"),
                     {password->hash, password->entry, key});
    tx.commit();
    // The caller learns the key of a new employee only from here.
    return key;
}

EmployeeDefsLogic::References EmployeeDefsLogic::References_Of(int sequence)
{
    References r;
    r.orders = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Porter_Employee = ?"), {sequence}).toInt();
    r.regions = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM REGIONS WHERE RGN_Owner_Employee = ?"), {sequence}).toInt();
    r.warehouses =
        m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM WAREHOUSES WHERE WRH_Associated_Employee = ?"), {sequence}).toInt();
    return r;
}

bool EmployeeDefsLogic::Delete_Employee(int sequence)
{
    // The row of employee 0 carries the bound; without it rightsOf would fall back to all rights.
    if (sequence == 0)
        return false;
    m_db.execute(QStringLiteral("DELETE FROM EMPLOYEES WHERE EMP_Sequence = ?"), {sequence});
    // True means the delete was allowed and ran, even if no row had that key.
    return true;
}
