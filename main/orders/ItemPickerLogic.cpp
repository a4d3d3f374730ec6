#include "ItemPickerLogic.h"

#include "Database.h"
#include "Money.h"
#include "MoneyText.h"
#include "Texts.h"

#include <QHash>
#include <QSqlQuery>
#include <utility>

namespace {

// Whether an item has option rows, as a 0/1 column of the statements below.
const QString kHasOptions = QStringLiteral(
    "CASE WHEN EXISTS (SELECT 1 FROM IPROPERTIES P WHERE P.IPR_Item_Sequence = I.ITM_Sequence) THEN 1 ELSE 0 END");

// An item as read from the query, held until the walk reaches its category and makes it a node.
struct Item_Row {
    QString userCode;
    QString description;
    Money price;
    bool hasOptions = false;
};

// A category with its items, in query order. Others refer to it by its index in the vector, which
// stays right while the vector grows.
struct Category_Row {
    QString code;
    int level = 0;
    QString owner; // trimmed
    QString text;
    std::vector<Item_Row> items;
};

// The code that a node's children name as their owner: trimmed, at most 100 characters.
QString Owner_Key(const QString& code)
{
    // Owner codes are trimmed when read, so the lookup key has to be trimmed as well or children
    // would not be found.
    return code.left(ItemPickerLogic::kCodeLength).trimmed();
}

ItemPickerLogic::Node Root(const QString& text)
{
    ItemPickerLogic::Node root;
    root.kind = ItemPickerLogic::Kind::Root;
    root.text = text;
    root.bold = true;
    root.picture = ItemPickerLogic::kFolderPicture;
    return root;
}

} // namespace

ItemPickerLogic::ItemPickerLogic(Database* db, const QLocale& locale) : m_db(db), m_locale(locale)
{
    m_tree.push_back(Root(QStringLiteral("Kategorik Liste")));
    m_search.push_back(Root(QStringLiteral("Arama Sonuçları")));
}

QString ItemPickerLogic::Coded_Text(const QString& userCode, const QString& description)
{
    // Code "12" and description "Pide" give "12.Pide"; without a code there is no leading point.
    return userCode.isEmpty() ? description : userCode + u'.' + description;
}

QString ItemPickerLogic::Item_Text(const QString& userCode, const QString& description, const Money& price, bool options,
                                   const QLocale& locale)
{
    QString text = Coded_Text(userCode, description) + QStringLiteral("   - (") + MoneyText::Text(price, MoneyText::Locale_Format(locale))
                   + u')';
    if (options)
        text += QStringLiteral(" (P)");
    return text;
}

void ItemPickerLogic::addItem(std::vector<Node>& tree, int parent, const QString& userCode, const QString& description,
                              const Money& price, bool hasOptions) const
{
    const bool options = m_openOptions && hasOptions;
    Node node;
    node.kind = Kind::Item;
    node.text = Item_Text(userCode, description, price, options, m_locale);
    node.tag = (options ? u'P' : u'I') + userCode;
    node.picture = kItemPicture;
    node.parent = parent;
    // The vector's size before the push is the new node's index. The parent is reached by index,
    // since the push may move all nodes.
    tree[size_t(parent)].children.push_back(int(tree.size()));
    tree.push_back(std::move(node));
}

