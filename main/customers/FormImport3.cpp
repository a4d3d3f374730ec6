/*
 * Adds the product-specific parts to the generic import wizard: two mode buttons, the field
 * captions, the messages and the calls into m_logic. The chosen mode decides which fields can be
 * mapped and what the check expects of each code. checkRows cleans the records and fills m_keys,
 * and importRecords combines those keys with the records by row index, so it has to run after a
 * check and on records in the same order.
 */
#include "FormImport3.h"

#include "DbError.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

FormImport3::FormImport3(Database& db, const QString& unitsLegend, int unitCount, QWidget* parent)
    : ImportWizardFrame(QStringLiteral("Excel Tablosundan Ürün Bilgisi Aktarımı"),
                        QStringLiteral("Lütfen aktarmak istediğiniz ürün bilgilerinin kayıtlı bulunduğu Excel tablosunun yolunu "
                                       "belirtin ve \"Ileri >>\" butonuna tıklayın."),
                        parent),
      m_logic(db, unitCount), m_unitsLegend(unitsLegend)
{
    QWidget* page0 = pathBox()->parentWidget();
    auto* layout = qobject_cast<QBoxLayout*>(page0->layout());
    m_add = new QRadioButton(QStringLiteral("Yeni Ürün Ekle"), page0);
    // Both buttons have the same parent, so Qt makes them exclusive: checking one unchecks the
    // other.
    m_update = new QRadioButton(QStringLiteral("Ürün Fiyatlarını Güncelle"), page0);
    // Below the path box, above the closing stretch.
    layout->insertWidget(layout->count() - 1, m_add);
    // count() is read again after the first insertion, so this button lands below m_add and still
    // above the last layout item.
    layout->insertWidget(layout->count() - 1, m_update);
    connect(m_add, &QRadioButton::clicked, this, [this] { chooseMode(FormImport3Logic::Mode::Add); });
    connect(m_update, &QRadioButton::clicked, this, [this] { chooseMode(FormImport3Logic::Mode::Update); });
    m_add->setChecked(true);
    // setChecked does not emit clicked, so the initial fields have to be set by hand to match the
    // checked button.
    chooseMode(FormImport3Logic::Mode::Add);
}

// The buttons themselves hold the mode. No separate member exists that could disagree with what is
// shown.
FormImport3Logic::Mode FormImport3::mode() const
{
    return m_update->isChecked() ? FormImport3Logic::Mode::Update : FormImport3Logic::Mode::Add;
}

QRadioButton* FormImport3::modeButton(FormImport3Logic::Mode mode) const
{
    return mode == FormImport3Logic::Mode::Update ? m_update : m_add;
}

// Replaces the list of mappable fields. Add mode offers everything Update offers, followed by the
// VAT, unit and deposit fields.
void FormImport3::chooseMode(FormImport3Logic::Mode mode)
{
    setFields(FormImport3Logic::Field_Captions(mode, m_unitsLegend));
}

// Gives the text for one row's problem, empty when there is none. It is static, so it depends on
// the check result alone.
QString FormImport3::Row_Note(const FormImport3Logic::Row_Check& check)
{
    using P = FormImport3Logic::Row_Problem;
    switch (check.problem) {
    case P::None: return QString();
    case P::Code_Exists: return QStringLiteral("Ürün kayıtlarınızda zaten mevcut!");
    case P::Code_Unknown: return QStringLiteral("Kayıtlarınızda bu kodda bir ürün yok!");
    case P::Blank_Code: return QStringLiteral("Hatalı Kod. ürün Kodu Boş Olamaz");
    case P::Duplicate_Code: return QStringLiteral("Mükerrer Kod. Bu Hesap Kodu farklı satırlarda da kullanılmış.");
    case P::Blank_Description: return QStringLiteral("Ürün tanımı bilgisi geçersiz.");
    case P::VAT_Out_Of_Range: return QStringLiteral("'Kdv Oranı' bilgisi geçerli bir oran değil.");
    case P::Unit_Unknown: return QStringLiteral("'Birimi' bilgisi tanımlı bir birim değil.");
    case P::Unit_Not_Number: return QStringLiteral("'Birimi' bilgisi bir sayı değil; birimin numarasını yazın.");
    case P::Price_Out_Of_Range:
        // The Update captions are enough here, because only the code, description and price fields
        // carry an index and these have the same position in both modes. For the second price
        // field this gives "Fiyat #2".
        return QStringLiteral("'%1' bilgisi geçerli bir fiyat değil.")
            .arg(FormImport3Logic::Field_Captions(FormImport3Logic::Mode::Update, QString()).value(check.field));
    case P::Text_Too_Long:
        return QStringLiteral("'%1' bilgisi en fazla %2 karakter olabilir.")
            .arg(FormImport3Logic::Field_Captions(FormImport3Logic::Mode::Update, QString()).value(check.field))
            .arg(check.limit);
    }
    return QString();
}

