/*
 * Links the products, options and payment types of the platform's menu to the program's own items
 * and pay types. A connect reads the menu first and the payment types second, each by an
 * asynchronous request, and fills the rows the user edits. Saving deletes the stored relations and
 * writes them anew from those rows in one transaction; an import first creates items for products
 * without a relation and then saves the same way. Rows and the client's menu hold the same links
 * twice, joined by the row's index, so each change has to reach both.
 */
#include "YSRelationsLogic.h"

#include "Database.h"
#include "DbError.h"
#include "ModuleGeneral.h"
#include "ModuleOrderManuplate.h"
#include "ModuleSequencer.h"
#include "Regional.h"
#include "SqlDialect.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

using namespace ModuleYemekSepeti;

namespace {

// The three kinds of relation share the table CROSSREFS and are told apart only by this number.
// Each save deletes and rewrites its own kind.
constexpr int kProductToken = 1;
constexpr int kOptionToken = 2;
constexpr int kPaymentToken = 3;

QString amountText(Money amount)
{
    return Regional::Pattern_Number(amount.toDouble(), QStringLiteral("#0.00"));
}

} // namespace

YSRelationsLogic::YSRelationsLogic(Database& db, Client& client, QStringList payTypeNames)
    : m_db(db)
    , m_client(client)
    , m_payTypeNames(std::move(payTypeNames))
{
}

// The request callbacks hold their own copy of m_alive, so an answer that arrives during or after
// destruction finds false and does not touch the object. The flag is therefore cleared before
// Cancel().
YSRelationsLogic::~YSRelationsLogic()
{
    *m_alive = false;
    if (m_connected)
        m_client.Cancel();
}

// Starts the chain menuRead(), paymentTypesRead(), connectEnded(). The callback is stored and the
// old state cleared before the request goes out, so even an immediate answer finds everything in
// place.
void YSRelationsLogic::ConnectToYS(Connected done)
{
    m_paymentsRead = false;
    m_cancelled = false;
    m_products.clear();
    m_payments.clear();
    m_connected = std::move(done);
    m_client.Start_Delivery_Service(GetMenu, {}, {}, {}, [this, alive = m_alive](qint16 menu) {
        if (*alive)
            menuRead(menu);
    });
}

// Does not report the end itself: the flag makes the next step of the chain finish as Cancelled.
// It is set before Cancel() in case the answer comes from within that call. Without a connect
// under way nothing happens.
void YSRelationsLogic::Cancel_Connect()
{
    if (!m_connected)
        return;
    m_cancelled = true;
    m_client.Cancel();
}

void YSRelationsLogic::menuRead(qint16 menu)
{
    // Tested before the result code, so a cancelled request is not reported as a failure, nor
    // carried on if its answer still came through.
    if (m_cancelled)
        return connectEnded(Connect_Status::Cancelled);
    // These three codes end as Failed; whatever else is not a success ends as Unanswered.
    if (menu == kNegative || menu == kNotEnvelope || menu == kRequestFailed)
        return connectEnded(Connect_Status::Failed);
    if (menu != kSuccess)
        return connectEnded(Connect_Status::Unanswered);
    try {
        m_client.Read_Platform_Menu(m_db);
    } catch (const DbError& e) {
        return connectEnded(Connect_Status::Failed, e.message());
    }
    // The product rows are ready before the payment request starts. If the connect ends there in
    // another way than Connected, connectEnded() clears them again.
    Fill_Product_Grid();
    m_client.Start_Delivery_Service(GetPaymentTypes, {}, {}, {}, [this, alive = m_alive](qint16 payments) {
        if (*alive)
            paymentTypesRead(payments);
    });
}

void YSRelationsLogic::paymentTypesRead(qint16 payments)
{
    if (m_cancelled)
        return connectEnded(Connect_Status::Cancelled);
    // Without payment types the payment page stays empty and saving keeps their relations.
    if (payments == kSuccess) {
        try {
            m_client.Read_Platform_Payment_Types(m_db);
        } catch (const DbError& e) {
            return connectEnded(Connect_Status::Failed, e.message());
        }
        // Only this flag lets Save_Payment_Relations() delete and rewrite the stored payment
        // relations.
        m_paymentsRead = true;
    } else {
        // Types left from an earlier connect would otherwise show up as rows.
        m_client.Platform_Payment_Types.clear();
    }
    Fill_Payment_Grid();
    connectEnded(Connect_Status::Connected);
}

