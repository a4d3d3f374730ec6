// Hostile files at every import window: too large, too many records, nested too deep. Each is
// refused on the file page with one message and nothing is written.
#include "CustomerCardFixture.h"
#include "FormImport1.h"
#include "FormImport2.h"
#include "FormImport2Logic.h"
#include "FormImport3.h"
#include "FormImport4.h"
#include "FormImport4Logic.h"
#include "BoundedXmlReader.h"
#include "ImportWizardFrame.h"
#include "PackageFile.h"

#include <QBuffer>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableWidget>
#include <algorithm>
#include <functional>
#include <memory>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Refusal = ImportLimits::Refusal;

// One text for two limits, bytes and records. It is spelled out in full instead of being built
// from ImportLimits, so a change of limit or wording in the window shows up as a failed
// comparison.
const QString kTooLarge = QStringLiteral("Dosya aktarılamayacak kadar büyük: en fazla 128 MB büyüklüğünde ve 32767 kayıt "
                                         "(satır) içeren dosyalar okunabilir.\r\nLütfen dosyayı bölerek aktarın.");
const QString kTooDeep = QStringLiteral("Dosyada iç içe öğeler çok derin; dosya aktarılamaz.");
const QString kTooManyAttributes = QStringLiteral("Dosyada bir öğenin nitelikleri çok fazla: bir öğe en fazla 256 nitelik "
                                                  "taşıyabilir; dosya aktarılamaz.");

// `levels` elements one inside the other around a text.
QByteArray nested(int levels)
{
    // nested(2) gives <b><b>x</b></b>: well-formed at any depth, so that depth alone can be the
    // reason for a refusal.
    return QByteArray("<b>").repeated(levels) + "x" + QByteArray("</b>").repeated(levels);
}

// `count` attributes for a start tag.
QByteArray flood(int count)
{
    // The names are numbered because XML forbids the same attribute twice in a tag; flood(2) gives
    // a0="1" a1="1". Each starts with a blank, so the result can follow an element name directly.
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += " a" + QByteArray::number(i) + "=\"1\"";
    return text;
}

// The smallest account the reader takes. The number goes into the code to keep the accounts
// distinct.
QByteArray erpAccount(int n)
{
    return "<AR_AP><ACCOUNT_TYPE>3</ACCOUNT_TYPE><CODE>K" + QByteArray::number(n) + "</CODE><TITLE>Müşteri</TITLE></AR_AP>";
}

QByteArray erpExport(int accounts)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AR_APS>";
    // An account with a five-digit number is 88 bytes long, as ü and ş take two each, so 90 apiece
    // plus 100 for the frame spares the array from growing along the way.
    xml.reserve(accounts * 90 + 100);
    for (int i = 0; i < accounts; ++i)
        xml += erpAccount(i);
    return xml + "</AR_APS>";
}

QByteArray vcards(int cards)
{
    QByteArray text;
    // A card with a five-digit number takes 53 bytes.
    text.reserve(cards * 60);
    for (int i = 0; i < cards; ++i)
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kişi " + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    return text;
}

TEST(ImportBounds, RecordsAreCountedToTheLimit)
{
    const int limit = ImportLimits::kMaxRecords;
    // The limit itself must still pass and one more must not, which catches a comparison that is
    // off by one in either direction.
    for (const int n : {limit, limit + 1}) {
        // Starts with a value that neither outcome expects, so the check below also proves that
        // the reader sets None on success.
        Refusal refusal = Refusal::Too_Deep;
        const auto accounts = FormImport2Logic::Read_Xml(erpExport(n), &refusal);
        EXPECT_EQ(accounts.has_value(), n <= limit) << n;
        EXPECT_EQ(refusal, n <= limit ? Refusal::None : Refusal::Too_Large) << n;
        if (accounts)
            EXPECT_EQ(accounts->size(), n);

        refusal = Refusal::Too_Deep;
        const auto cards = FormImport4Logic::Read_VCard(vcards(n), &refusal);
        EXPECT_EQ(cards.has_value(), n <= limit) << n;
        EXPECT_EQ(refusal, n <= limit ? Refusal::None : Refusal::Too_Large) << n;
        if (cards) {
            EXPECT_EQ(cards->size(), n);
            // Numbering starts at 0, so the last of n cards is n - 1; finding it shows that the
            // list is complete up to its end.
            EXPECT_EQ(cards->last().name, QStringLiteral("KİŞİ %1").arg(n - 1));
        }
    }
}

