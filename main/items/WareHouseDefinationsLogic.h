#pragma once

#include <QString>
#include <vector>

class Database;

// The warehouses page without its window: the list, the description of one warehouse, its
// save (a new warehouse takes the largest number plus 1, 1 in an empty table, inside the
// save's transaction) and its delete. QtCore/QtSql only; used on the connection's thread.
// Database errors throw DbError to the caller.
class WareHouseDefinationsLogic
{
public:
    struct Entry {
        long Sequence = 0;
        QString Description;
    };
    enum class Delete_Outcome { Deleted, Main_Warehouse, In_Use };

    static constexpr long kMainWarehouse = 1;
    static constexpr int kDescriptionLength = 50;
    static const QString kMainWarehouseText;
    static const QString kInUseText;

    explicit WareHouseDefinationsLogic(Database& db) : m_db(db) {}

    std::vector<Entry> Load_WareHouse_List();
    // The stored description; empty when the warehouse does not exist.
    QString Description(long sequence);
    // Writes the first 50 characters of `description` into the warehouse's row, or into a new
    // row when no row has that sequence. Returns the sequence written.
    long Save_WareHouse(long sequence, const QString& description);
    // The question asked before a delete.
    static QString Delete_Question(const QString& description);
    // Warehouse 1 is never deleted, nor one that stock fiches, their lines or an employee
    // still name (their movements would attach to the next warehouse given that number).
    Delete_Outcome Delete_WareHouse(long sequence);

private:
    Database& m_db;
};
