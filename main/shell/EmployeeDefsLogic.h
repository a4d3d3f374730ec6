#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class Database;

// The employees page's work on EMPLOYEES: the list, one employee's fields, saving with the
// rights kept within employee 0's, and deleting. Program passwords are stored as salted hashes
// and never read back; an empty password box leaves the stored password as it is.
// QtCore/QtSql only; the connection's thread. Database failures throw DbError.
class EmployeeDefsLogic
{
public:
    static constexpr int kRightBoxes = 10;
    using Right_Boxes = std::array<bool, kRightBoxes>;
    static inline const QString kAllRights = QStringLiteral("1111111111111111");

    struct List_Row {
        int sequence = 0;
        QString name;
        bool isUser = false;
        int warehouse = 0;
    };

    struct Fields {
        QString name;
        QString gsm;
        QString email;
        QString liveId;
        QString livePassword;    // the service account's password: kept readable, never shown
        QString programPassword; // typed; empty keeps the stored one
        QString cardId;
        int warehouse = 0;
        bool isUser = false;
        bool isPorter = false;
        bool canCollect = false;
        Right_Boxes rights{};
        bool hasPassword = false; // loaded: a password is stored
    };

    // What refers to an employee, so that a delete can warn first.
    struct References {
        int orders = 0;     // ORDERS_H rows with the employee as courier
        int regions = 0;    // REGIONS owned by the employee
        int warehouses = 0; // WAREHOUSES associated with the employee
        bool any() const { return orders + regions + warehouses > 0; }
    };

    struct Phone_Format {
        QString displayMask;
        QStringList validMasks;
    };

    // Reads employee 0's rights as the bound ("1111111111111111" without that row).
    EmployeeDefsLogic(Database& db, Phone_Format phone);

    const QString& Administrator_Bound() const { return m_bound; }

    std::vector<List_Row> Load_Employee_List();
    std::optional<Fields> Load(int sequence);
    QString Stored_Name(int sequence);

    // The rights string: the ten boxes, each kept only where the bound grants it, then "111111".
    static QString Rights_String(const Right_Boxes& boxes, const QString& bound);
    // Box i of a rights string (character i + 1 is "1").
    static Right_Boxes Boxes_Of(const QString& rights);
    // Which boxes the bound leaves open.
    static Right_Boxes Enabled_Boxes(const QString& bound) { return Boxes_Of(bound); }
    // The number cut to its digits and "+" and formatted; `valid` tells whether it fits a mask.
    QString Format_Phone(const QString& text, bool* valid) const;
    // Program users must type the same password twice.
    static bool Passwords_Match(const Fields& f, const QString& repeated);

    // Saves an employee (-1: a new one, with a new key and identifier) and gives its key.
    // Employee 0 keeps its name and rights and stays a user who may collect payments.
    int Save_Employee(int sequence, const Fields& f);
    References References_Of(int sequence);
    // Deletes an employee; employee 0 never (false).
    bool Delete_Employee(int sequence);

private:
    Database& m_db;
    Phone_Format m_phone;
    QString m_bound = kAllRights;
};
