/*
 * Checks the invoice and waybill wizard first through its logic functions and then through its
 * window, on a database seeded with a handful of fiches. The base fixture fills customers, items,
 * fiches and lines. The logic tests list, merge and number these directly, while the window
 * fixture adds a real FormInvoice whose preview prints to PDF files. Control there runs from the
 * customer through the ticked fiches and the merge to the preview, and the number reaches the
 * database only once its print button is clicked. A second connection plays another workstation.
 * Expected values depend on the seeded rows, so changing one row affects several tests.
 */
#include "FormInvoice.h"
#include "FormPrintPreview.h"
#include "InvoiceWizardLogic.h"
#include "ModuleLocalization.h"
#include "PdfPrinters.h"
#include "TestDatabase.h"
#include "UCPrintFormViewer.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace InvoiceWizard;

namespace {

const QDate kFicheDay(2026, 3, 9);

class InvoiceWizardTest : public NewDatabaseTest
{
protected:
    // Runs before each test body, so tests may change or delete these rows without affecting one
    // another.
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip raised in the base SetUp leaves only that function, so it must be asked for again
        // here before the database is used.
        if (IsSkipped())
            return;
        // ITM_Unit is an index from 0 into this list: Kebap with unit 1 shows "Porsiyon" and Ayran
        // with unit 2 shows "Kg". Fewer than three entries would leave Ayran without its unit
        // name.
        m_profile.Units.resize(3);
        const char* names[3] = {"Adet", "Porsiyon", "Kg"};
        for (size_t i = 0; i < 3; ++i) {
            m_profile.Units[i].DESC = QString::fromUtf8(names[i]);
            m_profile.Units[i].FORMAT = QStringLiteral("#0");
        }
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Invoice_Address, CST_Tax_Office, "
                                    "CST_Tax_Number) VALUES (20, 'Ali Veli', 'Moda Cad. 5', 'Kadıköy', '1234567890'), "
                                    "(21, 'Ayşe Öz', '', '', '')"));
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit) "
                                    "VALUES (1, 'K1', 'Kebap', 1), (2, 'A2', 'Ayran', 2)"));
        // Customer 20 gets two fiches without numbers (1 and 2), one already invoiced (3) and one
        // of type 3 (4), which is listed as a return. Fiche 4 has no lines, so its merge is empty.
        // Fiche 5 belongs to customer 21 and must not show up in the lists of customer 20.
        fiche(1, 0, 20, kFicheDay, QString(), QString());
        line(1, 1, 1, 2, "11.80", "1.80");
        // A mirror line with an amount of its own: if it were counted, item 2 would gain a
        // quantity of 1 and the grand total 5.00.
        line(1, 2, 2, 1, "5.00", "0", true);
        fiche(2, 1, 20, kFicheDay.addDays(1), QString(), QString());
        line(2, 1, 1, 2, "11.80", "1.80");
        // Quantity 0 with an amount of 10.00 covers the unit price where no division is possible.
        line(2, 2, 2, 0, "10.00", "0");
        fiche(3, 0, 20, kFicheDay, QString(), QStringLiteral("F-1"));
        line(3, 1, 2, 1, "1.00", "0");
        fiche(4, 3, 20, kFicheDay, QString(), QString());
        fiche(5, 0, 21, kFicheDay, QString(), QString());
    }

    // The grand total is stored as 10 whatever the lines add up to, so a test that expects another
    // sum proves that it came from STOCKS_D. The date goes through the dialect because the tests
    // run on more than one engine.
    void fiche(long seq, int type, long account, QDate day, const QString& waybill, const QString& invoice)
    {
        db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Account, STH_Action_Date, "
                                    "STH_Source_Order, STH_WayBill_Number, STH_Invoice_Number, STH_Grand_Total) "
                                    "VALUES (?, ?, ?, ?, 0, ?, ?, 10)"),
                     {qlonglong(seq), type, qlonglong(account), db().dialect().bindDate(day), waybill, invoice});
    }

    // The total includes the VAT: 11.80 with 1.80 VAT is a net amount of 10.00. Amounts are passed
    // as text and turned into Money, so no binary fraction gets into the expected sums. The
    // parameter hides the method of the same name.
    void line(long fiche, int sub, long item, double qty, const char* total, const char* vat, bool mirror = false)
    {
        db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, "
                                    "STD_Quantity, STD_Total_Price, STD_Total_VAT, STD_IsMirror) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {qlonglong(fiche), sub, qlonglong(item), qty, Money::fromString(QString::fromLatin1(total)).toVariant(),
                      Money::fromString(QString::fromLatin1(vat)).toVariant(), int(mirror)});
    }

    // Returns the waybill number at index 0 and the invoice number at index 1, or an empty list
    // when the fiche does not exist. Reading with toString makes NULL and '' compare equal to
    // QString(). With value(i) a deleted fiche also looks unnumbered, so compare the whole list
    // where existence matters.
    QStringList numbers(long fiche)
    {
        QSqlQuery q = db().query(QStringLiteral("SELECT STH_WayBill_Number, STH_Invoice_Number FROM STOCKS_H "
                                                "WHERE STH_Sequence = ?"),
                                 {qlonglong(fiche)});
        return q.next() ? QStringList{q.value(0).toString(), q.value(1).toString()} : QStringList{};
    }

    ModuleLocalization::Localization m_profile;
};

