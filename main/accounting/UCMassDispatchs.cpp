/*
 * Shows mass dispatches as a list above a detail pane and starts the windows and reports that act
 * on the selected row. Filling the list stores each dispatch number in its row; Display_Detail
 * reads that number back, fetches the record through m_logic and keeps the label, courier and
 * waybill number in members that the print methods reuse. The create and delete windows report
 * back through callbacks, which reload the list for today.
 */
#include "UCMassDispatchs.h"

#include "DbError.h"
#include "FormMDispatchCreate.h"
#include "FormMDispatchDelete.h"
#include "MDispatchCreateLogic.h"
#include "MessageRouter.h"
#include "ModuleGeneral.h"
#include "ModuleLocalization.h"
#include "ModulePreferences.h"
#include "PravikContext.h"
#include "Regional.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

const QString kPageTitle = QStringLiteral("Ordolin");
// Counted in timer ticks: at the 1000 ms interval set in the constructor, 30 ticks make about 30
// seconds.
constexpr int kRefreshTicks = 30;

// The proportion bar: delivered in green, cancelled in red after it, waiting grey.
class RatioBar : public QWidget
{
public:
    using QWidget::QWidget;
    // Only stores the numbers and asks for a repaint; the drawing happens in paintEvent once
    // control is back in the event loop.
    void setCounts(const MassDispatchsLogic::Counts& c)
    {
        m_counts = c;
        update();
    }

protected:
    // Paints in layers: grey ground, coloured parts over it, white frame on top. The waiting share
    // is never computed; it is the grey that green and red leave uncovered.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int w = width(), h = height();
        // A QRect built from two points includes both corners, so this one is w - 2 pixels wide,
        // not w - 3.
        p.fillRect(QRect(QPoint(0, 0), QPoint(w - 3, h - 3)), QColor(0x90, 0x90, 0x90));
        if (m_counts.Total > 0) {
            // The width becomes a double before the division so that the fraction survives. With w
            // = 200, 8 orders, 5 delivered and 2 cancelled, green is 125 pixels wide, red takes
            // the next 50 and the rest stays grey.
            const int green = int(std::lround(double(w) * m_counts.Delivered / m_counts.Total));
            p.fillRect(0, 0, green, h, QColor(0, 0xC0, 0));
            const int red = int(std::lround(double(w) * m_counts.Cancelled / m_counts.Total));
            if (m_counts.Cancelled > 0)
                p.fillRect(green, 0, red, h, QColor(0xC0, 0, 0));
        }
        p.setPen(Qt::white);
        p.drawRect(QRect(QPoint(0, 0), QPoint(w - 3, h - 3)));
    }

private:
    MassDispatchsLogic::Counts m_counts;
};

} // namespace

