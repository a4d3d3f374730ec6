#pragma once

#include "FormImport2Logic.h"
#include "ImportWizardFrame.h"

#include <QDialog>
#include <functional>

class Database;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Logo (Go/Tiger/Unity) XML Deseninden Kişi / Müşteri Bilgisi Aktarımı": the file page, then
// a preview of the accounts to add or update where a click on a row leaves it out or takes it
// in again; "Aktar !" writes the included accounts. A repeated new code is left out. Failures
// are shown in a box and write nothing. GUI thread.
class FormImport2 : public QDialog
{
    Q_OBJECT
public:
    explicit FormImport2(Database& db, QWidget* parent = nullptr);

    // The error boxes and the list of numbers that found no slot (text); tests catch them.
    std::function<void(const QString&)> Show_Error;
    std::function<void(const QString&)> Show_Info;

    int step() const { return m_step; }
    QLineEdit* pathBox() const { return m_frame.path; }
    QTableWidget* previewGrid() const { return m_grid; }
    QPushButton* nextButton() const { return m_frame.next; }
    QPushButton* importButton() const { return m_frame.import; }
    bool included(int row) const { return m_included.value(row); }

    void Next_Step();
    void Import_Records();

private:
    void Read_Xml_File(const QList<FormImport2Logic::Account>& accounts);
    void flip(int row);
    void showMark(int row);

    FormImport2Logic m_logic;
    int m_step = 0;
    QList<FormImport2Logic::Account> m_accounts;
    QList<FormImport2Logic::Planned> m_plan;
    QList<bool> m_included;
    ImportWizardFrame::Frame_Parts m_frame;
    QTableWidget* m_grid = nullptr;
};
