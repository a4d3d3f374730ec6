/*
 * Runs a spreadsheet import as a dialog that moves forward through the steps counted in m_step: 0
 * picks and reads the file, 1 maps columns to fields, 2 checks the rows and writes them. Next_Step
 * drives this path: Read_Sheet turns the file into texts in m_sheet, the pop-up list fills
 * m_mapping, and Prepare_Check_Grid hands both to the subclass's checkRows and keeps its result in
 * m_records. Import_Records passes exactly those records to the subclass's importRecords. The
 * subclass must have called setFields before the mapping step, since the list and m_mapping are
 * filled there. The static functions use no window state, so dialogs of another class can call
 * them too.
 */
#include "ImportWizardFrame.h"

#include "BoundedXmlReader.h"
#include "Spreadsheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// In step order: Show_Step compares a label's index in this list with m_step.
const char* const kStepCaptions[] = {"Dosya Seçimi", "Alanların Belirlenmesi", "Aktarım Kontrolü", "Aktarım !"};

// The size, depth and attribute cases borrow Refusal_Text, so those refusals read the same in
// every import that uses it. Damaged and None leave the switch for the general text at the end, so
// the user gets a message even when no failure was set.
QString readFailureText(Spreadsheet::ReadFailure failure)
{
    switch (failure) {
    case Spreadsheet::ReadFailure::Missing:
        return QStringLiteral("Dosya bulunamadı.\r\nLütfen dosya adını kontrol edin.");
    case Spreadsheet::ReadFailure::NotASpreadsheet:
        return QStringLiteral("Seçilen dosya bir Excel tablosu (.xlsx, .xls) ya da CSV dosyası değil.");
    case Spreadsheet::ReadFailure::TooLarge:
        return ImportWizardFrame::Refusal_Text(ImportLimits::Refusal::Too_Large);
    case Spreadsheet::ReadFailure::CellTooLong:
        return QStringLiteral("Dosyada bir hücre çok uzun: bir hücre en fazla %1 karakter içerebilir.\r\n"
                              "Lütfen bu hücreyi kısaltarak yeniden deneyin.")
            .arg(Spreadsheet::ReadLimits().maxTextLength);
    case Spreadsheet::ReadFailure::TooDeep:
        return ImportWizardFrame::Refusal_Text(ImportLimits::Refusal::Too_Deep);
    case Spreadsheet::ReadFailure::TooManyAttributes:
        return ImportWizardFrame::Refusal_Text(ImportLimits::Refusal::Too_Many_Attributes);
    case Spreadsheet::ReadFailure::Damaged:
    case Spreadsheet::ReadFailure::None:
        break;
    }
    return QStringLiteral("Dosya okunamadı; dosya bozuk ya da eksik olabilir.");
}

// Marks the window busy while it reads, checks or writes.
class Busy
{
public:
    // The override cursor is a stack in Qt, so each set here needs the one restore in the
    // destructor. As an object on the stack it also undoes both on an early return. The widget is
    // not owned and must outlive it.
    explicit Busy(QWidget* w) : m_w(w)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_w->setEnabled(false);
    }
    ~Busy()
    {
        m_w->setEnabled(true);
        QApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time and enable the window too early.
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    QWidget* m_w;
};

} // namespace

