#pragma once

#include "ItemSearchText.h"
#include "ModuleItemTree.h"

#include <QHash>
#include <QString>
#include <QVariantList>
#include <optional>
#include <utility>

class Database;
namespace ModuleLocalization {
struct Localization;
}

// What the item grid shows and which item its touches and searches name: a copy of one
// category of the item tree, or the list of a search's hits. The widget UCItemSelector draws
// it and raises the events this class returns. Indexes in events are positions in the item
// tree, never in the list. Used on the UI thread; the tree is read, never changed, and must
// outlive this object.
class ItemSelectorLogic
{
public:
    // The search list's marks.
    static QString Search_Code();        // "8650713458-SR-86160334"
    static QString Search_Description(); // "Search Result"
    static constexpr int kSearchLimit = 50;

    struct Event {
        enum Kind { None, ItemSelected, BarcodeScanned, ShortCutEntered } kind = None;
        int Category_Index = -1;
        int Item_Index = -1;
        int Barcode_Kind = 0; // ItemSearchText::Kind of BarcodeScanned
        float Quantity = 0;   // of BarcodeScanned, as the barcode gives it
        bool operator==(const Event&) const = default;
    };

    struct Search_Settings {
        QString Weighed_Flag; // preference 501
        QString Counted_Flag; // preference 502
        QString Icon_Folder;  // "Unknown.png" of items without a picture
        const ModuleLocalization::Localization* Profile = nullptr; // units and currency of the buttons
        bool Draw_Buttons = true;
    };

    // The statement of a search for `word` and its binds: items of active point-of-sale
    // categories whose user code, description, barcode or short-cut holds the word (Turkish
    // upper case on both sides, "%" and "_" taken as typed), the item whose barcode is the word
    // first, then by user code, at most kSearchLimit rows.
    struct Statement {
        QString Sql;
        QVariantList Binds;
    };
    static Statement Search_Statement(const QString& word);

    explicit ItemSelectorLogic(const ModuleItemTree::Item_Tree& tree);

    const ModuleItemTree::Tree_Category& List() const { return m_list; }
    bool Is_Search_List() const { return m_list.Code == Search_Code(); }
    int Item_Count() const { return int(m_list.Items.size()); }
    // Where the grid last drew item k of the list.
    void Record_Position(int k, int x, int y);

    int FindedItemCount() const { return m_finded; }
    int Current_Category() const { return m_category; }
    bool Category_Set() const { return m_categorySet; }
    int Selected_Index() const { return m_selected; }
    void Set_Selected_Index(int index) { m_selected = index; }
    int Blink_Index() const { return m_blink; }
    // The tree's record of the item last selected by touch.
    const ModuleItemTree::Tree_Item& Current_Item() const { return m_current; }

    // Shows category `index` of the tree (an index outside it shows an empty list): selects
    // its first item, or nothing when it has none, and says so.
    Event Set_Category(int index);
    // A touch released on list index `index` (see Set_Selected_Index): the tree's item of that
    // record's sequence, the last of several; nothing for an index outside the list or a hit
    // that is not in the tree.
    Event Touched(int index);

    // Searches the database for `text` and makes the hits the list: the first hit is selected;
    // the event is ShortCutEntered for a first word that is an item's short-cut, ItemSelected
    // for the first hit (item -1 without hits), BarcodeScanned when a barcode names the first
    // hit exactly. Pictures of the hits are loaded and their buttons drawn (120 x 111).
    // A failing statement leaves the empty search list and FindedItemCount -1 and comes back
    // as `error` (the DbError's text).
    struct Search_Result {
        Event event;
        QString error;
    };
    Search_Result Search(Database& db, const QString& text, const Search_Settings& settings);

    // The tree's item whose trimmed short-cut is `word` trimmed, the first in tree order; none
    // for an empty word.
    std::optional<std::pair<int, int>> Find_ShortCut(const QString& word);

private:
    Event Selected_In_Tree(qint32 sequence, int kind = Event::ItemSelected);
    void Release_Search_List();
    void Index_ShortCuts();

    const ModuleItemTree::Item_Tree& m_tree;
    ModuleItemTree::Tree_Category m_list;
    ModuleItemTree::Tree_Item m_current;
    int m_finded = -1;
    int m_category = 0;
    bool m_categorySet = false;
    int m_selected = -1;
    int m_blink = -1;
    // Trimmed short-cut -> (category, item) of its first occurrence, for the tree it was built
    // from (its first category's address and its item count).
    QHash<QString, std::pair<int, int>> m_shortCuts;
    const void* m_indexedTree = nullptr;
    qint32 m_indexedItems = -1;
};
