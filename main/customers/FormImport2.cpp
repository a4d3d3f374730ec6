/*
 * Turns an XML export of customer accounts into customer records through a file page and a preview
 * page. Next_Step reads the file and has m_logic plan each account before it shows the preview;
 * Import_Records passes the rows still included to m_logic and closes the dialog on success.
 * m_accounts, m_plan and m_included are parallel lists indexed by grid row, so they have to stay
 * the same length and in the same order. m_step gates both actions: reading runs at step 0 only,
 * importing at step 1 only.
 */
#include "FormImport2.h"

#include "DbError.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

FormImport2::FormImport2(Database& db, QWidget* parent) : QDialog(parent), m_logic(db)
{
    setWindowTitle(QStringLiteral("Logo (Go/Tiger/Unity) XML Deseninden Kişi / Müşteri Bilgisi Aktarımı"));
    Show_Error = [this](const QString& text) { QMessageBox::critical(this, QStringLiteral("Ordolin"), text); };
    Show_Info = [this](const QString& text) { QMessageBox::information(this, QStringLiteral("Ordolin"), text); };

    m_frame = ImportWizardFrame::Build_Frame(
        this, {QStringLiteral("Dosya Seçimi"), QStringLiteral("Aktarım Kontrolü"), QStringLiteral("Aktarım !")},
        QStringLiteral("Lütfen aktarmak istediğiniz müşteri kayıtlarının bulunduğu XML dosyasının yolunu belirtin ve "
                       "\"İleri >>\" butonuna tıklayın.\r\n\r\nBu dosya, Logo Go, Tiger ya da Unity programlarının \"ARAÇLAR\" "
                       "menüsündeki \"Veri Aktarımı (Dışarı)\" komutu ile yazılan cari hesap XML verisidir."),
        QStringLiteral("XML Desenleri (*.XML *.xml)"));
    connect(m_frame.next, &QPushButton::clicked, this, &FormImport2::Next_Step);
    connect(m_frame.import, &QPushButton::clicked, this, &FormImport2::Import_Records);
    ImportWizardFrame::Show_Step(m_frame.stepLabels, 0);

    m_grid = ImportWizardFrame::Add_Preview_Page(
        this, m_frame.pages,
        QStringLiteral("XML deseni başarı ile okundu ve eklenecek/güncellenecek kayıtlar aşağıda listelendi. İşleme girmesini "
                       "istemediğiniz satırları tıklayarak kaydı kapsam dışı bırakabilirsiniz."),
        [this](int r) { flip(r); });
}

// Moves from the file page to the preview once. Every failure returns before m_step changes, so
// the user stays on the file page and can correct the path or press the button again.
void FormImport2::Next_Step()
{
    if (m_step != 0)
        return;
    // Filled by the read callback below. It holds a value once Read_Source has succeeded through
    // that callback, which is why it is dereferenced further down without another test.
    std::optional<QList<FormImport2Logic::Account>> accounts;
    const auto read = [&accounts](QFile& file, ImportLimits::Refusal* refusal) {
        accounts = FormImport2Logic::Read_Xml(file, refusal);
        return accounts.has_value();
    };
    if (!ImportWizardFrame::Read_Source(
            m_frame.path->text(), Show_Error, read,
            QStringLiteral("Dosya bir Logo XML deseni olarak okunamadı: dosya bozuk ya da kökünde AR_APS öğesi yok.")))
        return;
    try {
        // Plan queries the database for each account and may throw. The assignment happens only
        // when it returns, so a failed lookup leaves m_plan as it was.
        m_plan = m_logic.Plan(*accounts);
    } catch (const DbError& e) {
        Show_Error(QStringLiteral("Kayıtlar denetlenemedi:\r\n") + e.message());
        return;
    }
    m_step = 1;
    m_frame.pages->setCurrentIndex(1);
    ImportWizardFrame::Show_Step(m_frame.stepLabels, m_step);
    // Needs m_plan to be set already, because the grid takes each row's action text and its
    // initial inclusion from the plan entry with the same index.
    Read_Xml_File(*accounts);
    m_frame.next->setEnabled(false);
    m_frame.import->setEnabled(true);
}

