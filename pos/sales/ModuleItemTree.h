#pragma once

#include "Money.h"
#include "PromotionRules.h"
#include "Revisions.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QSqlQuery;
class c32bppDIB;
class Database;
struct TavloContext;
namespace ModuleLocalization {
struct Localization;
}

// The point of sale's menu in memory: the categories marked for it, their items with options,
// promotions and ready-drawn button pictures. Loaded once at start-up on the UI thread and
// read-only afterwards, so readers need no locking.
namespace ModuleItemTree {

struct Tree_Property {
    QString Description;
    quint8 Procedure = 0; // 0 none, 1 +amount, 2 -amount, 3 +percent, 4 -percent
    float Price_Or_Ratio = 0;
    QString ShortCut;
    qint32 Stock_Link = 0;
    bool PreSelected = false;
    QString Group;
};

struct Tree_Promotion {
    QString Name;
    // Active flag, weekday windows (minutes of the day), type and values. A time that cannot be
    // read gives a window that never holds.
    PromotionRules::Promotion Rule;
    float Value_1 = 0;
    float Value_2 = 0;
};

// Item pictures are shared: a copy of an item (an order line's) draws the same picture objects.
struct Tree_Item {
    qint32 Sequence = 0;
    qint16 Category_Index = 0;
    qint16 Item_Index = 0;
    QString User_Code;
    QString ShortCut;
    QString Barcode;
    QString Description;
    std::array<Money, 6> Prices{};
    quint8 Unit = 0;
    std::shared_ptr<c32bppDIB> Picture;
    bool VAT_Included = false;
    float VAT_Ratio = 0;
    float VAT_Ratio2 = 0;
    bool Order_Default = false;
    std::vector<Tree_Property> Properties; // by IPR_Sub_Sequence
    std::vector<Tree_Promotion> Promotions; // by PRM_Sub_Sequence
    // Normal, highlighted, highlighted alternate, disabled; null unless a touch screen runs.
    std::shared_ptr<const std::array<QImage, 4>> Buttons;
    qint16 Grid_X = -1;
    qint16 Grid_Y = -1;

    int Option_Count() const { return int(Properties.size()); }
    int Promotion_Count() const { return int(Promotions.size()); }
};

struct Tree_Category {
    QString Code;
    QString User_Code;
    QString Description;
    qint32 Item_Count = 0;
    std::vector<Tree_Item> Items; // by ITM_User_Code; empty for a category without items
    // Normal, selected, disabled; null images unless a touch screen runs.
    std::array<QImage, 3> Buttons;
};

struct Item_Tree {
    std::vector<Tree_Category> Categories; // by CAT_User_Code; empty when none qualifies
    bool Item_Tree_Loaded = false;
    bool Has_Default_Items = false;
    qint32 Item_Total_Count = 0;
    qint32 Item_Loaded_Count = 0;
    // Item sequence -> (category index, item index) of its last occurrence in the tree.
    QHash<qint32, std::pair<int, int>> By_Sequence;
    // New for each tree made or loaded; what is built from a tree is kept by it.
    quint64 Revision = Next_Revision();
};

// The item columns the tree and the grid's search read first, in this order (14 columns), and
// the record made of them (sequence, codes, description, unit, prices and VAT; nothing else).
QString Item_Row_Columns();
Tree_Item Read_Item_Row(const QSqlQuery& q);

// The splash's loading line: loaded of total items.
using Progress = std::function<void(int loaded, int total)>;

// What the loader needs besides the connection.
struct Load_Settings {
    QString Icon_Folder;        // with its trailing separator
    bool Draw_Buttons = false;  // a touch screen runs (dine-out or dine-in mode)
    const ModuleLocalization::Localization* Profile = nullptr; // units and currency of the buttons
    Progress Show_Load_Progress;
};

// Builds the whole tree: categories that are not passive and are console elements, ordered by
// user code; their items filed directly under the code, not passive, of type 0, ordered by
// user code; every item's options and promotions (two statements for the whole tree). Every
// item's picture is written as "TvtRes-Item-" + sequence ("000000") + ".PNG" into the icon
// folder (write failures ignored). Throws DbError when a statement fails.
Item_Tree Load_Item_Tree(Database& db, const Load_Settings& settings);
// The same, from the start-up state (run modes, icon folder, profile); the result goes into
// ctx.Tree.
void Load_Item_Tree(TavloContext& ctx, const Progress& progress = {});

// The file the handheld terminals read an item's picture from.
QString Handheld_Picture_Name(qint32 sequence);
// What the order window's category strip says when the loaded menu has no category: why
// nothing is offered and where the main program marks a department for the point of sale.
QString Empty_Menu_Text();

// The position and length of the splash's loading line and the start-up icon to light.
struct Load_Progress_Step {
    int Line_End = 0;  // x of the line's last pixel; the line starts at x = 1
    int Icon_Index = 0; // 0 to 8
};
Load_Progress_Step Progress_Step(int loaded, int total, int panelWidth);

// Copies the promotion in force at `moment` (Monday = 0, minute resolution, window ends
// included, the last in list order wins) into the outputs; false, outputs untouched, when
// none is. An "N/n" promotion whose N rounds to 0 is never in force.
struct Active_Promotion {
    qint16 Index = -1;
    QString Name;
    quint8 Type = 0;
    float Value_1 = 0;
    float Value_2 = 0;
};
bool Find_Active_Promotion(const Tree_Item& item, const QDateTime& moment, Active_Promotion& out);

// The item of that sequence, last match kept; nullptr when the tree has none.
const Tree_Item* Find_Tree_Item(const Item_Tree& tree, qint32 sequence);

// The price line of an item's button: the price a tap on it adds (the price of one portion,
// OrderQuantities::Portion_Price_Index, else rank 1), the currency symbol and the unit's name;
// the bare price without a profile.
QString Tile_Price_Text(const Tree_Item& item, const ModuleLocalization::Localization* profile);
// The pictures of an item's and a category's buttons (118 x 109 and 108 x 101 pixels). An item
// button can be drawn on another canvas (the search hits' 120 x 111), the drawing unmoved.
QImage Draw_Item_Button(const Tree_Item& item, const ModuleLocalization::Localization* profile, bool highlighted,
                        bool disabled, bool alternate, QSize canvasSize = {});
// The four pictures of Tree_Item::Buttons.
std::shared_ptr<const std::array<QImage, 4>> Draw_Item_Buttons(const Tree_Item& item,
                                                               const ModuleLocalization::Localization* profile,
                                                               QSize canvasSize = {});
QImage Draw_Category_Button(const Tree_Category& category, const c32bppDIB* back, const c32bppDIB* front,
                            bool selected, bool disabled);

// Empties the tree to its unloaded state.
void Free_Item_Tree(Item_Tree& tree);

} // namespace ModuleItemTree