TEST(ImportBounds, AnExportNestedTooDeepOrWithTooManyAttributesIsRefusedWithoutACrash)
{
    // The refusal and the read flag are separate because a file can be unreadable without passing
    // a limit: another root gives None and still no accounts. The two cases at the limit must be
    // read. In the nested one AR_APS, AR_AP and TITLE plus 61 elements make 64 levels.
    const struct {
        const char* name;
        QByteArray xml;
        Refusal refusal;
        bool read;
    } cases[] = {
        {"200,000 levels in a title", "<AR_APS><AR_AP><ACCOUNT_TYPE>3</ACCOUNT_TYPE><TITLE>" + nested(200000)
                                           + "</TITLE></AR_AP></AR_APS>",
         Refusal::Too_Deep, false},
        {"200,000 levels beside the accounts", "<AR_APS>" + erpAccount(1) + nested(200000) + "</AR_APS>", Refusal::Too_Deep,
         false},
        {"an account with 200,000 attributes",
         "<AR_APS><AR_AP" + flood(200000) + "><ACCOUNT_TYPE>3</ACCOUNT_TYPE><TITLE>x</TITLE></AR_AP></AR_APS>",
         Refusal::Too_Many_Attributes, false},
        {"an account at the attribute limit",
         "<AR_APS><AR_AP" + flood(BoundedXmlReader::kMaxAttributes) + "><ACCOUNT_TYPE>3</ACCOUNT_TYPE><TITLE>x</TITLE></AR_AP></AR_APS>",
         Refusal::None, true},
        // Another root is no export: refused at its name, before its depth counts.
        {"another root nested too deep", nested(200000), Refusal::None, false},
        // Three levels down to the title: the rest of the reader's limit is kept.
        {"a title nested to the limit", "<AR_APS><AR_AP><ACCOUNT_TYPE>3</ACCOUNT_TYPE><TITLE>" + nested(61)
                                            + "</TITLE></AR_AP></AR_APS>",
         Refusal::None, true},
    };
    for (const auto& c : cases) {
        // No case expects Too_Large, so a refusal left unset would be noticed.
        Refusal refusal = Refusal::Too_Large;
        const auto accounts = FormImport2Logic::Read_Xml(c.xml, &refusal);
        EXPECT_EQ(refusal, c.refusal) << c.name;
        EXPECT_EQ(accounts.has_value(), c.read) << c.name;
        if (accounts) {
            ASSERT_EQ(accounts->size(), 1) << c.name;
            // The title is x even when 61 elements surround it: text from nested elements counts
            // as part of the title.
            EXPECT_EQ(accounts->at(0).title, QStringLiteral("x")) << c.name;
        }
    }
}

TEST(ImportBounds, AVCardIsReadFromItsDeviceLineByLine)
{
    // Lines ended by CR LF, LF or nothing, folded lines and a quoted-printable soft break read
    // as from the whole text; a device read in pieces gives the same cards.
    const QByteArray text = "BEGIN:VCARD\nFN:Ali\r\n  Veli\r\nNOTE;ENCODING=QUOTED-PRINTABLE:=C3=A7ok =\r\n=C3=B6nemli\r\n"
                            "TEL;CELL:0532 111 22 33\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Son\r\nEND:VCARD";
    // The same reader as for whole texts, entered through its device overload.
    QBuffer device;
    device.setData(text);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    device.seek(7); // read from the start whatever the position
    const auto cards = FormImport4Logic::Read_VCard(device);
    ASSERT_TRUE(cards);
    ASSERT_EQ(cards->size(), 2);
    EXPECT_EQ(cards->at(0).name, QStringLiteral("ALİ VELİ"));
    // The = at the line end is a soft break and disappears with it, while the blank before it
    // stays as the space between the words.
    EXPECT_EQ(cards->at(0).note, QStringLiteral("çok önemli"));
    EXPECT_EQ(cards->at(0).numbers, QStringList{QStringLiteral("05321112233")});
    // The last END:VCARD has no line ending after it and must still close its card.
    EXPECT_EQ(cards->at(1).name, QStringLiteral("SON"));
}

// A file in memory that remembers the largest piece it was asked for.
class PieceCountingDevice : public QBuffer
{
public:
    // Opens itself, so a test can pass it to a reader at once.
    explicit PieceCountingDevice(const QByteArray& bytes)
    {
        setData(bytes);
        open(QIODevice::ReadOnly);
    }
    qint64 largestPiece = 0;

protected:
    // Notes the size asked for, not the size delivered: a request for the whole file shows even if
    // it is answered with less. The read itself is left to QBuffer.
    qint64 readData(char* data, qint64 maxSize) override
    {
        largestPiece = std::max(largestPiece, maxSize);
        return QBuffer::readData(data, maxSize);
    }
};