TEST_P(InvoiceWizardTest, FichesAreTickedWhenTheModesNumberIsEmpty)
{
    struct Case {
        int mode;
        bool returns;
        std::vector<std::pair<long, bool>> expected; // newest first
    };
    // Fiche 2 is a day newer; 3 and 1 share a day, and the higher sequence comes first. Fiche 3
    // has an invoice number but no waybill number, so only the invoice mode leaves it unticked.
    // Mode 7 is neither of the two and ticks nothing, though the fiches are still listed.
    const Case cases[] = {
        {kInvoice, false, {{2, true}, {3, false}, {1, true}}},
        {kWaybill, false, {{2, true}, {3, true}, {1, true}}},
        {kWaybill, true, {{4, true}}},
        {7, false, {{2, false}, {3, false}, {1, false}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<long, bool>> got;
        for (const Fiche& f : List_Fiches(db(), 20, c.returns, c.mode))
            got.emplace_back(f.Sequence, f.Ticked);
        EXPECT_EQ(got, c.expected) << c.mode << " " << c.returns;
    }
}

TEST_P(InvoiceWizardTest, MergesItemByItemWithoutMirrorLines)
{
    const Merge_Result m = Merge(db(), {1, 2});
    ASSERT_EQ(m.Lines.size(), 2u); // the mirror line of fiche 1 adds no quantity to item 2
    EXPECT_DOUBLE_EQ(m.Lines[0].Quantity, 4);
    EXPECT_DOUBLE_EQ(m.Lines[1].Quantity, 0);
    // 11.80 + 11.80 for item 1 and 10.00 for item 2; the mirror line's 5.00 is left out.
    EXPECT_EQ(m.Grand, Money::fromString(QStringLiteral("33.60")));
    EXPECT_TRUE(m.Printable());

    const auto rows = Grid_Rows(m, m_profile);
    // Must stop the test on a mismatch, because the loop below uses the row number as an index
    // into the seven expected rows.
    ASSERT_EQ(rows.size(), 7u);
    // Item 1: 23.60 less 3.60 VAT is 20,00 net, and divided by 4 gives 5,000. The first total row
    // holds the VAT and the net sum, 20,00 + 10,00; the last adds the VAT to reach 33,60. Label
    // texts are repeated across neighbouring cells.
    const QStringList expected[] = {
        Header_Cells(),
        {"0", "K1", "Kebap", "4", "5,000", "3,600", "20,00", "Porsiyon"},
        // Quantity 0: the unit price is the net amount; the profile's last unit has its name.
        {"1", "A2", "Ayran", "0", "10,000", "0,000", "10,00", "Kg"},
        QStringList(8),
        QStringList(8),
        {"", "", "TOPLAM", "TOPLAM", "TOPLAM", "3,600", "30,00", ""},
        {"", "", "GENEL TOPLAM", "GENEL TOPLAM", "GENEL TOPLAM", "GENEL TOPLAM", "33,60", ""},
    };
    for (size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].Cells, expected[r]) << r;
        // Data marks the item rows alone, not the header, the blank rows or the totals.
        EXPECT_EQ(rows[r].Data, r == 1 || r == 2) << r;
    }

    // No ticked fiche: nothing to print.
    EXPECT_FALSE(Merge(db(), {}).Printable());
}

