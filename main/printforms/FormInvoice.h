#pragma once

#include "InvoiceWizardLogic.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

class Database;
class FormPrintPreview;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeWidget;
class UCCustomerSelector;

// The invoice and waybill wizard: the customer's fiches with ticks, their lines merged item by
// item, the document number and the way on to the print preview. When "Yazdır" has a printer,
// the fiches the document covers are checked and locked and the number written into them
// before the document is sent, all in one transaction; a fiche deleted or changed meanwhile
// stops the print, with a message.
class FormInvoice : public QWidget
{
    Q_OBJECT
public:
    // Makes the (not yet prepared) print preview; the wizard shows it.
    using Preview_Factory = std::function<FormPrintPreview*(QWidget* parent)>;
    FormInvoice(Database& db, const ModuleLocalization::Localization& profile, std::array<QString, 16> typeNames,
                Preview_Factory preview, QWidget* parent = nullptr);
    ~FormInvoice() override;

    void Set_Type(int mode);
    void Prepare_List();
    // The selector's selection of a customer.
    void Customer_Selected(long customer);

    // Error messages; a message box unless replaced.
    std::function<void(const QString&)> Show_Message;

    int mode() const { return m_mode; }
    const InvoiceWizard::Merge_Result& merged() const { return m_merged; }
    UCCustomerSelector* customerSelector() const { return m_selector; }
    QLabel* addressLabel(int i) const { return m_labels[size_t(i)]; }
    QLineEdit* numberBox() const { return m_number; }
    QLabel* numberLabel() const { return m_numberLabel; }
    QRadioButton* option(int i) const { return m_options[size_t(i)]; }
    QTreeWidget* fiches() const { return m_list; }
    QTableWidget* grid() const { return m_grid; }
    QPushButton* nextButton() const { return m_next; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void optionClicked();
    void mergeTicked();
    void showMerged();
    void writeHeader();
    void goOn();
    std::vector<long> tickedFiches() const;
    // The preview's guard around sending the document.
    bool numberAndPrint(QPointer<FormPrintPreview> preview, const std::function<bool()>& send);

    Database& m_db;
    const ModuleLocalization::Localization& m_profile;
    std::array<QString, 16> m_typeNames;
    Preview_Factory m_preview;
    int m_mode = InvoiceWizard::kWaybill;
    long m_customer = 0;
    InvoiceWizard::Merge_Result m_merged;
    // What the document being printed covers.
    std::vector<long> m_printedFiches;
    QString m_printedNumber;
    std::vector<QString> m_printedNumbers; // of the mode, on each fiche when the preview was made
    InvoiceWizard::Merge_Result m_printedMerge;
    bool m_filling = false;

    UCCustomerSelector* m_selector;
    std::array<QLabel*, 3> m_labels{};
    QLabel* m_numberLabel;
    QLineEdit* m_number;
    std::array<QRadioButton*, 2> m_options{};
    QTreeWidget* m_list;
    QTableWidget* m_grid;
    QPushButton* m_next;
};
