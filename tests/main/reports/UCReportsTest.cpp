/*
 * Drives the report window through its public controls against a test database: a report code
 * picks the filter controls, the run button fills the grid model, and the print button writes a
 * report file and starts a program on it. The fixture gives each test a new window with its own
 * connection and temporary folders, and gathers error messages in a list instead of showing them.
 * A test first selects a report, then sets its filters, then runs it, because selecting resets the
 * option panels. The pipe helpers at the top let a test wait for the started program and see its
 * arguments.
 */
#include "PravikContext.h"
#include "ReportFile.h"
#include "ReportGridModel.h"
#include "ReportsFixture.h"
#include "UCDateRange.h"
#include "UCReports.h"
#include "UCStockCodeSelector.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A stand-in viewer that writes its arguments into a pipe beside itself.
void plantViewer(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("Raporix"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The argument count comes first, then one argument per line, so a path split at a space would
    // show up as a count of 2 instead of 1.
    f.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/started\"\n");
    // Closing flushes the script and gives up the write handle; Linux refuses to execute a file
    // that is still open for writing.
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // With a FIFO the script's redirection blocks until a reader has opened the other end, so its
    // output waits for viewerArguments however late that is called.
    ASSERT_EQ(mkfifo(QFile::encodeName(QDir(folder).filePath(QStringLiteral("started"))).constData(), 0600), 0);
}

// What the stand-in viewer wrote, waiting for it on the pipe (at most 20 s); empty when it
// never started.
QByteArray viewerArguments(const QString& folder)
{
    // O_NONBLOCK lets the open return at once with no writer present. A blocking open would hang
    // the test for good if the viewer never started.
    const int fd = ::open(QFile::encodeName(QDir(folder).filePath(QStringLiteral("started"))).constData(),
                          O_RDONLY | O_NONBLOCK);
    QByteArray out;
    if (fd < 0)
        return out;
    // read returns 0 both before a writer has come and after it has left. This flag, set by the
    // first bytes, tells the two apart.
    bool writerSeen = false;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // A timeout gives 0 and a failure -1; both end the loop with whatever has been read so
        // far.
        if (::poll(&p, 1, 20000) <= 0)
            break;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, n);
            writerSeen = true;
        } else if (n == 0 && writerSeen) {
            // End of file after data means the script has closed the pipe, so the output is
            // complete.
            break;
        } else if (n < 0 && errno != EAGAIN) {
            // EAGAIN only means that nothing is there yet, and the loop goes back to poll; other
            // errors end it.
            break;
        }
    }
    ::close(fd);
    return out;
}

} // namespace

// The window works on its own connection while the tests change tables through db(), so a test can
// alter the data under an open window. Members are declared so that the window is destroyed before
// the context and folders it uses.
class UCReportsWindow : public ReportsFixture
{
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        // A skip raised in the base SetUp does not leave this function, so it has to return by
        // itself before using the database.
        if (IsSkipped())
            return;
        ctx.DB_Connection = testDb().openAnother();
        // The trailing slash is needed because file names are appended to this folder by plain
        // concatenation, as the print test does with RAPTEMP.TXT.
        ctx.Temp_Folder = temp.path() + QLatin1Char('/');
        ctx.Program_Folder = programs.path();
        ctx.Profile = profile;
        window = std::make_unique<UCReports>(ctx);
        // Collecting the texts lets a test check the exact messages. The lambda holds the
        // fixture's pointer, which stays valid because TearDown destroys the window first.
        window->Show_Error = [this](const QString& text) { errors << text; };
        window->resize(1000, 600);
        // isVisible() is true only when the parents are shown too, so the visibility checks need a
        // window that is really shown.
        window->show();
    }
    void TearDown() override
    {
        // The window goes first because it works on the connection, and the connection is closed
        // before the base class takes down its database.
        window.reset();
        ctx.DB_Connection.reset();
        ReportsFixture::TearDown();
    }
    void open106()
    {
        window->Set_Selection_Window(106, QStringLiteral("Ürün Sipariş/Satış Dağılımları"));
        // Equal limits restrict the report to the single day kDay.
        window->dateRange()->Set_Min(kDay);
        window->dateRange()->Set_Max(kDay);
    }

    QTemporaryDir temp;
    QTemporaryDir programs;
    PravikContext ctx;
    std::unique_ptr<UCReports> window;
    // Nothing clears this list during a test, so a later size check also counts earlier messages.
    QStringList errors;
};