TEST_P(InvoiceWizardTest, AnItemAtTwoPricesIsChargedByItsMergedUnitPrice)
{
    // A half portion at 40,00 and a portion and a half at 95,00, VAT included (8 %): one line
    // whose quantity times unit price is its amount, not the last portion's price twice.
    fiche(7, 0, 21, kFicheDay, QString(), QString());
    line(7, 1, 1, 1, "40.00", "2.96");
    line(7, 2, 1, 1, "95.00", "7.04");
    fiche(8, 0, 21, kFicheDay, QString(), QString());
    line(8, 1, 1, 2, "80.00", "5.92");
    struct Case {
        std::vector<long> fiches;
        double quantity;
        const char* unit;
        const char* amount;
    };
    // The unit price is the net sum over the quantity sum. Fiche 7: 135.00 - 10.00 = 125,00 and /
    // 2 = 62,500. With fiche 8: 215.00 - 15.92 = 199,08 and / 4 = 49,770. Fiche 8 alone: 74,08 / 2
    // = 37,040.
    const Case cases[] = {
        {{7}, 2, "62,500", "125,00"},
        {{7, 8}, 4, "49,770", "199,08"},
        {{8}, 2, "37,040", "74,08"},
    };
    for (const Case& c : cases) {
        const Merge_Result m = Merge(db(), c.fiches);
        ASSERT_EQ(m.Lines.size(), 1u);
        EXPECT_DOUBLE_EQ(m.Lines[0].Quantity, c.quantity);
        const auto rows = Grid_Rows(m, m_profile);
        EXPECT_EQ(rows[1].Cells[4], QString::fromLatin1(c.unit)) << c.fiches.size();
        EXPECT_EQ(rows[1].Cells[6], QString::fromLatin1(c.amount)) << c.fiches.size();
    }
}

TEST_P(InvoiceWizardTest, MoreThan512ItemsAreRefused)
{
    // One transaction spares a commit for each of the more than a thousand inserts. The lines
    // belong to fiche 6, which has no row in STOCKS_H: the merge works from the lines alone. Each
    // line has an item of its own, since lines of the same item would be merged and never reach
    // the limit.
    db().runTransaction([&] {
        for (int i = 0; i < InvoiceWizard::kMaxLines + 1; ++i) {
            db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit) "
                                        "VALUES (?, ?, 'Ürün', 0)"),
                         {1000 + i, QString::number(i)});
            line(6, i + 1, 1000 + i, 1, "1.00", "0");
        }
    });
    Merge_Result m = Merge(db(), {6});
    EXPECT_TRUE(m.Too_Many);
    // The surplus item is dropped from the result, but the flag keeps the shortened document from
    // being printed.
    EXPECT_EQ(m.Lines.size(), size_t(InvoiceWizard::kMaxLines));
    EXPECT_FALSE(m.Printable());
    // Exactly 512 are fine.
    db().execute(QStringLiteral("DELETE FROM STOCKS_D WHERE STD_Sequence = 6 AND STD_Sub_Sequence = ?"), {QVariant(InvoiceWizard::kMaxLines + 1)});
    m = Merge(db(), {6});
    EXPECT_FALSE(m.Too_Many);
    EXPECT_TRUE(m.Printable());
}