// m_logic takes the database from m_env, not from env, which has been moved from by then. This
// relies on m_env being declared before m_logic in the class, because members are initialised in
// declaration order. Signals are connected last, when the widgets their slots touch exist.
UCMassDispatchs::UCMassDispatchs(Mass_Dispatch_Environment env, QWidget* parent)
    : QWidget(parent), m_env(std::move(env)), m_logic(m_env.Ctx->db())
{
    auto* box = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    box->addWidget(splitter);

    auto* top = new QWidget(splitter);
    auto* topBox = new QVBoxLayout(top);
    topBox->addWidget(new QLabel(QStringLiteral("Toplu Sevkiyat Listesi"), top));
    m_list = new QTreeWidget(top);
    m_list->setHeaderLabels({QStringLiteral("Sevk.No"), QStringLiteral("K.Sayısı"), QStringLiteral("İşleme Oranı"),
                             QStringLiteral("Sevk Zamanı"), QStringLiteral("Oluşturan Operator"), QStringLiteral("İrsaliye"),
                             QStringLiteral("Taşıyıcı"), QStringLiteral("Çıkış Deposu"), QStringLiteral("Dağıtım Dep.")});
    m_list->setRootIsDecorated(false);
    // Every caption shows whole; the columns stay as wide as the widest of caption and default.
    for (int c = 0; c < m_list->columnCount(); ++c)
        m_list->header()->resizeSection(c, std::max(m_list->header()->defaultSectionSize(),
                                                    m_list->header()->sectionSizeHint(c)));
    topBox->addWidget(m_list, 1);
    auto* commands = new QHBoxLayout;
    m_commands[0] = new QPushButton(QStringLiteral("Yeni Toplu Sevkiyat"), top);
    m_commands[1] = new QPushButton(QStringLiteral("Sil / İptal Et"), top);
    commands->addWidget(m_commands[0]);
    commands->addWidget(m_commands[1]);
    commands->addStretch(1);
    topBox->addLayout(commands);

    auto* bottom = new QWidget(splitter);
    auto* bottomBox = new QVBoxLayout(bottom);
    bottomBox->addWidget(new QLabel(QStringLiteral("Sevkiyat Detayı"), bottom));
    m_nothing = new QLabel(QStringLiteral("Hiçbir Kayıt Seçilmedi\n\nListeden bir kayıt seçin veya yeni butonuna tıklayarak "
                                          "yeni bir kayıt oluşturun"),
                           bottom);
    m_nothing->setAlignment(Qt::AlignCenter);
    bottomBox->addWidget(m_nothing, 1);
    m_canvas = new QWidget(bottom);
    auto* grid = new QGridLayout(m_canvas);
    grid->addWidget(new QLabel(QStringLiteral("SEVK NO"), m_canvas), 0, 0);
    m_label = new QLabel(m_canvas);
    grid->addWidget(m_label, 0, 1);
    // These plain literals hold Turkish letters and go through fromUtf8, so the compiler has to
    // store them as UTF-8.
    const char* captions[] = {"Taşıyıcı", "Çıkış Deposu", "Dağıtım (Araç) Deposu"};
    // Row 0 holds the dispatch number, so caption i goes to row i + 1. The order must match
    // Display_Detail, which writes courier, outlet and inlet warehouse into m_detail 0, 1 and 2.
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(captions[i]), m_canvas), i + 1, 0);
        m_detail[i] = new QLabel(m_canvas);
        grid->addWidget(m_detail[i], i + 1, 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("Sevkiyata Dahil Edilmiş Gruplar"), m_canvas), 4, 0);
    m_groups = new QListWidget(m_canvas);
    grid->addWidget(m_groups, 5, 0, 1, 2);
    m_stat = new QWidget(m_canvas);
    auto* stat = new QGridLayout(m_stat);
    stat->addWidget(new QLabel(QStringLiteral("İşlenen Siparişler"), m_stat), 0, 0, 1, 2);
    m_ratio = new RatioBar(m_stat);
    m_ratio->setMinimumHeight(24);
    stat->addWidget(m_ratio, 1, 0, 1, 2);
    // Must keep the order in which Display_Detail fills m_counts: waiting, delivered, cancelled.
    const char* countCaptions[] = {"Bekleyen", "Teslim Edilmiş", "İptal Edilmiş"};
    for (int i = 0; i < 3; ++i) {
        stat->addWidget(new QLabel(QString::fromUtf8(countCaptions[i]), m_stat), i + 2, 0);
        m_counts[i] = new QLabel(QStringLiteral("0 (%0)"), m_stat);
        stat->addWidget(m_counts[i], i + 2, 1);
    }
    grid->addWidget(m_stat, 0, 2, 6, 1);
    m_error = new QLabel(QStringLiteral("Bu sevk kaydı bir sorun sebebi ile tam olarak oluşturulamadı. Kayıtların tamamı "
                                        "işaretlenememiş veya Zestro sistemine gönderilememiş olabilir.\n\nSevk kaydını "
                                        "silip baştan tekrar oluşturmaya çalışmanız tavsiye olunur."),
                         m_canvas);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: red;"));
    grid->addWidget(m_error, 6, 0, 1, 3);
    auto* documents = new QHBoxLayout;
    const char* documentTexts[] = {"      İcmal Dökümü", "      Sevk Listesi", "      İrsaliye Dökümü"};
    for (int i = 0; i < 3; ++i) {
        m_documents[i] = new QPushButton(QString::fromUtf8(documentTexts[i]), m_canvas);
        documents->addWidget(m_documents[i]);
    }
    documents->addStretch(1);
    grid->addLayout(documents, 7, 0, 1, 3);
    bottomBox->addWidget(m_canvas, 1);
    m_canvas->hide();
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    // Stays off until Display_Detail has read a dispatch whose State is 0.
    m_commands[1]->setEnabled(false);
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &UCMassDispatchs::Tick);
    // The timer object exists in either case but runs only when the environment asks for it and
    // the mass-dispatch mode is on.
    if (m_env.Run_Timer && m_env.Ctx->Decoded.MassDispatch_Mode)
        m_timer->start();

    // Clicking the row that is already current changes no current item, so the click signal is
    // needed to read its detail again.
    connect(m_list, &QTreeWidget::itemClicked, this, [this] { Display_Detail(); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { Display_Detail(); });
    connect(m_commands[0], &QPushButton::clicked, this, &UCMassDispatchs::New_Dispatch);
    connect(m_commands[1], &QPushButton::clicked, this, &UCMassDispatchs::Delete_Dispatch);
    connect(m_documents[0], &QPushButton::clicked, this, &UCMassDispatchs::Print_Dispatch_Items);
    connect(m_documents[1], &QPushButton::clicked, this, &UCMassDispatchs::Print_Dispatch_Route_List);
    connect(m_documents[2], &QPushButton::clicked, this, &UCMassDispatchs::Print_Waybill);
}

