#pragma once
// The delivery platform's relations window: the platform's products tied to items with an
// item editor and picker, their options, the payment types tied to own pay types, and the
// bulk import of unrelated products into an empty department. Modal on the main program's UI
// thread; while the platform is asked the window says so and "İptal" gives up the wait, and
// nothing holds the input. The database, client and code-tree caches must outlive it.

#include "ModuleDBTreeSelector.h"
#include "YSRelationsLogic.h"

#include <QDialog>
#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class UCDBTreeSelector;
class UCItemSelector;

class FormYSRelations : public QDialog
{
    Q_OBJECT
public:
    struct Environment {
        // An information box (title, text); a message box unless set.
        std::function<void(const QString& title, const QString& text)> tell;
        // The question on closing unsaved changes; true for Yes. A message box unless set.
        std::function<bool(const QString& title, const QString& text)> ask;
    };

    FormYSRelations(Database& db, ModuleYemekSepeti::Client& client, const QStringList& payTypeNames,
                    const ModuleDBTreeSelector::Code_Tree_Caches* codeTrees, Environment env = {},
                    QWidget* parent = nullptr);

    // Starts reading the platform's menu and payment types; the grids fill once they came.
    void ConnectToYS();
    // The platform is being asked.
    bool connecting() const { return m_logic.connecting(); }
    void showPage(int page);
    int currentPage() const;

    // Cell editing, as the grids' cell changes drive it.
    void enterProductCell(int row);
    void leaveProductCell();
    void enterPayTypeCell(int row);
    void leavePayTypeCell();
    void save();
    void bulkImport();

    // The parts, for tests.
    const YSRelationsLogic& logic() const { return m_logic; }
    QLabel* statusLabel() const { return m_status; }
    QPushButton* stopButton() const { return m_stop; }
    QTableWidget* productGrid() const { return m_products; }
    QTableWidget* optionGrid() const { return m_options; }
    QTableWidget* paymentGrid() const { return m_payments; }
    QLineEdit* itemEditor() const { return m_itemEditor; }
    QLineEdit* payTypeEditor() const { return m_payEditor; }
    QToolButton* dropButton() const { return m_drop; }
    UCItemSelector* picker() const { return m_picker; }
    QLabel* duplicateWarning() const { return m_duplicate; }
    QLabel* payTypeList() const { return m_payTypeList; }
    QPushButton* saveButton() const { return m_save; }
    UCDBTreeSelector* departmentPicker() const { return m_department; }
    QPushButton* importButton() const { return m_import; }
    QLabel* importList() const { return m_importList; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void buildControls();
    void connected(YSRelationsLogic::Connect_Status status, const QString& failure);
    void fillProductGrid();
    void showProductOptions(const QString& productId);
    void fillPaymentGrid();
    void itemTyped(const QString& text);
    void togglePicker();
    void itemPicked(const QString& item);
    void setChanged(bool on);
    void tell(const QString& text);

    Database& m_db;
    YSRelationsLogic m_logic;
    Environment m_env;
    QString m_webDomain;
    bool m_ready = false;
    bool m_accepting = false;

    QLabel* m_status = nullptr;
    QPushButton* m_stop = nullptr;
    QWidget* m_content = nullptr;
    std::array<QPushButton*, 3> m_tabs{};
    QStackedWidget* m_pages = nullptr;
    QTableWidget* m_products = nullptr;
    QTableWidget* m_options = nullptr;
    QLabel* m_noOptions = nullptr;
    QTableWidget* m_payments = nullptr;
    QLineEdit* m_itemEditor = nullptr;
    QToolButton* m_drop = nullptr;
    UCItemSelector* m_picker = nullptr;
    QLabel* m_duplicate = nullptr;
    QLineEdit* m_payEditor = nullptr;
    QLabel* m_payTypeList = nullptr;
    QPushButton* m_save = nullptr;
    UCDBTreeSelector* m_department = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_importList = nullptr;

    int m_itemRow = -1;          // the product row that holds the item editor
    qint32 m_editorItem = 0;     // the item the editor names
    int m_payRow = -1;           // the payment row that holds its editor
};
