/*
 * Connects the dine-out call bar to the delivery platform: it shows the state of the link, opens
 * and closes the restaurant, and passes order status changes on. PlatformPanelLogic does the
 * exchanges through the client and reports back through hooks, which this widget turns into a
 * signal, a sound, a message or a redraw. StartThis must succeed before the two timers run and
 * drive polling and the watchdog. Answers arrive in callbacks on the UI thread, and only
 * UpdateOrderStatus makes its caller wait, inside a modal box. The widget is as small as the logo
 * until the state panel opens, then grows to the panel's size.
 */
#include "UCYemekSepeti.h"

#include "FormDialog.h"
#include "TavloContext.h"
#include "UCButton.h"

#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <optional>

using namespace ModuleYemekSepeti;

namespace {

constexpr char kNotStarted[] = "Yemek Sepeti entagrasyonu başlatılamadı.";
constexpr char kWaiting[] = "Yemek Sepeti yanıtı bekleniyor…\r\nBeklemek istemiyorsanız İptal'e basın.";

// Link settings come from the program's settings, the account and catalogue from the platform
// preferences. The account fields are assigned last, so they win over anything
// Service_From_Settings put there.
std::unique_ptr<Client> clientOf(const TavloContext& ctx)
{
    Service s;
    Service_From_Settings(s, ctx.Settings, ctx.settingsGroup());
    s.dataFolder = ctx.Data_Folder;
    s.userName = ctx.POS.YS_User_Name;
    s.password = ctx.POS.YS_Password;
    s.catalogName = ctx.POS.YS_Catalog_Name;
    s.categoryName = ctx.POS.YS_Category_Name;
    return std::make_unique<Client>(s);
}

} // namespace

