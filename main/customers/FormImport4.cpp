#include "FormImport4.h"

#include "ImportWizardFrame.h"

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

namespace {

const char* const kHeaders[] = {"S",         "Adı / Ünvanı", "Açık Adres", "Adres Tarifi", "E-Posta Adresi",
                                "Telefon 1", "Telefon 2",    "Telefon 3",  "Telefon 4",    "Telefon 5",
                                "Telefon 6", "Telefon 7",    "Telefon 8",  "Notlar",       ""};

} // namespace

FormImport4::FormImport4(Database& db, QWidget* parent) : QDialog(parent), m_logic(db)
{
    setWindowTitle(QStringLiteral("vCard (.vcf) Deseninden Kişi / Müşteri Bilgisi Aktarımı"));
    Show_Error = [this](const QString& text) { QMessageBox::critical(this, QStringLiteral("Ordolin"), text); };

    m_frame = ImportWizardFrame::Build_Frame(
        this, {QStringLiteral("Dosya Seçimi"), QStringLiteral("Aktarım Kontrolü"), QStringLiteral("Aktarım !")},
        QStringLiteral("Lütfen aktarmak istediğiniz müşteri kayıtlarının bulunduğu vCard dosyasının yolunu belirtin ve "
                       "\"İleri >>\" butonuna tıklayın."),
        QStringLiteral("vCard Dosyaları (*.vcf *.VCF)"));
    connect(m_frame.next, &QPushButton::clicked, this, &FormImport4::Next_Step);
    connect(m_frame.import, &QPushButton::clicked, this, &FormImport4::Import_Records);
    ImportWizardFrame::Show_Step(m_frame.stepLabels, 0);

    auto* page1 = new QWidget(m_frame.pages);
    auto* l1 = new QVBoxLayout(page1);
    auto* text1 = new QLabel(QStringLiteral("vCard dosyası başarı ile okundu ve eklenecek kayıtlar aşağıda listelendi. İşleme "
                                            "girmesini istemediğiniz satırları tıklayarak kaydı kapsam dışı bırakabilirsiniz."),
                             page1);
    text1->setWordWrap(true);
    l1->addWidget(text1);
    m_grid = new QTableWidget(page1);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->verticalHeader()->hide();
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int r, int) { flip(r); });
    l1->addWidget(m_grid, 1);
    m_frame.pages->addWidget(page1);

}

void FormImport4::Next_Step()
{
    if (m_step != 0)
        return;
    QFile f(m_frame.path->text());
    if (m_frame.path->text().isEmpty() || !f.open(QIODevice::ReadOnly)) {
        Show_Error(QStringLiteral("Dosya bulunamadı.\r\nLütfen dosya adını kontrol edin."));
        return;
    }
    const std::optional<QList<FormImport4Logic::Card>> cards = FormImport4Logic::Read_VCard(f.readAll());
    if (!cards) {
        Show_Error(QStringLiteral("Dosya bir vCard dosyası olarak okunamadı: içinde eksiksiz bir kart (BEGIN:VCARD … END:VCARD) "
                                  "bulunmuyor."));
        return;
    }
    m_cards = *cards;
    m_step = 1;
    m_frame.pages->setCurrentIndex(1);
    ImportWizardFrame::Show_Step(m_frame.stepLabels, m_step);
    Show_VCard_Records();
    m_frame.next->setEnabled(false);
    m_frame.import->setEnabled(true);
}

void FormImport4::Show_VCard_Records()
{
    m_grid->hide();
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
        m_included << card.include;
        showMark(r);
    }
    m_grid->resizeColumnsToContents();
    m_grid->setColumnWidth(0, 22);
    m_grid->show();
}

void FormImport4::flip(int row)
{
    if (row < 0 || row >= m_included.size())
        return;
    m_included[row] = !m_included[row];
    showMark(row);
}

void FormImport4::showMark(int row)
{
    m_grid->item(row, 0)->setIcon(style()->standardIcon(m_included[row] ? QStyle::SP_DialogApplyButton
                                                                        : QStyle::SP_DialogCancelButton));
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
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    result = m_logic.Import_Records(chosen);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    if (!result.ok) {
        Show_Error(QStringLiteral("Aktarım yapılamadı, hiçbir kayıt yazılmadı:\r\n") + result.detail);
        return;
    }
    accept();
}
