/*
 * Checks how the category tree is read, extended, edited and pruned, and how the printer choice of
 * a category is listed. The fixture plants rows with plain SQL, calls CategoryTreeLogic on the
 * same database and reads the table back, so results are compared with what is stored and not just
 * with what is returned. A code is a chain of three-digit parts such as ".001.004", its level is
 * the number of parts, and the owner is the code without the last part. An empty code stands for
 * the top node, which has no row. The tests count on a new database holding one category, ".001".
 */
#include "CategoryTreeLogic.h"
#include "DbError.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QStringList>
#include <optional>

namespace {

class CategoryTreeTest : public NewDatabaseTest
{
protected:
    // The base must run first because it provides db(). A skip raised there only returns from the
    // base method, so it is tested before the database is touched; the tree then stays empty and
    // the test body does not run.
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        if (!IsSkipped())
            tree = std::make_unique<CategoryTreeLogic>(db());
    }
    // Writes the row without any checks, which lets a test plant a level that does not fit the
    // owner.
    void category(const QString& code, int level, const QString& owner, const QString& user = {},
                  const QString& description = QStringLiteral("K"))
    {
        db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, "
                                    "CAT_Description, CAT_Fix, CAT_IsPassive, CAT_WOPrinter, CAT_IsConsoleElement) "
                                    "VALUES (?, ?, ?, ?, ?, 0, 0, '', 1)"),
                     {code, level, owner, user, description});
    }
    // The user code is built from the sequence, so items differ in it. The cast is needed because
    // QVariant has no constructor for long.
    void item(long sequence, const QString& categoryCode)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_Category_Code, ITM_User_Code) VALUES (?, ?, ?)"),
                     {qlonglong(sequence), categoryCode, QStringLiteral("I%1").arg(sequence)});
    }
    int rows(const QString& code)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM CATEGORIES WHERE CAT_Code = ?"), {code}).toInt();
    }
    std::unique_ptr<CategoryTreeLogic> tree;
};

TEST_P(CategoryTreeTest, FreshDatabaseShowsTheFixedCategoryUnderTheTopNode)
{
    // The tree comes back as a flat list in which children and parents are indexes into that same
    // list. Index 0 is the top node, and its only child here is index 1.
    const auto nodes = tree->Load_ICategory_List();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].text, QStringLiteral("Ürün ve Hizmet Departmanları"));
    EXPECT_EQ(nodes[0].children, std::vector<int>{1});
    EXPECT_EQ(nodes[1].code, QStringLiteral(".001"));
    EXPECT_EQ(nodes[1].text, QStringLiteral("STD.000.Tüm Ürün ve Hizmetler"));
    // Delete_Refusal only asks, while Delete_Category applies the same rule itself, so a caller
    // that skips the question is still stopped.
    EXPECT_EQ(tree->Delete_Refusal(QStringLiteral(".001")), QStringLiteral("Kök kategori kaydı silinemez"));
    EXPECT_EQ(tree->Delete_Category(QStringLiteral(".001")), QStringLiteral("Kök kategori kaydı silinemez"));
    EXPECT_EQ(rows(QStringLiteral(".001")), 1);
}

TEST_P(CategoryTreeTest, TreeIsDepthFirstInByteOrderAndSkipsRowsOnTheWrongLevel)
{
    // Inserted out of order on purpose: ".001.002" goes in before ".001.001", so the expected
    // order cannot come from the order of insertion.
    category(QStringLiteral(".001.002"), 2, QStringLiteral(".001"), QString(), QStringLiteral("İçecek"));
    category(QStringLiteral(".001.001"), 2, QStringLiteral(".001"), QStringLiteral("Y"), QStringLiteral("Yemek"));
    category(QStringLiteral(".001.001.001"), 3, QStringLiteral(".001.001"));
    category(QStringLiteral(".001.003"), 3, QStringLiteral(".001")); // wrong level: left out
    category(QStringLiteral(".002"), 1, QString());
    const auto nodes = tree->Load_ICategory_List();
    QStringList codes, texts;
    for (const auto& n : nodes) {
        codes << n.code;
        texts << n.text;
    }
    // Each node is followed by its whole branch before its next sibling. The leading empty code is
    // the top node.
    EXPECT_EQ(codes, (QStringList{QString(), ".001", ".001.001", ".001.001.001", ".001.002", ".002"}));
    // The user code and a dot precede the description; without a user code the description stands
    // alone, with no leading dot.
    EXPECT_EQ(texts[2], QStringLiteral("Y.Yemek"));
    EXPECT_EQ(texts[4], QStringLiteral("İçecek"));
    EXPECT_EQ(nodes[2].parent, 1);
    EXPECT_EQ(nodes[5].parent, 0);
}