TEST_P(UCReportsWindow, Node106ShowsFourSlotsAndTheRunFillsTheGrid)
{
    open106();
    QStringList captions;
    int controls = 0;
    // Captions are taken only from slots that hold a control, so an empty caption in the expected
    // list is a control without a heading, not an empty slot.
    for (const auto& slot : window->Filter_Slots()) {
        controls += slot.control != nullptr;
        if (slot.control)
            captions << slot.caption;
    }
    EXPECT_EQ(controls, 4);
    EXPECT_EQ(captions, (QStringList{"Rapor Seçenekleri", "Tarih Aralığı", "", "Kapsam"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(window->Filter_Slots()[size_t(i)].control->isVisible()) << i;
    EXPECT_TRUE(window->runButton()->isVisible());
    EXPECT_FALSE(window->grid()->isVisible());
    EXPECT_FALSE(window->printButton()->isVisible());

    window->runButton()->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // This is an ASSERT because the following lines dereference the model.
    ASSERT_NE(window->model(), nullptr);
    EXPECT_TRUE(window->grid()->isVisible());
    EXPECT_TRUE(window->printButton()->isVisible());
    EXPECT_EQ(window->reportTitle()->text(), QStringLiteral("ÜRÜN BAZINDA SİPARİŞ/SATIŞ DAĞILIMLARI"));
    // Three rows come before the total, which therefore sits at index 3.
    EXPECT_EQ(window->model()->rowCount(), 4);
    EXPECT_EQ(window->model()->index(0, 2).data().toString(), QStringLiteral(" Pide"));
    EXPECT_EQ(window->model()->index(3, 2).data().toString(), QStringLiteral("TOPLAM"));

    // The per-region option of the same panel.
    window->optionGroup(QStringLiteral("pDagilim"))->button(1)->click();
    window->runButton()->click();
    EXPECT_EQ(window->model()->index(0, 1).data().toString(), QStringLiteral("Merkez"));

    // Another report resets the option panels; 113 takes one item code.
    window->Set_Selection_Window(113, QStringLiteral("Ürün Sipariş Detayları Listesi"));
    // Button 1 was clicked above, so finding 0 checked proves that selecting a report restores the
    // default choice.
    EXPECT_EQ(window->optionGroup(QStringLiteral("pDagilim"))->checkedId(), 0);
    EXPECT_EQ(window->Filter_Slots()[1].control, window->stockCodeSelector(0));
    EXPECT_TRUE(window->Filter_Slots()[2].stretch);
    // The result of the earlier report must not stay on screen under the new selection.
    EXPECT_FALSE(window->grid()->isVisible());
    window->stockCodeSelector(0)->box()->setText(QStringLiteral("P1"));
    // A bare code completes itself to code and name: P1 becomes P1-Pide.
    EXPECT_EQ(window->stockCodeSelector(0)->box()->text(), QStringLiteral("P1-Pide"));
    EXPECT_FALSE(window->stockCodeSelector(0)->Error());
}

// The report grid cuts no number, amount or short caption and wraps none, narrow or wide; its
// widths follow the grid on every resize.
TEST_P(UCReportsWindow, TheGridCutsNoNumberAtAnyWidth)
{
    open106();
    window->runButton()->click();
    ASSERT_NE(window->model(), nullptr);
    QTableView* grid = window->grid();
    EXPECT_FALSE(grid->wordWrap());
    const ReportTable::Table& table = window->model()->table();
    std::vector<int> total;
    // The narrowest width stands in the middle, so the columns have to shrink from 1366 to 700 and
    // grow again from 700 to 1000.
    for (int width : {1366, 700, 1000}) {
        SCOPED_TRACE(width);
        window->resize(width, 600);
        // Resize and layout work arrives as events; without this the loop could measure the widths
        // of the previous size.
        QApplication::processEvents();
        int sum = 0;
        for (int c = 0; c < window->model()->columnCount(); ++c) {
            sum += grid->columnWidth(c);
            // Text columns may be cut, so they skip the size checks, but their width has already
            // been added to the sum.
            if (table.types.at(c) == QLatin1Char('T'))
                continue;
            EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)) << c;
            for (int r = 0; r < window->model()->rowCount(); ++r)
                EXPECT_GE(grid->columnWidth(c), grid->sizeHintForIndex(window->model()->index(r, c)).width())
                    << window->model()->index(r, c).data().toString().toStdString();
        }
        total.push_back(sum);
    }
    EXPECT_GT(total[0], total[1]);
    EXPECT_GT(total[2], total[1]);
}

// Follows a printed report from the sorted grid through the file on disk to the viewer's command
// line, then compares the file's records with the rows of the model that are flagged for export.
TEST_P(UCReportsWindow, PrintWritesTheMarkedRowsAndStartsTheViewer)
{
    plantViewer(programs.path());
    open106();
    window->runButton()->click();
    ASSERT_NE(window->model(), nullptr);
    // Sorting before printing shows that the file takes the order of the grid and not that of the
    // query.
    window->Sort_Report_Grid(4);
    window->printButton()->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    const QString path = ctx.Temp_Folder + QStringLiteral("RAPTEMP.TXT");
    // The expected text is a count of one followed by the full path, so the viewer gets the report
    // file and nothing else.
    EXPECT_EQ(viewerArguments(programs.path()), "1\n" + path.toUtf8() + "\n");

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QStringList> records;
    QByteArray title;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // Lines may end in CR LF; after the split at LF the leftover CR would otherwise stick to
        // the last field.
        const QByteArray record = line.endsWith('\r') ? line.chopped(1) : line;
        // The first character gives the kind of record: 9 is a grid row, whose fields follow, and
        // 1 is the title. Other kinds are passed over.
        if (record.startsWith('9'))
            records << ReportFile::Split_Fields(QByteArrayView(record).sliced(1));
        if (record.startsWith('1'))
            title = record.mid(1);
    }
    EXPECT_EQ(QString::fromUtf8(title), QStringLiteral("ÜRÜN BAZINDA SİPARİŞ/SATIŞ DAĞILIMLARI"));
    const ReportTable::Table& t = window->model()->table();
    QList<QStringList> marked;
    for (int r = 0; r < int(t.rows.size()); ++r) {
        if (!t.rows[size_t(r)].exported)
            continue;
        marked << ReportTable::Row_Texts(t, r);
    }
    // The grid has four rows, but only three are flagged for export.
    ASSERT_EQ(marked.size(), 3);
    EXPECT_EQ(records, marked);
    EXPECT_EQ(records[0][2], QStringLiteral(" Ayran")); // the sorted order
}