// Single exit of the chain. Anything but Connected leaves both grids empty, so no half-read menu
// can be edited.
void YSRelationsLogic::connectEnded(Connect_Status status, const QString& failure)
{
    if (status != Connect_Status::Connected) {
        m_products.clear();
        m_payments.clear();
        m_paymentsRead = false;
    }
    // The callback is moved out before it is called, so it may start a new connect whose callback
    // is then not wiped. Nothing of this object is used after the call.
    const Connected done = std::exchange(m_connected, nullptr);
    if (done)
        done(status, failure);
}

// Products without an id get no row, so a row's position and its index in the menu can differ. If
// the second of three products has no id, the rows have index 0 and 2, numbers 1 and 3, and
// Grid_Row 1 and 2.
void YSRelationsLogic::Fill_Product_Grid()
{
    m_products.clear();
    for (qsizetype i = 0; i < m_client.Platform_Menu_Products.size(); ++i) {
        Platform_Product& p = m_client.Platform_Menu_Products[i];
        if (p.Id.isEmpty())
            continue;
        Product_Row r;
        r.index = i;
        r.number = QString::number(i + 1);
        r.name = p.Name;
        r.description = p.Description;
        r.title = p.Title;
        r.price = amountText(p.Price);
        r.itemText = p.Item_Text;
        r.id = p.Id;
        r.itemSequence = p.Item_Sequence;
        // Grid_Row counts from 1 and is a 16-bit field, hence the cap at 32767.
        p.Grid_Row = qint16(std::min<qsizetype>(m_products.size() + 1, 32767));
        m_products.append(r);
    }
    markDuplicates();
}

// Counts all rows first and marks them in a second pass, so the first row of a pair turns red as
// well as the later one.
void YSRelationsLogic::markDuplicates()
{
    QHash<qint32, int> count;
    for (const Product_Row& r : m_products)
        ++count[r.itemSequence];
    for (Product_Row& r : m_products)
        r.red = count.value(r.itemSequence) > 1;
}

QList<Platform_Option> YSRelationsLogic::Product_Options(const QString& productId) const
{
    QList<Platform_Option> out;
    for (const Platform_Option& o : m_client.Platform_Menu_Options)
        if (o.ProductId == productId)
            out.append(o);
    return out;
}

// Blank or unknown text comes back unchanged with sequence 0, which the saving methods treat as no
// relation. A hit replaces the text with the item's code and description.
YSRelationsLogic::Item_Lookup YSRelationsLogic::Find_Item(const QString& text) const
{
    Item_Lookup out{0, text};
    if (text.trimmed().isEmpty())
        return out;
    const ModuleOrderManuplate::Item_Record item = ModuleOrderManuplate::Find_Item(&m_db, text, true, 0);
    if (item.Sequence > 0) {
        out.sequence = qint32(item.Sequence);
        out.text = item.User_Code + u' ' + item.Description;
    }
    return out;
}

// Takes over the item chosen for a row and returns whether another row has the same one. A
// duplicate is still stored. Sequence 0 means no item and is not tested as a duplicate.
bool YSRelationsLogic::Leave_Product_Cell(int row, qint32 itemSequence, const QString& itemText)
{
    if (row < 0 || row >= m_products.size())
        return false;
    Product_Row& r = m_products[row];
    r.itemText = itemText;
    // Compared before the new value is stored; a change of text alone does not count as a change
    // to save.
    if (r.itemSequence != itemSequence)
        m_changed = true;
    r.itemSequence = itemSequence;
    // The client's product is found through r.index, because the grid leaves out products without
    // an id.
    Platform_Product& p = m_client.Platform_Menu_Products[r.index];
    p.Item_Sequence = itemSequence;
    p.Item_Text = itemText;
    bool duplicate = false;
    if (itemSequence > 0)
        for (int i = 0; i < m_products.size(); ++i)
            duplicate = duplicate || (i != row && m_products[i].itemSequence == itemSequence);
    r.red = duplicate;
    return duplicate;
}

