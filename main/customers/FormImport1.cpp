/*
 * Turns the results of the import logic into the Turkish texts of the wizard, which calls in
 * through three overrides. The mapping is judged first, then the sheet becomes records that are
 * checked in place, and last the checked records are written. The logic answers with enum values
 * and counts; the wording is chosen here. A database error in the check is caught here, while one
 * in the import arrives as a failure value.
 */
#include "FormImport1.h"

#include "DbError.h"

FormImport1::FormImport1(Database& db, QWidget* parent)
    : ImportWizardFrame(QStringLiteral("Excel Tablosundan Kişi / Müşteri Bilgisi Aktarımı"),
                        QStringLiteral("Lütfen aktarmak istediğiniz müşteri kayıtlarının bulunduğu Excel tablosunun yolunu "
                                       "belirtin ve \"Ileri >>\" butonuna tıklayın."),
                        parent),
      m_logic(db)
{
    setFields(FormImport1Logic::Field_Captions());
}

QString FormImport1::Row_Note(const FormImport1Logic::Row_Check& check)
{
    using P = FormImport1Logic::Row_Problem;
    // Problems that concern no single field carry field -1, for which value() gives an empty
    // caption instead of reading outside the list.
    const QString caption = FormImport1Logic::Field_Captions().value(check.field);
    switch (check.problem) {
    case P::None: return QString();
    case P::Code_Exists: return QStringLiteral("Bu hesap kodu zaten kayıtlarınızda mevcut.");
    case P::Duplicate_Code: return QStringLiteral("Mükerrer Kod. Bu Hesap Kodu farklı satırlarda da kullanılmış.");
    case P::Blank_Code: return QStringLiteral("Hesap Kodu bilgisi tanımsız.");
    case P::Blank_Name: return QStringLiteral("Ünvan (İsim) bilgisi tanımsız.");
    case P::Balance_Not_Number: return QStringLiteral("'%1' bilgisi geçerli bir sayı değil.").arg(caption);
    case P::Text_Too_Long:
        return QStringLiteral("'%1' bilgisi en fazla %2 karakter olabilir.").arg(caption).arg(check.limit);
    }
    return QString();
}

// An empty text stands for a mapping that passed.
QString FormImport1::mappingMessage(const QList<int>& mapping) const
{
    switch (FormImport1Logic::Check_Field_Mapping(mapping)) {
    case FormImport1Logic::Mapping_Check::Passed: return QString();
    case FormImport1Logic::Mapping_Check::Nothing_Mapped:
        return QStringLiteral("Hiç bir eşleştirme yapılmadı\r\nAktarım işlemi için lütfen tablo sütunları ile aktarım alanlarını "
                              "eşleştirin");
    case FormImport1Logic::Mapping_Check::Code_Not_Mapped:
        return QStringLiteral("'Hesap Kodu' bilgisi anahtar alandır ve mutlaka eşleştirilmelidir.");
    case FormImport1Logic::Mapping_Check::Name_Not_Mapped:
        return QStringLiteral("'Adı Soyadı / Ünvanı' bilgisi anahtar alandır ve mutlaka eşleştirilmelidir.");
    }
    return QString();
}

ImportWizardFrame::Checked FormImport1::checkRows(const QList<QStringList>& sheet, const QList<int>& mapping)
{
    Checked out;
    // Check_Data works on this very list, so the records handed on hold the cleaned codes and
    // normalised numbers, not the raw cells.
    out.records = FormImport1Logic::Records(sheet, mapping);
    QList<FormImport1Logic::Row_Check> checks;
    try {
        out.passed = m_logic.Check_Data(out.records, mapping, checks);
    } catch (const DbError& e) {
        Show_Error(QStringLiteral("Kayıtlar denetlenemedi:\r\n") + e.message());
        out.passed = false;
    }
    // Check_Data sizes its list before it queries the database, so a failed lookup still yields
    // one note per record, all of them empty.
    for (const FormImport1Logic::Row_Check& check : checks)
        out.notes << Row_Note(check);
    return out;
}

ImportWizardFrame::Import_Outcome FormImport1::importRecords(const QList<QStringList>& records)
{
    const FormImport1Logic::Import_Result result = m_logic.Import_Records(records);
    switch (result.failure) {
    case FormImport1Logic::Import_Failure::None:
        // Records are left out when their key is already taken. With 10 records and 9 customers
        // written, the summary gets 9 and 1.
        return {QString(), Import_Summary(result.customers, int(records.size()) - result.customers,
                                          QStringLiteral("Kaydedilen telefon numarası: %1.").arg(result.numbers))};
    // The codes passed the check earlier, so a hit here was stored between the check and the
    // import.
    case FormImport1Logic::Import_Failure::Code_Exists:
        return {QStringLiteral("'%1' hesap kodu bu arada başka bir bilgisayardan kaydedilmiş. Aktarım yapılmadı, hiçbir kayıt "
                              "yazılmadı.")
                    .arg(result.code)};
    case FormImport1Logic::Import_Failure::Database:
        return {QStringLiteral("Aktarım yapılamadı, hiçbir kayıt yazılmadı:\r\n") + result.detail};
    }
    return {};
}
