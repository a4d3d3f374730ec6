#pragma once

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QListWidget;
class QPushButton;
class QStackedWidget;
class FirstTimeSetupLogic;

// The first-run wizard ("İlk Kurulum / Parametre Sihirbazı"): welcome, application style
// (only with "/Q"), customers, items, end. Finishing writes through FirstTimeSetupLogic;
// the program ends whenever the window closes.
class FormFirstTimeSetup : public QDialog
{
    Q_OBJECT
public:
    FormFirstTimeSetup(FirstTimeSetupLogic& logic, const QString& commandLine, QWidget* parent = nullptr);

    int chosenStyle() const;

private:
    void next();
    void finish();
    void showStep(int step);

    FirstTimeSetupLogic& m_logic;
    QStringList m_stepNames;
    bool m_showStyle;
    QListWidget* m_steps = nullptr;
    QStackedWidget* m_pages = nullptr;
    QButtonGroup* m_styles = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
};
