/*
 * Fills a three-level tree from the report catalogue in the constructor, then turns clicks and
 * keyboard moves into one signal carrying a report's code and title. The code travels in the
 * item's user data: the build stores it, Node_Code reads it back, and Node_Click tests it before
 * it emits.
 */
#include "ReportTree.h"

#include "ReportCatalogue.h"

#include <QGuiApplication>
#include <QStyle>

ReportTree::ReportTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    Build_Report_Tree();
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { Node_Click(item); });
    // A report reached by the keyboard is the one the panel shows and runs; a click moves the
    // current item too, and is heard once, as the click.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            Node_Click(current);
    });
}

void ReportTree::Build_Report_Tree()
{
    const QIcon groupIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon reportIcon = style()->standardIcon(QStyle::SP_FileIcon);
    auto bold = [](QTreeWidgetItem* item) {
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
    };
    auto* root = new QTreeWidgetItem(this, {ReportCatalogue::Root_Title()});
    root->setIcon(0, groupIcon);
    bold(root);
    for (const ReportCatalogue::Group& g : ReportCatalogue::Groups()) {
        auto* group = new QTreeWidgetItem(root, {g.title});
        group->setIcon(0, groupIcon);
        bold(group);
        for (const ReportCatalogue::Report& r : g.reports) {
            auto* report = new QTreeWidgetItem(group, {r.title});
            report->setIcon(0, reportIcon);
            report->setData(0, Qt::UserRole, r.code);
        }
    }
    root->setExpanded(true);
}

int ReportTree::Node_Code(const QTreeWidgetItem* item)
{
    // The root and the groups have no user data, and an invalid QVariant converts to 0. A null
    // item, which currentItemChanged passes when no item is current, gives 0 too.
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

void ReportTree::Node_Click(QTreeWidgetItem* item)
{
    const int code = Node_Code(item);
    // A null item has code 0 and fails this test, so item->text is not reached with it.
    if (ReportCatalogue::Is_Report_Code(code))
        emit Report_Selected(code, item->text(0));
}