// Null until New_Dispatch has made the window, and null again once that window is destroyed, since
// m_create is a QPointer.
FormMDispatchCreate* UCMassDispatchs::createWindow() const
{
    return m_create;
}

FormMDispatchDelete* UCMassDispatchs::deleteWindow() const
{
    return m_delete;
}

QString UCMassDispatchs::courierName(long employee) const
{
    return ModulePreferences::Porter_Name(m_env.Ctx->Caches, int(employee));
}

// The lookup index is one below the warehouse number: warehouse 1 is looked up at 0.
QString UCMassDispatchs::warehouseName(long warehouse) const
{
    return ModulePreferences::Warehouse_Name(m_env.Ctx->Caches, int(warehouse) - 1);
}

// Reads the number stored in column 0 under Qt::UserRole, not the displayed text. Gives -1 without
// a current row; the callers treat zero or less as no selection.
long UCMassDispatchs::selected() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    return item ? long(item->data(0, Qt::UserRole).toLongLong()) : -1;
}

void UCMassDispatchs::Prepare_Dispatchs_List(const QDate& min, const QDate& max)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Keeps clear and setCurrentItem from firing currentItemChanged, which would query the detail
    // while the list is being rebuilt. The block lasts to the end of the method, hence the
    // explicit Display_Detail call there.
    const QSignalBlocker block(m_list);
    m_list->clear();
    try {
        for (const auto& r : m_logic.Prepare_Dispatchs_List(min, max)) {
            const bool unconfirmed = r.Status == MassDispatchsLogic::kUnconfirmed;
            // An unconfirmed dispatch shows zero percent whatever its order counts say, and its
            // row is coloured red below.
            const QString share = unconfirmed ? Regional::Percent_Text(0) : MassDispatchsLogic::Share_Text(r.Orders);
            // Passing m_list to the constructor adds the row and gives the tree ownership, so
            // clear deletes it.
            auto* item = new QTreeWidgetItem(
                m_list, {QString::number(r.Sequence), QString::number(r.Orders.Total), share,
                         r.Created.toString(QStringLiteral("dd.MM.yyyy")), r.Creator, QString::number(r.Fiche),
                         courierName(r.Porter), warehouseName(r.Outlet_WareHouse), warehouseName(r.Inlet_WareHouse)});
            item->setData(0, Qt::UserRole, qlonglong(r.Sequence));
            item->setData(0, Qt::UserRole + 1, r.Status);
            const QColor colour = unconfirmed ? QColor(Qt::red) : QColor(Qt::black);
            for (int c = 0; c < m_list->columnCount(); ++c)
                item->setForeground(c, colour);
        }
    } catch (const DbError& e) {
        m_env.error(kPageTitle, e.message());
    }
    // A filled list always gets a current row and thus a detail; an empty one leaves nothing
    // selected.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    QGuiApplication::restoreOverrideCursor();
    Display_Detail();
}