// Gives the index of an own pay type counted from 0, or -1 for no suggestion: 21 gives 0, 6 gives
// 1, and 7, which is not listed, gives -1. Fractions are refused first, since the cast would turn
// 6.5 into 6.
int YSRelationsLogic::Suggested_Pay_Type(double platformId)
{
    if (platformId != std::floor(platformId))
        return -1;
    switch (qint64(platformId)) {
    case 1: case 21:
        return 0;
    case 6:
        return 1;
    case 2: case 3: case 5: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 17: case 18:
    case 22: case 23: case 24: case 25: case 26: case 27:
        return 2;
    case 4: case 16: case 19: case 20: case 28:
        return 3;
    default:
        return -1;
    }
}

// The text starts with the index plus 1, so index 2 becomes "3 " and the name; saving reads that
// number back. An index outside 0 to 8, such as the stored -1, gives an empty text. Index 8 can
// only come from a stored relation, as the list and the typed cells end at number 8.
QString YSRelationsLogic::Pay_Type_Text(int payType) const
{
    if (payType < 0 || payType > 8)
        return QString();
    return QString::number(payType + 1) + u' ' + m_payTypeNames.value(payType);
}

QString YSRelationsLogic::Pay_Type_List_Text() const
{
    QString out;
    for (int i = 0; i < 8; ++i)
        out += QString::number(i + 1) + QLatin1String(" . ") + m_payTypeNames.value(i) + QLatin1String("\r\n");
    return out;
}

void YSRelationsLogic::Fill_Payment_Grid()
{
    m_payments.clear();
    for (const Platform_Payment_Type& t : m_client.Platform_Payment_Types) {
        if (t.Id.isEmpty())
            continue;
        const double id = Leading_Number(t.Id);
        const QVariant stored = m_db.scalar(QStringLiteral("SELECT CRF_Internal_Sequence FROM CROSSREFS "
                                                           "WHERE CRF_Token_Type = ? AND CRF_External_Code = ?"),
                                            {kPaymentToken, Payment_Type_Code(t.Id)});
        // A stored relation wins over the suggestion, even when it is -1: a cell the user emptied
        // and saved stays empty. The suggestion serves only types with no stored value.
        const int own = stored.isValid() && !stored.isNull() ? stored.toInt() : Suggested_Pay_Type(id);
        Payment_Row r;
        r.number = Payment_Type_Code(t.Id);
        r.name = t.Name;
        r.description = t.Description;
        r.commerceName = t.Commerce_Name;
        r.ownText = Pay_Type_Text(own);
        r.id = t.Id;
        m_payments.append(r);
    }
}

// The typed number counts from 1 and the index from 0: 3 becomes Pay_Type_Text(2), which starts
// with 3 again. Fractions and numbers outside 1 to 8 empty the cell.
void YSRelationsLogic::Leave_Pay_Type_Cell(int row, const QString& typed)
{
    if (row < 0 || row >= m_payments.size())
        return;
    Payment_Row& r = m_payments[row];
    const double number = Leading_Number(typed);
    const bool chosen = number >= 1 && number <= 8 && number == std::floor(number);
    const QString text = chosen ? Pay_Type_Text(int(number) - 1) : QString();
    // An emptied cell is a change too: saving then stores -1 for it.
    if (text != r.ownText)
        m_changed = true;
    r.ownText = text;
}

// Returns an empty text on success and the database message on failure. After a failure m_changed
// keeps its value, so the edits still count as unsaved.
QString YSRelationsLogic::Save()
{
    try {
        TransactionScope tx(m_db);
        saveAll();
        tx.commit();
    } catch (const DbError& e) {
        return e.message();
    }
    m_changed = false;
    return QString();
}

// Opens no transaction itself; both callers hold one, so the deletes and the inserts that replace
// them are committed together.
void YSRelationsLogic::saveAll()
{
    Save_Product_Relations();
    Save_Option_Relations();
    Save_Payment_Relations();
}

