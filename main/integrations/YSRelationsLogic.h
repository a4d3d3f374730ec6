#pragma once
// The delivery platform's relations without their window: the platform's products tied to
// items (CROSSREFS token 1), their options turned into external item options (token 2), the
// platform's payment types tied to own pay types (token 3), and the bulk import of unrelated
// products into an empty department. Used on the main program's UI thread; the platform's
// answers are awaited without holding it. Saves run in one transaction each; a failed statement reaches the caller as the
// DbError's text and leaves the database as it was.

#include "ModuleYemekSepeti.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>

class Database;

class YSRelationsLogic
{
public:
    // One row of the product grid (a platform product with an Id).
    struct Product_Row {
        qsizetype index = 0;        // into Platform_Menu_Products
        QString number;             // the position plus 1
        QString name, description, title, price, id;
        QString itemText;           // user code, a blank and description of the related item
        qint32 itemSequence = -1;   // the row data: -1 without relation, 0 for a code that matched nothing
        bool red = false;           // the item cell: another row holds the same row data
    };
    // One row of the payment grid.
    struct Payment_Row {
        QString number;             // the numeric value of the Id
        QString name, description, commerceName;
        QString ownText;            // "n name" of the own pay type n − 1, or empty
        QString id;                 // as the platform wrote it
    };
    enum class Connect_Status {
        Failed,     // GetMenu gave 0, -1 or -2: nothing can be edited
        Connected,  // the menu was read; the payment types when paymentsRead()
        Unanswered, // any other grade of GetMenu
        Cancelled,  // given up by the user before the platform answered
    };
    // The end of a connection: its status and, when the database failed, its reason.
    using Connected = std::function<void(Connect_Status status, const QString& failure)>;
    enum class Import_Check { Nothing_Unrelated, No_Department, Department_Not_Empty, Ready };
    struct Item_Lookup {
        qint32 sequence = 0;        // 0 when no item matched
        QString text;               // the item text, or the typed text when nothing matched
    };

    // `payTypeNames`: the names of own pay types 0 to 8.
    YSRelationsLogic(Database& db, ModuleYemekSepeti::Client& client, QStringList payTypeNames);
    // A connection still waiting is given up; its `done` is not called.
    ~YSRelationsLogic();
    YSRelationsLogic(const YSRelationsLogic&) = delete;
    YSRelationsLogic& operator=(const YSRelationsLogic&) = delete;

    // Reads the menu, then the payment types, without waiting: `done` gets the outcome on
    // this thread, never from within this call.
    void ConnectToYS(Connected done);
    // Gives up the waiting connection: `done` gets Cancelled from within this call.
    void Cancel_Connect();
    bool connecting() const { return static_cast<bool>(m_connected); }
    bool paymentsRead() const { return m_paymentsRead; }

    const QList<Product_Row>& productRows() const { return m_products; }
    const QList<Payment_Row>& paymentRows() const { return m_payments; }
    bool changed() const { return m_changed; }

    // The rows from the client's menu, with the duplicate marks.
    void Fill_Product_Grid();
    // The platform options of a product, in menu order.
    QList<ModuleYemekSepeti::Platform_Option> Product_Options(const QString& productId) const;
    // The item whose user code is the first word of `text`. Throws DbError.
    Item_Lookup Find_Item(const QString& text) const;
    // A product cell left with the editor's item: the row takes it, the window is changed when
    // the row data moves. True when the item (above 0) is held by another row too: the cell is
    // then red and the caller shows the duplicate warning.
    bool Leave_Product_Cell(int row, qint32 itemSequence, const QString& itemText);
    // Whether leaving the row's cell with this item would relate it otherwise (no item and an
    // unrelated row are alike): "Kaydet" is offered while the cell is still being edited.
    bool Changes_Product_Cell(int row, qint32 itemSequence) const
    {
        return row >= 0 && row < m_products.size()
               && std::max(m_products[row].itemSequence, 0) != std::max(itemSequence, 0);
    }

    void Fill_Payment_Grid();
    // The own pay type suggested for a platform payment type Id without relation; -1 none.
    static int Suggested_Pay_Type(double platformId);
    // "n name" for own pay type 0 to 8 (n = type + 1), else empty.
    QString Pay_Type_Text(int payType) const;
    // The own pay types 0 to 7, one "n . name" line each (CR LF).
    QString Pay_Type_List_Text() const;
    // A pay type cell left with the editor's text: 1 to 8 chooses, anything else empties.
    void Leave_Pay_Type_Cell(int row, const QString& typed);

    // Writes relations and external options from the rows; empty text on success, else the
    // database's reason. Payment relations only when the payment types were read.
    QString Save();

    Import_Check Check_Import(const QString& departmentCode) const;
    // Imports every product without a relation to an existing item into the department, then
    // saves as Save() does, all in one transaction. `progress` gets each product before it is
    // written. Empty text on success; on failure nothing is kept and the rows are as before.
    QString Import_Unrelated_Products(const QString& departmentCode,
                                      const std::function<void(const ModuleYemekSepeti::Platform_Product&)>& progress = {});
    // 2 digits, or 3 when the menu's last index (products and options counted together) is 100
    // or more.
    int Number_Width() const;
    // The imported price: the product's, or minus the digits of a name with "JOKER".
    static Money Import_Price(const ModuleYemekSepeti::Platform_Product& product);

private:
    void menuRead(qint16 menu);
    void paymentTypesRead(qint16 payments);
    void connectEnded(Connect_Status status, const QString& failure = {});
    void saveAll();
    void Save_Product_Relations();
    void Save_Option_Relations();
    void Save_Payment_Relations();
    void markDuplicates();
    bool unrelated(const QSet<QString>& related, const ModuleYemekSepeti::Platform_Product& p) const;
    QSet<QString> relatedProducts() const;

    Database& m_db;
    ModuleYemekSepeti::Client& m_client;
    QStringList m_payTypeNames;
    QList<Product_Row> m_products;
    QList<Payment_Row> m_payments;
    bool m_paymentsRead = false;
    bool m_changed = false;
    bool m_cancelled = false;
    Connected m_connected;                                   // set while a connection waits
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // answers after the end are dropped
};
