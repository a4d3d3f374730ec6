#pragma once

#include "CustomerSelectorLogic.h"

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The one-line customer picker: a box in which the operator types part of a customer's code,
// name, address or number; a pause of one second opens the list of matches below it, and a
// row taken fills the box, shows the balance and raises CustomerChanged. The list is a pop-up
// window of its own, so that it lies above the host's fields wherever the picker sits; while it
// is open it takes the keys: no row is highlighted until Down moves onto the first, Up and Down
// move, Return takes the highlighted row and closes the list (as a click on a row does), Escape
// closes it, and the other keys go on to the box.
class UCCustomerSelector : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 1000;
    static constexpr int kClosedHeight = 23;     // the box row, pixels
    static constexpr double kTwipsPerPixel = 15.0;

    UCCustomerSelector(Database& db, const QString& displayMask, const QStringList& validMasks,
                       QWidget* parent = nullptr);
    ~UCCustomerSelector() override;

    long Value() const { return m_logic->Value; }
    void setValue(long value);
    void LocateButton(bool visible);
    // The drop-down's height in twips.
    void OpenedHeight(double twips);
    void setPickerEnabled(bool enabled);
    void BuildControls() {}

    CustomerSelectorLogic& logic() { return *m_logic; }
    QLineEdit* box() const { return m_box; }
    QLabel* hint() const { return m_hint; }
    QLabel* balanceLabel() const { return m_balance; }
    QTreeWidget* list() const { return m_list; }
    QToolButton* locateButton() const { return m_locate; }
    bool isOpened() const;
    // Runs the search of the pending text now (what the pause of typing does).
    void searchNow();

signals:
    void CustomerChanged(long customer);
    void LocateCustomer(long customer);
    void LocateWithoutCustomer();
    void TextChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void listKey(int key);
    void takeRow(QTreeWidgetItem* item);
    void loadCustomer(long sequence);
    void openList();
    void closeList();
    void showState();

    std::unique_ptr<CustomerSelectorLogic> m_logic;
    QLineEdit* m_box;
    QLabel* m_hint;
    QLabel* m_balance;
    QToolButton* m_locate;
    QTreeWidget* m_list;
    QTimer* m_timer;
    bool m_typing = false;
    QString m_pending;
    int m_openedHeight = int(1900 / kTwipsPerPixel);
};