void YSRelationsLogic::Save_Product_Relations()
{
    m_db.execute(QStringLiteral("DELETE FROM CROSSREFS WHERE CRF_Token_Type = ?"), {kProductToken});
    QSet<QString> written;
    for (const Product_Row& r : m_products) {
        // Rows without an item write nothing, which removes their old relation. If an id occurs
        // twice, the first row with an item wins.
        if (r.itemSequence <= 0 || written.contains(r.id))
            continue;
        written.insert(r.id);
        m_db.execute(QStringLiteral("INSERT INTO CROSSREFS (CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence, "
                                    "CRF_Internal_SubSequence) VALUES (?, ?, ?, 0)"),
                     {kProductToken, r.id, r.itemSequence});
    }
}

// The order matters: the old external options are removed first, for all items, then the menu's
// options are added behind the own ones, then each item is renumbered, and only then are the
// relations written with the final places.
void YSRelationsLogic::Save_Option_Relations()
{
    m_db.execute(QStringLiteral("DELETE FROM IPROPERTIES WHERE IPR_isExternal <> 0"));
    m_db.execute(QStringLiteral("DELETE FROM CROSSREFS WHERE CRF_Token_Type = ?"), {kOptionToken});
    // The same choice as in Save_Product_Relations(): for a repeated id the first row with an item
    // counts, so options land on the item the product is related to.
    QHash<QString, qint32> itemOf;
    for (const Product_Row& r : m_products)
        if (r.itemSequence > 0 && !itemOf.contains(r.id))
            itemOf.insert(r.id, r.itemSequence);

    // The place is the one given at insertion, before the renumbering.
    struct Relation {
        QString optionId;
        qint32 item;
        int place;
    };
    QList<Relation> relations;
    QSet<QString> related;
    for (const Platform_Option& o : m_client.Platform_Menu_Options) {
        if (o.ProductId.isEmpty())
            continue;
        const auto item = itemOf.constFind(o.ProductId);
        // Options of products without an item are left out. An option id that occurs under several
        // products is stored once, for the first of them that has an item.
        if (item == itemOf.constEnd() || related.contains(o.Id))
            continue;
        // Asked again for each option, because the previous insert may have raised the maximum. An
        // item with no options gives NULL, which reads as 0, so its first option gets place 1.
        const int place = m_db.scalar(QStringLiteral("SELECT MAX(IPR_Sub_Sequence) FROM IPROPERTIES WHERE IPR_Item_Sequence = ?"),
                                      {*item}).toInt() + 1;
        // The sign goes into the procedure and the price is stored without it: 0 for no price, 1
        // for a surcharge, 2 for a reduction. A price of -2.50 becomes procedure 2 with 2.50.
        const int procedure = o.Price.isZero() ? 0 : (o.Price > Money() ? 1 : 2);
        const Money price = o.Price < Money() ? -o.Price : o.Price;
        m_db.execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description, "
                                    "IPR_Procedure, IPR_PriceOrRatio, IPR_isExternal, IPR_ShortCut, IPR_Stock_Link, "
                                    "IPR_PreSelected, IPR_Tandem_Group) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
                     {*item, place, o.Name.left(255), procedure, price.toDouble(), SqlDialect::bindBool(true),
                      QString(""), SqlDialect::bindBool(false), QString("")});
        related.insert(o.Id);
        relations.append({o.Id, *item, place});
    }

    // The renumbering puts own options first and external ones after, each in their order:
    // the relations are written with the places the options have after it.
    std::map<qint32, QHash<int, int>> newPlace;
    for (const Product_Row& r : m_products) {
        // Several products may share an item; a second pass would read places that are already
        // renumbered and spoil the mapping.
        if (r.itemSequence <= 0 || newPlace.count(r.itemSequence))
            continue;
        QList<int> own, external;
        m_db.forEachRow(QStringLiteral("SELECT IPR_Sub_Sequence, IPR_isExternal FROM IPROPERTIES "
                                       "WHERE IPR_Item_Sequence = ? ORDER BY IPR_Sub_Sequence"),
                        {r.itemSequence}, [&](const QSqlQuery& q) {
                            (q.value(1).toInt() != 0 ? external : own).append(q.value(0).toInt());
                        });
        QHash<int, int>& places = newPlace[r.itemSequence];
        int next = 0;
        // Own options at 1 and 4 and external ones at 5 and 6 map as 1 to 1, 4 to 2, 5 to 3 and 6
        // to 4. This must match the order Reorder_Item_Properties() uses, and the old places must
        // be read before it runs.
        for (const QList<int>* list : {&own, &external})
            for (int old : *list)
                places.insert(old, ++next);
        ModuleGeneral::Reorder_Item_Properties(m_db, r.itemSequence);
    }
    for (const Relation& rel : relations)
        m_db.execute(QStringLiteral("INSERT INTO CROSSREFS (CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence, "
                                    "CRF_Internal_SubSequence) VALUES (?, ?, ?, ?)"),
                     {kOptionToken, rel.optionId, rel.item, newPlace[rel.item].value(rel.place, rel.place)});
}