TEST_P(UCReportsWindow, AFailingStatementKeepsThePreviousGridAndAUsablePanel)
{
    open106();
    window->runButton()->click();
    ASSERT_NE(window->model(), nullptr);
    // The pointer is kept to show later that the very same model survives, not an equal one built
    // anew.
    const ReportGridModel* before = window->model();

    db().execute(QStringLiteral("DROP TABLE ITEMS"));
    window->runButton()->click();
    ASSERT_EQ(errors.size(), 1);
    // Only the fixed first line is compared, since the text after it may differ with the database
    // engine.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Rapor hazırlanamadı.\n"))) << errors[0].toStdString();
    EXPECT_EQ(window->model(), before);
    EXPECT_EQ(window->model()->rowCount(), 4);
    EXPECT_TRUE(window->grid()->isVisible());
    EXPECT_TRUE(window->runButton()->isEnabled());

    // The panel goes on: the per-region totals need no items.
    window->Set_Selection_Window(107, QStringLiteral("Sipariş/Satış Toplam Raporları"));
    window->runButton()->click();
    // Still one message in total, so this second run added none.
    EXPECT_EQ(errors.size(), 1);
    ASSERT_NE(window->model(), nullptr);
    EXPECT_EQ(window->model()->index(0, 2).data().toString(), QStringLiteral(" Merkez"));
}

// Parameterised tests need an instantiation to run. It applies to the whole suite, so the tests
// defined below it run as well.
ORDOLIN_ENGINE_TESTS(UCReportsWindow);

TEST_P(UCReportsWindow, AnUnknownItemCodeClearsTheItemList)
{
    window->Set_Selection_Window(113, QStringLiteral("Ürün Sipariş Detayları Listesi"));
    window->dateRange()->Set_Min(kDay);
    window->dateRange()->Set_Max(kDay);
    window->stockCodeSelector(0)->box()->setText(QStringLiteral("P1"));
    window->runButton()->click();
    ASSERT_NE(window->model(), nullptr);
    EXPECT_EQ(window->reportTitle()->text(), QStringLiteral("ÜRÜN SİPARİŞ DETAYLARI LİSTESİ (P1 Pide)"));
    EXPECT_TRUE(errors.isEmpty());

    window->stockCodeSelector(0)->box()->setText(QStringLiteral("ZZ"));
    window->runButton()->click();
    // Unlike a failing statement, which keeps the old grid, a rejected filter value clears the
    // model, the title and the print button. The comparison with a one-entry list also proves that
    // the valid run reported nothing.
    EXPECT_EQ(errors, QStringList{"Hatalı Ürün Kodu : Tanımsız ürün kodu"});
    EXPECT_EQ(window->model(), nullptr);
    EXPECT_FALSE(window->grid()->isVisible());
    EXPECT_FALSE(window->printButton()->isVisible());
    EXPECT_TRUE(window->reportTitle()->text().isEmpty());
}

