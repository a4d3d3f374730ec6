#pragma once

#include "FormImport3Logic.h"
#include "ImportWizardFrame.h"

class Database;
class QRadioButton;

// "Excel Tablosundan Ürün Bilgisi Aktarımı": new items, or the descriptions and prices of
// stored items, from the first sheet of a workbook or a CSV file. An import that fails writes
// nothing and says why.
class FormImport3 : public ImportWizardFrame
{
    Q_OBJECT
public:
    // `unitsLegend` and `unitCount`: the units of the localisation profile.
    FormImport3(Database& db, const QString& unitsLegend, int unitCount, QWidget* parent = nullptr);

    static QString Row_Note(const FormImport3Logic::Row_Check& check);

    FormImport3Logic::Mode mode() const;
    QRadioButton* modeButton(FormImport3Logic::Mode mode) const;

protected:
    QString mappingMessage(const QList<int>& mapping) const override;
    Checked checkRows(const QList<QStringList>& sheet, const QList<int>& mapping) override;
    Import_Outcome importRecords(const QList<QStringList>& records) override;

private:
    void chooseMode(FormImport3Logic::Mode mode);

    FormImport3Logic m_logic;
    QString m_unitsLegend;
    QRadioButton* m_add = nullptr;
    QRadioButton* m_update = nullptr;
    QList<long> m_keys;
};