TEST(ImportBounds, FilesAreReadAsStreamsNotWhole)
{
    // Some megabytes of records: no read asks for more than a small piece of them.
    PieceCountingDevice xml(erpExport(30000));
    // Guards the check below: if the generated file were small, a piece limit of 64 KiB would
    // prove nothing.
    ASSERT_GT(xml.size(), qint64(2) << 20);
    const auto accounts = FormImport2Logic::Read_Xml(xml);
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->size(), 30000);
    // The export has over 2 MiB, so a reader that loaded it in one go would ask for more than
    // thirty times this bound.
    EXPECT_LE(xml.largestPiece, qint64(64) << 10);

    PieceCountingDevice cards(vcards(30000));
    ASSERT_GT(cards.size(), qint64(1) << 20);
    const auto read = FormImport4Logic::Read_VCard(cards);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 30000);
    EXPECT_LE(cards.largestPiece, qint64(64) << 10);
}

// Holds what the file tests share: paths in the test folder, writers for real and sparse files,
// row counts, and one way to try a file in any of the import windows.
class ImportBoundsTest : public CustomerCardFixture
{
protected:
    QString file(const QString& name) { return testDb().folder() + QLatin1Char('/') + name; }
    // ASSERT leaves just this helper, so after a failed write the calling test goes on and reports
    // the failure as well.
    void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // A file one byte over the bound that takes no room on the disk.
    void writeSparse(const QString& path)
    {
        // resize moves the end of the file without writing data; the content reads as zeros.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(ImportLimits::kMaxFileBytes + 1));
    }
    // Everything an import may write.
    QList<int> rows()
    {
        // The tables are counted in a fixed order, so two lists taken at different times can be
        // compared directly.
        return {count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), count(QStringLiteral("SELECT COUNT(*) FROM CLIDATA")),
                count(QStringLiteral("SELECT COUNT(*) FROM ITEMS"))};
    }
    // Opens the window on `path`, presses "İleri >>" and returns the error boxes it showed.
    template <class Window>
    QStringList tryFile(std::unique_ptr<Window> w, const QString& path, int* step)
    {
        // The window is handed over and does not outlive the call, which is why the step is copied
        // out through the pointer and the messages are returned.
        QStringList errors;
        w->Show_Error = [&errors](const QString& text) { errors << text; };
        w->show();
        w->pathBox()->setText(path);
        w->Next_Step();
        *step = w->step();
        return errors;
    }
};

