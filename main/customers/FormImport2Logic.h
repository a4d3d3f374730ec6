#pragma once

#include "ImportLimits.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Database;
class QIODevice;

// Customer accounts of an ERP XML export (root element AR_APS, one child per account, only
// accounts of type "3"): reading them, the preview plan (add or update, repeated new codes)
// and the import in one transaction. Needs QtCore/QtSql only; used on the thread that owns the
// connection. Import_Records never throws; Plan throws DbError.
class FormImport2Logic
{
public:
    static constexpr int kSlots = 8; // a customer's number slots 0 to 7

    struct Account {
        QString code, title, address1, address2, district, town, city, phone1, phone2, email;
    };
    // The texts of the preview's columns, in the order of the export's element names.
    static const QStringList& Element_Names();
    static QStringList Texts(const Account& a);

    // The accounts of type "3" in file order, texts trimmed; std::nullopt when the bytes are
    // no well-formed XML or the root is not AR_APS, or when `refusal` (may be null) names a
    // bound the file passes: nesting deeper than BoundedXmlReader::kMaxDepth, more accounts
    // than ImportLimits::kMaxRecords. Entities are expanded only a bounded amount and external
    // ones never. The device is read as a stream, from its current position.
    static std::optional<QList<Account>> Read_Xml(QIODevice& device, ImportLimits::Refusal* refusal = nullptr);
    static std::optional<QList<Account>> Read_Xml(const QByteArray& bytes, ImportLimits::Refusal* refusal = nullptr);

    // What the import does with an account: update the customer `key`, add it (key 0), or
    // leave it out because an earlier account adds the same code or a text does not fit its
    // column (`tooLong`: the caption, `limit`: the column's characters).
    struct Planned {
        long key = 0;
        bool duplicate = false;
        QString tooLong;
        int limit = 0;
        bool leftOut() const { return duplicate || !tooLong.isEmpty(); }
    };
    explicit FormImport2Logic(Database& db, std::function<void()> beforeWrite = {});
    QList<Planned> Plan(const QList<Account>& accounts);

    // The stored address: ADDRESS1 " " ADDRESS2 "/" district "/" town "/" city.
    static QString Address(const Account& a);

    enum class Import_Failure { None, Code_Exists, Database };
    struct Import_Result {
        Import_Failure failure = Import_Failure::None;
        QString code;   // a new code stored meanwhile (Code_Exists)
        QString detail; // the database's text (Database)
        int added = 0;
        int updated = 0;
        QStringList refused; // "code: number" of numbers with no free slot left
    };
    // Writes the accounts with their plan (those left out are skipped) in one transaction; new codes
    // are looked up again inside it. Numbers are normalised, cut to 25 and stored only in free
    // slots up to 7; a number the customer has already is not added again.
    Import_Result Import_Records(const QList<Account>& accounts, const QList<Planned>& plan);

private:
    void write();

    Database& m_db;
    std::function<void()> m_beforeWrite;
};
