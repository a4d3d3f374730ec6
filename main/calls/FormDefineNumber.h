#pragma once

#include "CustomerCardLogic.h"
#include "DefineNumberLogic.h"
#include "ModuleDBTreeSelector.h"

#include <QWidget>
#include <memory>
#include <vector>

struct PravikContext;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class UCCustomerEdit;
class UCCustomerSelector;

// The window of a call whose number belongs to no customer or to several: the operator adds
// the number to an existing customer, makes a new customer card with it, or picks which of
// the number's customers called. Top-most, one per call; closing it frees its registry slot.
class FormDefineNumber : public QWidget
{
    Q_OBJECT
public:
    struct Setup {
        CustomerCardLogic::Environment Card;
        const ModuleDBTreeSelector::Code_Tree_Caches* Code_Trees = nullptr;
        DefineNumberLogic::Host Host;
    };
    // The card's settings in the running program: the profile's masks, address completion,
    // the Turkish locale, the code trees and the customer count of `ctx`, which outlives the
    // window. The routing entry and the host's hooks are the host's to set.
    static Setup Setup_Of(PravikContext& ctx);

    FormDefineNumber(ModuleCallManuplate::Intake& intake, Setup setup, QWidget* parent = nullptr);
    ~FormDefineNumber() override;

    void Set_Parameter(long call, int slot, bool commonNumber);

    DefineNumberLogic& logic() { return m_logic; }
    // The choice rows shown, in order.
    const std::vector<QPushButton*>& rows() const { return m_rows; }
    QToolButton* backButton() const { return m_back; }
    UCCustomerSelector* picker() const { return m_picker; }
    UCCustomerEdit* card() const { return m_card; }
    QPushButton* saveExistingButton() const { return m_saveExisting; }
    QPushButton* saveNewButton() const { return m_saveNew; }
    QLabel* headingLabel() const { return m_heading; }
    // The page shown: 0 the choices, 1 the existing-customer panel, 2 the new-customer panel.
    int page() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void choose(int index);
    void back();
    void saveExisting();
    void saveNew();

    ModuleCallManuplate::Intake& m_intake;
    Setup m_setup;
    DefineNumberLogic m_logic;
    std::unique_ptr<CustomerCardLogic> m_numberCheck;
    QLabel* m_heading;
    QLabel* m_number;
    QLabel* m_explanation;
    QToolButton* m_back;
    QStackedWidget* m_pages;
    QVBoxLayout* m_rowLayout;
    std::vector<QPushButton*> m_rows;
    UCCustomerSelector* m_picker;
    UCCustomerEdit* m_card;
    QPushButton* m_saveExisting;
    QPushButton* m_saveNew;
};