// Fills the preview from accounts that are already parsed; no file is read here. Column 0 holds
// the mark, column 1 the planned action, and the account's texts start at column 2 in the order of
// Element_Names.
void FormImport2::Read_Xml_File(const QList<FormImport2Logic::Account>& accounts)
{
    m_accounts = accounts;
    m_grid->hide();
    m_grid->clear();
    QStringList headers{QString(), QStringLiteral("İŞLEM")};
    headers << FormImport2Logic::Element_Names();
    m_grid->setColumnCount(int(headers.size()));
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->setRowCount(int(m_accounts.size()));
    m_included.clear();
    for (int r = 0; r < m_accounts.size(); ++r) {
        const FormImport2Logic::Planned& p = m_plan[r];
        m_grid->setItem(r, 0, new QTableWidgetItem);
        // The action starts as update or add, and a reason for leaving the row out then replaces
        // it. A row that is both a duplicate and too long shows the duplicate message only.
        QString action = p.key != 0 ? QStringLiteral("Kayıt Güncellenecektir") : QStringLiteral("Kayıt Eklenecektir");
        if (p.duplicate)
            action = QStringLiteral("Mükerrer Kod. Bu Hesap Kodu farklı satırlarda da kullanılmış.");
        else if (!p.tooLong.isEmpty())
            action = QStringLiteral("'%1' bilgisi en fazla %2 karakter olabilir.").arg(p.tooLong).arg(p.limit);
        m_grid->setItem(r, 1, new QTableWidgetItem(action));
        const QStringList texts = FormImport2Logic::Texts(m_accounts[r]);
        for (int c = 0; c < texts.size(); ++c)
            m_grid->setItem(r, c + 2, new QTableWidgetItem(texts[c]));
        // Has to come before showMark, which reads m_included at this row.
        m_included << !p.leftOut();
        showMark(r);
    }
    m_grid->resizeColumnsToContents();
    // Text columns get one pixel more than their contents need and at least 150: a content width
    // of 80 becomes 150, and 210 becomes 211.
    for (int c = 2; c < m_grid->columnCount(); ++c)
        m_grid->setColumnWidth(c, qMax(150, m_grid->columnWidth(c) + 1));
    m_grid->setColumnWidth(0, 22);
    m_grid->setColumnWidth(1, 120);
    m_grid->show();
}

void FormImport2::flip(int row)
{
    // A repeated new code or a text too long stays out.
    if (row < 0 || row >= m_included.size() || m_plan[row].leftOut())
        return;
    m_included[row] = !m_included[row];
    showMark(row);
}

void FormImport2::showMark(int row)
{
    ImportWizardFrame::Show_Row_Mark(m_grid, row, m_included[row]);
}

void FormImport2::Import_Records()
{
    if (m_step != 1)
        return;
    QList<FormImport2Logic::Account> chosen;
    QList<FormImport2Logic::Planned> plan;
    // The accounts and their plan entries are copied in the same pass, so entry i of one list
    // still belongs to entry i of the other after excluded rows drop out.
    for (int r = 0; r < m_accounts.size(); ++r)
        if (m_included.value(r)) {
            chosen << m_accounts[r];
            plan << m_plan[r];
        }
    // The import runs synchronously on this thread. Import_Records reports database errors in its
    // result instead of throwing them, so the cursor and the enabled state are restored on that
    // path too, before a message box opens.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const FormImport2Logic::Import_Result result = m_logic.Import_Records(chosen, plan);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    switch (result.failure) {
    case FormImport2Logic::Import_Failure::None: break;
    case FormImport2Logic::Import_Failure::Code_Exists:
        Show_Error(QStringLiteral("'%1' hesap kodu bu arada başka bir bilgisayardan kaydedilmiş. Aktarım yapılmadı, hiçbir kayıt "
                                  "yazılmadı.")
                       .arg(result.code));
        // Both failures return without accept(), so the dialog stays open at step 1 with the row
        // choices unchanged.
        return;
    case FormImport2Logic::Import_Failure::Database:
        Show_Error(QStringLiteral("Aktarım yapılamadı, hiçbir kayıt yazılmadı:\r\n") + result.detail);
        return;
    }
    // The summary's second number is every account not written, whether the user or the plan left
    // it out. With 10 accounts in the file, 6 added and 1 updated, written is 7 and the rest is 3.
    const int written = result.added + result.updated;
    QString detail = QStringLiteral("Eklenen müşteri: %1, güncellenen müşteri: %2.").arg(result.added).arg(result.updated);
    if (!result.refused.isEmpty())
        detail += QStringLiteral("\r\nBir müşteriye en fazla 8 telefon numarası kaydedilebilir. Şu numaralar aktarılmadı:\r\n")
            + result.refused.join(QStringLiteral("\r\n"));
    Show_Info(ImportWizardFrame::Import_Summary(written, int(m_accounts.size()) - written, detail));
    accept();
}