TEST_P(UCReportsWindow, TheChoicesOfAnOptionsPanelAreNotCutAtTheSplitter)
{
    for (const auto& [code, title] : {std::pair{106, "Ürün Sipariş/Satış Dağılımları"}, std::pair{301, "Müşteri Eğilimleri"}}) {
        window->Set_Selection_Window(code, QString::fromUtf8(title));
        QWidget* panel = window->Filter_Slots()[0].control;
        ASSERT_NE(panel, nullptr) << code;
        // Activating the layout and delivering the posted events settles the geometry; the widths
        // read before that may be stale.
        window->layout()->activate();
        QApplication::sendPostedEvents();
        const QList<QRadioButton*> choices = panel->findChildren<QRadioButton*>();
        ASSERT_FALSE(choices.isEmpty()) << code;
        // A button narrower than its size hint would have its text clipped.
        for (const QRadioButton* b : choices)
            EXPECT_GE(b->width(), b->sizeHint().width()) << code << " " << b->text().toStdString();
    }
}

TEST_P(UCReportsWindow, CashBoxesAreTheCentralBoxAndTheCollectingEmployees)
{
    db().execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Can_Toll_Collect = 0"));
    // Entries are separated by a tab, and code and text by a bar. With no collecting employee only
    // the two fixed entries remain.
    EXPECT_EQ(UCReports::Cash_Box_List_Source(&db()), QStringLiteral("XX|Tüm Kasalar\t00|Merkez Kasa"));
    db().execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Can_Toll_Collect = 1 WHERE EMP_Sequence = 5"));
    // The employee's number is padded to two digits: 5 becomes 05.
    EXPECT_EQ(UCReports::Cash_Box_List_Source(&db()), QStringLiteral("XX|Tüm Kasalar\t00|Merkez Kasa\t05|Per.Kas. : Ali"));
    // Employee 0 is the central box itself: listed once, whatever its collecting flag.
    db().execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Can_Toll_Collect = 1 WHERE EMP_Sequence = 0"));
    EXPECT_EQ(UCReports::Cash_Box_List_Source(&db()), QStringLiteral("XX|Tüm Kasalar\t00|Merkez Kasa\t05|Per.Kas. : Ali"));
    EXPECT_EQ(UCReports::Cash_Box_List_Source(nullptr), QStringLiteral("XX|Tüm Kasalar\t00|Merkez Kasa\t"));
}

TEST_P(UCReportsWindow, TheOptionPanelsOfTheCustomerReportsChooseWhatRuns)
{
    // One run: the report code, the option group and button id to click, and the title and row
    // count expected.
    struct Case {
        int code;
        const char* panel;
        int button;
        const char* title;
        int rows;
    };
    // Every customer of the fixture has orders and no balance.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Record_Type = 0, CST_Region_Code = '.001'"));
    // Titles are compared exactly, so the space at the end of the third one matters.
    const std::vector<Case> cases{
        {201, "pCari", 0, "CARİ HESAP KAYITLARI", 4},
        {201, "pCari", 2, "ALACAKLI CARİ HESAPLAR", 0},
        {301, "pEgilim", 0, "ORTALAMA SİPARİŞ EĞİLİMİ ", 4},
        {301, "pEgilim", 5, "HİÇ SİPARİŞ VERMEYENLER", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The title passed here is empty, which shows that the heading checked below comes from
        // the run itself.
        window->Set_Selection_Window(c.code, QString());
        EXPECT_TRUE(window->runButton()->isEnabled());
        // The click must follow the selection, which would put the panel back to its default.
        window->optionGroup(QString::fromLatin1(c.panel))->button(c.button)->click();
        window->runButton()->click();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        ASSERT_NE(window->model(), nullptr);
        EXPECT_EQ(window->reportTitle()->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(window->model()->rowCount(), c.rows);
    }
}
