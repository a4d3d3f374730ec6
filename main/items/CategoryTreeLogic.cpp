/*
 * Reads, adds, changes and deletes the rows of CATEGORIES that form the category tree, and
 * prepares the printer choices for a category. A category's code begins with its owner's code, so
 * a subtree is a range of codes; an empty code stands for the top node, which has no row. The
 * writing methods do their reads and writes under one TransactionScope and commit last, returning
 * early without a commit when something stands in the way. Delete_Category relies on
 * Delete_Refusal for its checks, and Make_Printer_List on Is_No_Printer to recognise a category
 * without a printer.
 */
#include "CategoryTreeLogic.h"

#include "Database.h"
#include "Texts.h"

#include <algorithm>
#include <QSqlQuery>

namespace {

// The first code after every code that begins with `prefix`, in byte order: the prefix with
// its last character raised by one. Tree codes end in a digit, so the raise stays in ASCII.
QString prefixEnd(const QString& prefix)
{
    // The prefix must not be empty, since its last character is addressed directly. "001002" gives
    // "001003"; "0019" gives "001:", as the colon follows "9" in ASCII, so "0019005" still lies
    // below the end.
    QString end = prefix;
    end[end.size() - 1] = QChar(end.at(end.size() - 1).unicode() + 1);
    return end;
}

} // namespace

QString CategoryTreeLogic::Node_Text(const QString& userCode, const QString& description)
{
    // Load_ICategory_List and Update_ICategory both build their labels here, so a node relabelled
    // after a save reads as it would after a reload.
    return ModuleDBTreeSelector::Node_Text(userCode, description);
}

std::vector<CategoryTreeLogic::Node> CategoryTreeLogic::Load_ICategory_List()
{
    std::vector<ModuleDBTreeSelector::Code_Tree_Record> rows;
    // Sorted by code, a category comes before the longer codes that begin with its own, so owners
    // precede their children.
    QSqlQuery q = m_db.query(QStringLiteral("SELECT CAT_Code, CAT_User_Code, CAT_Description, CAT_Level, CAT_Owner_Code "
                                            "FROM CATEGORIES ORDER BY CAT_Code"));
    // Code and owner code are trimmed in the same way, so that a child's owner code equals the
    // code of its parent's row.
    while (q.next())
        rows.push_back({Texts::rightTrimmed(q.value(0).toString()), Node_Text(q.value(1).toString(), q.value(2).toString()),
                        q.value(3).toInt(), Texts::rightTrimmed(q.value(4).toString())});
    return ModuleDBTreeSelector::Code_Tree(rows, ModuleDBTreeSelector::Root_Text(QStringLiteral("CATEGORIES"))).nodes();
}

std::optional<CategoryTreeLogic::Category> CategoryTreeLogic::Read_Category(const QString& code)
{
    // The top node has no row, so it gives the same answer as a code that is not found.
    if (code.isEmpty())
        return std::nullopt;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, CAT_Description, "
                                            "CAT_Fix, CAT_IsPassive, CAT_WOPrinter, CAT_IsConsoleElement "
                                            "FROM CATEGORIES WHERE CAT_Code = ?"),
                             {code});
    if (!q.next())
        return std::nullopt;
    Category c;
    c.code = Texts::rightTrimmed(q.value(0).toString());
    c.level = q.value(1).toInt();
    c.ownerCode = Texts::rightTrimmed(q.value(2).toString());
    c.userCode = Texts::rightTrimmed(q.value(3).toString());
    c.description = Texts::rightTrimmed(q.value(4).toString());
    c.fixed = q.value(5).toInt() != 0;
    c.passive = q.value(6).toInt() != 0;
    c.printer = Texts::rightTrimmed(q.value(7).toString());
    c.consoleElement = q.value(8).toInt() != 0;
    return c;
}

std::optional<QString> CategoryTreeLogic::Next_Child_Code(const QString& ownerCode, const QStringList& childCodes)
{
    return ModuleDBTreeSelector::Next_Child_Code(ownerCode, childCodes);
}

std::optional<CategoryTreeLogic::Category> CategoryTreeLogic::Create_Child(const QString& parentCode, QString* refusal)
{
    Category c;
    // These values are for a child of the top node; an actual parent replaces both below.
    c.level = 1;
    c.ownerCode = QStringLiteral(""); // stored as an empty text, not as null
    if (!parentCode.isEmpty()) {
        const std::optional<Category> parent = Read_Category(parentCode);
        // The parent is gone. `refusal` is left untouched, so a caller can tell this from a full
        // category, where a text is set.
        if (!parent)
            return std::nullopt;
        c.ownerCode = parent->code;
        c.level = parent->level + 1;
    }
    // Opened before the existing children are read, so that choosing the free code and inserting
    // it belong to one transaction.
    TransactionScope tx(m_db);
    QStringList children;
    // COALESCE makes rows with a null owner count as children of the top node too; otherwise their
    // codes would be missing from the list and could be given out again.
    QSqlQuery q = m_db.query(QStringLiteral("SELECT CAT_Code FROM CATEGORIES WHERE COALESCE(CAT_Owner_Code, '') = ?"),
                             {c.ownerCode});
    while (q.next())
        children << Texts::rightTrimmed(q.value(0).toString());
    const std::optional<QString> code = Next_Child_Code(c.ownerCode, children);
    if (!code) {
        if (refusal)
            *refusal = QStringLiteral("Bu kategorinin altına en fazla 999 alt kategori eklenebilir.");
        return std::nullopt;
    }
    c.code = *code;
    c.description = QStringLiteral("Yeni Kategori");
    // One of the texts Is_No_Printer recognises, so a new category counts as having no printer.
    c.printer = QStringLiteral("Seçilmedi");
    c.consoleElement = true;
    // The row is not read back: `c` is returned as built here. The constants in this statement and
    // the values set on `c` must therefore be changed together.
    m_db.execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, "
                                "CAT_Description, CAT_Fix, CAT_IsPassive, CAT_WOPrinter, CAT_IsConsoleElement) "
                                "VALUES (?, ?, ?, '', ?, 0, 0, ?, 1)"),
                 {c.code, c.level, c.ownerCode, c.description, c.printer});
    tx.commit();
    return c;
}

