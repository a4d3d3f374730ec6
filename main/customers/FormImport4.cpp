/*
 * Walks the user through a vCard import in one dialog: the file is parsed into cards, the cards
 * are previewed with a mark per row, and the rows still marked are handed to the logic object,
 * which writes them in a transaction. The card list, the list of marks and the grid rows share one
 * index, so they have to be filled together and kept in the same order. The step counter only
 * moves from 0 to 1; reading works at 0 and importing at 1, so a call out of turn does nothing.
 */
#include "FormImport4.h"

#include "ImportWizardFrame.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order has to follow the row built in Show_VCard_Records: mark, name, two address texts,
// e-mail, numbers, note. The 15 entries match the column count set there.
const char* const kHeaders[] = {"S",         "Adı / Ünvanı", "Açık Adres", "Adres Tarifi", "E-Posta Adresi",
                                "Telefon 1", "Telefon 2",    "Telefon 3",  "Telefon 4",    "Telefon 5",
                                "Telefon 6", "Telefon 7",    "Telefon 8",  "Notlar",       ""};

} // namespace

FormImport4::FormImport4(Database& db, QWidget* parent) : QDialog(parent), m_logic(db)
{
    setWindowTitle(QStringLiteral("vCard (.vcf) Deseninden Kişi / Müşteri Bilgisi Aktarımı"));
    // Both boxes are called through these members at the time of use, so a replacement set after
    // construction takes effect.
    Show_Error = [this](const QString& text) { QMessageBox::critical(this, QStringLiteral("Ordolin"), text); };
    Show_Info = [this](const QString& text) { QMessageBox::information(this, QStringLiteral("Ordolin"), text); };

    m_frame = ImportWizardFrame::Build_Frame(
        this, {QStringLiteral("Dosya Seçimi"), QStringLiteral("Aktarım Kontrolü"), QStringLiteral("Aktarım !")},
        QStringLiteral("Lütfen aktarmak istediğiniz müşteri kayıtlarının bulunduğu vCard dosyasının yolunu belirtin ve "
                       "\"İleri >>\" butonuna tıklayın."),
        QStringLiteral("vCard Dosyaları (*.vcf *.VCF)"));
    connect(m_frame.next, &QPushButton::clicked, this, &FormImport4::Next_Step);
    connect(m_frame.import, &QPushButton::clicked, this, &FormImport4::Import_Records);
    ImportWizardFrame::Show_Step(m_frame.stepLabels, 0);

    m_grid = ImportWizardFrame::Add_Preview_Page(
        this, m_frame.pages,
        QStringLiteral("vCard dosyası başarı ile okundu ve eklenecek kayıtlar aşağıda listelendi. İşleme girmesini istemediğiniz "
                       "satırları tıklayarak kaydı kapsam dışı bırakabilirsiniz."),
        [this](int r) { flip(r); });

}

void FormImport4::Next_Step()
{
    if (m_step != 0)
        return;
    // The reader lambda returns only success or failure; the cards leave through this local, so
    // the members stay untouched and the dialog remains on the file page when reading fails.
    std::optional<QList<FormImport4Logic::Card>> cards;
    const auto read = [&cards](QFile& file, ImportLimits::Refusal* refusal) {
        cards = FormImport4Logic::Read_VCard(file, refusal);
        return cards.has_value();
    };
    if (!ImportWizardFrame::Read_Source(m_frame.path->text(), Show_Error, read,
                                        QStringLiteral("Dosya bir vCard dosyası olarak okunamadı: içinde eksiksiz bir kart "
                                                       "(BEGIN:VCARD … END:VCARD) bulunmuyor.")))
        return;
    m_cards = *cards;
    m_step = 1;
    m_frame.pages->setCurrentIndex(1);
    ImportWizardFrame::Show_Step(m_frame.stepLabels, m_step);
    Show_VCard_Records();
    m_frame.next->setEnabled(false);
    m_frame.import->setEnabled(true);
}

