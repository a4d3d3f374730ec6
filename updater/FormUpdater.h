#pragma once

#include "ProgramVersion.h"

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class UpdaterLogic;

// The updater's one window: the outcome of the check, the downloads with their progress, the
// install. Closes by its buttons only.
class FormUpdater : public QDialog
{
    Q_OBJECT
public:
    // `message` shows a box titled "Updater" (replaced in tests).
    // `installed`: the version of the program in the folder, which only a newer one replaces.
    FormUpdater(UpdaterLogic& logic, const ProgramVersion& installed, std::function<void(const QString&)> message,
                QWidget* parent = nullptr);

    // The steps of loading: the check, and the buttons it enables.
    void Form_Load();

    QLabel* label1() const { return m_label1; }
    QLabel* label2() const { return m_label2; }
    QProgressBar* progressBar1() const { return m_bar; }
    // isButton1(0) "İleri >>" and isButton1(1) "Kapat".
    QPushButton* isButton1(int index) const { return m_button[index]; }
    // Whether the program was started again.
    bool restarted() const { return m_restarted; }

public slots:
    // Escape does not close the window: only its buttons do.
    void reject() override {}

private:
    void Update_Program();
    void Download_Update_Files();
    void Install_Update_Files();
    void Button0_Clicked();
    void Button1_Clicked();
    // Starts the program again; when it does not start, says so after `installed` (what an
    // install put in place, or empty).
    void Restart_Program(const QString& installed);

    UpdaterLogic& m_logic;
    ProgramVersion m_installed;
    std::function<void(const QString&)> m_message;
    QLabel* m_label1;
    QLabel* m_label2;
    QProgressBar* m_bar;
    QPushButton* m_button[2];
    bool m_restarted = false;
};