TEST_P(InvoiceWizardTest, NumberIsWrittenAsTypedIntoEveryFiche)
{
    // Blanks, quotes, SQL text and Turkish letters must come back unchanged, which holds only
    // while the number is bound as a value and neither trimmed nor pasted into the statement. Each
    // round overwrites the number of the one before, and fiche 3, which is not in the list, keeps
    // its own.
    for (const QString& number : {QStringLiteral(" 12 "), QStringLiteral("O'Brien"),
                                  QStringLiteral("1'; DELETE FROM STOCKS_H; --"), QStringLiteral("İrs-Ğ 7")}) {
        Write_Document_Number(db(), kWaybill, number, {1, 2});
        EXPECT_EQ(numbers(1), (QStringList{number, QString()}));
        EXPECT_EQ(numbers(2), (QStringList{number, QString()}));
        EXPECT_EQ(numbers(3), (QStringList{QString(), QStringLiteral("F-1")}));
    }
    // The invoice after the waybill keeps both numbers.
    Write_Document_Number(db(), kInvoice, QStringLiteral("F-9"), {1, 2});
    EXPECT_EQ(numbers(1), (QStringList{QStringLiteral("İrs-Ğ 7"), QStringLiteral("F-9")}));
    // A mode other than waybill and invoice writes nothing.
    Write_Document_Number(db(), 5, QStringLiteral("X"), {1});
    EXPECT_EQ(numbers(1), (QStringList{QStringLiteral("İrs-Ğ 7"), QStringLiteral("F-9")}));
    // A fiche gone meanwhile: refused, and no other fiche is numbered either.
    db().execute(QStringLiteral("DELETE FROM STOCKS_H WHERE STH_Sequence = 2"));
    EXPECT_THROW(Write_Document_Number(db(), kInvoice, QStringLiteral("F-10"), {1, 2}), DbError);
    EXPECT_EQ(numbers(1), (QStringList{QStringLiteral("İrs-Ğ 7"), QStringLiteral("F-9")}));
}

