#pragma once

#include <QTreeWidget>

// The report tree of the reports panel: the root, the groups and the reports of the
// catalogue, built once. A click on a report hands its code and title on; a click on the
// root or a group only opens or selects it.
class ReportTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit ReportTree(QWidget* parent = nullptr);

    // The code a node carries (0 for the root and the groups).
    static int Node_Code(const QTreeWidgetItem* item);
    // What a click on a node does.
    void Node_Click(QTreeWidgetItem* item);

signals:
    // The report centre shows this report's filter panels.
    void Report_Selected(int code, const QString& title);

private:
    void Build_Report_Tree();
};