UCYemekSepeti::UCYemekSepeti(TavloContext& ctx, Environment env, std::unique_ptr<Client> client, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_env(std::move(env))
    , m_client(client ? std::move(client) : clientOf(ctx))
{
    PlatformPanelLogic::Hooks hooks;
    hooks.newOrder = [this](qint32 order, qint32 call) {
        emit NewOrderArrived(order, call);
        if (m_env.playSound)
            m_env.playSound(m_ctx.Icon_Folder + QStringLiteral("ys-alert.wav"));
    };
    // Told after the exchange's turn, so that a box waiting for its OK holds no pass.
    hooks.importFailed = [this] {
        QTimer::singleShot(0, this, [this] {
            tell(QStringLiteral("Yemek Sepeti siparişi kaydedilemedi ve onaylanmadı.\r\nSipariş bir sonraki sorguda "
                                "yeniden alınacak."));
        });
    };
    hooks.orderRefused = [this](const QString& reason) {
        QTimer::singleShot(0, this, [this, reason] { tell(Wrappable_Text(reason)); });
    };
    hooks.stateChanged = [this] { Draw_Status_Icon(); };
    // The logic works on the client given here, so m_client has to outlive it. The member order in
    // the class sees to that: m_logic is declared later and destroyed first.
    m_logic = std::make_unique<PlatformPanelLogic>(ctx, *m_client, hooks);

    m_logoPicture.Load(ctx.Icon_Folder, QStringLiteral("YemekSepeti.png"));
    m_good.Load(ctx.Icon_Folder, QStringLiteral("aGood.png"));
    m_attention.Load(ctx.Icon_Folder, QStringLiteral("Attention.png"));
    m_bad.Load(ctx.Icon_Folder, QStringLiteral("aBad.png"));
    m_poor.Load(ctx.Icon_Folder, QStringLiteral("aPoor.png"));

    m_logo = new QLabel(this);
    m_logo->setFixedSize(80, 48); // as high as the touch buttons of the call bar that hosts it
    m_logo->setToolTip(QStringLiteral("Yemek Sepeti Bağlantısı"));
    m_logo->installEventFilter(this);
    m_back = new QWidget(this);
    m_back->setAutoFillBackground(true);
    static const char* const captions[] = {"Aç", "Kapat", "Yoğunluğa Al"};
    static const char* const icons[] = {"Good.png", "Bad.png", "BlueMinus.png"};
    // The index is also the state sent when the button is touched: 0 opens, 1 closes, 2 marks the
    // restaurant busy. Captions, icons and stateButtonTouched must keep the same order. Each
    // button is 40 high in a 44 step, so the tops are 0, 44 and 88.
    for (int i = 0; i < 3; ++i) {
        auto* b = new UCButton(m_back);
        b->SetCaption(QString::fromUtf8(captions[i]));
        b->SetIcon(ctx.Icon_Folder, QLatin1String(icons[i]));
        b->setGeometry(0, i * 44, 160, 40);
        connect(b, &UCButton::Clicked, this, [this, i] { stateButtonTouched(i); });
        m_buttons[size_t(i)] = b;
    }
    m_back->setGeometry(0, 0, 160, 3 * 44);
    m_back->hide();
    setFixedSize(m_logo->size());
    setFocusPolicy(Qt::ClickFocus);

    // Only the intervals are set here; started() starts both timers after a successful start.
    m_queryTimer.setInterval(1000);
    m_wdTimer.setInterval(1000);
    connect(&m_queryTimer, &QTimer::timeout, this, [this] { m_logic->Poll_Tick(); });
    connect(&m_wdTimer, &QTimer::timeout, this, [this] { m_logic->Watchdog_Tick(); });
    // The picture drawn by this call is replaced just below, but it leaves m_blink at 1. The next
    // drawing without a link therefore flips it to 0 and shows the red icon, not the blank phase.
    Draw_Status_Icon();
    // Never started yet.
    QImage canvas(m_logo->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    m_logoPicture.Draw(canvas, QRect());
    m_poor.Draw(canvas, QRect(28, 23, 24, 24));
    m_logo->setPixmap(QPixmap::fromImage(canvas));
    m_shownIcon = QStringLiteral("aPoor.png");
}

UCYemekSepeti::~UCYemekSepeti() = default;

QString UCYemekSepeti::Wrappable_Text(const QString& text)
{
    // A run of 40 characters gets a break before its 17th and 33rd character, while a run of
    // exactly 16 gets none. The reserve matches the worst case: 40 + 40 / 16 = 42.
    constexpr int kPiece = 16;
    QString out;
    out.reserve(text.size() + text.size() / kPiece);
    int run = 0;
    for (const QChar c : text) {
        if (c.isSpace()) {
            run = 0;
        } else if (run == kPiece) {
            out += QChar(0x200B);
            run = 0;
        }
        out += c;
        if (!c.isSpace())
            ++run;
    }
    return out;
}

void UCYemekSepeti::tell(const QString& text)
{
    if (m_env.message)
        m_env.message(QStringLiteral("Cancel.png"), text);
}

void UCYemekSepeti::StartThis()
{
    // Returns before the outcome is known; started() handles it when the logic reports.
    m_logic->StartThis([this](PlatformPanelLogic::Start_Result result) { started(result); });
}

void UCYemekSepeti::started(PlatformPanelLogic::Start_Result result)
{
    const QString domain = m_client->service().webDomain;
    switch (result) {
    // The timers start only in this case. The other results leave them as they are, and a result
    // without a case of its own shows no message.
    case PlatformPanelLogic::Start_Result::Started:
        m_queryTimer.start();
        m_wdTimer.start();
        break;
    case PlatformPanelLogic::Start_Result::Unrelated:
        tell(domain + QStringLiteral(" ürün listenizde (menünüzde) yer alan bazı ürün ve özellik kayıtları "
                                     "ilişkilendirilmemiş.\r\n")
             + QString::fromUtf8(kNotStarted));
        break;
    case PlatformPanelLogic::Start_Result::Wrong_Credentials:
        tell(QStringLiteral("Hatalı ") + domain
             + QStringLiteral(" kullanıcı adı ve şifresi. Lütfen şifrelerinizi kontrol ediniz.\r\n") + QString::fromUtf8(kNotStarted));
        break;
    case PlatformPanelLogic::Start_Result::No_Link:
        tell(domain + QStringLiteral(" bağlantı problemi. Lütfen internet bağlantınızı ve servis ayarlarınızı kontrol "
                                     "ediniz.\r\n")
             + QString::fromUtf8(kNotStarted));
        break;
    default:
        break;
    }
    Draw_Status_Icon();
}

int UCYemekSepeti::UpdateOrderStatus(const QString& platformOrderId, int status)
{
    // The caller needs the answer: a box says that the till waits for the platform and lets
    // the cashier give up; nothing else takes input meanwhile.
    std::optional<int> result;
    FormDialog box(m_ctx.Icon_Folder, window());
    box.Set_Parameters(QStringLiteral("YemekSepeti2.png"), QString::fromUtf8(kWaiting), 8);
    m_waitBox = &box;
    // The callback refers to locals of this call, so it must not run after the return; an
    // unanswered wait therefore ends with Cancel_Order_Status. The answer may also come before the
    // box is shown: then there is nothing to close, and exec() is skipped below.
    m_logic->UpdateOrderStatus(platformOrderId, status, [&result, &box](int r) {
        result = r;
        if (box.isVisible())
            box.done(0);
    });
    if (!result)
        box.exec();
    m_waitBox = nullptr;
    // The stored result decides, not what exec() returned, so an answer that has arrived counts
    // however the box was closed.
    if (!result) {
        // İptal: the platform's answer is no longer awaited; it may have taken the change,
        // which the next poll finds out.
        m_logic->Cancel_Order_Status();
        return kNoAnswer;
    }
    return *result;
}

void UCYemekSepeti::Draw_Status_Icon()
{
    // The phase flips at each drawing, whatever the state, but shows only without a link: the red
    // icon then alternates with none. Connected and open gives green, connected but not open gives
    // the attention icon.
    m_blink = 1 - m_blink;
    QImage canvas(m_logo->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    m_logoPicture.Draw(canvas, QRect());
    const TouchPicture* icon = nullptr;
    if (m_logic->Connected() && m_logic->Restaurant_Open()) {
        icon = &m_good;
        m_shownIcon = QStringLiteral("aGood.png");
    } else if (m_logic->Connected()) {
        icon = &m_attention;
        m_shownIcon = QStringLiteral("Attention.png");
    } else if (m_blink == 0) {
        icon = &m_bad;
        m_shownIcon = QStringLiteral("aBad.png");
    } else {
        m_shownIcon.clear();
    }
    if (icon)
        icon->Draw(canvas, QRect(28, 23, 24, 24));
    m_logo->setPixmap(QPixmap::fromImage(canvas));
}

void UCYemekSepeti::logoClicked()
{
    // m_asking lets only one question be under way, so repeated clicks cannot stack up callbacks
    // that each open the panel.
    if (!m_logic->Connected() || m_asking)
        return;
    // The panel opens when the platform answers; the till takes input meanwhile.
    m_asking = true;
    m_logo->setCursor(Qt::BusyCursor);
    m_logic->Ask_Restaurant_State([this](int state) {
        m_asking = false;
        m_logo->unsetCursor();
        // kSuccess means open and kNegative closed. Other answers leave the panel shut, since the
        // buttons could not be set to match a known state.
        if (state != kSuccess && state != kNegative)
            return;
        const bool open = state == kSuccess;
        m_buttons[0]->setEnabled(!open);
        m_buttons[1]->setEnabled(open);
        m_buttons[2]->setEnabled(open);
        // The widget grows first because a child is clipped to its parent. It then takes the
        // focus, since losing it is what closes the panel in focusOutEvent.
        setFixedSize(m_back->size());
        m_back->show();
        m_back->raise();
        setFocus();
    });
}

void UCYemekSepeti::logoDoubleClicked()
{
    if (m_logic->Connected())
        m_logic->Poll_Pass();
}

void UCYemekSepeti::stateButtonTouched(int button)
{
    m_back->hide();
    setFixedSize(m_logo->size());
    // The panel closes before the request goes out. A new state reaches the logo through the
    // stateChanged hook, not through this method.
    m_logic->Set_Restaurant_State(button);
}

bool UCYemekSepeti::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends a release for both halves of a double click, so logoClicked runs besides
    // logoDoubleClicked. The event is not consumed: the base class still gets it.
    if (watched == m_logo) {
        if (event->type() == QEvent::MouseButtonRelease)
            logoClicked();
        else if (event->type() == QEvent::MouseButtonDblClick)
            logoDoubleClicked();
    }
    return QWidget::eventFilter(watched, event);
}

void UCYemekSepeti::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // An outside click or a change of window shuts the panel without sending a state, and the call
    // bar gets its space back.
    if (m_back->isVisible()) {
        m_back->hide();
        setFixedSize(m_logo->size());
    }
}
