/*
 * Reads, saves and deletes warehouse rows through the Database it was given. It keeps no list of
 * its own, so each call sees the table as it is then. Saving and deleting each open a
 * TransactionScope on WAREHOUSES and commit it after their last statement, which keeps the reads
 * that decide the outcome together with the write that follows.
 */
#include "WareHouseDefinationsLogic.h"

#include "Database.h"

#include <QSqlQuery>

const QString WareHouseDefinationsLogic::kMainWarehouseText = QStringLiteral("'Ana Depo'  silinemez");
const QString WareHouseDefinationsLogic::kInUseText =
    QStringLiteral("Bu depo stok fişlerinde veya bir personel kaydında kullanıldığı için silinemez.");

std::vector<WareHouseDefinationsLogic::Entry> WareHouseDefinationsLogic::Load_WareHouse_List()
{
    std::vector<Entry> out;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT WRH_Sequence, WRH_Description FROM WAREHOUSES ORDER BY WRH_Sequence"));
    while (q.next())
        out.push_back({long(q.value(0).toLongLong()), q.value(1).toString()});
    return out;
}

QString WareHouseDefinationsLogic::Description(long sequence)
{
    return m_db.scalar(QStringLiteral("SELECT WRH_Description FROM WAREHOUSES WHERE WRH_Sequence = ?"),
                       {qlonglong(sequence)})
        .toString();
}

long WareHouseDefinationsLogic::Save_WareHouse(long sequence, const QString& description)
{
    const QString text = description.left(kDescriptionLength);
    // The number is taken and used under one lock, so that two workstations adding a
    // warehouse at once do not both take the same largest-plus-one.
    TransactionScope tx(m_db, QStringLiteral("WAREHOUSES"));
    // The update doubles as the test for existence: zero rows changed means no warehouse has this
    // sequence. The passed number is then dropped and the next one taken, so with a largest number
    // of 7 the new row gets 8.
    if (m_db.execute(QStringLiteral("UPDATE WAREHOUSES SET WRH_Description = ? WHERE WRH_Sequence = ?"),
                     {text, qlonglong(sequence)})
        == 0) {
        sequence = long(m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(WRH_Sequence), 0) + 1 FROM WAREHOUSES")).toLongLong());
        m_db.execute(QStringLiteral("INSERT INTO WAREHOUSES (WRH_Sequence, WRH_Description) VALUES (?, ?)"),
                     {qlonglong(sequence), text});
    }
    tx.commit();
    return sequence;
}

QString WareHouseDefinationsLogic::Delete_Question(const QString& description)
{
    return QLatin1Char('"') + description + QStringLiteral("\"\r\nDepo Tanımı silinecektir. Onaylıyor musunuz");
}

WareHouseDefinationsLogic::Delete_Outcome WareHouseDefinationsLogic::Delete_WareHouse(long sequence)
{
    // Answered before the database is touched, so warehouse 1 is refused even when nothing uses
    // it.
    if (sequence == kMainWarehouse)
        return Delete_Outcome::Main_Warehouse;
    const QVariant key = qlonglong(sequence);
    // The usage checks and the delete share this scope. The In_Use return leaves it without a
    // commit, having written nothing.
    TransactionScope tx(m_db, QStringLiteral("WAREHOUSES"));
    const bool used =
        m_db.exists(QStringLiteral("SELECT 1 FROM STOCKS_D WHERE STD_WareHouse = ? LIMIT 1"), {key})
        || m_db.exists(QStringLiteral("SELECT 1 FROM STOCKS_H WHERE STH_Inlet_WareHouse = ? OR STH_Outlet_WareHouse = ? "
                                      "LIMIT 1"),
                       {key, key})
        || m_db.exists(QStringLiteral("SELECT 1 FROM EMPLOYEES WHERE EMP_Associated_Warehouse = ? LIMIT 1"), {key});
    if (used)
        return Delete_Outcome::In_Use;
    m_db.execute(QStringLiteral("DELETE FROM WAREHOUSES WHERE WRH_Sequence = ?"), {key});
    tx.commit();
    return Delete_Outcome::Deleted;
}