// Reads the dispatch afresh from the database at each call, which is how the timed refresh shows
// progress. No selection, a failed query or an empty result all end with the hint in place of the
// detail.
void UCMassDispatchs::Display_Detail()
{
    const long dispatch = selected();
    std::optional<MassDispatchsLogic::Detail> d;
    if (dispatch > 0) {
        try {
            d = m_logic.Display_Detail(dispatch);
        } catch (const DbError& e) {
            m_env.error(kPageTitle, e.message());
        }
    }
    if (!d) {
        m_canvas->hide();
        m_nothing->show();
        return;
    }
    // Kept for Print_Waybill, as the label and courier texts below are kept for the two reports.
    m_fiche = d->Fiche;
    const bool unconfirmed = d->Status == MassDispatchsLogic::kUnconfirmed;
    // An unconfirmed dispatch gets the red error text in place of the statistics and the document
    // buttons.
    m_stat->setVisible(!unconfirmed);
    for (QPushButton* b : m_documents)
        b->setVisible(!unconfirmed);
    m_error->setVisible(unconfirmed);
    m_labelText = MassDispatchsLogic::Dispatch_Label(d->Sequence, d->Created);
    m_label->setText(m_labelText);
    m_label->setStyleSheet(unconfirmed ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
    m_courierText = courierName(d->Porter);
    m_detail[0]->setText(m_courierText);
    m_detail[1]->setText(warehouseName(d->Outlet_WareHouse));
    m_detail[2]->setText(warehouseName(d->Inlet_WareHouse));
    m_groups->clear();
    m_groups->addItems(d->Groups);
    const MassDispatchsLogic::Counts& c = d->Orders;
    // The cast holds because the constructor puts a RatioBar in m_ratio and nothing replaces it.
    // The header can only name it as a QWidget, since the class is local to this source file.
    static_cast<RatioBar*>(m_ratio)->setCounts(c);
    // Waiting orders are the remainder: 10 in total with 6 delivered and 1 cancelled leave 3.
    m_counts[0]->setText(MassDispatchsLogic::Count_Text(c.Total - c.Delivered - c.Cancelled, c.Total));
    m_counts[1]->setText(MassDispatchsLogic::Count_Text(c.Delivered, c.Total));
    m_counts[2]->setText(MassDispatchsLogic::Count_Text(c.Cancelled, c.Total));
    m_commands[1]->setEnabled(d->State == 0);
    m_canvas->show();
    m_nothing->hide();
}

void UCMassDispatchs::Tick()
{
    // The countdown starts at 30, so 29 ticks return here and the 30th brings it to 0, restarts it
    // and refreshes. It restarts even when nothing is selected.
    if (--m_countdown > 0)
        return;
    m_countdown = kRefreshTicks;
    if (selected() > 0)
        Display_Detail();
}

// Replaces whatever period was listed with today, then makes the given dispatch current. The first
// row is already current by then and stays so when no row matches, which is what Delete_Dispatch
// counts on when it passes -1.
void UCMassDispatchs::refreshToday(long dispatch)
{
    const QDate today = m_env.now().date();
    Prepare_Dispatchs_List(today, today);
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == dispatch)
            m_list->setCurrentItem(m_list->topLevelItem(i));
    Display_Detail();
}

void UCMassDispatchs::New_Dispatch()
{
    // With the integration on, the window opens only if the router is connected and at least one
    // courier has a service account; otherwise neither is checked.
    if (m_env.integration()) {
        if (!m_env.Router || !m_env.Router->IsZestroConnected()) {
            m_env.error(kPageTitle, QStringLiteral("Yeni Toplu Sevkiyat oluşturabilmek için Zestro servisi bağlı ve çalışıyor "
                                               "durumda olmalıdır"));
            return;
        }
        bool any = false;
        try {
            MDispatchCreateLogic employees(m_env.Ctx->db());
            // One matching courier is enough, so the search stops there. If Service_Account is not
            // set, nobody matches and the message below ends the method.
            for (const auto& c : employees.Couriers(false, {}))
                if (m_env.Service_Account && m_env.Service_Account(c.Sequence)) {
                    any = true;
                    break;
                }
        } catch (const DbError& e) {
            m_env.error(kPageTitle, e.message());
            return;
        }
        if (!any) {
            m_env.error(kPageTitle, QStringLiteral("Zestro Sistemi için teslimatçılar oluşturulmamış veya PRV ile "
                                               "eşleştirilmemiş.\n\nToplu Sevkiyat uygulanamaz"));
            return;
        }
    }
    // One window is kept and reused. Only when none exists is a new one built and given its
    // callback.
    if (!m_create) {
        try {
            m_create = new FormMDispatchCreate(m_env, window());
        } catch (const DbError& e) {
            m_env.error(kPageTitle, e.message());
            return;
        }
        m_create->Closed_With_Dispatch = [this](long dispatch) { refreshToday(dispatch); };
    }
    m_create->show();
    m_create->raise();
    m_create->activateWindow();
}