// Pages are added in step order, the file page by Build_Frame and then mapping and check, because
// Arrange_Steps uses m_step as the page index. No virtual function is called here: the subclass
// part does not exist yet, which is why the field list stays empty until setFields.
ImportWizardFrame::ImportWizardFrame(const QString& title, const QString& firstPageText, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // These are defaults only; a caller may replace them after construction, and the calls look
    // the function up at the time of the message.
    Show_Error = [this](const QString& text) { QMessageBox::critical(this, QStringLiteral("Ordolin"), text); };
    Show_Info = [this](const QString& text) { QMessageBox::information(this, QStringLiteral("Ordolin"), text); };

    QStringList captions;
    for (const char* caption : kStepCaptions)
        captions << QString::fromUtf8(caption);
    m_frame = Build_Frame(this, captions, firstPageText, QStringLiteral("Excel Tabloları (*.xlsx *.xls *.csv)"));
    connect(m_frame.next, &QPushButton::clicked, this, &ImportWizardFrame::Next_Step);
    connect(m_frame.import, &QPushButton::clicked, this, &ImportWizardFrame::Import_Records);

    auto* page1 = new QWidget(m_frame.pages);
    auto* l1 = new QVBoxLayout(page1);
    auto* text1 = new QLabel(QStringLiteral("Excel tablosu başarı ile okundu. Akatarımın gerçekleştirilebilmesi için tabloda yer "
                                            "alan sütünların hangi bilgi öbeğine karşılık geldiğini belirtmelisiniz."),
                             page1);
    text1->setWordWrap(true);
    l1->addWidget(text1);
    m_grid1 = new QTableWidget(page1);
    m_grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid1->verticalHeader()->hide();
    m_grid1->horizontalHeader()->hide();
    l1->addWidget(m_grid1, 1);
    m_frame.pages->addWidget(page1);

    // The pop-up belongs to the page but to no layout, so it floats over the grid where openPopup
    // puts it.
    m_popup = new QFrame(page1);
    m_popup->setStyleSheet(QStringLiteral("QFrame { border: 1px solid blue; }"));
    auto* popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(2, 2, 2, 2);
    m_popupCaption = new QLabel(m_popup);
    popupLayout->addWidget(m_popupCaption);
    m_fields = new QListWidget(m_popup);
    popupLayout->addWidget(m_fields);
    m_popup->hide();
    // itemChanged also fires when code changes an item, so setFields and openPopup block the
    // list's signals while they fill it.
    connect(m_fields, &QListWidget::itemChanged, this, &ImportWizardFrame::fieldChecked);
    // Row 0 and column 0 hold the column letters and row numbers, so entering them only closes the
    // list. The visibility test keeps the list shut while the grid is hidden for filling or
    // painting.
    connect(m_grid1, &QTableWidget::currentCellChanged, this, [this](int r, int c, int pr, int pc) {
        if (r == pr && c == pc)
            return;
        closePopup();
        if (m_grid1->isVisible() && r > 0 && c > 0)
            openPopup(c);
    });
    // The list is placed once, when it opens; after scrolling it would stand over another column
    // than the one it maps.
    connect(m_grid1->verticalScrollBar(), &QScrollBar::valueChanged, this, &ImportWizardFrame::closePopup);
    connect(m_grid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ImportWizardFrame::closePopup);

    auto* page2 = new QWidget(m_frame.pages);
    auto* l2 = new QVBoxLayout(page2);
    m_label6 = new QLabel(QStringLiteral("Lütfen bekleyin. Verileriniz aktarım öncesi test edilmektedir. Problemli kayıtlar aşağıda "
                                         "listelenecektir."),
                          page2);
    m_label6->setWordWrap(true);
    l2->addWidget(m_label6);
    // A sheet whose first row holds the columns' titles: that row is left out of the checks and
    // of the import.
    m_titles = new QCheckBox(QStringLiteral("İlk satır sütun başlıklarıdır (aktarılmasın)"), page2);
    l2->addWidget(m_titles);
    // Before the check step the box only holds its state, which Prepare_Check_Grid reads on entry;
    // in the check step a change has to run the checks again.
    connect(m_titles, &QCheckBox::toggled, this, [this] {
        if (m_step == 2)
            Prepare_Check_Grid();
    });
    m_grid2 = new QTableWidget(page2);
    m_grid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid2->verticalHeader()->hide();
    l2->addWidget(m_grid2, 1);
    m_frame.pages->addWidget(page2);

    Arrange_Steps();
}

