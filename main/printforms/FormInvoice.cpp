/*
 * Turns a customer's stock fiches into one invoice or waybill. Choosing a customer or an option
 * reloads the fiche list, the ticked fiches are merged into m_merged, and the grid and the next
 * button are redrawn from that result. The next button copies the number, the fiches and the merge
 * into the m_printed members and opens a preview, whose print guard calls back here so that
 * Number_And_Print works on those copies. Set_Type belongs before the choice of a customer,
 * because the list is queried with the mode in force at that moment.
 */
#include "FormInvoice.h"

#include "GridColumnFitter.h"

#include "Database.h"
#include "PrintRouting.h"
#include "FormPrintPreview.h"
#include "Printer_Access.h"
#include "ModuleLocalization.h"
#include "UCCustomerSelector.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace InvoiceWizard;

namespace {

// QLabel, QTreeWidget and QTableWidget are QFrames themselves, so without the second style rule
// the children would draw the gray border as well.
QFrame* framed(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::Box);
    frame->setStyleSheet(QStringLiteral("QFrame { border: 1px solid gray; } QFrame * { border: none; }"));
    return frame;
}

} // namespace

// Keeps db and profile by reference, so both must outlive the wizard. The preview factory may be
// empty; goOn then returns without opening anything.
FormInvoice::FormInvoice(Database& db, const ModuleLocalization::Localization& profile,
                         std::array<QString, 16> typeNames, Preview_Factory preview, QWidget* parent)
    : QWidget(parent), m_db(db), m_profile(profile), m_typeNames(std::move(typeNames)), m_preview(std::move(preview))
{
    setWindowTitle(QStringLiteral("İrsaliye / Fatura"));
    Show_Message = [this](const QString& text) { QMessageBox::critical(this, QStringLiteral("Ordolin"), text); };

    auto* top = framed(this);
    auto* topLayout = new QGridLayout(top);
    topLayout->addWidget(new QLabel(QStringLiteral("Müşteri"), top), 0, 0);
    m_selector = new UCCustomerSelector(db, profile.Phone_Display_Mask, profile.Phone_Valid_Masks, top);
    m_selector->OpenedHeight(110 * UCCustomerSelector::kTwipsPerPixel);
    topLayout->addWidget(m_selector, 1, 0);
    const char* captions[3] = {"Fatura Adresi", "Vergi Dairesi", "Vergi Hesap No"};
    for (int i = 0; i < 3; ++i) {
        topLayout->addWidget(new QLabel(QString::fromUtf8(captions[i]), top), 0, i + 1);
        m_labels[size_t(i)] = new QLabel(top);
        topLayout->addWidget(m_labels[size_t(i)], 1, i + 1);
    }
    m_numberLabel = new QLabel(top);
    m_number = new QLineEdit(top);
    topLayout->addWidget(m_numberLabel, 0, 4);
    topLayout->addWidget(m_number, 1, 4);
    for (int i = 0; i < 2; ++i) {
        m_options[size_t(i)] = new QRadioButton(top);
        topLayout->addWidget(m_options[size_t(i)], i, 5);
        connect(m_options[size_t(i)], &QRadioButton::clicked, this, &FormInvoice::optionClicked);
    }
    // setChecked does not emit clicked, so this preselection starts no list query.
    m_options[0]->setChecked(true);
    m_next = new QPushButton(QStringLiteral("İleri >>"), top);
    m_next->setEnabled(false);
    topLayout->addWidget(m_next, 0, 6, 2, 1);

    auto* split = new QSplitter(this);
    auto* left = framed(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(new QLabel(QStringLiteral("Stok Çıkış Fişleri"), left));
    m_list = new QTreeWidget(left);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Fiş Tarihi"), QStringLiteral("Fiş No"), QStringLiteral("Fiş Türü"),
                             QStringLiteral("İlg.Sipariş"), QStringLiteral("İrsaliye No"), QStringLiteral("Fatura No"),
                             QStringLiteral("Genel Toplam")});
    leftLayout->addWidget(m_list);
    auto* right = framed(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(new QLabel(QStringLiteral("Birleştirilmiş Fatura/İrsaliye Detayı"), right));
    m_grid = new QTableWidget(1, 8, right);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setStyleSheet(QStringLiteral("QTableWidget { background: white; gridline-color: #E0E0E0; }"));
    rightLayout->addWidget(m_grid);
    // The columns follow the grid's own width (the splitter moves it, not the window), and no
    // number or code is cut to "…": the description gives way first.
    {
        std::vector<GridColumnFit::Column> columns;
        // Shares of the width, 1.00 in total; the last column gets 0 because it is kept hidden.
        const double parts[8] = {0.06, 0.10, 0.36, 0.10, 0.10, 0.12, 0.16, 0};
        for (int c = 0; c < 8; ++c)
            columns.push_back({parts[c], 0, c != 2});
        GridColumnFitter::Attach(m_grid)->setColumns(std::move(columns), 15);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(split, 1);

    connect(m_selector, &UCCustomerSelector::CustomerChanged, this, &FormInvoice::Customer_Selected);
    // A changed tick arrives as itemChanged and merges the whole ticked set afresh. While
    // Prepare_List fills the list, m_filling holds this back, so the database is not asked once
    // per item.
    connect(m_list, &QTreeWidget::itemChanged, this, [this] {
        if (!m_filling)
            mergeTicked();
    });
    connect(m_next, &QPushButton::clicked, this, &FormInvoice::goOn);
    writeHeader();
    m_grid->setRowCount(2);
}

FormInvoice::~FormInvoice() = default;

// Stores any mode, but changes the captions only for the two known ones. The fiche list is not
// reloaded here: fiches already listed stay those of the earlier mode until Prepare_List runs
// again.
void FormInvoice::Set_Type(int mode)
{
    m_mode = mode;
    if (mode != kWaybill && mode != kInvoice)
        return;
    const bool invoice = mode == kInvoice;
    setWindowTitle(invoice ? QStringLiteral("Fatura Dökümü") : QStringLiteral("İrsaliye Dökümü"));
    m_numberLabel->setText(invoice ? QStringLiteral("Fatura No") : QStringLiteral("İrsaliye No"));
    m_options[0]->setText(invoice ? QStringLiteral("Satış Faturası") : QStringLiteral("Sevk İrsaliyesi"));
    m_options[1]->setText(invoice ? QStringLiteral("İade Faturası") : QStringLiteral("İade İrsaliyesi"));
}

void FormInvoice::Customer_Selected(long customer)
{
    m_customer = customer;
    const auto details = Customer_Details(m_db, customer);
    if (!details)
        return;
    for (int i = 0; i < 3; ++i)
        m_labels[size_t(i)]->setText((*details)[size_t(i)]);
    // Prepare_List suppresses the merge while it fills, so every caller has to follow it with
    // mergeTicked; otherwise the grid would still show the lines of the previous list.
    Prepare_List();
    mergeTicked();
}

// Until a customer is chosen the option is only remembered by its button; Prepare_List reads it
// later.
void FormInvoice::optionClicked()
{
    if (m_customer <= 0)
        return;
    Prepare_List();
    mergeTicked();
}

// Rebuilds the list from the database, so ticks set by hand are replaced by the Ticked state that
// List_Fiches returns. With a closed database the old list stays.
void FormInvoice::Prepare_List()
{
    if (!m_db.qdb().isOpen())
        return;
    const auto fiches = List_Fiches(m_db, m_customer, m_options[1]->isChecked(), m_mode);
    m_filling = true;
    m_list->hide();
    m_list->clear();
    for (const Fiche& f : fiches) {
        auto* item = new QTreeWidgetItem(Fiche_Texts(f, m_typeNames));
        // The fiche's key travels in the first column's user data; tickedFiches reads it back from
        // there, not from the displayed text.
        item->setData(0, Qt::UserRole, qlonglong(f.Sequence));
        item->setTextAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
        item->setCheckState(0, f.Ticked ? Qt::Checked : Qt::Unchecked);
        m_list->addTopLevelItem(item);
    }
    m_list->show();
    m_filling = false;
}

// Returns the keys in list order, and an empty vector when nothing is ticked.
std::vector<long> FormInvoice::tickedFiches() const
{
    std::vector<long> out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            out.push_back(long(item->data(0, Qt::UserRole).toLongLong()));
    }
    return out;
}