void YSRelationsLogic::Save_Payment_Relations()
{
    // Payment types that were never read leave their relations as they are.
    if (!m_paymentsRead)
        return;
    m_db.execute(QStringLiteral("DELETE FROM CROSSREFS WHERE CRF_Token_Type = ?"), {kPaymentToken});
    QSet<QString> written;
    for (const Payment_Row& r : m_payments) {
        // Types whose id gives a negative number are not stored, and types that share a code are
        // stored once, from the first row.
        if (Leading_Number(r.id) < 0 || written.contains(Payment_Type_Code(r.id)))
            continue;
        written.insert(Payment_Type_Code(r.id));
        // The reverse of Pay_Type_Text(): a text starting with 3 gives 2. An empty cell is stored
        // as -1 and not left out, so that Fill_Payment_Grid() does not suggest a type for it
        // again.
        const int own = r.ownText.isEmpty() ? -1 : int(Leading_Number(r.ownText)) - 1;
        m_db.execute(QStringLiteral("INSERT INTO CROSSREFS (CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence, "
                                    "CRF_Internal_SubSequence) VALUES (?, ?, ?, 0)"),
                     {kPaymentToken, Payment_Type_Code(r.id), own});
    }
}

// Reads the saved relations, not the rows, so a link made in the grid counts only after saving.
QSet<QString> YSRelationsLogic::relatedProducts() const
{
    // A relation to a deleted item counts as none.
    QSet<QString> out;
    m_db.forEachRow(QStringLiteral("SELECT CRF_External_Code FROM CROSSREFS INNER JOIN ITEMS ON ITM_Sequence = "
                                   "CRF_Internal_Sequence WHERE CRF_Token_Type = ?"),
                    {kProductToken}, [&](const QSqlQuery& q) { out.insert(q.value(0).toString()); });
    return out;
}

bool YSRelationsLogic::unrelated(const QSet<QString>& related, const Platform_Product& p) const
{
    return !p.Id.isEmpty() && !related.contains(p.Id);
}

// The checks run in this order and the first that applies is returned; an empty menu counts as
// nothing unrelated. Import_Unrelated_Products() does not repeat the tests on the department, so
// this has to be called before it.
YSRelationsLogic::Import_Check YSRelationsLogic::Check_Import(const QString& departmentCode) const
{
    const QSet<QString> related = relatedProducts();
    if (std::none_of(m_client.Platform_Menu_Products.cbegin(), m_client.Platform_Menu_Products.cend(),
                     [&](const Platform_Product& p) { return unrelated(related, p); }))
        return Import_Check::Nothing_Unrelated;
    if (departmentCode.trimmed().isEmpty())
        return Import_Check::No_Department;
    if (m_db.exists(QStringLiteral("SELECT 1 FROM ITEMS WHERE ITM_Category_Code = ?"), {departmentCode}))
        return Import_Check::Department_Not_Empty;
    return Import_Check::Ready;
}

// Digits for the numbers in new item codes, taken from products and options together: 100 entries
// give a last index of 99 and width 2, while 101 give width 3. It is a minimum for padding, so
// longer numbers are not cut.
int YSRelationsLogic::Number_Width() const
{
    const qsizetype lastIndex = m_client.Platform_Menu_Products.size() + m_client.Platform_Menu_Options.size() - 1;
    return lastIndex >= 100 ? 3 : 2;
}

