#pragma once

#include "FormImport1Logic.h"
#include "ImportWizardFrame.h"

class Database;

// "Excel Tablosundan Kişi / Müşteri Bilgisi Aktarımı": customers and their numbers from the
// first sheet of a workbook or a CSV file. Database failures of the check and the import are
// shown in a box; an import that fails writes nothing.
class FormImport1 : public ImportWizardFrame
{
    Q_OBJECT
public:
    explicit FormImport1(Database& db, QWidget* parent = nullptr);

    // The note of a row in the check grid.
    static QString Row_Note(const FormImport1Logic::Row_Check& check);

protected:
    QString mappingMessage(const QList<int>& mapping) const override;
    Checked checkRows(const QList<QStringList>& sheet, const QList<int>& mapping) override;
    Import_Outcome importRecords(const QList<QStringList>& records) override;

private:
    FormImport1Logic m_logic;
};