// The widgets all become children of the dialog, which deletes them, so the returned pointers are
// good only as long as it lives. Only the browse and cancel buttons are connected here; the caller
// connects the other two and adds its own pages after the file page.
ImportWizardFrame::Frame_Parts ImportWizardFrame::Build_Frame(QDialog* dialog, const QStringList& stepCaptions,
                                                            const QString& firstPageText, const QString& filter)
{
    Frame_Parts parts;
    auto* steps = new QFrame(dialog);
    steps->setFrameShape(QFrame::Box);
    steps->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #C0C0C0; }"));
    auto* stepLayout = new QVBoxLayout(steps);
    for (const QString& caption : stepCaptions) {
        auto* label = new QLabel(caption, steps);
        label->setStyleSheet(QStringLiteral("border: none;"));
        stepLayout->addWidget(label);
        parts.stepLabels << label;
    }
    stepLayout->addStretch();

    parts.pages = new QStackedWidget(dialog);
    auto* page0 = new QWidget(parts.pages);
    auto* l0 = new QVBoxLayout(page0);
    auto* text0 = new QLabel(firstPageText, page0);
    text0->setWordWrap(true);
    l0->addWidget(text0);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Kaynak Dosya :"), page0));
    // The lambda below outlives `parts`, so it captures this plain pointer by value and not the
    // struct.
    QLineEdit* path = parts.path = new QLineEdit(page0);
    row->addWidget(path, 1);
    auto* browse = new QPushButton(QStringLiteral("Gözat"), page0);
    QObject::connect(browse, &QPushButton::clicked, dialog, [dialog, path, filter] {
        const QString chosen = QFileDialog::getOpenFileName(dialog, QStringLiteral("Aktarım Dosyası Seçimi"), path->text(), filter);
        // A cancelled file dialog gives an empty name; the path typed before is then kept.
        if (!chosen.isEmpty())
            path->setText(chosen);
    });
    row->addWidget(browse);
    l0->addLayout(row);
    l0->addStretch();
    parts.pages->addWidget(page0);

    parts.cancel = new QPushButton(QStringLiteral("İptal"), dialog);
    parts.next = new QPushButton(QStringLiteral("İleri >>"), dialog);
    parts.import = new QPushButton(QStringLiteral("Aktar !"), dialog);
    parts.import->setEnabled(false);
    QObject::connect(parts.cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    auto* main = new QVBoxLayout(dialog);
    auto* body = new QHBoxLayout;
    body->addWidget(steps);
    body->addWidget(parts.pages, 1);
    main->addLayout(body, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(parts.cancel);
    buttons->addWidget(parts.next);
    buttons->addWidget(parts.import);
    main->addLayout(buttons);
    // Qt holds back the resize event of a dialog that is not shown yet.
    // ImportWizardFrame::resizeEvent relies on that, as it uses m_frame, which is filled only
    // after this function returns.
    dialog->resize(900, 560);
    return parts;
}

// The other labels are set back to normal in the same pass, so no earlier step has to be
// remembered. A step beyond the list leaves no label bold.
void ImportWizardFrame::Show_Step(const QList<QLabel*>& stepLabels, int step)
{
    for (int i = 0; i < stepLabels.size(); ++i) {
        QFont f = stepLabels[i]->font();
        f.setBold(i == step);
        stepLabels[i]->setFont(f);
    }
}

// The returned grid is empty and owned by its page; the caller sets rows and columns. A click in
// any column reports its row, and `rowClicked` must hold a function, because calling an empty
// std::function throws.
QTableWidget* ImportWizardFrame::Add_Preview_Page(QDialog* dialog, QStackedWidget* pages, const QString& text,
                                                 std::function<void(int)> rowClicked)
{
    auto* page = new QWidget(pages);
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text, page);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* grid = new QTableWidget(page);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->verticalHeader()->hide();
    QObject::connect(grid, &QTableWidget::cellClicked, dialog, [rowClicked = std::move(rowClicked)](int r, int) { rowClicked(r); });
    layout->addWidget(grid, 1);
    pages->addWidget(page);
    return grid;
}

// The row must already have an item in column 0, since item() gives null for a cell that was never
// set.
void ImportWizardFrame::Show_Row_Mark(QTableWidget* grid, int row, bool included)
{
    grid->item(row, 0)->setIcon(grid->style()->standardIcon(included ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogCancelButton));
}

std::unique_ptr<QFile> ImportWizardFrame::Open_Source(const QString& path, const std::function<void(const QString&)>& showError)
{
    auto f = std::make_unique<QFile>(path);
    const ImportLimits::File_Check check = ImportLimits::Check_File(path);
    // A missing file is not opened at all, and one that exists but cannot be opened gets the same
    // message.
    if (check == ImportLimits::File_Check::Missing || !f->open(QIODevice::ReadOnly)) {
        showError(QStringLiteral("Dosya bulunamadı.\r\nLütfen dosya adını kontrol edin."));
        return nullptr;
    }
    // Checked again on the open file: the name may have been given another file meanwhile.
    if (check == ImportLimits::File_Check::Too_Large || f->size() > ImportLimits::kMaxFileBytes) {
        showError(Refusal_Text(ImportLimits::Refusal::Too_Large));
        return nullptr;
    }
    return f;
}

// `read` gets the file open at its start and must not keep the pointer: the file is closed and
// deleted on return.
bool ImportWizardFrame::Read_Source(const QString& path, const std::function<void(const QString&)>& showError,
                                    const std::function<bool(QFile&, ImportLimits::Refusal*)>& read,
                                    const QString& unreadable)
{
    const std::unique_ptr<QFile> file = Open_Source(path, showError);
    if (!file)
        return false;
    ImportLimits::Refusal refusal = ImportLimits::Refusal::None;
    const bool taken = read(*file, &refusal);
    // The refusal is asked first, so it decides even if `read` gave true, and its own message
    // takes the place of the general `unreadable`.
    if (refusal != ImportLimits::Refusal::None) {
        showError(Refusal_Text(refusal));
        return false;
    }
    if (!taken) {
        showError(unreadable);
        return false;
    }
    return true;
}

QString ImportWizardFrame::Refusal_Text(ImportLimits::Refusal refusal)
{
    switch (refusal) {
    case ImportLimits::Refusal::Too_Large:
        // The size limit is shown in whole megabytes; the integer division drops a remainder.
        return QStringLiteral("Dosya aktarılamayacak kadar büyük: en fazla %1 MB büyüklüğünde ve %2 kayıt (satır) içeren "
                              "dosyalar okunabilir.\r\nLütfen dosyayı bölerek aktarın.")
            .arg(ImportLimits::kMaxFileBytes / (1024 * 1024))
            .arg(ImportLimits::kMaxRecords);
    case ImportLimits::Refusal::Too_Deep:
        return QStringLiteral("Dosyada iç içe öğeler çok derin; dosya aktarılamaz.");
    case ImportLimits::Refusal::Too_Many_Attributes:
        return QStringLiteral("Dosyada bir öğenin nitelikleri çok fazla: bir öğe en fazla %1 nitelik taşıyabilir; "
                              "dosya aktarılamaz.")
            .arg(BoundedXmlReader::kMaxAttributes);
    case ImportLimits::Refusal::None:
        break;
    }
    return {};
}

// Letters are found from the right in a base 26 that has no zero, hence the n - 1. For 28: 27 % 26
// = 1 gives "B", then n = 27 / 26 = 1 gives "A" in front, so "AB". For 26: 25 gives "Z" and n
// becomes 0. Zero or a negative column gives an empty name.
QString ImportWizardFrame::Column_Name(int column)
{
    QString name;
    for (int n = column; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

// List rows, m_captions and m_mapping share one index, the field's number, so they are always
// rebuilt together. New items would fire itemChanged while their flags and check state are set,
// hence the blocker.
void ImportWizardFrame::setFields(const QStringList& captions)
{
    m_captions = captions;
    m_mapping = QList<int>(captions.size(), -1);
    const QSignalBlocker block(m_fields);
    m_fields->clear();
    for (const QString& caption : captions) {
        auto* item = new QListWidgetItem(caption, m_fields);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void ImportWizardFrame::error(const QString& text)
{
    if (Show_Error)
        Show_Error(text);
}

void ImportWizardFrame::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Arrange_Steps();
}

void ImportWizardFrame::Arrange_Steps()
{
    // The stack has pages 0 to 2; a step above that would stay on the check page.
    m_frame.pages->setCurrentIndex(qMin(m_step, 2));
    Show_Step(m_frame.stepLabels, m_step);
}

// The file opened for the check is closed again at once; Read_Sheet opens it anew by its path.
bool ImportWizardFrame::Check_Source_File()
{
    return Open_Source(m_frame.path->text(), [this](const QString& text) { error(text); }) != nullptr;
}

// Each step must succeed before m_step moves on, so a failure leaves the user on the same page
// with the message. There is no way back to an earlier step, and from the check step only
// Import_Records leads on.
void ImportWizardFrame::Next_Step()
{
    if (m_step == 0) {
        if (!Check_Source_File() || !Read_Sheet())
            return;
    } else if (m_step == 1) {
        const QString message = mappingMessage(m_mapping);
        if (!message.isEmpty()) {
            error(message);
            return;
        }
    } else {
        return;
    }
    // The pop-up must not stay open with a column chosen once the mapping page is left.
    closePopup();
    ++m_step;
    Arrange_Steps();
    if (m_step == 2)
        Prepare_Check_Grid();
}

// Replaces m_sheet and the mapping grid only after the whole sheet was read; on failure both keep
// what they had. In the grid, row r shows m_sheet[r - 1] and column c shows cell c - 1, because
// row 0 and column 0 are headings.
bool ImportWizardFrame::Read_Sheet()
{
    Busy busy(this);
    Spreadsheet::ReadFailure failure = Spreadsheet::ReadFailure::None;
    QString detail;
    const std::optional<Spreadsheet::Sheet> sheet = Spreadsheet::readFirstSheet(m_frame.path->text(), &failure, &detail);
    if (!sheet) {
        error(readFailureText(failure));
        return false;
    }
    m_sheet.clear();
    int columns = 0;
    for (const QList<QVariant>& cells : sheet->rows) {
        QStringList texts;
        for (const QVariant& cell : cells)
            texts << Spreadsheet::cellText(cell);
        // Rows may differ in length, so the grid takes the width of the longest.
        columns = qMax(columns, int(texts.size()));
        m_sheet << texts;
    }
    m_grid1->hide();
    m_grid1->clear();
    m_grid1->setRowCount(int(m_sheet.size()) + 1);
    m_grid1->setColumnCount(columns + 1);
    QFont bold = font();
    bold.setBold(true);
    for (int c = 1; c <= columns; ++c) {
        auto* header = new QTableWidgetItem(Column_Name(c));
        header->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        header->setFont(bold);
        m_grid1->setItem(0, c, header);
    }
    for (int r = 1; r <= m_sheet.size(); ++r) {
        auto* number = new QTableWidgetItem(QString::number(r));
        number->setTextAlignment(Qt::AlignCenter);
        number->setFont(bold);
        m_grid1->setItem(r, 0, number);
        const QStringList& texts = m_sheet[r - 1];
        // Cells beyond the end of a short row get no item here; paintColumn adds them when it
        // needs them.
        for (int c = 1; c <= texts.size(); ++c)
            m_grid1->setItem(r, c, new QTableWidgetItem(texts[c - 1]));
    }
    // With no current cell, the first cell the user enters counts as a change and can open the
    // field list.
    m_grid1->setCurrentCell(-1, -1);
    m_grid1->show();
    return true;
}

// `column` is the grid's column, counted from 1, while m_mapping counts sheet columns from 0:
// opening column 3 ticks the fields whose mapping is 2. Several fields may be ticked for one
// column.
void ImportWizardFrame::openPopup(int column)
{
    m_popupColumn = column;
    {
        const QSignalBlocker block(m_fields);
        for (int f = 0; f < m_fields->count(); ++f)
            m_fields->item(f)->setCheckState(m_mapping.value(f) == column - 1 ? Qt::Checked : Qt::Unchecked);
    }
    m_popupCaption->setText(Column_Name(column));
    // move() takes coordinates of the pop-up's parent, so the column's left edge is converted from
    // the grid to the page.
    const QPoint at = m_grid1->mapTo(m_popup->parentWidget(), QPoint(m_grid1->columnViewportPosition(column), 0));
    m_popup->move(at);
    m_popup->resize(m_fields->sizeHintForColumn(0) + 40, m_fields->sizeHintForRow(0) * m_fields->count() + 40);
    m_popup->show();
    m_popup->raise();
}

void ImportWizardFrame::closePopup()
{
    m_popup->hide();
    // No column is chosen while the list is shut; fieldChecked tests for this.
    m_popupColumn = -1;
}

// A field has one column at most, so ticking it here takes it away from its former column. With
// field 0 moved from grid column 3 to 5, m_mapping[0] goes from 2 to 4 and both columns are
// painted again. Unticking sets -1.
void ImportWizardFrame::fieldChecked(QListWidgetItem* item)
{
    if (!m_popup->isVisible() || m_popupColumn < 1)
        return;
    const int field = m_fields->row(item);
    // closePopup resets m_popupColumn before the painting, so the column is kept here.
    const int column = m_popupColumn;
    const int before = m_mapping[field];
    m_mapping[field] = item->checkState() == Qt::Checked ? column - 1 : -1;
    closePopup();
    m_grid1->hide();
    if (before >= 0)
        paintColumn(before + 1);
    paintColumn(column);
    m_grid1->show();
}

// The colours follow from the whole mapping and not from the last change, so a column that loses
// one field stays marked while another field still uses it.
void ImportWizardFrame::paintColumn(int column)
{
    const bool mapped = m_mapping.contains(column - 1);
    if (QTableWidgetItem* header = m_grid1->item(0, column))
        header->setForeground(mapped ? QColor(0xFF, 0, 0) : QColor(Qt::black));
    for (int r = 1; r < m_grid1->rowCount(); ++r) {
        QTableWidgetItem* cell = m_grid1->item(r, column);
        // Short rows have no item here; one is made so that the background runs down the whole
        // column.
        if (!cell) {
            cell = new QTableWidgetItem;
            m_grid1->setItem(r, column, cell);
        }
        cell->setBackground(mapped ? QColor(0xF0, 0xF0, 0xF0) : QColor(Qt::white));
    }
}

// Runs on entering the check step and again when the titles box changes. Each run starts from
// m_sheet and replaces m_records, so nothing of an earlier check remains.
void ImportWizardFrame::Prepare_Check_Grid()
{
    Busy busy(this);
    m_grid2->hide();
    // Only mapped fields get a column, in the order of the fields and not of the sheet.
    QList<int> shown;
    for (int f = 0; f < m_mapping.size(); ++f)
        if (m_mapping[f] >= 0)
            shown << f;
    // mid(1) gives a copy without the first row, and an empty list for an empty sheet; m_sheet
    // keeps the row, so clearing the box brings it back.
    const Checked checked = checkRows(m_titles->isChecked() ? m_sheet.mid(1) : m_sheet, m_mapping);
    m_records = checked.records;

    QStringList headers{QString()};
    // The number is the field's index from 0, the same one that m_mapping uses.
    for (int f : shown)
        headers << QStringLiteral("%1.%2").arg(f).arg(m_captions[f]);
    headers << QStringLiteral("Hata Tanımı");
    m_grid2->clear();
    m_grid2->setColumnCount(int(headers.size()));
    m_grid2->setRowCount(int(m_records.size()));
    m_grid2->setHorizontalHeaderLabels(headers);
    const QIcon passed = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon problem = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    for (int r = 0; r < m_records.size(); ++r) {
        // value() gives an empty note when `notes` is shorter than the records, and the row is
        // then marked as passed. The marks are display only; the import button follows
        // `checked.passed`.
        const QString note = checked.notes.value(r);
        m_grid2->setItem(r, 0, new QTableWidgetItem(note.isEmpty() ? passed : problem, QString()));
        for (int i = 0; i < shown.size(); ++i)
            m_grid2->setItem(r, i + 1, new QTableWidgetItem(m_records[r].value(shown[i])));
        m_grid2->setItem(r, int(headers.size()) - 1, new QTableWidgetItem(note));
    }
    m_grid2->resizeColumnsToContents();
    for (int c = 1; c < m_grid2->columnCount(); ++c)
        m_grid2->setColumnWidth(c, qMax(150, m_grid2->columnWidth(c) + 1));
    // The mark column is left out of the loop above, so its minimum width does not apply to the
    // icon.
    m_grid2->setColumnWidth(0, 22);
    m_label6->setText(checked.passed
                          ? QStringLiteral("Verilerinizde herhangi bir hataya rastlanmadı. Aktarımı başlatmak için 'Aktar !' "
                                           "butonuna tıklayın.")
                          : QStringLiteral("Verilerinizde aşağıda belirtilen sorunlara rastlandı. Lütfen bu sorunları giderdikten "
                                           "sonra aktarımı tekrar deneyin."));
    m_frame.next->setEnabled(false);
    m_frame.import->setEnabled(checked.passed);
    m_grid2->show();
}

// Public, so it may be called without the button; the guard holds such a call to the same
// condition, a check that passed.
void ImportWizardFrame::Import_Records()
{
    if (m_step != 2 || !m_frame.import->isEnabled())
        return;
    Import_Outcome outcome;
    {
        // The block ends Busy before any message box, so the window is enabled and the cursor
        // normal when the user has to answer.
        Busy busy(this);
        outcome = importRecords(m_records);
    }
    // The window stays open with m_records unchanged, so the import can be tried again.
    if (!outcome.failure.isEmpty()) {
        error(outcome.failure);
        return;
    }
    if (Show_Info)
        Show_Info(outcome.summary);
    // Reached only after a successful write, so an Accepted result means that the records were
    // written.
    accept();
}

QString ImportWizardFrame::Import_Summary(int written, int refused, const QString& detail)
{
    QString text = QStringLiteral("Aktarım tamamlandı: %1 kayıt yazıldı, %2 kayıt aktarılmadı.").arg(written).arg(refused);
    // `detail` is appended and not passed through arg(), so a "%1" inside it stays as it is.
    if (!detail.isEmpty())
        text += QStringLiteral("\r\n") + detail;
    return text;
}