TEST(CategoryCodes, NextChildCode)
{
    // The next code is the highest child plus one, and gaps are not filled: after .001 and .004
    // comes .005, not .002. An owner without children starts at 001.
    struct Case {
        QString owner;
        QStringList children;
        std::optional<QString> next;
    } cases[] = {
        {".001", {".001.001", ".001.004"}, QStringLiteral(".001.005")},
        {".001", {}, QStringLiteral(".001.001")},
        {"", {".001"}, QStringLiteral(".002")},
        {".003.010", {".003.010.998"}, QStringLiteral(".003.010.999")},
        {".001", {".001.999"}, std::nullopt}, // a 1000th child does not fit three digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(CategoryTreeLogic::Next_Child_Code(c.owner, c.children), c.next) << c.owner.toStdString();
}

TEST_P(CategoryTreeTest, NewChildIsStoredAtOnce)
{
    category(QStringLiteral(".001.001"), 2, QStringLiteral(".001"));
    category(QStringLiteral(".001.004"), 2, QStringLiteral(".001"));
    // The new row takes the owner's level plus one and the defaults read back below, among them
    // "Seçilmedi", which Is_No_Printer counts as no printer.
    const auto child = tree->Create_Child(QStringLiteral(".001"));
    ASSERT_TRUE(child);
    EXPECT_EQ(child->code, QStringLiteral(".001.005"));
    QSqlQuery q = db().query(QStringLiteral("SELECT CAT_Level, CAT_Owner_Code, CAT_Description, CAT_Fix, CAT_IsPassive, "
                                            "CAT_WOPrinter, CAT_IsConsoleElement FROM CATEGORIES WHERE CAT_Code = '.001.005'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral(".001"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("Yeni Kategori"));
    EXPECT_EQ(q.value(3).toInt(), 0);
    EXPECT_EQ(q.value(4).toInt(), 0);
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("Seçilmedi"));
    EXPECT_EQ(q.value(6).toInt(), 1);

    // An empty owner creates a category of level 1 directly under the top node; ".001" exists
    // already, so ".002" follows.
    const auto top = tree->Create_Child(QString());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->code, QStringLiteral(".002"));
    EXPECT_EQ(top->level, 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CAT_Owner_Code FROM CATEGORIES WHERE CAT_Code = '.002'")).toString(), QString());
}

TEST_P(CategoryTreeTest, ThousandthChildIsRefused)
{
    category(QStringLiteral(".001.999"), 2, QStringLiteral(".001"));
    QString refusal;
    EXPECT_FALSE(tree->Create_Child(QStringLiteral(".001"), &refusal));
    EXPECT_FALSE(refusal.isEmpty());
    // The two rows are the fixed category and the planted ".001.999", so the refused call has
    // inserted nothing.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CATEGORIES")).toInt(), 2);
}

TEST_P(CategoryTreeTest, SaveCutsTextsAndTheTopNodeWritesNothing)
{
    // 308 characters in all, over the limit of 255, with an apostrophe that must survive the save
    // unchanged.
    const QString apostrophe = QStringLiteral("Çay'lar ") + QString(300, u'x');
    const auto text = tree->Update_ICategory(QStringLiteral(".001"), QString(60, u'K'), apostrophe, true, false,
                                             QStringLiteral("Mutfak"));
    ASSERT_TRUE(text);
    const auto c = tree->Read_Category(QStringLiteral(".001"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->userCode, QString(50, u'K'));
    EXPECT_EQ(c->description, apostrophe.left(255));
    EXPECT_TRUE(c->passive);
    EXPECT_FALSE(c->consoleElement);
    EXPECT_EQ(c->printer, QStringLiteral("Mutfak"));
    EXPECT_EQ(c->level, 1); // code, level and owner stay
    // The returned node text is built from the values as cut, 50 and 255 characters, so it agrees
    // with what a reload would show.
    EXPECT_EQ(*text, QString(50, u'K') + u'.' + apostrophe.left(255));

    const QString before = db().scalar(QStringLiteral("SELECT CAT_Description FROM CATEGORIES")).toString();
    // The top node has no row to update. The call returns nothing, and the description and the row
    // count stay as they were.
    EXPECT_FALSE(tree->Update_ICategory(QString(), QStringLiteral("X"), QStringLiteral("Y"), false, true, QString()));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CAT_Description FROM CATEGORIES")).toString(), before);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CATEGORIES")).toInt(), 1);
}

