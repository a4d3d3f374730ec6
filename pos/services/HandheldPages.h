#pragma once

#include "ModuleItemTree.h"
#include "ModuleLocalization.h"
#include "ModuleLounges.h"

#include <QString>
#include <QStringList>

// The handheld pages as texts, built from the query values and a snapshot of the model. Pure;
// the texts are escaped here, the caller passes them as the user typed them or as stored.
namespace HandheldPages {

// For text inside HTML (also inside attributes in quotes).
QString Html_Escape(const QString& text);
// For a script string argument inside an HTML attribute: every character that could end the
// string or the attribute becomes a \uXXXX escape.
QString Js_Escape(const QString& text);

// A fixed-width key of the pages: "uuu" is three digits below `userCount`; "lll.ttt" names a
// used lounge slot and one of its loaded tables. -1 / {-1, -1} otherwise.
int User_Key(const QString& text, int userCount);
std::pair<int, int> Table_Key(const QString& text, const ModuleLounges::Lounges& lounges);
// An item key "ccc.iii": a category of the tree and one of its items. {-1, -1} otherwise.
std::pair<int, int> Item_Key(const QString& text, const ModuleItemTree::Item_Tree& tree);

// A grand total as the pages show it: two decimals, the workstation's decimal separator.
QString Amount_Text(const Money& amount);

// The head of the pages without a style of their own: the code page and a viewport that
// lays the page out at the device's width (a phone shows it readable, not shrunk).
QString Plain_Head();

// The attention page at "/" that asks for "/TVT" or "/WSL".
QString Root_Page();
// The login page; `errorMark` after a failed login shows the snackbar.
QString Login_Page(bool errorMark, const QString& scriptTag, const QString& notice = {});
// The page after a good login: stores the user name for the page script and goes on.
QString Login_Reply(const QString& userName, int userIndex, const QString& scriptTag);

// The lounges-and-tables page for the user of index `user` (named `userName`), seen from
// `client`; every lounge starts folded.
QString Tables_Page(int user, const QString& userName, const QString& client, const ModuleLounges::Lounges& lounges,
                    const QString& scriptTag);

// What the two footers of the order pages show.
struct Footer_Data {
    QString Table_Description;
    qint32 Active_Order = -1;      // below 1: no order yet
    qint32 Customer_Record_Type = -1;
    QString Customer_Code;
    QString Customer_Name;
    Money Basket_Total;
    QString User_Name;
};
QString Order_Footers(const Footer_Data& footer);

// The order edit page: categories (all folded) with their item tiles; `changed` when the
// basket holds unsent rows, `toast` after an item was added.
QString Order_Edit_Page(const QString& user, const QString& table, bool changed, bool toast,
                        const ModuleItemTree::Item_Tree& tree, const std::vector<ModuleLocalization::Unit_Record>& units,
                        const Footer_Data& footer, const QString& scriptTag);
// The same page in three sections: the head (navigator and dialogs), the item tiles and the tail
// (footers), the page being head + tiles + tail. The tiles depend on the tree and units only,
// so they come split where the keys go: between two chunks goes the escaped user key after an
// even chunk, the escaped table key after an odd one.
QString Order_Edit_Head(const QString& user, const QString& table, bool changed, bool toast, const QString& scriptTag);
QStringList Order_Edit_Tiles(const ModuleItemTree::Item_Tree& tree,
                             const std::vector<ModuleLocalization::Unit_Record>& units);
QString Order_Edit_Tail(const Footer_Data& footer);

// The item page: quantity, portions and options of `item` (key "ccc.iii") for the user and
// table keys, as received and checked.
QString Item_Page(const QString& itemKey, const QString& user, const QString& table,
                  const ModuleItemTree::Tree_Item& item, const ModuleLocalization::Unit_Record& unit,
                  const Footer_Data& footer, const QString& scriptTag);

// One basket row as the basket page lists it.
struct Basket_Row {
    int Sub_Sequence = 0;
    qint32 Item_Sequence = 0;
    QString Item_Code;
    QString Item_Description;
    QStringList Option_Names; // the chosen ones, in option order
    double Quantity_1 = 0;
    double Quantity_2 = 0;
    QString Quantity_Format; // the unit's FORMAT, "#0.000"; empty: as the number is
    Money Total_Price;
};
// The basket page: the table's rows not deleted, in their order, with their buttons and total.
QString Basket_Page(const QString& user, const QString& table, bool changed, const std::vector<Basket_Row>& rows,
                    const Footer_Data& footer, const QString& scriptTag);

// The page that answers an execution the server refused: the reason, a way back to the
// basket and one that leaves the table (dropping the basket).
QString Refusal_Page(const QString& user, const QString& table, const QString& reason, const QString& scriptTag);
// A notice to the waiter (a kitchen sheet owed after a stored order), with a way to the tables.
QString Notice_Page(const QString& user, const QString& notice, const QString& scriptTag);

// The kitchen display ("/WSL"): the orders sent to the kitchen and the lines of one of them.
struct Kitchen_Order {
    qint32 Sequence = 0;
    int Type = 0;
    int Hour = 0;
    int Minute = 0;
    QString Table_Description; // empty: the order has no table
};
struct Kitchen_Line {
    QString Description; // the item's, or its code when the item is gone
    QStringList Options;
    bool Portion_Unit = false;
    double Quantity_1 = 0;
    double Quantity_2 = 0; // the count of a portion, the amount of any other line
};
// The label of an order without a table by its type; empty for types the list has none for.
QString Kitchen_Type_Label(int type);
// `selected` is highlighted in the list when listed; `lines` are its lines in order.
QString Kitchen_Page(const std::vector<Kitchen_Order>& orders, qint32 selected, const std::vector<Kitchen_Line>& lines,
                     const QString& scriptTag);

// The plain-text statuses of "/GETTABLESTATUSES": one line per used lounge slot, then one per
// table of those lounges.
QString Table_Statuses(const ModuleLounges::Lounges& lounges);

} // namespace HandheldPages
