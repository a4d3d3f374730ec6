#pragma once

#include "PinLogin.h"
#include "TouchLayout.h"
#include "TouchPicture.h"

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

struct TavloContext;
class QLabel;
class QLineEdit;
class UCButton;
class UCPinPad;

// The splash of the start-up, which later turns into the PIN panel of the lock screen.
class FormSplash : public QWidget
{
    Q_OBJECT
public:
    explicit FormSplash(TavloContext& ctx, QWidget* parent = nullptr);

    // Lights up start-up icon `index` (0 to 8) one step.
    void AnimateIcons(int index);
    // The item tree's loading line along the PIN panel's top edge, and the matching icon.
    void Show_Load_Progress(int loaded, int total);
    int loadLineEnd() const { return m_loadLineEnd; }
    // Slides the logo up and opens the PIN panel (on a timer; the box takes the focus at the end).
    void ParepareLoginForm();
    bool isPinPanel() const { return m_pinPanel; }
    bool isPinPanelReady() const { return m_step >= 20; }
    // Tests run the rest of the slide at once rather than wait for its timer on a busy machine.
    void Finish_Slide_For_Tests();

    QLineEdit* pinBox() const { return m_text1; }
    UCButton* loginButton() const { return m_login; }
    UCButton* exitButton() const { return m_exit; }
    // The digit keys, shown with the PIN panel for tills without a keyboard.
    UCPinPad* pinPad() const { return m_pad; }
    QLabel* notice() const { return m_notice; }
    PinLogin& logic() { return *m_logic; }
    // The login with the PIN box's text.
    void Login();

signals:
    void loggedOn(qint32 employee);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void slideStep();
    void padKey(int index);

    TavloContext& m_ctx;
    std::unique_ptr<PinLogin> m_logic;
    TouchPicture m_logo;
    std::array<TouchPicture, 8> m_icons;
    TouchLayout::Icon_Animation m_animation;
    QImage m_canvas;
    QImage m_strip;
    int m_loadLineEnd = 0;
    QWidget* m_bar;
    QLineEdit* m_text1;
    QLabel* m_label1;
    UCButton* m_login;
    UCButton* m_exit;
    UCPinPad* m_pad;
    QLabel* m_notice;
    QTimer m_slide;
    QTimer m_retry;
    int m_step = 0;
    bool m_pinPanel = false;
};