void UCMassDispatchs::Delete_Dispatch()
{
    if (m_env.integration() && (!m_env.Router || !m_env.Router->IsZestroConnected())) {
        m_env.error(kPageTitle, QStringLiteral("Toplu Sevkiyat Kaydı silebilmek için Zestro servisi bağlı ve çalışıyor durumda "
                                           "olmalıdır"));
        return;
    }
    const long dispatch = selected();
    if (dispatch <= 0)
        return;
    // Unlike the create window, this one is made anew each time, because it is bound to a single
    // dispatch number; an earlier one is told to close first.
    if (m_delete)
        m_delete->close();
    m_delete = new FormMDispatchDelete(m_env, window());
    // Number and callback are set before show, so the window does not appear without its dispatch.
    m_delete->Set_Dispatch_Number(dispatch);
    m_delete->Deletion_Ended = [this] { refreshToday(-1); };
    m_delete->show();
    m_delete->activateWindow();
}

// Writes the report under a fixed file name in the temporary folder, then opens the viewer on it.
// Gives false after a message when writing fails, otherwise the result of the viewer call.
bool UCMassDispatchs::sendReport(const ReportFile::Report& report)
{
    // The two parts are joined as they are; no path separator is added here.
    const QString path = m_env.Ctx->Temp_Folder + QString::fromLatin1(ReportFile::kFileName);
    QString reason;
    if (!ReportFile::Write_Report_File(path, report, &reason)) {
        m_env.error(kPageTitle, reason);
        return false;
    }
    // A viewer function set in the environment takes precedence over the general one.
    return m_env.Open_Report_Viewer ? m_env.Open_Report_Viewer(path) : ModuleGeneral::Open_Report_Viewer(*m_env.Ctx, path);
}

void UCMassDispatchs::Print_Dispatch_Items()
{
    const long dispatch = selected();
    if (dispatch <= 0)
        return;
    const ModuleLocalization::Localization& profile = m_env.Ctx->Profile;
    try {
        // Courier and label are the texts last shown by Display_Detail, while the number comes
        // from the list; showing the detail at each change of row keeps them in step.
        sendReport(m_logic.Summary_Report(dispatch, m_courierText, m_labelText,
                                          [&profile](int unit) { return ModuleLocalization::Unit_Format(profile, unit); }));
    } catch (const DbError& e) {
        m_env.error(kPageTitle, e.message());
    }
}

void UCMassDispatchs::Print_Dispatch_Route_List()
{
    const long dispatch = selected();
    if (dispatch <= 0)
        return;
    const ModuleLocalization::Localization& profile = m_env.Ctx->Profile;
    try {
        // Called back for phone numbers in the report, so that they follow the display and
        // validity masks of the current profile.
        sendReport(m_logic.Route_List_Report(dispatch, m_courierText, m_labelText, [&profile](const QString& number) {
            QString n = number, formatted;
            ModuleGeneral::Format_Phone_Number(n, formatted, profile.Phone_Display_Mask, profile.Phone_Valid_Masks);
            return formatted;
        }));
    } catch (const DbError& e) {
        m_env.error(kPageTitle, e.message());
    }
}

void UCMassDispatchs::Print_Waybill()
{
    // m_fiche starts at -1, so a call before any detail was shown does nothing, as does one
    // without a waybill handler.
    if (m_fiche > 0 && m_env.Open_Waybill)
        m_env.Open_Waybill(m_fiche);
}