// An empty result means the mapping is accepted; any other text names the first requirement that
// is not met.
QString FormImport3::mappingMessage(const QList<int>& mapping) const
{
    switch (FormImport3Logic::Check_Field_Mapping(mapping)) {
    case FormImport3Logic::Mapping_Check::Passed: return QString();
    case FormImport3Logic::Mapping_Check::Nothing_Mapped:
        return QStringLiteral("Hiç bir eşleştirme yapılmadı\r\nAktarım işlemi için lütfen tablo sütunları ile aktarım alanlarını "
                              "eşleştirin");
    case FormImport3Logic::Mapping_Check::Code_Not_Mapped:
        return QStringLiteral("'Ürün Kodu' bilgisi anahtar alandır ve mutlaka eşleştirilmelidir.");
    case FormImport3Logic::Mapping_Check::Name_Not_Mapped:
        return QStringLiteral("'Ürün Tanımı' bilgisi anahtar alandır ve mutlaka eşleştirilmelidir.");
    }
    return QString();
}

ImportWizardFrame::Checked FormImport3::checkRows(const QList<QStringList>& sheet, const QList<int>& mapping)
{
    // The mode is fixed from here on.
    m_add->setEnabled(false);
    m_update->setEnabled(false);
    Checked out;
    out.records = FormImport3Logic::Records(sheet, mapping);
    QList<FormImport3Logic::Row_Check> checks;
    try {
        // Check_Data changes out.records in place, so the codes returned to the wizard are the
        // cleaned ones that were looked up. It also refills m_keys with one entry per record.
        out.passed = m_logic.Check_Data(mode(), out.records, mapping, checks, m_keys);
    } catch (const DbError& e) {
        // A database error counts as a failed check. Check_Data sizes the check list before its
        // first query, so the loop below still makes one note per record.
        Show_Error(QStringLiteral("Kayıtlar denetlenemedi:\r\n") + e.message());
        out.passed = false;
    }
    for (const FormImport3Logic::Row_Check& check : checks)
        out.notes << Row_Note(check);
    return out;
}

// Builds typed items from the checked records and turns the outcome into the wizard's pair of
// texts: the first is the error and the second the summary.
ImportWizardFrame::Import_Outcome FormImport3::importRecords(const QList<QStringList>& records)
{
    const FormImport3Logic::Import_Result result =
        m_logic.Import_Records(FormImport3Logic::Fill_Import_Records(records, mapping(), m_keys));
    switch (result.failure) {
    case FormImport3Logic::Import_Failure::None: {
        const int written = result.added + result.updated;
        // An empty first text marks success. With 20 records, 15 added and 3 updated, the summary
        // gets 18 written and 2 not written.
        return {QString(), Import_Summary(written, int(records.size()) - written,
                                          QStringLiteral("Eklenen ürün: %1, güncellenen ürün: %2.").arg(result.added).arg(result.updated))};
    }
    case FormImport3Logic::Import_Failure::Code_Exists:
        // Only the error is set, so the summary keeps its default.
        return {QStringLiteral("'%1' ürün kodu bu arada başka bir bilgisayardan kaydedilmiş. Aktarım yapılmadı, hiçbir kayıt "
                              "yazılmadı.")
                    .arg(result.code)};
    case FormImport3Logic::Import_Failure::Database:
        return {QStringLiteral("Aktarım yapılamadı, hiçbir kayıt yazılmadı:\r\n") + result.detail};
    }
    return {};
}
