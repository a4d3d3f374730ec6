#pragma once

#include "ModuleDBTreeSelector.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class Database;

// The category tree behind UCICategoryDefinations: the tree of CATEGORIES, the editor's
// fields of one category, new children, saving and the guarded delete. QtCore/QtSql only;
// used on the thread that owns the connection. Database errors throw DbError to the caller,
// which shows them: no step is skipped after a failure.
class CategoryTreeLogic
{
public:
    // One node of the tree; node 0 is the top node, which stands for no row (empty code).
    using Node = ModuleDBTreeSelector::Code_Tree::Node;

    // The editor's fields of one category.
    struct Category {
        QString code;
        int level = 0;
        QString ownerCode;
        QString userCode;
        QString description;
        bool fixed = false;
        bool passive = false;
        QString printer; // CAT_WOPrinter, right-trimmed
        bool consoleElement = true;
    };

    // The kitchen printer drop-down: entries "key|text" joined by TAB, and the chosen key.
    struct Printer_List {
        QString source;
        QString value;
        QStringList texts; // entry texts by key number (0 is "000")
    };

    static constexpr int kLargestChildNumber = ModuleDBTreeSelector::kLargestChildNumber;

    explicit CategoryTreeLogic(Database& db) : m_db(db) {}

    // The whole tree, depth first in code order under the top node. A row whose level is not
    // its parent's plus one is left out with its subtree.
    std::vector<Node> Load_ICategory_List();
    // "user code.description", or the description alone without a user code.
    static QString Node_Text(const QString& userCode, const QString& description);

    // The row of a code; nothing for the top node's empty code or a missing row.
    std::optional<Category> Read_Category(const QString& code);

    // The next child code under `ownerCode` ("" for the top level) given the codes of its
    // children: largest number + 1 as "000"; nothing when the 999th number is taken.
    static std::optional<QString> Next_Child_Code(const QString& ownerCode, const QStringList& childCodes);
    // Inserts "Yeni Kategori" as a new child of `parentCode` ("" for the top node) and
    // returns it; nothing, with `refusal` set, when the parent already has 999 children.
    std::optional<Category> Create_Child(const QString& parentCode, QString* refusal = nullptr);

    // Writes the editor's fields into the row of `code` (user code cut to 50, description to
    // 255, the printer entry's text); code, level and owner never change. The top node (empty
    // code) writes nothing and returns false. Returns the rebuilt node text otherwise.
    std::optional<QString> Update_ICategory(const QString& code, const QString& userCode, const QString& description,
                                            bool passive, bool consoleElement, const QString& printerText);

    // Why `code` may not be deleted (title "Ordolin"), empty when it may.
    QString Delete_Refusal(const QString& code);
    // The question before the delete, built from the node's text.
    static QString Delete_Question(const QString& nodeText);
    // Deletes the row after repeating the guards in the same transaction; returns the refusal
    // instead when one applies by then (and writes nothing).
    QString Delete_Category(const QString& code);

    // The printer list of a stored CAT_WOPrinter over the printers installed here.
    static Printer_List Make_Printer_List(const QString& stored, const QStringList& installed);
    // "", "Seçilmedi", "Yok" and "Not Selected" all mean that no printer is chosen.
    static bool Is_No_Printer(const QString& name);

private:
    Database& m_db;
};