// Makes the database refuse the update of one fiche at a time, so that the write fails at a
// different place in the list in each round. Whatever was written before the refusal must be gone
// afterwards, which also gives the next round fiches without waybill numbers.
TEST_P(InvoiceWizardTest, AWriteBackBrokenAtAnyStatementNumbersNoFiche)
{
    // The function is created once and reads the refused fiche from a session setting, so the
    // rounds need only change that setting.
    if (GetParam() == Engine::Postgres)
        db().execute(QStringLiteral("CREATE FUNCTION refuse_number() RETURNS trigger AS $$ BEGIN "
                                    "IF NEW.STH_Sequence = current_setting('wizard.refused')::int THEN "
                                    "RAISE EXCEPTION 'yok'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
    const std::vector<long> fiches = {2, 3, 1};
    for (long refused : fiches) {
        if (GetParam() == Engine::Sqlite) {
            db().execute(QStringLiteral("DROP TRIGGER IF EXISTS REFUSE_NUMBER"));
            // SQLite takes no bound parameters in a trigger, so the sequence is put into the text
            // and the trigger is made anew for each round. RAISE(ABORT) undoes only the failing
            // statement; earlier updates in the same transaction disappear only if
            // Write_Document_Number rolls back.
            db().execute(QStringLiteral("CREATE TRIGGER REFUSE_NUMBER BEFORE UPDATE ON STOCKS_H WHEN NEW.STH_Sequence = %1 "
                                        "BEGIN SELECT RAISE(ABORT, 'yok'); END")
                             .arg(refused));
        } else {
            // The third argument, false, keeps the setting for the whole session; with true it
            // would end with the current transaction, before the write under test.
            db().execute(QStringLiteral("SELECT set_config('wizard.refused', ?, false)"), {QString::number(refused)});
            db().execute(QStringLiteral("DROP TRIGGER IF EXISTS REFUSE_NUMBER ON STOCKS_H"));
            db().execute(QStringLiteral("CREATE TRIGGER REFUSE_NUMBER BEFORE UPDATE ON STOCKS_H FOR EACH ROW "
                                        "EXECUTE FUNCTION refuse_number()"));
        }
        EXPECT_THROW(Write_Document_Number(db(), kWaybill, QStringLiteral("W-1"), fiches), DbError) << refused;
        for (long f : fiches)
            EXPECT_EQ(numbers(f).value(0), QString()) << refused << " " << f;
    }
}

// Number_And_Print gets what the user saw, the merge and the numbers, and compares it with what is
// stored at the moment of printing. Only if both still agree does it write the number and call the
// print function; if that returns false, the number is taken back.
TEST_P(InvoiceWizardTest, TheNumberIsWrittenBeforeThePrintAndNothingGoesOutForAFicheChangedElsewhere)
{
    const Merge_Result shown = Merge(db(), {1, 2});
    const std::vector<QString> shownNumbers = Document_Numbers(db(), kInvoice, {1, 2});
    ASSERT_EQ(shownNumbers, (std::vector<QString>{QString(), QString()}));
    // A separate connection, so the changes arrive as those of another workstation would, outside
    // any transaction of db().
    auto other = testDb().openAnother();
    struct Case {
        const char* name;
        std::function<void(Database&)> elsewhere;
        bool sends;
        Numbering::Status status;
        long fiche;
    };
    // The order matters, because the reset at the end of the loop restores numbers but neither
    // lines nor fiches. A changed line placed earlier would turn later expected prints into
    // Fiches_Changed. The last case still expects Fiche_Gone although the lines differ too: a
    // missing fiche is reported ahead of changed contents.
    const Case cases[] = {
        {"nothing changed", [](Database&) {}, true, Numbering::Printed, 0},
        {"the print fails", [](Database&) {}, false, Numbering::Not_Sent, 0},
        {"an invoice number written elsewhere",
         [](Database& d) { d.execute(QStringLiteral("UPDATE STOCKS_H SET STH_Invoice_Number = 'BASKA 9' WHERE STH_Sequence = 2")); },
         true, Numbering::Number_Written_Elsewhere, 2},
        {"a waybill number written elsewhere: not the invoice's",
         [](Database& d) { d.execute(QStringLiteral("UPDATE STOCKS_H SET STH_WayBill_Number = 'IRS 4' WHERE STH_Sequence = 2")); },
         true, Numbering::Printed, 0},
        {"a line changed",
         [](Database& d) { d.execute(QStringLiteral("UPDATE STOCKS_D SET STD_Quantity = 3 WHERE STD_Sequence = 2 AND STD_Sub_Sequence = 1")); },
         true, Numbering::Fiches_Changed, 0},
        {"a fiche deleted",
         [](Database& d) {
             d.execute(QStringLiteral("DELETE FROM STOCKS_D WHERE STD_Sequence = 2"));
             d.execute(QStringLiteral("DELETE FROM STOCKS_H WHERE STH_Sequence = 2"));
         },
         true, Numbering::Fiche_Gone, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.elsewhere(*other);
        int printed = 0;
        QStringList numbersWhenPrinting;
        // The print function reads the number over the same connection that wrote it, so it can
        // see the number even before it is committed.
        const Numbering n = Number_And_Print(db(), kInvoice, QStringLiteral("F-7"), {1, 2}, shownNumbers, shown, [&] {
            ++printed;
            numbersWhenPrinting = numbers(1);
            return c.sends;
        });
        EXPECT_EQ(n.status, c.status);
        EXPECT_EQ(n.fiche, c.fiche);
        // In these two outcomes the comparison passed and the print function ran, once. In the
        // others it must not run at all, and only then is there a message for the user.
        const bool checked = c.status == Numbering::Printed || c.status == Numbering::Not_Sent;
        EXPECT_EQ(printed, checked ? 1 : 0);
        if (checked) // the number was in the fiche before the document went out
            EXPECT_EQ(numbersWhenPrinting.value(1), QStringLiteral("F-7"));
        EXPECT_EQ(numbers(1).value(1), c.status == Numbering::Printed ? QStringLiteral("F-7") : QString());
        if (c.status == Numbering::Number_Written_Elsewhere) // the other workstation's number stays
            EXPECT_EQ(numbers(2).value(1), QStringLiteral("BASKA 9"));
        EXPECT_EQ(Numbering_Message(n).isEmpty(), checked);
        // Clears the numbers in all fiches, including the F-1 of fiche 3, so that the next case
        // again finds what shownNumbers holds.
        db().execute(QStringLiteral("UPDATE STOCKS_H SET STH_Invoice_Number = '', STH_WayBill_Number = ''"));
    }
    EXPECT_EQ(Numbering_Message({Numbering::Number_Written_Elsewhere, 2, QStringLiteral("BASKA 9")}),
              QStringLiteral("Fiş 2 başka bir yerde \"BASKA 9\" numarasıyla numaralandı; belge yazdırılmadı, numarası "
                             "hiçbir fişe yazılmadı. Fiş listesi yeniden okundu."));
    EXPECT_EQ(Numbering_Message({Numbering::Fiche_Gone, 2}),
              QStringLiteral("Fiş 2 artık yok; belge yazdırılmadı, numarası hiçbir fişe yazılmadı. Fiş listesi yeniden okundu."));
}

// The window, offscreen, printing to PDF files.
class FormInvoiceTest : public InvoiceWizardTest
{
protected:
    void SetUp() override
    {
        InvoiceWizardTest::SetUp();
        // The base SetUp returns here even when the test was skipped, so the window must not be
        // built without its database.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_dir.isValid() && Write_Slot_Designs(m_dir.path(), m_settings));
        m_ctx.Profile = &m_profile;
        m_ctx.Now = QDateTime(kFicheDay, QTime(12, 0));
        std::array<QString, 16> names;
        names[0] = QStringLiteral("Satış");
        names[1] = QStringLiteral("Stok Çıkış");
        // The wizard calls this whenever it opens a preview, so each preview gets new printers
        // with an empty file list. The answer is copied at that moment: a test must set it before
        // clicking the next button. The raw pointer has to be taken before the move, which leaves
        // owned empty.
        wizard = std::make_unique<FormInvoice>(db(), m_profile, names, [this](QWidget* parent) {
            auto owned = std::make_unique<Pdf_Printers>(m_dir.path());
            owned->answer = answer;
            printers = owned.get();
            preview = new FormPrintPreview(db(), m_ctx, m_settings, std::move(owned), parent);
            // A widget with a parent is otherwise embedded in it; the flag makes the preview a
            // window of its own while the parent still owns it.
            preview->setWindowFlag(Qt::Window);
            return preview;
        });
        // Collects the texts in place of showing them, so a test can compare them and no click is
        // awaited.
        wizard->Show_Message = [this](const QString& text) { messages << text; };
    }

    // Members are destroyed in reverse order, so the wizard goes before the folder, the settings
    // and the context declared above it.
    QTemporaryDir m_dir;
    FormPrintPreview::Settings m_settings;
    PrintForms::Preparation_Context m_ctx;
    std::unique_ptr<FormInvoice> wizard;
    // Becomes null by itself when the preview is deleted, which is how the tests see that it has
    // closed.
    QPointer<FormPrintPreview> preview;
    // Borrowed from the preview that was opened last. Read the file list before deferred deletions
    // are delivered, as the object is owned on the preview's side.
    Pdf_Printers* printers = nullptr;
    bool answer = true;
    QStringList messages;
};

TEST_P(FormInvoiceTest, PrintedInvoiceWritesItsNumberIntoTheTickedFiches)
{
    wizard->Set_Type(kInvoice);
    wizard->show();
    EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Fatura Dökümü"));
    EXPECT_EQ(wizard->numberLabel()->text(), QStringLiteral("Fatura No"));
    EXPECT_EQ(wizard->option(1)->text(), QStringLiteral("İade Faturası"));
    EXPECT_FALSE(wizard->nextButton()->isEnabled());
    wizard->Customer_Selected(20);
    EXPECT_EQ(wizard->addressLabel(1)->text(), QStringLiteral("Kadıköy"));
    ASSERT_EQ(wizard->fiches()->topLevelItemCount(), 3);
    // Row 1 is fiche 3, second in the newest-first list; its F-1 leaves it unticked and shows in
    // column 5.
    EXPECT_EQ(wizard->fiches()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(wizard->fiches()->topLevelItem(1)->text(5), QStringLiteral("F-1"));
    EXPECT_EQ(wizard->grid()->item(1, 6)->text(), QStringLiteral("20,00"));
    EXPECT_TRUE(wizard->grid()->isColumnHidden(7));
    // Numbers and codes of the merged detail are shown whole, not as "…".
    QTableWidget* grid = wizard->grid();
    // Column 2, the item name, may be shortened and column 7 is hidden, so both are left out.
    // Cells that span columns are skipped because their text has more room than the one column
    // measured.
    for (int c : {0, 1, 3, 4, 5, 6})
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, c) && grid->columnSpan(r, c) == 1)
                EXPECT_GE(grid->columnWidth(c),
                          QFontMetrics(grid->item(r, c)->font()).horizontalAdvance(grid->item(r, c)->text()))
                    << r << "," << c;
    ASSERT_TRUE(wizard->nextButton()->isEnabled());

    // No number: the message, nothing printed.
    wizard->numberBox()->setText(QStringLiteral("   "));
    wizard->nextButton()->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Lütfen Belge Numarasını (fatura veya irsaliye numarasını) yazın.")});
    EXPECT_TRUE(preview.isNull());

    wizard->numberBox()->setText(QStringLiteral(" 12 "));
    wizard->nextButton()->click();
    ASSERT_FALSE(preview.isNull());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_FALSE(wizard->nextButton()->isEnabled());
    preview->viewer()->printButton()->click();
    ASSERT_EQ(printers->files.size(), 1);
    const auto words = pdfWords(printers->files[0]);
    EXPECT_TRUE(findWord(words, QStringLiteral("Kebap")));
    EXPECT_TRUE(findWord(words, QStringLiteral("33,60")));
    // No event loop runs in the test, so deleteLater takes effect only when its events are
    // delivered by hand. The printers' file list has been read before this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
    EXPECT_EQ(numbers(2), (QStringList{QString(), QStringLiteral(" 12 ")}));
    EXPECT_EQ(numbers(1), (QStringList{QString(), QStringLiteral(" 12 ")}));
    EXPECT_EQ(numbers(3), (QStringList{QString(), QStringLiteral("F-1")}));
    EXPECT_EQ(messages.size(), 1);
}

TEST_P(FormInvoiceTest, AFicheDeletedElsewhereStopsThePrintBeforeAnythingIsMade)
{
    wizard->Set_Type(kInvoice);
    wizard->Customer_Selected(20);
    ASSERT_EQ(wizard->fiches()->topLevelItemCount(), 3);
    wizard->numberBox()->setText(QStringLiteral("F-77"));
    wizard->nextButton()->click();
    ASSERT_FALSE(preview.isNull());

    // Another workstation deletes the newest ticked fiche while the preview is open.
    auto other = testDb().openAnother();
    other->execute(QStringLiteral("DELETE FROM STOCKS_D WHERE STD_Sequence = 2"));
    other->execute(QStringLiteral("DELETE FROM STOCKS_H WHERE STH_Sequence = 2"));
    preview->viewer()->printButton()->click();
    // The printer was chosen, but no document was made.
    for (const QString& file : printers->files)
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Fiş 2 artık yok; belge yazdırılmadı, numarası hiçbir fişe yazılmadı. "
                                                   "Fiş listesi yeniden okundu.")});
    // Fiche 1 still exists, but it must not be numbered either: the number goes into all the
    // ticked fiches or into none.
    EXPECT_EQ(numbers(1), (QStringList{QString(), QString()}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
    // The wizard shows what is stored now and can go on with it.
    EXPECT_EQ(wizard->fiches()->topLevelItemCount(), 2);
    // Fiche 1 is still ticked and has a line to print. The number box is not filled again, so F-77
    // in the last check shows that the refused print kept what was typed.
    EXPECT_TRUE(wizard->nextButton()->isEnabled());
    wizard->nextButton()->click();
    ASSERT_FALSE(preview.isNull());
    preview->viewer()->printButton()->click();
    ASSERT_EQ(printers->files.size(), 1);
    EXPECT_TRUE(QFile::exists(printers->files[0]));
    EXPECT_EQ(numbers(1), (QStringList{QString(), QStringLiteral("F-77")}));
}

TEST_P(FormInvoiceTest, ANumberWrittenElsewhereStopsThePrint)
{
    wizard->Set_Type(kInvoice);
    wizard->Customer_Selected(20);
    wizard->numberBox()->setText(QStringLiteral("FTR 3001"));
    wizard->nextButton()->click();
    ASSERT_FALSE(preview.isNull());
    // Another workstation invoices the oldest ticked fiche while the preview is open.
    auto other = testDb().openAnother();
    other->execute(QStringLiteral("UPDATE STOCKS_H SET STH_Invoice_Number = 'BASKA 9' WHERE STH_Sequence = 1"));
    preview->viewer()->printButton()->click();
    for (const QString& file : printers->files)
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Fiş 1 başka bir yerde \"BASKA 9\" numarasıyla numaralandı; belge "
                                                   "yazdırılmadı, numarası hiçbir fişe yazılmadı. Fiş listesi yeniden "
                                                   "okundu.")});
    EXPECT_EQ(numbers(1), (QStringList{QString(), QStringLiteral("BASKA 9")}));
    EXPECT_EQ(numbers(2), (QStringList{QString(), QString()}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
    // The list read again: fiche 1 shows its number and is no longer ticked.
    ASSERT_EQ(wizard->fiches()->topLevelItemCount(), 3);
    // Finds the fiche by the sequence stored in its first column, so the check does not depend on
    // the order of the list.
    for (int i = 0; i < 3; ++i) {
        const QTreeWidgetItem* item = wizard->fiches()->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toLongLong() == 1) {
            EXPECT_EQ(item->text(5), QStringLiteral("BASKA 9"));
            EXPECT_EQ(item->checkState(0), Qt::Unchecked);
        }
    }
}