const std::vector<ItemPickerLogic::Node>& ItemPickerLogic::Build_Category_Tree()
{
    // Starts again from the root alone, which is also the result when there is no open database.
    m_tree.assign(1, Root(QStringLiteral("Kategorik Liste")));
    if (!m_db || !m_db->qdb().isOpen())
        return m_tree;

    // One statement for the whole tree: every shown category with its active items; the walk
    // below hangs them under their owners in memory.
    QSqlQuery q = m_db->query(
        QStringLiteral("SELECT C.CAT_Code, C.CAT_Level, C.CAT_Owner_Code, C.CAT_User_Code, C.CAT_Description, "
                       "I.ITM_Sequence, I.ITM_User_Code, I.ITM_Description, I.ITM_Price_Rank_1, ")
        + kHasOptions
        + QStringLiteral(" FROM CATEGORIES C LEFT JOIN ITEMS I ON I.ITM_Category_Code = C.CAT_Code AND I.ITM_IsPassive = 0 "
                         "WHERE C.CAT_IsPassive = 0 AND C.CAT_IsConsoleElement = 1 "
                         "ORDER BY C.CAT_Code, I.ITM_User_Code, I.ITM_Sequence"));
    std::vector<Category_Row> categories;
    // The categories that a node's children are: those of the next level naming its code as
    // owner, in code order; the root's are those of level 1 without owner.
    QHash<std::pair<QString, int>, std::vector<int>> children;
    int current = -1;
    QString currentCode;
    while (q.next()) {
        const QString code = q.value(0).toString();
        // The rows are ordered by category code, so a changed code starts a new category. The test
        // for -1 is needed for a first code that is empty and so equals the initial currentCode.
        if (current < 0 || code != currentCode) {
            current = int(categories.size());
            currentCode = code;
            Category_Row c;
            c.code = code;
            c.level = q.value(1).toInt();
            c.owner = q.value(2).toString().trimmed();
            c.text = Coded_Text(Texts::rightTrimmed(q.value(3).toString()), Texts::rightTrimmed(q.value(4).toString()));
            // Filed before the move below, which empties c.owner. The index is the place the
            // category is about to take in the vector.
            children[{c.owner, c.level}].push_back(current);
            categories.push_back(std::move(c));
        }
        // The left join returns a category without active items as one row with a null item; the
        // category is kept and no item is added.
        if (q.value(5).isNull())
            continue;
        categories[size_t(current)].items.push_back({Texts::rightTrimmed(q.value(6).toString()),
                                                     Texts::rightTrimmed(q.value(7).toString()),
                                                     Money::fromVariant(q.value(8)), q.value(9).toInt() != 0});
    }

    // Depth first: a category's node, its items, then its sub-categories. Levels grow by one
    // on every step down, so the walk ends on any data.
    std::vector<std::pair<int, int>> stack; // (category, parent node)
    // Pushes in reverse because the stack gives back the last entry first. Children 3 and 5 are
    // pushed as 5, 3, so 3 is handled with everything beneath it before 5.
    const auto pushChildren = [&](const QString& ownerCode, int level, int parentNode) {
        const auto it = children.constFind({Owner_Key(ownerCode), level});
        if (it == children.constEnd())
            return;
        for (auto c = it->rbegin(); c != it->rend(); ++c)
            stack.emplace_back(*c, parentNode);
    };
    // The top categories are those of level 1 with an empty owner, and they hang under the root at
    // index 0.
    pushChildren(QString(), 1, 0);
    while (!stack.empty()) {
        const auto [index, parent] = stack.back();
        stack.pop_back();
        // This reference stays valid because categories no longer grows during the walk; m_tree
        // does, so its nodes are addressed by index.
        const Category_Row& c = categories[size_t(index)];
        const int node = int(m_tree.size());
        Node n;
        n.kind = Kind::Category;
        n.text = c.text;
        n.tag = u'C' + c.code;
        n.bold = !c.items.empty();
        n.picture = kFolderPicture;
        n.parent = parent;
        m_tree[size_t(parent)].children.push_back(node);
        m_tree.push_back(std::move(n));
        for (const Item_Row& item : c.items)
            addItem(m_tree, node, item.userCode, item.description, item.price, item.hasOptions);
        // A category "01" of level 1 looks up the key ("01", 2). A row that names the owner but
        // has another level is not found here.
        pushChildren(c.code, c.level + 1, node);
    }
    return m_tree;
}

void ItemPickerLogic::Clear_Search()
{
    m_search.assign(1, Root(QStringLiteral("Arama Sonuçları")));
}

const std::vector<ItemPickerLogic::Node>& ItemPickerLogic::Search(const QString& text)
{
    // The result is a reference to m_search, so the next search or Clear_Search() replaces what an
    // earlier caller still holds.
    Clear_Search();
    if (!m_db || !m_db->qdb().isOpen())
        return m_search;
    // Descriptions only, in any category; both sides upper-cased by Turkish rules, so that
    // both engines match "pide" with "PİDE" alike.
    QSqlQuery q = m_db->query(
        QStringLiteral("SELECT I.ITM_Sequence, I.ITM_User_Code, I.ITM_Description, I.ITM_Price_Rank_1, ") + kHasOptions
            + QStringLiteral(" FROM ITEMS I WHERE ") + SqlDialect::likeClause(SqlDialect::upperTr(QStringLiteral("I.ITM_Description")))
            + QStringLiteral(" AND I.ITM_IsPassive = 0 ORDER BY I.ITM_Sequence"),
        {SqlDialect::likePattern(SqlDialect::turkishUpper(text.trimmed()), true, true)});
    // Hits go directly under the root, without their categories, in item sequence order.
    while (q.next())
        addItem(m_search, 0, Texts::rightTrimmed(q.value(1).toString()), Texts::rightTrimmed(q.value(2).toString()),
                Money::fromVariant(q.value(3)), q.value(4).toInt() != 0);
    return m_search;
}