TEST_P(ImportBoundsTest, HostileFilesAreRefusedOnTheFilePageAndNothingIsWritten)
{
    enum Window { Customers_Sheet, Erp_Xml, Items_Sheet, VCard };
    // Well-formed apart from its depth: the nesting sits inside the text of the one cell.
    const QByteArray sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + nested(100000)
                             + "</t></is></c></row></sheetData></worksheet>";
    // The least a workbook needs: the sheet names the relation rId1, and the relations part leads
    // from it to worksheets/sheet1.xml, relative to xl/. Without this chain the windows would not
    // get as far as the sheet.
    const QByteArray workbook = "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray rels = "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
    ASSERT_TRUE(writePackage(file(QStringLiteral("derin.xlsx")),
                             {{"xl/workbook.xml", workbook}, {"xl/_rels/workbook.xml.rels", rels}, {"xl/worksheets/sheet1.xml", sheet}}));
    // These four hold zeros and neither XML, cards nor a package. They must be refused for their
    // size, so the size has to be judged before the content.
    writeSparse(file(QStringLiteral("büyük.xml")));
    writeSparse(file(QStringLiteral("büyük.vcf")));
    writeSparse(file(QStringLiteral("büyük.csv")));
    writeSparse(file(QStringLiteral("büyük.xlsx")));
    write(file(QStringLiteral("derin.xml")), "<AR_APS><AR_AP><ACCOUNT_TYPE>3</ACCOUNT_TYPE><TITLE>" + nested(200000)
                                                 + "</TITLE></AR_AP></AR_APS>");
    // Here the attributes sit on the root element; in the workbook below they sit on a row.
    write(file(QStringLiteral("nitelik.xml")), "<AR_APS" + flood(200000) + ">" + erpAccount(1) + "</AR_APS>");
    ASSERT_TRUE(writePackage(file(QStringLiteral("nitelik.xlsx")),
                             {{"xl/workbook.xml", workbook},
                              {"xl/_rels/workbook.xml.rels", rels},
                              {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"" + flood(200000)
                                                                + "><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c></row>"
                                                                  "</sheetData></worksheet>"}}));
    // One record over the limit in each format, while the files stay far below the size bound.
    write(file(QStringLiteral("çok.xml")), erpExport(ImportLimits::kMaxRecords + 1));
    write(file(QStringLiteral("çok.vcf")), vcards(ImportLimits::kMaxRecords + 1));
    write(file(QStringLiteral("çok.csv")), QByteArray("K;Ad\n").repeated(ImportLimits::kMaxRecords + 1));

    // The message is a reference to one of the constants above, which outlive the table. The
    // customer and item windows share the sheet files, since each has to refuse them by itself.
    const struct {
        Window window;
        const char* name;
        const QString& message;
    } cases[] = {
        {Erp_Xml, "derin.xml", kTooDeep},           {Erp_Xml, "büyük.xml", kTooLarge},
        {Erp_Xml, "çok.xml", kTooLarge},            {VCard, "büyük.vcf", kTooLarge},
        {VCard, "çok.vcf", kTooLarge},              {Customers_Sheet, "derin.xlsx", kTooDeep},
        {Customers_Sheet, "büyük.csv", kTooLarge},  {Customers_Sheet, "büyük.xlsx", kTooLarge},
        {Customers_Sheet, "çok.csv", kTooLarge},    {Items_Sheet, "derin.xlsx", kTooDeep},
        {Items_Sheet, "büyük.xlsx", kTooLarge},     {Erp_Xml, "nitelik.xml", kTooManyAttributes},
        {Customers_Sheet, "nitelik.xlsx", kTooManyAttributes},
    };
    const QList<int> before = rows();
    for (const auto& c : cases) {
        const QString path = file(QString::fromUtf8(c.name));
        // Starts at -1, so a step that was never set cannot pass for the file page, which is 0.
        int step = -1;
        QStringList errors;
        switch (c.window) {
        case Customers_Sheet: errors = tryFile(std::make_unique<FormImport1>(db()), path, &step); break;
        case Erp_Xml: errors = tryFile(std::make_unique<FormImport2>(db()), path, &step); break;
        case Items_Sheet:
            errors = tryFile(std::make_unique<FormImport3>(db(), QStringLiteral("0=Adet, 1=Kg, "), 2), path, &step);
            break;
        case VCard: errors = tryFile(std::make_unique<FormImport4>(db()), path, &step); break;
        }
        EXPECT_EQ(step, 0) << c.name << " in window " << c.window;
        // Compares the whole list: a second message box for the same file would fail as much as a
        // wrong text.
        EXPECT_EQ(errors, QStringList{c.message}) << c.name << " in window " << c.window;
    }
    // Counted once after all the windows, so a row written by any of them shows.
    EXPECT_EQ(rows(), before);
}