TEST_P(FormInvoiceTest, CancelledPrintWritesNoNumber)
{
    // Has to come before the next button is clicked, since the printers copy the answer when the
    // preview is made.
    answer = false;
    wizard->Set_Type(kWaybill);
    wizard->Customer_Selected(20);
    wizard->numberBox()->setText(QStringLiteral("W-1"));
    wizard->nextButton()->click();
    ASSERT_FALSE(preview.isNull());
    preview->viewer()->printButton()->click();
    for (long f : {1, 2, 3})
        EXPECT_EQ(numbers(f).value(0), QString()) << f;
}

TEST_P(FormInvoiceTest, TicksAndOptionRebuildTheMerge)
{
    wizard->Set_Type(kWaybill);
    wizard->Customer_Selected(20);
    EXPECT_EQ(wizard->merged().Lines.size(), 2u);
    // Unticking the newest fiche leaves fiches 3 and 1.
    wizard->fiches()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    ASSERT_EQ(wizard->merged().Lines.size(), 2u);
    // Lines follow the order in which the ticked fiches first name an item, not the item number.
    // The quantity is 1 and not 2 because item 2 in fiche 1 is a mirror line.
    EXPECT_DOUBLE_EQ(wizard->merged().Lines[0].Quantity, 1); // item 2 of fiche 3 comes first
    // Switches to returns: fiche 4 is the only one and has no lines, so there is nothing to print.
    wizard->option(1)->click();
    ASSERT_EQ(wizard->fiches()->topLevelItemCount(), 1);
    EXPECT_TRUE(wizard->merged().Lines.empty());
    EXPECT_FALSE(wizard->nextButton()->isEnabled());
}

// A TEST_P body runs only for suites that are instantiated with parameters. The derived fixture
// counts as a suite of its own, so it needs its own line.
ORDOLIN_ENGINE_TESTS(InvoiceWizardTest);
ORDOLIN_ENGINE_TESTS(FormInvoiceTest);

} // namespace
