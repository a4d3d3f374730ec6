#pragma once

#include "ListSelection.h"

#include <QIcon>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The one-line drop-down of a short keyed list: the caption shows the chosen entry's text, a
// click opens the list below it, a click on an entry takes it and closes the list.
class UCListSelector : public QWidget
{
    Q_OBJECT
public:
    explicit UCListSelector(QWidget* parent = nullptr);

    QString Value() const { return m_selection.Value(); }
    QString Text() const { return m_selection.Text(); }
    // Selects the entry of that key; raises no ValueChanged.
    void setValue(const QString& key);
    // The left picture and every entry's picture from the next Source on.
    void setIcon(const QIcon& icon);
    void setOpenedHeight(int pixels) { m_openedHeight = pixels; }
    // Replaces the entries: "key|text" items joined by TAB.
    void setSource(const QString& source);
    // A new list (employees made or changed meanwhile) that keeps the chosen key; no
    // ValueChanged is raised, as nothing was chosen.
    void Refresh_Source(const QString& source);

    QString caption() const;
    // Opens or closes the list; a disabled control stays closed.
    void toggle();
    bool isOpen() const;
    QTreeWidget* tree() const { return m_tree; }

signals:
    // The operator picked an entry (also the one already chosen).
    void ValueChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    void pick(QTreeWidgetItem* item);
    void showSelection();
    void applyEnabledLook();

    ListSelection m_selection;
    QIcon m_icon;
    int m_openedHeight = 267;
    QLabel* m_picture;
    QPushButton* m_caption;
    QToolButton* m_drop;
    QFrame* m_popup;
    QTreeWidget* m_tree;
};