// Rebuilds the grid and the marks from m_cards, which must be set before the call.
void FormImport4::Show_VCard_Records()
{
    m_grid->hide();
    // Clearing also drops the header texts, so they are set again below.
    m_grid->clear();
    m_grid->setColumnCount(15);
    QStringList headers;
    for (const char* h : kHeaders)
        headers << QString::fromUtf8(h);
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->setRowCount(int(m_cards.size()));
    m_included.clear();
    for (int r = 0; r < m_cards.size(); ++r) {
        const FormImport4Logic::Card& card = m_cards[r];
        QStringList values{card.name, card.addresses.value(0), card.addresses.value(1), card.email};
        for (int n = 0; n < FormImport4Logic::kNumbers; ++n)
            values << card.numbers.value(n);
        values << card.note;
        m_grid->setItem(r, 0, new QTableWidgetItem);
        for (int c = 0; c < values.size(); ++c)
            m_grid->setItem(r, c + 1, new QTableWidgetItem(FormImport4Logic::Clean_VCard_Value(values[c])));
        // A field longer than its column is shown as it will be stored, marked.
        const std::pair<int, int> cutColumns[] = {{FormImport4Logic::Cut_Name, 1}, {FormImport4Logic::Cut_Address, 2},
                                                  {FormImport4Logic::Cut_Directions, 3}, {FormImport4Logic::Cut_EMail, 4},
                                                  {FormImport4Logic::Cut_Note, int(values.size())}};
        // card.cut is a set of bits, so one card can have several cells coloured. Column numbers
        // are one above the index in values because column 0 holds the mark; the note comes last,
        // so with eight numbers there are 13 values and it sits in column 13.
        for (const auto& [field, column] : cutColumns)
            if (card.cut & field) {
                QTableWidgetItem* item = m_grid->item(r, column);
                item->setBackground(QColor(255, 236, 179));
                item->setToolTip(QStringLiteral("Alan sütununa sığmayacak kadar uzun: kısaltılarak aktarılacak."));
            }
        // A card without a name cannot be taken in: every list would show its customer blank.
        if (!FormImport4Logic::Named(card))
            m_grid->item(r, 1)->setToolTip(QStringLiteral("Adı / Ünvanı boş olan kart aktarılmaz."));
        // The mark must be appended before showMark(r) reads it. Read_VCard sets include from
        // Named, so a card without a name starts left out.
        m_included << card.include;
        showMark(r);
    }
    m_grid->resizeColumnsToContents();
    m_grid->setColumnWidth(0, 22);
    m_grid->show();
}

void FormImport4::flip(int row)
{
    // The range test comes first because it protects the m_cards index; refusing unnamed cards
    // here keeps them out for good.
    if (row < 0 || row >= m_included.size() || !FormImport4Logic::Named(m_cards[row]))
        return;
    m_included[row] = !m_included[row];
    showMark(row);
}

void FormImport4::showMark(int row)
{
    ImportWizardFrame::Show_Row_Mark(m_grid, row, m_included[row]);
}

void FormImport4::Import_Records()
{
    if (m_step != 1)
        return;
    QList<FormImport4Logic::Card> chosen;
    for (int r = 0; r < m_cards.size(); ++r)
        if (m_included.value(r))
            chosen << m_cards[r];
    FormImport4Logic::Import_Result result;
    // The import runs on this thread and blocks it. A DbError comes back in the result instead of
    // being thrown, so the cursor and the dialog are restored before either box appears.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    result = m_logic.Import_Records(chosen);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    if (!result.ok) {
        Show_Error(QStringLiteral("Aktarım yapılamadı, hiçbir kayıt yazılmadı:\r\n") + result.detail);
        // The step and the marks are kept, so the import can be tried again.
        return;
    }
    // The second figure is every card not written, whether unmarked or skipped by the logic
    // because its key was taken: 10 cards with 3 unmarked and 1 skipped give 6 and 4.
    Show_Info(ImportWizardFrame::Import_Summary(result.customers, int(m_cards.size()) - result.customers,
                                                QStringLiteral("Kaydedilen telefon numarası: %1.").arg(result.numbers)));
    accept();
}