// A name line of 60 MiB and a name of 10 MB folded into short lines: read in bounded memory (the
// peak of a child process that reads the file, against this process's size when it starts),
// cut to their columns, marked on the check page and stored no longer than the columns.
TEST_P(ImportBoundsTest, LongVCardLinesAreReadInBoundedMemoryAndCutToTheirColumns)
{
    const QString path = file(QStringLiteral("uzun.vcf"));
    {
        // The block closes the file before the child and the later reads open it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:");
        // One block written sixty times, so that making the file does not need 60 MiB in this
        // process.
        const QByteArray mebibyte(1 << 20, 'a');
        for (int i = 0; i < 60; ++i)
            f.write(mebibyte);
        f.write("\r\nTEL:0532 111 22 33\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:");
        // The blank after the line break opens the next line and marks it as a continuation. Each
        // round adds 74 letters in 77 bytes, so 136,000 rounds give about 10.5 MB, and the c
        // written afterwards ends the name.
        const QByteArray folded = QByteArray(74, 'b') + "\r\n ";
        QByteArray block;
        for (int i = 0; i < 1000; ++i)
            block += folded;
        for (int i = 0; i < 136; ++i) // 136,000 lines, 10 MB
            f.write(block);
        f.write("c\r\nEMAIL:" + QByteArray(200, 'e') + "@ornek.com\r\nNOTE:kısa not\r\nEND:VCARD\r\n");
        ASSERT_TRUE(f.flush());
        // 60 MiB are 62.9 million bytes, and with the folded name the file comes to about 73.4
        // million.
        ASSERT_GT(f.size(), qint64(70) * 1000 * 1000);
    }

    // The child tells its size when it starts reading; its peak comes with its end.
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child measures itself, reads the file, reports through the pipe and leaves by _exit.
    // That runs no destructors or exit handlers, so the window system and database state inherited
    // from the parent are not shut down twice and no further tests run in the child.
    if (child == 0) {
        struct rusage self {};
        ::getrusage(RUSAGE_SELF, &self);
        QFile f(path);
        // The first value is the peak before the reading starts, the second is 1 if the file could
        // be opened and read.
        const long report[2] = {self.ru_maxrss, f.open(QIODevice::ReadOnly) && FormImport4Logic::Read_VCard(f).has_value()};
        (void)!::write(channel[1], report, sizeof report);
        ::_exit(0);
    }
    ::close(channel[1]);
    int status = 0;
    struct rusage usage {};
    // wait4 returns the resource use of this one child. Waiting before reading the pipe cannot
    // block, as two numbers fit in its buffer.
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    long report[2] = {0, 0};
    // The parent has closed its own writing end, so if the child died early this read returns at
    // once with 0 and fails the check instead of hanging.
    EXPECT_EQ(::read(channel[0], report, sizeof report), ssize_t(sizeof report));
    ::close(channel[0]);
    EXPECT_EQ(report[1], 1);
    // Linux gives ru_maxrss in KiB, so the bound is 48 MiB. It lies below the 60 MiB of the name
    // line: a reader that held the whole line would exceed it.
    EXPECT_LT(usage.ru_maxrss - report[0], 48L * 1024) << "peak " << usage.ru_maxrss << " KiB, at the start " << report[0] << " KiB";

    // Read once more here, because the cards of the child were gone with its memory.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto cards = FormImport4Logic::Read_VCard(f);
    ASSERT_TRUE(cards);
    ASSERT_EQ(cards->size(), 2);
    EXPECT_EQ(cards->at(0).name, QString(255, u'A'));
    EXPECT_EQ(cards->at(0).cut, FormImport4Logic::Cut_Name);
    // The number stands after the 60 MiB line: the surplus of the name is skipped and the card
    // goes on.
    EXPECT_EQ(cards->at(0).numbers, QStringList{QStringLiteral("05321112233")});
    EXPECT_EQ(cards->at(1).name, QString(255, u'B'));
    // The cuts are bits joined in one value, one for each field that was shortened; here 210
    // characters of address became 100.
    EXPECT_EQ(cards->at(1).cut, FormImport4Logic::Cut_Name | FormImport4Logic::Cut_EMail);
    EXPECT_EQ(cards->at(1).email.size(), 100);
    EXPECT_EQ(cards->at(1).note, QStringLiteral("kısa not"));

    FormImport4 w(db());
    // No message is expected, so any error box fails the test with its text.
    w.Show_Error = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
    w.pathBox()->setText(path);
    w.Next_Step();
    ASSERT_EQ(w.step(), 1);
    const QTableWidget* grid = w.previewGrid();
    // A cut value is marked by a tooltip on its own cell: the name in column 1, the address in
    // column 4. Column 2 of the first card was not cut and has none.
    EXPECT_FALSE(grid->item(0, 1)->toolTip().isEmpty());
    EXPECT_TRUE(grid->item(0, 2)->toolTip().isEmpty());
    EXPECT_FALSE(grid->item(1, 4)->toolTip().isEmpty());

    FormImport4Logic logic(db());
    // Imports the cards read above directly, without the window, to see what the database columns
    // hold.
    const FormImport4Logic::Import_Result result = logic.Import_Records(*cards);
    ASSERT_TRUE(result.ok) << result.detail.toStdString();
    EXPECT_EQ(result.customers, 2);
    QSqlQuery q = db().query(QStringLiteral("SELECT CST_Name, CST_EMail_Address FROM CUSTOMERS WHERE CST_Name LIKE 'AAA%' "
                                            "OR CST_Name LIKE 'BBB%' ORDER BY CST_Name"));
    // Each customer becomes "name length/address length"; sorting by name puts the A card first.
    // It has no e-mail, hence 255/0.
    QStringList stored;
    while (q.next())
        stored << QStringLiteral("%1/%2").arg(q.value(0).toString().size()).arg(q.value(1).toString().size());
    EXPECT_EQ(stored, (QStringList{QStringLiteral("255/0"), QStringLiteral("255/100")}));
}

// Covers the fixture tests only; the plain ImportBounds tests need no database and run without it.
ORDOLIN_ENGINE_TESTS(ImportBoundsTest);

} // namespace