TEST_P(CategoryTreeTest, DeleteGuardsInOrder)
{
    category(QStringLiteral(".001.001"), 2, QStringLiteral(".001"));
    category(QStringLiteral(".001.001.001"), 3, QStringLiteral(".001.001"));
    category(QStringLiteral(".001.002"), 2, QStringLiteral(".001"));
    category(QStringLiteral(".001.003"), 2, QStringLiteral(".001"));
    item(1, QStringLiteral(".001.002"));
    // The guard also looks below the category: this item blocks ".001.003" although no category
    // row ".001.003.007" exists.
    item(2, QStringLiteral(".001.003.007")); // an item under a sub-code without its own row

    const QString children = QStringLiteral("Kategori kaydının alt kategorileri mevcut.\r\nÖncelikle alt kategoriler silinmeli.");
    const QString items = QStringLiteral("Kategori kaydı veya alt kategorilerinde mevcut ürün kayıtları bulundu.\r\n"
                                         "Kategori kaydı silinemez.");
    EXPECT_EQ(tree->Delete_Category(QStringLiteral(".001.001")), children); // no item uses it
    EXPECT_EQ(tree->Delete_Category(QStringLiteral(".001.002")), items);
    EXPECT_EQ(tree->Delete_Category(QStringLiteral(".001.003")), items);
    EXPECT_EQ(rows(QStringLiteral(".001.001")) + rows(QStringLiteral(".001.002")) + rows(QStringLiteral(".001.003")), 3);

    // Deleting from the leaf upwards works: once ".001.001.001" is gone, its owner has no children
    // left and can be deleted in turn. An empty string means success.
    EXPECT_EQ(tree->Delete_Category(QStringLiteral(".001.001.001")), QString());
    EXPECT_EQ(rows(QStringLiteral(".001.001.001")), 0);
    EXPECT_EQ(tree->Delete_Category(QStringLiteral(".001.001")), QString());
    EXPECT_EQ(rows(QStringLiteral(".001.001")), 0);
    EXPECT_EQ(CategoryTreeLogic::Delete_Question(QStringLiteral("Y.Yemek")),
              QStringLiteral("\"Y.Yemek\"\r\nKategori kaydı silinecektir. Onaylıyor musunuz"));
}

TEST_P(CategoryTreeTest, FailingGuardStopsTheDelete)
{
    category(QStringLiteral(".001.001"), 2, QStringLiteral(".001"));
    // The item guard's table is gone: the delete reports the failure and deletes nothing.
    db().execute(QStringLiteral("DROP TABLE ITEMS"));
    // The category has no children, so the first guard lets it through and the item query hits the
    // dropped table. The exception must reach the caller; taking a failed query for "no items"
    // would delete the row.
    EXPECT_THROW(tree->Delete_Category(QStringLiteral(".001.001")), DbError);
    EXPECT_EQ(rows(QStringLiteral(".001.001")), 1);
}

TEST(CategoryPrinters, ListKeepsAPrinterThatIsNotInstalledHere)
{
    const QStringList installed{QStringLiteral("Mutfak"), QStringLiteral("Bar  ")};
    struct Case {
        // The value is the key of the selected entry. An installed printer is found by its place,
        // so "Mutfak" is 001. A stored name not installed here takes over entry 000 instead of
        // "Yok" and is selected, so opening and saving a category does not lose it.
        QString stored, firstText, value;
    } cases[] = {
        {"Mutfak", "Yok", "001"},
        {"Seçilmedi", "Yok", "000"},
        {"", "Yok", "000"},
        {"Not Selected", "Yok", "000"},
        {"Salon  ", "Salon", "000"},
    };
    for (const Case& c : cases) {
        const auto list = CategoryTreeLogic::Make_Printer_List(c.stored, installed);
        EXPECT_EQ(list.texts.value(0), c.firstText) << c.stored.toStdString();
        EXPECT_EQ(list.value, c.value) << c.stored.toStdString();
    }
    // Entries are tab-separated pairs of key and text. The blanks behind "Bar" are trimmed from
    // the shown name.
    EXPECT_EQ(CategoryTreeLogic::Make_Printer_List(QStringLiteral("Mutfak"), installed).source,
              QStringLiteral("000|Yok\t001|Mutfak\t002|Bar"));
    for (const char* none : {"", "Seçilmedi", "Yok", "Not Selected"})
        EXPECT_TRUE(CategoryTreeLogic::Is_No_Printer(QString::fromUtf8(none)));
    EXPECT_FALSE(CategoryTreeLogic::Is_No_Printer(QStringLiteral("Mutfak")));
}

// Runs the TEST_P cases for the engines; the plain TEST cases on codes and printers use static
// functions and need no database.
ORDOLIN_ENGINE_TESTS(CategoryTreeTest);

} // namespace
