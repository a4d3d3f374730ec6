#pragma once

#include "MDispatchDeleteLogic.h"
#include "MassDispatchEnvironment.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// "Toplu Sevk Silme": withdraws the dispatch's orders that the web service has taken, waits for
// the web router's next pass and then deletes the dispatch in one transaction. Modeless; used on
// the UI thread.
class FormMDispatchDelete : public QDialog
{
    Q_OBJECT
public:
    explicit FormMDispatchDelete(Mass_Dispatch_Environment env, QWidget* parent = nullptr);
    ~FormMDispatchDelete() override;

    void Set_Dispatch_Number(long dispatch) { m_dispatch = dispatch; }
    void CallBack_Sonexa_Send_Progress(int state);

    // Called after the deletion ran (or found nothing to delete), to refresh the list page.
    std::function<void()> Deletion_Ended;

    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* closeButton() const { return m_close; }
    QProgressBar* progressBar() const { return m_bar; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void start();
    void withdraw();
    void deleteDispatch();
    void detach();

    Mass_Dispatch_Environment m_env;
    MDispatchDeleteLogic m_logic;
    long m_dispatch = 0;
    bool m_attached = false;
    bool m_deleting = false;
    QPushButton* m_delete;
    QPushButton* m_cancel;
    QPushButton* m_close;
    QProgressBar* m_bar;
};
