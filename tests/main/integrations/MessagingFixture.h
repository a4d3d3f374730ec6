#pragma once
// Rows and settings shared by the router tests.

#include "Database.h"
#include "ModulePreferences.h"

#include <QSqlQuery>

#include <map>
#include <ostream>

// Texts in test output as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A preference cache holding just these rows.
inline ModulePreferences::Preferences Prefs_With(const std::map<int, QString>& rows)
{
    ModulePreferences::Preferences prefs;
    for (const auto& [number, value] : rows)
        prefs.Preferences_Cache.push_back({number, QString(), value});
    return prefs;
}

// Sets these preference rows, inserting the missing ones.
inline void Store_Preferences(Database& db, const std::map<int, QString>& rows)
{
    for (const auto& [number, value] : rows) {
        db.execute(QStringLiteral("DELETE FROM PREFERENCES WHERE PRF_Sequence = ?"), {number});
        db.execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (?, ?, ?)"),
                   {number, QStringLiteral("Ayar"), value});
    }
}

// Every preference row as stored, untrimmed.
inline std::map<int, QString> Stored_Preferences(Database& db)
{
    std::map<int, QString> rows;
    QSqlQuery q = db.query(QStringLiteral("SELECT PRF_Sequence, PRF_Value FROM PREFERENCES"));
    while (q.next())
        rows[q.value(0).toInt()] = q.value(1).toString();
    return rows;
}

// The program's preference cache read from the table, as at a program's start.
inline ModulePreferences::Preferences Prefs_Read(Database& db)
{
    ModulePreferences::Preferences prefs;
    ModulePreferences::Load_Preferences(db, prefs);
    return prefs;
}

// A settings save's refusal that names this setting first and says nothing was saved.
inline bool Refusal_Naming(const QString& told, const QString& name)
{
    return told.startsWith(u'"' + name + QStringLiteral("\" ayarı, sayfa açıldıktan sonra başka bir yerde değiştirildi."))
           && told.contains(QStringLiteral("Hiçbir şey kaydedilmedi"));
}

inline void Add_Customer(Database& db, int sequence, const QString& code, const QString& name,
                         const QStringList& phones, const QString& region = {})
{
    db.execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                              "CST_Distinc_Address, CST_Path_Defination) VALUES (?, ?, ?, ?, ?, ?)"),
               {sequence, code, name, region, QStringLiteral("Çiçek Sk. <No:5> & Kat 2"), QStringLiteral("Okulun karşısı")});
    for (int i = 0; i < phones.size(); ++i)
        db.execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                  "VALUES (?, ?, ?)"),
                   {sequence, i, phones[i]});
}

inline void Add_Order(Database& db, int sequence, int customer, int courier = 0)
{
    db.execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Porter_Employee, ORH_Status, "
                              "ORH_Order_Hour, ORH_Order_Minute, ORH_Delivery_Address, ORH_Address_Description, "
                              "ORH_PayMethod) VALUES (?, ?, ?, 0, 9, 5, ?, ?, 1)"),
               {sequence, customer, courier, QStringLiteral("Gül Sk. 3 \"B\" <blok>"), QStringLiteral("Zil & kapı")});
}
