#pragma once

#include "CaseListLogic.h"
#include "DateRangeLogic.h"

#include <QWidget>
#include <array>
#include <functional>

class Database;
class QLabel;
class QSplitter;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class UCCaseEdit;

// The cash book of the "Kasa" panel: the tree of cash boxes at the left, the selected box's
// journal lines of the main window's date range at the right, the movement editor's area below.
class UCCaseList : public QWidget
{
    Q_OBJECT
public:
    // `range` gives the main window's current date range of the cash panel.
    UCCaseList(Database& db, const std::array<QString, 9>& payTypeNames, std::function<DateRangeLogic::Range()> range,
               std::function<QDate()> today, QWidget* parent = nullptr);

    // Hosts the movement editor in the place below the lists and follows its events.
    void setEditor(UCCaseEdit* editor);
    UCCaseEdit* editor() const { return m_editor; }
    // The hosted editor's answer, -1 without one.
    int QuerySaveChanges();

    void BuildControls();
    void DisposeControl();
    void Load_Case_List(int mode, long box, const QDate& from, const QDate& to, const QString& payCode,
                        const QString& search = QString());

    // A click on the tree node of `key`, and on a grid row.
    void Click_Node(const QString& key);
    void Click_Row(int row);

    QTreeWidget* tree() const { return m_tree; }
    QTableWidget* grid() const { return m_grid; }
    QLabel* countLabel() const { return m_count; }
    QLabel* titleLabel() const { return m_title; }
    long selectedBox() const { return m_box; }
    QString selectedPayCode() const { return m_payCode; }
    bool loaded() const { return m_loaded; }
    // The line a row click chose (zeros when the click cleared the selection).
    CaseListLogic::Row_Key clickedLine() const { return m_clicked; }

private:
    void fillGrid(const CaseListLogic::Listing& listing);

    Database& m_db;
    std::array<QString, 9> m_payTypeNames;
    std::function<DateRangeLogic::Range()> m_range;
    std::function<QDate()> m_today;
    long m_box = 0;
    QString m_payCode = QStringLiteral("X");
    bool m_loaded = false;
    CaseListLogic::Row_Key m_clicked;
    QTreeWidget* m_tree = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_editorArea = nullptr;
    QSplitter* m_split = nullptr;
    UCCaseEdit* m_editor = nullptr;
};
