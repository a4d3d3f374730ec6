#pragma once

#include <QLocale>
#include <QString>
#include <vector>

class Database;
class Money;

// The item picker apart from its window: the tree of the active console categories with
// their items, the search over item descriptions, the option list of an item and the option
// mask that goes with a choice. QtCore/QtSql only; used on the thread that owns the
// connection. Database errors throw DbError to the caller.
//
// Tags as the hosts read them: "" for a root, "C" + category code, "I" + item user code, and
// "P" + item user code for an item whose options are to be ticked before it is taken.
class ItemPickerLogic
{
public:
    // Characters of an option mask: character k is "1" when option k (in IPR_Sub_Sequence
    // order) is ticked.
    static constexpr int kMaskLength = 32;
    // Codes compared and looked up are cut to this many characters.
    static constexpr int kCodeLength = 100;
    // Pictures of the picker's image list.
    static constexpr int kFolderPicture = 1;
    static constexpr int kItemPicture = 2;

    enum class Kind { Root, Category, Item };
    struct Node {
        Kind kind = Kind::Root;
        QString text;
        QString tag;
        bool bold = false;
        int picture = kFolderPicture;
        int parent = -1;
        std::vector<int> children;
    };
    // One entry of the option list.
    struct Option {
        int subSequence = 0;
        QString description;
    };
    // What a choice asks of the window.
    struct Outcome {
        enum Action { Nothing, Selected, Options_Opened };
        Action action = Nothing;
        // With Selected: the values of the ItemSelected event.
        int row = 0;
        QString item; // "I" + user code
        QString mask;
    };
    // What SetItemList asks of the window.
    struct Placement {
        std::vector<int> nodes;    // matching nodes of the category tree, in tree order
        bool showOptions = false;  // the last match is an options item
        std::vector<bool> ticks;   // by option list entry
    };

    // `db` may be null: the trees then keep their roots only. Prices are shown in `locale`.
    explicit ItemPickerLogic(Database* db, const QLocale& locale = QLocale());

    // Whether items with options become "P" nodes; takes effect at the next build or search.
    void setOpenItemProperties(bool on) { m_openOptions = on; }
    bool OpenItemProperties() const { return m_openOptions; }

    // Reads the whole category tree with its items in one statement: under the root
    // "Kategorik Liste" the active console categories of level 1 without owner, under each
    // category its active items (user code order), then its sub-categories of the next level
    // (code order). A category under a passive or non-console one is not reached.
    const std::vector<Node>& Build_Category_Tree();
    const std::vector<Node>& categoryTree() const { return m_tree; }

    // Whether the search tree takes the category tree's place for this box text.
    static bool Shows_Search(const QString& boxText, bool hintMode) { return !hintMode && !boxText.isEmpty(); }
    // Rebuilds the search tree: under "Arama Sonuçları" every active item of any category
    // whose description holds the trimmed text, without regard to Turkish case. The text is a
    // bound pattern with its wildcards escaped.
    const std::vector<Node>& Search(const QString& text);
    // The search tree with its root only.
    void Clear_Search();
    const std::vector<Node>& searchTree() const { return m_search; }

    // A click on a node's tag. "I…": Selected with 32 zeros, the option list closed; "P…":
    // the item's options listed (none ticked) and Options_Opened; anything else: Nothing.
    Outcome Choose(const QString& tag);
    // The "Seç" button: Selected with the mask of the ticks (by list entry); the list stays.
    Outcome Confirm_Options(const std::vector<bool>& ticks);
    // The host shows the item of `code` for grid row `row`: the item nodes carrying the code
    // are matched, the options of an options node opened and ticked from `mask`.
    Placement Set_Item_List(int row, const QString& code, const QString& mask);

    // The option list of the item last opened, in IPR_Sub_Sequence order.
    const std::vector<Option>& options() const { return m_options; }
    bool optionsOpen() const { return m_optionsOpen; }
    void Close_Options() { m_optionsOpen = false; }
    int row() const { return m_row; }
    QString openCode() const { return m_openCode; }
    QString lastMask() const { return m_mask; }

    // The mask of ticks: "1" or "0" per entry, padded with "0" or cut to 32 characters.
    static QString Make_Option_Mask(const std::vector<bool>& ticks);
    // Entry k is ticked when character k of the mask is "1".
    static std::vector<bool> Mask_Ticks(const QString& mask, size_t entries);
    // "user code." (when there is one) and the description.
    static QString Coded_Text(const QString& userCode, const QString& description);
    // An item node's text: the coded text, "   - (", the first price as "#,##0.00", ")",
    // and " (P)" for an options item.
    static QString Item_Text(const QString& userCode, const QString& description, const Money& price, bool options,
                             const QLocale& locale);

private:
    void addItem(std::vector<Node>& tree, int parent, const QString& userCode, const QString& description,
                 const Money& price, bool hasOptions) const;
    void Load_Options(const QString& code);

    Database* m_db;
    QLocale m_locale;
    bool m_openOptions = false;
    std::vector<Node> m_tree;
    std::vector<Node> m_search;
    std::vector<Option> m_options;
    bool m_optionsOpen = false;
    int m_row = 0;
    QString m_openCode;
    QString m_mask;
};
