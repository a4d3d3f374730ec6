/*
 * Keeps the list the item selector shows, either a copy of one tree category or the hits of a
 * search, and turns touches and searches into events. Search parses the text, runs one statement
 * and fills the list with the hits. Events for items found carry their position in the tree, not
 * in the hit list, so hits are looked up there by sequence. Set_Category and Search both replace
 * the list and reset the selection and the blink position.
 */
#include "ItemSelectorLogic.h"

#include "Database.h"
#include "ItemPictures.h"
#include "SqlDialect.h"

using ModuleItemTree::Tree_Category;
using ModuleItemTree::Tree_Item;

QString ItemSelectorLogic::Search_Code()
{
    return QStringLiteral("8650713458-SR-86160334");
}

QString ItemSelectorLogic::Search_Description()
{
    return QStringLiteral("Search Result");
}

namespace {

// The hits' buttons carry two white pixels more at the right and bottom than the tree's.
constexpr QSize kSearchButton(120, 111);

} // namespace

ItemSelectorLogic::Statement ItemSelectorLogic::Search_Statement(const QString& word)
{
    auto like = [](const char* column) {
        return SqlDialect::likeClause(SqlDialect::upperTr(QLatin1StringView(column)));
    };
    Statement s;
    s.Sql = QStringLiteral("SELECT ") + ModuleItemTree::Item_Row_Columns() +
            QStringLiteral(
                ", ITM_Image FROM ITEMS INNER JOIN CATEGORIES ON ITEMS.ITM_Category_Code = CATEGORIES.CAT_Code "
                "WHERE CATEGORIES.CAT_IsPassive = ? AND CATEGORIES.CAT_IsConsoleElement = ? AND (") +
            like("ITM_User_Code") + QStringLiteral(" OR ") + like("ITM_Description") + QStringLiteral(" OR ") +
            like("ITM_Barcode") + QStringLiteral(" OR ") + like("ITM_ShortCut") +
            // The first hit decides the event: the item scanned, else the lowest user code.
            QStringLiteral(") ORDER BY CASE WHEN ITM_Barcode = ? THEN 0 ELSE 1 END, ITM_User_Code, ITM_Sequence "
                           "LIMIT %1")
                .arg(kSearchLimit);
    const QString pattern = SqlDialect::likePattern(SqlDialect::turkishUpper(word), true, true);
    // The order must follow the question marks: two flags, four patterns, then the bare word for
    // the ORDER BY. The patterns are upper-cased to match the upper-cased columns, while the
    // barcode is compared with the word as typed.
    s.Binds = {SqlDialect::bindBool(false), SqlDialect::bindBool(true), pattern, pattern, pattern, pattern, word};
    return s;
}

ItemSelectorLogic::ItemSelectorLogic(const ModuleItemTree::Item_Tree& tree) : m_tree(tree)
{
}

void ItemSelectorLogic::Record_Position(int k, int x, int y)
{
    if (k < 0 || k >= Item_Count())
        return;
    m_list.Items[size_t(k)].Grid_X = qint16(x);
    m_list.Items[size_t(k)].Grid_Y = qint16(y);
}

void ItemSelectorLogic::Release_Search_List()
{
    if (!Is_Search_List())
        return;
    // The hits own their pictures; the tree's copies only share theirs.
    m_list = Tree_Category{};
    m_finded = -1;
}

ItemSelectorLogic::Event ItemSelectorLogic::Set_Category(int index)
{
    Release_Search_List();
    // An index outside the tree gives an empty list with nothing selected, yet m_category keeps it
    // and the event reports it.
    const bool inTree = index >= 0 && index < int(m_tree.Categories.size());
    m_list = inTree ? m_tree.Categories[size_t(index)] : Tree_Category{};
    m_category = index;
    m_categorySet = true;
    m_selected = m_list.Items.empty() ? -1 : 0;
    m_blink = m_selected;
    return {Event::ItemSelected, index, m_selected};
}

ItemSelectorLogic::Event ItemSelectorLogic::Selected_In_Tree(qint32 sequence, int kind)
{
    // An item that is not in the tree gives a default event, so callers have to look at the kind
    // before adding to it.
    const Tree_Item* found = ModuleItemTree::Find_Tree_Item(m_tree, sequence);
    if (!found)
        return {};
    Event e;
    e.kind = Event::Kind(kind);
    e.Category_Index = found->Category_Index;
    e.Item_Index = found->Item_Index;
    return e;
}

ItemSelectorLogic::Event ItemSelectorLogic::Touched(int index)
{
    if (index < 0 || index >= Item_Count())
        return {};
    // The index counts in the shown list, which may hold search hits; the sequence leads to the
    // tree's own item, whose position the event carries. The blink stays with the shown index.
    const qint32 sequence = m_list.Items[size_t(index)].Sequence;
    const Tree_Item* found = ModuleItemTree::Find_Tree_Item(m_tree, sequence);
    if (!found)
        return {};
    m_current = *found;
    m_blink = index;
    return {Event::ItemSelected, found->Category_Index, found->Item_Index};
}