std::optional<QString> CategoryTreeLogic::Update_ICategory(const QString& code, const QString& userCode,
                                                           const QString& description, bool passive,
                                                           bool consoleElement, const QString& printerText)
{
    // The top node stands for no row: there is nothing to write.
    if (code.isEmpty())
        return std::nullopt;
    // Long texts are cut to 50 and 255 characters on writing, so the label is read back from the
    // row instead of being built from the arguments: of a user code of 60 characters the node
    // shows the 50 kept. If no row has the code, the update changes nothing and the answer is
    // empty.
    TransactionScope tx(m_db);
    m_db.execute(QStringLiteral("UPDATE CATEGORIES SET CAT_User_Code = ?, CAT_Description = ?, CAT_IsPassive = ?, "
                                "CAT_IsConsoleElement = ?, CAT_WOPrinter = ? WHERE CAT_Code = ?"),
                 {userCode.left(50), description.left(255), passive ? 1 : 0, consoleElement ? 1 : 0,
                  printerText.left(255), code});
    QSqlQuery q = m_db.query(QStringLiteral("SELECT CAT_User_Code, CAT_Description FROM CATEGORIES WHERE CAT_Code = ?"),
                             {code});
    std::optional<QString> text;
    if (q.next())
        text = Node_Text(q.value(0).toString(), q.value(1).toString());
    tx.commit();
    return text;
}

QString CategoryTreeLogic::Delete_Refusal(const QString& code)
{
    // An empty answer means no objection, which includes a code without a row. The tests go from
    // the category itself to its children and then to the items of the whole code range: for
    // "001002" those from "001002" up to but not including "001003", which takes in "001002005".
    const std::optional<Category> c = Read_Category(code);
    if (!c)
        return {};
    if (c->fixed)
        return QStringLiteral("Kök kategori kaydı silinemez");
    if (m_db.exists(QStringLiteral("SELECT 1 FROM CATEGORIES WHERE CAT_Owner_Code = ?"), {c->code}))
        return QStringLiteral("Kategori kaydının alt kategorileri mevcut.\r\nÖncelikle alt kategoriler silinmeli.");
    // Codes that begin with the category's code, as one range in byte order.
    if (m_db.exists(QStringLiteral("SELECT 1 FROM ITEMS WHERE ITM_Category_Code >= ? AND ITM_Category_Code < ?"),
                    {c->code, prefixEnd(c->code)}))
        return QStringLiteral("Kategori kaydı veya alt kategorilerinde mevcut ürün kayıtları bulundu.\r\n"
                              "Kategori kaydı silinemez.");
    return {};
}

QString CategoryTreeLogic::Delete_Question(const QString& nodeText)
{
    return u'"' + nodeText + QStringLiteral("\"\r\nKategori kaydı silinecektir. Onaylıyor musunuz");
}

QString CategoryTreeLogic::Delete_Category(const QString& code)
{
    if (code.isEmpty())
        return {};
    TransactionScope tx(m_db);
    // Checked again inside the transaction, whatever the caller asked before, so that the check
    // and the delete go together. The refusal is handed on as it is; an empty text means that
    // nothing prevented the delete, also when there was no such row.
    const QString refusal = Delete_Refusal(code);
    if (!refusal.isEmpty())
        return refusal;
    m_db.execute(QStringLiteral("DELETE FROM CATEGORIES WHERE CAT_Code = ?"), {code});
    tx.commit();
    return {};
}

bool CategoryTreeLogic::Is_No_Printer(const QString& name)
{
    // Blank names and three fixed texts count as no printer; the comparison is case-sensitive.
    const QString n = Texts::rightTrimmed(name).trimmed();
    return n.isEmpty() || n == QStringLiteral("Seçilmedi") || n == QStringLiteral("Yok") ||
           n == QStringLiteral("Not Selected");
}

CategoryTreeLogic::Printer_List CategoryTreeLogic::Make_Printer_List(const QString& stored, const QStringList& installed)
{
    const QString value = Texts::rightTrimmed(stored);
    Printer_List list;
    QStringList entries;
    // A printer that is not installed here keeps its name as the "none" entry, so that a save
    // without touching the list does not lose it.
    const bool known = Is_No_Printer(value) || installed.contains(value);
    list.texts << (known ? QStringLiteral("Yok") : value);
    // "000" points at the first entry, the "none" choice, and stays when no installed printer
    // matches.
    list.value = QStringLiteral("000");
    for (int i = 0; i < installed.size(); ++i) {
        const QString name = Texts::rightTrimmed(installed[i]);
        list.texts << name;
        // Entry 0 is taken, so installed printer i stands at i + 1. With "A" and "B" installed and
        // "B" stored, the value is "002" and the source "000|Yok", "001|A" and "002|B", joined by
        // tabs. With "C" stored, the first entry is "000|C" and the value stays "000".
        if (installed[i] == stored)
            list.value = QStringLiteral("%1").arg(i + 1, 3, 10, QChar(u'0'));
    }
    // The number is padded to three digits just as list.value is, since the value has to equal the
    // key of its entry.
    for (int i = 0; i < list.texts.size(); ++i)
        entries << QStringLiteral("%1|%2").arg(i, 3, 10, QChar(u'0')).arg(list.texts[i]);
    list.source = entries.join(u'\t');
    return list;
}
