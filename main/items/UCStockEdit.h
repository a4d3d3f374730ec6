#pragma once

#include "StockEditLogic.h"

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
struct PravikContext;
class UCCustomerSelector;
class UCItemSelector;
class UCStockDetail;

// The stock fiche editor: date, waybill and invoice boxes, the type list, the account picker,
// the warehouse lists, the total, the lines grid with the item picker beside it, and the
// command buttons. Everything it decides is asked of StockEditLogic; the window moves values
// between its fields and the logic and raises the host's events. Built standalone on the
// program's context, so that the stock panel can host it.
class UCStockEdit : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 1000;

    explicit UCStockEdit(PravikContext& ctx, QWidget* parent = nullptr);
    ~UCStockEdit() override;

    // A Yes/No(/Cancel) question (title, text, with cancel) answered 6, 7 or 2; a message
    // box unless a host or test sets another.
    void setQuestionHandler(std::function<int(const QString&, const QString&, bool)> ask);
    // Shows a refusal or failure (title, text); a message box unless set otherwise.
    void setMessageHandler(std::function<void(const QString&, const QString&)> show) { m_show = std::move(show); }
    // Where the books' customer events go once a change commits (the main window's router).
    void setRouting(std::function<void(int, long, int, int)> route) { m_route = std::move(route); }

    bool OnEditMode() const { return m_logic->OnEditMode(); }
    void Build_Controls();
    void Init_FormFields();
    void Load_Stock(long key);
    // Saves the fiche shown; false when the save failed or was refused.
    bool Save_Stock();
    void Delete_Stock_Record();
    // -1 nothing changed; else the answer (6 saved, 7, 2 Cancel).
    int QuerySaveChanges();
    void SwitchToMe();
    void Start_New_Fiche();

    StockEditLogic& logic() { return *m_logic; }
    QLineEdit* dateBox() const { return m_date; }
    QLineEdit* wayBillBox() const { return m_wayBill; }
    QLineEdit* invoiceBox() const { return m_invoice; }
    QComboBox* typeList() const { return m_type; }
    QComboBox* warehouseList(int index) const { return index == 0 ? m_warehouse1 : m_warehouse2; }
    UCCustomerSelector* accountPicker() const { return m_account; }
    UCStockDetail* linesGrid() const { return m_detail; }
    UCItemSelector* itemPicker() const { return m_picker; }
    QLabel* totalLabel() const { return m_total; }
    QLabel* hintLabel() const { return m_hint; }
    QToolButton* headingButton() const { return m_heading; }
    QLineEdit* searchBox() const { return m_search; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* saveNewButton() const { return m_saveNew; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void LastRecordChanged(long key);
    void NewRecordAdded(long key);
    void StockDeleted(long key);
    void RequestNext();
    void RequestPrevious();
    void SearchTermChange(const QString& text);

private:
    // The bands top to bottom: the bar of commands, the fiche's header, its lines with the item
    // list; then each band's connections.
    QHBoxLayout* buildTopBar();
    void buildHeader();
    void buildDetail();
    void connectTopBar();
    void connectHeader();
    void connectDetail();
    void changed();
    void typePicked();
    void applyType(int type);
    void showHeader();
    void readHeader();
    void showState();
    void showHint();
    void dateEdited();
    void cancel();
    bool askToSave(const QString& first);

    PravikContext& m_ctx;
    std::unique_ptr<StockEditLogic> m_logic;
    bool m_filling = false;
    bool m_built = false;
    std::function<int(const QString&, const QString&, bool)> m_ask;
    std::function<void(const QString&, const QString&)> m_show;
    std::function<void(int, long, int, int)> m_route;

    QToolButton* m_heading;
    QToolButton* m_searchButton;
    QLineEdit* m_search;
    QTimer* m_searchTimer;
    QWidget* m_header;
    QLabel* m_hint;
    QLineEdit* m_date;
    QLineEdit* m_wayBill;
    QLineEdit* m_invoice;
    QComboBox* m_type;
    QComboBox* m_salesType;
    QLabel* m_accountCaption;
    UCCustomerSelector* m_account;
    QLabel* m_warehouse1Caption;
    QComboBox* m_warehouse1;
    QLabel* m_warehouse2Caption;
    QComboBox* m_warehouse2;
    QLabel* m_total;
    UCStockDetail* m_detail;
    UCItemSelector* m_picker;
    QPushButton* m_new;
    QPushButton* m_delete;
    QPushButton* m_save;
    QPushButton* m_saveNew;
    QPushButton* m_cancel;
    QToolButton* m_previous;
    QToolButton* m_next;
};