void FormInvoice::mergeTicked()
{
    try {
        m_merged = Merge(m_db, tickedFiches());
    } catch (const DbError& e) {
        // A failed query must not leave the previous merge in place, or the grid would show lines
        // that do not belong to the current ticks.
        m_merged = {};
        Show_Message(e.message());
    }
    showMerged();
    if (m_merged.Too_Many)
        Show_Message(Too_Many_Message());
}

// The real header is hidden and row 0 plays its part, so data rows start at 1. setItem deletes the
// item it replaces, which lets this run repeatedly on the same grid.
void FormInvoice::writeHeader()
{
    const QStringList header = Header_Cells();
    for (int c = 0; c < 8; ++c) {
        auto* cell = new QTableWidgetItem(header[c]);
        QFont bold = cell->font();
        bold.setBold(true);
        cell->setFont(bold);
        cell->setTextAlignment(Qt::AlignCenter);
        cell->setBackground(QColor(0xD0, 0xD0, 0xD0));
        m_grid->setItem(0, c, cell);
    }
}

// Redraws the grid from m_merged. The line count fixes the layout: with 3 lines, rows 1 to 3 hold
// them, the separator is row 5 and the totals start at row 6.
void FormInvoice::showMerged()
{
    m_grid->hide();
    // The spans sit at rows that depend on the line count, so old ones would join cells of
    // ordinary lines after a merge of another size. clearContents also deletes the header cells,
    // hence the writeHeader call below.
    m_grid->clearSpans();
    m_grid->clearContents();
    const auto rows = Grid_Rows(m_merged, m_profile);
    m_grid->setRowCount(int(rows.size()));
    writeHeader();
    const int lines = int(m_merged.Lines.size());
    for (int r = 1; r < int(rows.size()); ++r) {
        const bool separator = r == lines + 2;
        const bool total = r > lines + 2;
        for (int c = 0; c < 8; ++c) {
            auto* cell = new QTableWidgetItem(rows[size_t(r)].Cells.value(c));
            cell->setData(Qt::UserRole, rows[size_t(r)].Data);
            if (c >= 3)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (separator && c < 7)
                cell->setBackground(QColor(0x90, 0x90, 0x90));
            if (total) {
                cell->setBackground(QColor(0xF0, 0xF0, 0xF0));
                QFont bold = cell->font();
                bold.setBold(c >= 2 && c <= 5);
                cell->setFont(bold);
            }
            m_grid->setItem(r, c, cell);
        }
    }
    m_grid->setRowHeight(lines + 2, 2);
    // The spans give the totals' texts more room: with 3 lines, row 6 joins columns 2 to 4 and row
    // 7 joins columns 2 to 5.
    m_grid->setSpan(lines + 3, 2, 1, 3);
    m_grid->setSpan(lines + 4, 2, 1, 4);
    m_grid->setColumnHidden(7, true);
    GridColumnFitter::Attach(m_grid)->Measure();
    m_grid->show();
    m_next->setEnabled(m_merged.Printable());
}