void ItemPickerLogic::Load_Options(const QString& code)
{
    // Cleared before the database check, so without a connection the list opens empty instead of
    // showing another item's options.
    m_options.clear();
    m_openCode = code;
    m_optionsOpen = true;
    if (!m_db || !m_db->qdb().isOpen())
        return;
    QSqlQuery q = m_db->query(QStringLiteral("SELECT IPR_Sub_Sequence, IPR_Description FROM ITEMS, IPROPERTIES "
                                             "WHERE ITEMS.ITM_Sequence = IPROPERTIES.IPR_Item_Sequence "
                                             "AND ITM_User_Code = ? ORDER BY IPR_Sub_Sequence"),
                              {code});
    // The order of the entries matters: the position of an option in this list is its position in
    // the mask.
    while (q.next())
        m_options.push_back({q.value(0).toInt(), Texts::rightTrimmed(q.value(1).toString())});
}

ItemPickerLogic::Outcome ItemPickerLogic::Choose(const QString& tag)
{
    Outcome out;
    if (tag.startsWith(u'I')) {
        m_mask = QString(kMaskLength, u'0');
        m_optionsOpen = false;
        out.action = Outcome::Selected;
        out.row = m_row;
        out.item = tag;
        out.mask = m_mask;
    } else if (tag.startsWith(u'P')) {
        Load_Options(tag.mid(1, kCodeLength));
        out.action = Outcome::Options_Opened;
    }
    return out;
}

ItemPickerLogic::Outcome ItemPickerLogic::Confirm_Options(const std::vector<bool>& ticks)
{
    m_mask = Make_Option_Mask(ticks);
    Outcome out;
    out.action = Outcome::Selected;
    out.row = m_row;
    // The tag is rebuilt with I, so the caller gets the same form of item whether or not options
    // were asked for.
    out.item = u'I' + m_openCode;
    out.mask = m_mask;
    return out;
}

ItemPickerLogic::Placement ItemPickerLogic::Set_Item_List(int row, const QString& code, const QString& mask)
{
    // Remembered for Choose() and Confirm_Options(), which report it with the selection.
    m_row = row;
    Placement out;
    bool lastIsOptions = false;
    for (int i = 0; i < int(m_tree.size()); ++i) {
        const Node& n = m_tree[size_t(i)];
        // Item nodes only: a category whose code happens to equal the item's is no match.
        if (n.kind != Kind::Item || n.tag.mid(1, kCodeLength) != code)
            continue;
        // The loop goes on after a match, so each node carrying this code is returned; the last
        // one decides whether options are shown.
        out.nodes.push_back(i);
        lastIsOptions = n.tag.startsWith(u'P');
        if (lastIsOptions)
            Load_Options(code);
    }
    out.showOptions = lastIsOptions;
    // Load_Options() sets this flag to true, so it is set again here from the last match, and
    // becomes false when nothing matched.
    m_optionsOpen = lastIsOptions;
    out.ticks = Mask_Ticks(mask, m_options.size());
    return out;
}

QString ItemPickerLogic::Make_Option_Mask(const std::vector<bool>& ticks)
{
    QString mask;
    mask.reserve(kMaskLength);
    // Ticks true, false, true give "101", filled up with zeros to kMaskLength. Ticks beyond that
    // length are dropped.
    for (size_t k = 0; k < ticks.size() && mask.size() < kMaskLength; ++k)
        mask += ticks[k] ? u'1' : u'0';
    return mask.leftJustified(kMaskLength, u'0');
}

std::vector<bool> ItemPickerLogic::Mask_Ticks(const QString& mask, size_t entries)
{
    std::vector<bool> ticks(entries, false);
    // The reverse of Make_Option_Mask(): "101" for five entries gives true, false, true, false,
    // false. Entries past the mask's end stay unticked, and surplus mask characters are ignored.
    for (size_t k = 0; k < entries && qsizetype(k) < mask.size(); ++k)
        ticks[k] = mask[qsizetype(k)] == u'1';
    return ticks;
}