// For a name containing JOKER in any case, the price is taken from the digits in the name and made
// negative; without a value there it is 0. Other products keep the platform's price.
Money YSRelationsLogic::Import_Price(const Platform_Product& product)
{
    if (!product.Name.toUpper().contains(QLatin1String("JOKER")))
        return product.Price;
    return -Money::fromInt(ModuleSequencer::Digits_Value(product.Name).value_or(0));
}

QString YSRelationsLogic::Import_Unrelated_Products(const QString& departmentCode,
                                                    const std::function<void(const Platform_Product&)>& progress)
{
    // The loop changes products and rows in memory as it goes, which the database transaction
    // cannot undo, so both are copied for the failure path.
    const QList<Platform_Product> keptProducts = m_client.Platform_Menu_Products;
    const QList<Product_Row> keptRows = m_products;
    try {
        TransactionScope tx(m_db);
        const QSet<QString> related = relatedProducts();
        const int width = Number_Width();
        // The code is the department's without its first character, a dot and the padded menu
        // position. Department "A12", width 2 and the fifth product give "12.05". Products that
        // are skipped still use up their number.
        const QString prefix = departmentCode.mid(1) + u'.';
        for (qsizetype i = 0; i < m_client.Platform_Menu_Products.size(); ++i) {
            Platform_Product& p = m_client.Platform_Menu_Products[i];
            if (!unrelated(related, p))
                continue;
            // Called before the item is written and inside the open transaction, so a reported
            // product is not yet a saved one.
            if (progress)
                progress(p);
            const long key = ModuleSequencer::Get_Sequence(m_db, QStringLiteral("ITM_Sequence"));
            const QString code = (prefix + QStringLiteral("%1").arg(i + 1, width, 10, QLatin1Char('0'))).left(50);
            const QString name = p.Name.left(255);
            m_db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_Category_Code, ITM_User_Code, ITM_Description, "
                                        "ITM_Price_Rank_1, ITM_Total_Inlet, ITM_Total_Outlet, ITM_Price_Rank_2, "
                                        "ITM_Price_Rank_3, ITM_Price_Rank_4, ITM_Price_Rank_5, ITM_Price_Rank_6, "
                                        "ITM_VAT_Ratio, ITM_Unit, ITM_Speed_Sale, ITM_ProdMethod, ITM_Deposit_Type, "
                                        "ITM_Deposit_Mirror, ITM_Type, ITM_Live_Status, ITM_Vat_Ratio2, "
                                        "ITM_GL_Account_153, ITM_GL_Account_600, ITM_GL_Account_610, ITM_GL_Account_191, "
                                        "ITM_GL_Account_391, ITM_VAT_Included, ITM_Order_Default, ITM_IsPassive, "
                                        "ITM_Notes, ITM_Barcode, ITM_ShortCut) "
                                        "VALUES (?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                                        "'0', '0', '0', '0', '0', ?, ?, ?, ?, ?, ?)"),
                         {qlonglong(key), departmentCode, code, name, Import_Price(p).toVariant(),
                          SqlDialect::bindBool(false), SqlDialect::bindBool(false), SqlDialect::bindBool(false),
                          QString(""), QString(""), QString("")});
            p.Item_Sequence = qint32(key);
            p.Item_Text = code + u' ' + name;
            // The saving methods read the rows and not the client's products, so without this step
            // the new items would get no relation.
            for (Product_Row& r : m_products)
                if (r.index == i) {
                    r.itemSequence = p.Item_Sequence;
                    r.itemText = p.Item_Text;
                }
        }
        // Writes all relations from the rows, including unsaved edits to other products, in the
        // same transaction as the new items. That is why m_changed can be cleared afterwards.
        saveAll();
        tx.commit();
    } catch (const DbError& e) {
        // Brings products and rows back together, so neither points to an item that was not
        // committed.
        m_client.Platform_Menu_Products = keptProducts;
        m_products = keptRows;
        return e.message();
    }
    m_changed = false;
    // Rebuilds the rows from the updated products, which also works out the duplicate marks again.
    Fill_Product_Grid();
    return QString();
}
