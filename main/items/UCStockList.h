#pragma once

#include "StockListLogic.h"

#include <QWidget>
#include <memory>

class QLabel;
class QTreeWidget;
struct PravikContext;
class UCStockEdit;

// The stock panel's page: the fiches of a date range or of a search above, the fiche editor
// below; the list loads the fiche clicked, follows what the editor saves and deletes, pages it
// with its arrows and runs its searches. Built standalone on the program's context.
class UCStockList : public QWidget
{
    Q_OBJECT
public:
    explicit UCStockList(PravikContext& ctx, QWidget* parent = nullptr);
    ~UCStockList() override;

    bool OnEditMode() const;
    void DisposeControl();
    void BuildControls();
    int QuerySaveChanges();
    void SwitchToMe();
    // Lists fiches (see StockListLogic::Prepare_Stock_List) and loads the current one.
    void Prepare_Stock_List(int index, QDate from = StockListLogic::kNoDate, QDate to = StockListLogic::kNoDate,
                            long locate = -1, const QString& search = {});
    // Opens the waybill (0) or invoice (1) wizard.
    void DumpInvoice(int type);

    StockListLogic& logic() { return *m_logic; }
    UCStockEdit* editor() const { return m_editor; }
    QTreeWidget* list() const { return m_list; }
    QLabel* countLabel() const { return m_count; }
    QLabel* headingLabel() const { return m_heading; }

signals:
    void StockSelected(const QString& key);
    void NewStockAdded(long key);
    void StockUpdated(long key);
    void StockDeleted(long key);

private:
    void showRows();
    void selectCurrent();
    void loadCurrent();

    PravikContext& m_ctx;
    std::unique_ptr<StockListLogic> m_logic;
    QLabel* m_heading;
    QLabel* m_count;
    QTreeWidget* m_list;
    UCStockEdit* m_editor;
    bool m_filling = false;
};
