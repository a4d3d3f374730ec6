#pragma once

#include "FormDebugerLogic.h"

#include <QTimer>
#include <QWidget>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class UCButton;
class UCWButton;
struct TavloContext;

// "Demo Çağrı Üret": makes a test call as the caller-ID host would, from a typed line, date,
// time and number. Shown not modal by the call bar; can make any number of calls. It stays on
// top of the other windows, the PIN panel included, and closes on "Kapat" or Escape.
class FormDebuger : public QWidget
{
    Q_OBJECT
public:
    explicit FormDebuger(TavloContext& ctx, QWidget* parent = nullptr);

    FormDebugerLogic& logic() { return m_logic; }
    QLineEdit* field(FormDebugerLogic::Field f) const { return m_text1[f]; }
    QCheckBox* useClockBox() const { return m_check1[0]; }
    QCheckBox* randomPortBox() const { return m_check1[1]; }
    QRadioButton* portOption(int index) const { return m_option1[size_t(index)]; }
    UCWButton* button() const { return m_button; }
    UCButton* closeButton() const { return m_close; }
    bool timerRunning() const { return m_timer1.isActive(); }

    // The button's press.
    void Generate_Call();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void fieldsChanged();
    void clockToggled();
    void tick();
    void showFields();

    TavloContext& m_ctx;
    FormDebugerLogic m_logic;
    std::array<QLineEdit*, 5> m_text1{};
    std::array<QCheckBox*, 2> m_check1{};
    std::array<QRadioButton*, 6> m_option1{};
    QLabel* m_label2 = nullptr;
    UCWButton* m_button = nullptr;
    UCButton* m_close = nullptr;
    QTimer m_timer1;
    bool m_showing = false;
};
