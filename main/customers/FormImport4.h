#pragma once

#include "FormImport4Logic.h"
#include "ImportWizardFrame.h"

#include <QDialog>
#include <functional>

class Database;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "vCard (.vcf) Deseninden Kişi / Müşteri Bilgisi Aktarımı": the file page, then a preview of
// the cards where a click on a row leaves it out or takes it in again (a card without a name
// stays out); "Aktar !" writes the included cards as new customers. Failures are shown in a box and write nothing. GUI thread.
class FormImport4 : public QDialog
{
    Q_OBJECT
public:
    explicit FormImport4(Database& db, QWidget* parent = nullptr);

    // The error boxes (text); tests catch them.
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
    void Show_VCard_Records();
    void flip(int row);
    void showMark(int row);

    FormImport4Logic m_logic;
    int m_step = 0;
    QList<FormImport4Logic::Card> m_cards;
    QList<bool> m_included;
    ImportWizardFrame::Frame_Parts m_frame;
    QTableWidget* m_grid = nullptr;
};