void ItemSelectorLogic::Index_ShortCuts()
{
    // The category array's address and the loaded count stand for the tree's state: while both are
    // unchanged, the index is used as it is.
    const void* tree = m_tree.Categories.data();
    if (tree == m_indexedTree && m_tree.Item_Loaded_Count == m_indexedItems)
        return;
    m_shortCuts.clear();
    for (int c = 0; c < int(m_tree.Categories.size()); ++c) {
        const Tree_Category& category = m_tree.Categories[size_t(c)];
        for (int i = 0; i < int(category.Items.size()); ++i) {
            const QString key = category.Items[size_t(i)].ShortCut.trimmed();
            // The walk stops at the first equal short-cut: later ones never count.
            if (!key.isEmpty() && !m_shortCuts.contains(key))
                m_shortCuts.insert(key, {c, i});
        }
    }
    m_indexedTree = tree;
    m_indexedItems = m_tree.Item_Loaded_Count;
}

std::optional<std::pair<int, int>> ItemSelectorLogic::Find_ShortCut(const QString& word)
{
    // Trimmed like the keys in the index, and compared with regard to case. Blank short-cuts are
    // not indexed, so a blank word is turned away first.
    const QString key = word.trimmed();
    if (key.isEmpty())
        return std::nullopt;
    Index_ShortCuts();
    const auto at = m_shortCuts.constFind(key);
    if (at == m_shortCuts.cend())
        return std::nullopt;
    return *at;
}

ItemSelectorLogic::Search_Result ItemSelectorLogic::Search(Database& db, const QString& text,
                                                           const Search_Settings& settings)
{
    // Cleared before the query, so a failed search leaves no selection and no hit count from the
    // list before it.
    m_selected = -1;
    m_finded = -1;
    Release_Search_List();
    // Release_Search_List leaves a tree category in place, so the list is emptied here for that
    // case.
    m_list = Tree_Category{};
    m_list.Code = Search_Code();
    m_list.Description = Search_Description();
    m_blink = -1;

    const ItemSearchText::Parsed parsed = ItemSearchText::Parse(text, settings.Weighed_Flag, settings.Counted_Flag);
    const Statement statement = Search_Statement(parsed.Word);
    Search_Result result;
    try {
        QSqlQuery q = db.query(statement.Sql, statement.Binds);
        // Lives for one search, so its hits share the fallback pictures; the shared pointers keep
        // these alive afterwards.
        ItemPictures pictures(settings.Icon_Folder);
        while (q.next()) {
            Tree_Item item = ModuleItemTree::Read_Item_Row(q);
            // The place among the hits, which Touched and Selected_In_Tree do not report.
            item.Item_Index = qint16(m_list.Items.size());
            // ITM_Image follows the columns of Item_Row_Columns(), which take 0 to 13; a column
            // added there moves this number.
            item.Picture = pictures.Load(q.value(14).toByteArray());
            if (settings.Draw_Buttons)
                item.Buttons = ModuleItemTree::Draw_Item_Buttons(item, settings.Profile, kSearchButton);
            m_list.Items.push_back(std::move(item));
        }
    } catch (const DbError& e) {
        // Rows read before the failure are dropped, so the caller gets the message with an empty
        // list and a default event.
        m_list.Items.clear();
        result.error = e.message();
        return result;
    }
    const int hits = int(m_list.Items.size());
    m_list.Item_Count = hits;
    m_finded = hits;
    if (hits == 0) {
        result.event = {Event::ItemSelected, m_category, -1};
        return result;
    }
    m_selected = 0;
    const Tree_Item& first = m_list.Items.front();
    if (parsed.Kind == ItemSearchText::Text) {
        // An exact short-cut in the tree goes before the first hit, but it is tried only when the
        // statement found something.
        if (const auto shortCut = Find_ShortCut(parsed.Word))
            result.event = {Event::ShortCutEntered, shortCut->first, shortCut->second};
        else
            result.event = Selected_In_Tree(first.Sequence);
    } else if (first.Barcode == parsed.Word) {
        // The ORDER BY puts an exact barcode first, so testing the first hit is enough. A weighed
        // code 12345 with quantity 1500 reports that item with 1500; if no barcode equals the
        // word, the hits are listed without an event.
        result.event = Selected_In_Tree(first.Sequence, Event::BarcodeScanned);
        if (result.event.kind == Event::BarcodeScanned) {
            result.event.Barcode_Kind = parsed.Kind;
            result.event.Quantity = parsed.Quantity;
        }
    }
    return result;
}
