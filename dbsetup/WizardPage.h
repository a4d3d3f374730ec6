#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The frame the set-up tool's three windows share: fixed size (10860 × 5535 twips), a panel on
// the left whose blue label explains the step, the controls on the right.
class WizardPage : public QDialog
{
    Q_OBJECT
public:
    WizardPage(const QString& caption, QWidget* parent = nullptr);

    QPushButton* endButton() const { return m_end; }
    QPushButton* nextButton() const { return m_next; }

protected:
    void setPanelText(const QString& text);
    QLabel* panelLabel() const { return m_panel; }
    // Where the window puts its controls.
    QVBoxLayout* body() const { return m_body; }
    // The step's large button in the middle, and "Son" ("accept") and "İleri  >>" below it.
    QPushButton* addStepButtons(const QString& largeText);

private:
    QLabel* m_panel;
    QVBoxLayout* m_body;
    QPushButton* m_end = nullptr;
    QPushButton* m_next = nullptr;
};
