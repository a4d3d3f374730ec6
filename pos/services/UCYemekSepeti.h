#pragma once

#include "ModuleYemekSepeti.h"
#include "PlatformPanel.h"
#include "PlatformPanelLogic.h"
#include "TouchPicture.h"

#include <QLabel>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class FormDialog;
class UCButton;
struct TavloContext;

// The delivery platform's panel on the dine-out call bar: the platform's logo with the link's
// status icon, the restaurant-state panel its click opens, and the two one-second timers that
// drive the poll and the watchdog (PlatformPanelLogic) once a start has succeeded. Touch
// messages and the alert sound go through the host's functions (none: silent). UI thread;
// the platform's exchanges never hold it, but an order status the caller waits for shows a
// wait box that can be cancelled.
class UCYemekSepeti : public QWidget, public PlatformPanel
{
    Q_OBJECT
public:
    struct Environment {
        std::function<void(const QString& iconFile, const QString& text)> message; // a touch message, OK only
        std::function<void(const QString& wavePath)> playSound;                    // without waiting
    };

    // The client from the program's settings and the platform preferences unless one is given.
    UCYemekSepeti(TavloContext& ctx, Environment env, std::unique_ptr<ModuleYemekSepeti::Client> client = {},
                  QWidget* parent = nullptr);
    ~UCYemekSepeti() override;

    bool Connected() const override { return m_logic->Connected(); }
    void StartThis() override;
    int UpdateOrderStatus(const QString& platformOrderId, int status) override;
    // A text the message box can wrap: a run of more than 16 characters without a blank (a
    // platform order id) gets a zero-width space after every 16, so that it breaks at the box's
    // edge instead of running past it.
    static QString Wrappable_Text(const QString& text);
    void ysClearWDT() { m_logic->ysClearWDT(); }

    PlatformPanelLogic& logic() { return *m_logic; }
    ModuleYemekSepeti::Client& client() { return *m_client; }
    QTimer& queryTimer() { return m_queryTimer; }
    QTimer& watchdogTimer() { return m_wdTimer; }
    QLabel* logo() const { return m_logo; }
    QWidget* statePanel() const { return m_back; }
    UCButton* stateButton(int i) const { return m_buttons[size_t(i)]; }
    // The icon the last redraw put on the logo ("aGood.png", …; empty while blinking off).
    QString shownIcon() const { return m_shownIcon; }
    // The box of a status change waiting for the platform; null when none waits.
    FormDialog* waitBox() const { return m_waitBox; }
    // The logo's question is waiting for the platform.
    bool asking() const { return m_asking; }

    // The logo's click: the state panel, when the platform answers. Its double click: a pass.
    void logoClicked();
    void logoDoubleClicked();
    void stateButtonTouched(int button);
    void Draw_Status_Icon();

signals:
    void NewOrderArrived(qint32 order, qint32 call);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void tell(const QString& text);
    void started(PlatformPanelLogic::Start_Result result);

    TavloContext& m_ctx;
    Environment m_env;
    std::unique_ptr<ModuleYemekSepeti::Client> m_client;
    std::unique_ptr<PlatformPanelLogic> m_logic;
    QLabel* m_logo = nullptr;
    QWidget* m_back = nullptr;
    std::array<UCButton*, 3> m_buttons{};
    QTimer m_queryTimer;
    QTimer m_wdTimer;
    TouchPicture m_logoPicture, m_good, m_attention, m_bad, m_poor;
    int m_blink = 0;
    bool m_asking = false;
    FormDialog* m_waitBox = nullptr;
    QString m_shownIcon;
};