// Checks the number first, then the merge, and prepares the preview completely before showing it.
void FormInvoice::goOn()
{
    if (Number_Missing(m_number->text())) {
        Show_Message(No_Number_Message());
        m_number->setFocus();
        return;
    }
    if (!m_merged.Printable() || !m_preview)
        return;
    FormPrintPreview* preview = m_preview(this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // The wizard stays usable beside the preview, so ticks and number can change before printing.
    // These copies keep the numbering tied to the document that was prepared.
    m_printedFiches = tickedFiches();
    m_printedNumber = m_number->text();
    try {
        m_printedNumbers = Document_Numbers(m_db, m_mode, m_printedFiches);
    } catch (const DbError& e) {
        // WA_DeleteOnClose acts only on a close, and this preview was never shown, so it is
        // deleted by hand.
        delete preview;
        Show_Message(e.message());
        return;
    }
    const auto rows = Grid_Rows(m_merged, m_profile);
    try {
        if (m_mode == kInvoice)
            preview->Prepare_Fatura(m_customer, rows, Totals_Of(m_merged));
        else
            preview->Prepare_Irsaliye(m_customer, rows, Totals_Of(m_merged));
    } catch (const DbError& e) {
        delete preview;
        Show_Message(e.message());
        return;
    }
    m_printedMerge = m_merged;
    // The guard runs later, when the user prints. Guarded pointers turn null if either window is
    // gone by then; without the wizard the guard returns false and send is not called.
    QPointer<FormInvoice> self(this);
    QPointer<FormPrintPreview> shown(preview);
    preview->Before_Print = [self, shown](const std::function<bool()>& send) {
        return self ? self->numberAndPrint(shown, send) : false;
    };
    preview->show();
    preview->activateWindow();
    // Stays disabled after the preview opens until showMerged runs again, that is after a new
    // tick, option or customer.
    m_next->setEnabled(false);
}

// Runs inside the viewer's print command and returns true only when the status is Printed. On a
// database error the preview stays open; when the fiches no longer match, it is closed and the
// list reloaded.
bool FormInvoice::numberAndPrint(QPointer<FormPrintPreview> preview, const std::function<bool()>& send)
{
    Numbering done;
    try {
        done = Number_And_Print(m_db, m_mode, m_printedNumber, m_printedFiches, m_printedNumbers, m_printedMerge, send);
    } catch (const DbError& e) {
        Show_Message(QStringLiteral("Belge numarası fişlere yazılamadı.\n") + e.message());
        return false;
    }
    if (done.status == Numbering::Fiche_Gone || done.status == Numbering::Fiches_Changed
        || done.status == Numbering::Number_Written_Elsewhere) {
        // The preview shows a document that no longer exists: it goes, and the wizard shows
        // the fiches as they are now.
        if (preview)
            preview->close();
        // Reloaded before the message, so the user reads it over the current fiches. The ticks are
        // again those List_Fiches gives.
        if (m_customer > 0) {
            Prepare_List();
            mergeTicked();
        }
        Show_Message(Numbering_Message(done));
        return false;
    }
    return done.status == Numbering::Printed;
}

// Selects the number on each show, so that typing replaces the one left from before.
void FormInvoice::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_number->selectAll();
    writeHeader();
}

void FormInvoice::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The unit name only goes to the printed document.
    m_grid->setColumnHidden(7, true);
}
