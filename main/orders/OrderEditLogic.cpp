#include "OrderEditLogic.h"

#include "BillLines.h"
#include "CountedOrders.h"
#include "Database.h"
#include "DbError.h"
#include "ModuleCheckIntegrations.h"
#include "ModuleLocalization.h"
#include "ModuleScheduler.h"
#include "ModuleSequencer.h"
#include "Regional.h"
#include "RowBatch.h"
#include "SqlDialect.h"
#include "Texts.h"

#include <QSqlQuery>
#include <algorithm>

namespace CI = ModuleCheckIntegrations;

const QString OrderEditLogic::kAdminOnlyText =
    QStringLiteral("Sipariş Kaydı Sadece Administartor kullanıcı tarafından silinebilir");
const QString OrderEditLogic::kTableHoldsText =
    QStringLiteral("Sipariş masa kaydı açık.\nMasa kapanmadan sipariş kaydını silemezsiniz.");
const QString OrderEditLogic::kNegativePaymentText = QStringLiteral("Ödeme tutarı sıfırdan küçük olamaz.");
const QString OrderEditLogic::kInvalidTimeText = QStringLiteral("Sipariş saati geçersiz (ss:dd).");
const QString OrderEditLogic::kClosedElsewhereText =
    QStringLiteral("Bu sipariş, siz açtıktan sonra başka bir terminalde kapatılmış (teslim-tahsil edilmiş veya iptal "
                   "edilmiş).\nDeğişiklikleriniz kaydedilmedi.");
const QString OrderEditLogic::kMergedElsewhereText =
    QStringLiteral("Bu adisyon, siz açtıktan sonra başka bir terminalde %1 adisyonuna birleştirildi.\n"
                   "Değişiklikleriniz kaydedilmedi; siparişin son hali gösteriliyor.");

namespace {

constexpr int kOrderNew = 3;
constexpr int kOrderChanged = 4;
constexpr int kOrderDeleted = 5;
constexpr int kOrderStatusChanged = 11;

QString Right_Trimmed(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}

QString Two(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

int Part_Value(const QString& text, int from, int count)
{
    return int(ModuleLocalization::Numeric_Value(text.mid(from, count)));
}

} // namespace

OrderEditLogic::OrderEditLogic(Environment env)
    : Lines(env.Db, env.Lines), m_env(std::move(env)), m_tx([this](int statement) {
          if (m_env.Statement_Hook)
              m_env.Statement_Hook(statement);
      })
{
    m_books = m_env.Books;
    // The books raise 21 inside the transaction; it is announced only once the save commits.
    m_books.Message_Routing = m_tx.Holder();
    Lines.Statement_Hook = [this] { Hook(); };
}

void OrderEditLogic::Hook()
{
    m_tx.Statement();
}

int OrderEditLogic::Execute(const QString& sql, const QVariantList& binds)
{
    Hook();
    return m_env.Db->execute(sql, binds);
}

void OrderEditLogic::Queue(const QString& sql, const QVariantList& binds)
{
    Hook();
    m_env.Db->queue(sql, binds);
}

OrderEditLogic::Result OrderEditLogic::In_Transaction(const std::function<void()>& body)
{
    Result result;
    if (const std::optional<QString> failure = m_tx.Run(*m_env.Db, body)) {
        result.Status = Outcome::Failed;
        result.Message = *failure;
    }
    return result;
}

void OrderEditLogic::Flush_Events()
{
    m_tx.Flush([this](int code, long record, int oldStatus, int newStatus) {
        if (m_env.Router)
            m_env.Router->Message_Routing(code, record, oldStatus, newStatus);
    });
}

void OrderEditLogic::Mark_Changed()
{
    if (m_editState != 0)
        m_editState = 2;
}

// ---- Checks and texts ---------------------------------------------------------------------------

bool OrderEditLogic::Time_Text_Valid(const QString& text)
{
    if (text.size() != 5 || text.at(2) != QLatin1Char(':'))
        return false;
    for (int i : {0, 1, 3, 4})
        if (!text.at(i).isDigit() || text.at(i).unicode() > '9')
            return false;
    // Hours run 00 to 23: "24:30" would be stored as hour 24, which no clock shows.
    return text.left(2).toInt() <= 23 && text.mid(3, 2).toInt() <= 59;
}

int OrderEditLogic::Pieces_Value(const QString& text, bool scanPieces)
{
    // An empty field is an order whose pieces were never counted (-1), not one of 0 pieces.
    if (!scanPieces || text.trimmed().isEmpty())
        return -1;
    return Part_Value(text, 0, 4);
}

QString OrderEditLogic::Pieces_Field_Text(int pieces)
{
    return pieces < 0 ? QString() : QString::number(pieces);
}

long OrderEditLogic::Delivery_Minutes(const QDate& deliveryDate, int deliveryHour, int deliveryMinute,
                                      const QDate& actionDate, int orderHour, int orderMinute)
{
    if (!deliveryDate.isValid() || !actionDate.isValid())
        return 0;
    const qint64 days = actionDate.daysTo(deliveryDate);
    const qint64 minutes = days * 1440 + (deliveryHour * 60 + deliveryMinute) - (orderHour * 60 + orderMinute);
    return minutes > 0 ? long(minutes) : 0;
}

QString OrderEditLogic::Format_Duration(long minutes)
{
    QString out;
    const long days = minutes / 1440;
    const long hours = (minutes % 1440) / 60;
    const long rest = minutes % 60;
    if (days > 0)
        out += QString::number(days) + QStringLiteral(" g, ");
    if (hours > 0)
        out += QString::number(hours) + QStringLiteral(" s, ");
    if (rest > 0)
        out += QString::number(rest) + QStringLiteral(" dk.");
    return out;
}

std::vector<int> OrderEditLogic::Print_Templates(const std::array<QString, 3>& templatePaths)
{
    // The index of the template that is set, so that a single template at the second or third
    // setting prints with that template and not with the first.
    std::vector<int> out;
    for (int k = 0; k < 3; ++k)
        if (!templatePaths[size_t(k)].trimmed().isEmpty())
            out.push_back(k);
    return out;
}

bool OrderEditLogic::Can_Save(QString* message) const
{
    if (!Time_Text_Valid(Header.Order_Time_Text)) {
        if (message)
            *message = kInvalidTimeText;
        return false;
    }
    return true;
}

// ---- Target, courier and dispatch group ---------------------------------------------------------

bool OrderEditLogic::Target_Proposal(QDate& date, int& hour) const
{
    if (!Header.Action_Date.isValid() || !Time_Text_Valid(Header.Order_Time_Text))
        return false;
    const QDateTime moment(Header.Action_Date,
                           QTime(Part_Value(Header.Order_Time_Text, 0, 2), Part_Value(Header.Order_Time_Text, 3, 2)));
    const QDateTime moved = ModuleScheduler::Shift_Business_Date(m_env.Target_Time_Offset, moment);
    date = moved.date();
    hour = moved.time().hour();
    return true;
}

void OrderEditLogic::Propose_Target()
{
    QDate date;
    int hour = 0;
    if (!Target_Proposal(date, hour))
        return;
    Header.Target_Date = date;
    Header.Target_Window_Text = Two(hour) + QLatin1Char('-') + Two(hour + 1);
}

bool OrderEditLogic::Target_Is_Stale() const
{
    QDate date;
    int hour = 0;
    if (!m_env.Target_Time_Offset.Enabled || !Target_Proposal(date, hour))
        return false;
    // The window is two hours, not a time: its first hour stands for it.
    return Header.Target_Date != date || Part_Value(Header.Target_Window_Text, 0, 2) != hour;
}

void OrderEditLogic::Courier_Chosen(long courier)
{
    Header.Courier = courier;
    if (Header.Status == 0 || Header.Status == 1)
        Header.Status = 0;
    Mark_Changed();
}

bool OrderEditLogic::Courier_Selector_Enabled() const
{
    return m_loadedStatus < 8 && (!m_env.MassDispatch_Mode || Header.Dispatch_Group == 0);
}

bool OrderEditLogic::Dispatch_Selector_Enabled() const
{
    return m_loadedStatus < 8;
}

// ---- Payments -----------------------------------------------------------------------------------

bool OrderEditLogic::Set_Payment(int box, Money amount, QString* message)
{
    if (box < 0 || box > 8)
        return false;
    if (amount < Money()) {
        // A negative box would count in the collected total while no payment row holds it.
        if (message)
            *message = kNegativePaymentText;
        return false;
    }
    Header.Payments[size_t(box)] = amount;
    Mark_Changed();
    return true;
}

void OrderEditLogic::Set_Collected(bool collected)
{
    Header.Collected = collected;
    if (collected) {
        if (Header.Payments[0].isZero())
            Header.Payments[0] = Lines.Total();
    } else {
        Header.Payments.fill(Money());
    }
    Mark_Changed();
}

Money OrderEditLogic::Collected_Total() const
{
    return Collected_Of(Header);
}

// ---- Load -----------------------------------------------------------------------------------------

void OrderEditLogic::Show_Empty()
{
    Header = Order_Header();
    Lines.Clear();
    m_shownCustomer = -1;
    m_deliveryText.clear();
    m_headerLoaded = false;
    // What the window showed before is gone: nothing of an unknown save can be written again.
    m_unknownText.clear();
}

bool OrderEditLogic::Read_Header(long order, Order_Header& h, Header_Row& row) const
{
    Database& db = *m_env.Db;
    const SqlDialect& d = db.dialect();
    QSqlQuery q = db.query(
        QStringLiteral("SELECT ORH_Customer, ORH_Type, ORH_Action_Date, ORH_Order_Hour, ORH_Order_Minute, "
                       "ORH_Delivery_Date, ORH_Delivery_Hour, ORH_Delivery_Minute, ORH_Target_Date, ORH_Target_Hour, "
                       "ORH_Target_Minute, ORH_Delivery_Address, ORH_Address_Description, ORH_MDP_Group, ORH_Status, "
                       "ORH_Porter_Employee, ORH_Paymethod, ORH_Toll_Collected, ORH_Note, ORH_Cancel_Reason, "
                       "ORH_Note_Complaint, ORH_Lat, ORH_Lon, OPY_PayType, OPY_Payment, CST_Discount_Ratio_1, "
                       "RGN_Price_Range, ORH_Total_Pieces, ORH_Terminal, ORH_Common_Sequence, ORH_Live_Status, "
                       "ORH_Last_Writer "
                       "FROM ((ORDERS_H LEFT JOIN OPAYMENTS ON OPAYMENTS.OPY_Order_Sequence = ORDERS_H.ORH_Sequence) "
                       "LEFT JOIN CUSTOMERS ON CUSTOMERS.CST_Sequence = ORDERS_H.ORH_Customer) "
                       "LEFT JOIN REGIONS ON CUSTOMERS.CST_Region_Code = REGIONS.RGN_Code "
                       "WHERE ORH_Sequence = ? ORDER BY OPY_PayType"),
        {qlonglong(order)});
    h = Order_Header();
    row = Header_Row();
    if (!q.next())
        return false;
    h.Customer = long(q.value(0).toLongLong());
    row.Type = q.value(1).toInt();
    h.Action_Date = d.readDateTime(q.value(2)).date();
    row.Order_Hour = q.value(3).toInt();
    row.Order_Minute = q.value(4).toInt();
    h.Order_Time_Text = Two(row.Order_Hour) + QLatin1Char(':') + Two(row.Order_Minute);
    row.Delivery_Date = d.readDateTime(q.value(5)).date();
    row.Delivery_Hour = q.value(6).toInt();
    row.Delivery_Minute = q.value(7).toInt();
    h.Target_Date = d.readDateTime(q.value(8)).date();
    h.Target_Window_Text = Two(q.value(9).toInt()) + QLatin1Char('-') + Two(q.value(10).toInt());
    h.Delivery_Address = Right_Trimmed(q.value(11).toString());
    h.Address_Description = Right_Trimmed(q.value(12).toString());
    h.Dispatch_Group = long(q.value(13).toLongLong());
    h.Status = q.value(14).toInt();
    h.Courier = long(q.value(15).toLongLong());
    h.Pay_Method = q.value(16).toInt();
    h.Collected = SqlDialect::readBool(q.value(17));
    h.Note = q.value(18).toString();
    h.Cancel_Reason = q.value(19).toString();
    h.Complaint_Note = q.value(20).toString();
    const double lat = q.value(21).toDouble();
    const double lon = q.value(22).toDouble();
    if (lat > 0 && lon > 0) {
        h.Latitude = lat;
        h.Longitude = lon;
    }
    h.Pieces_Text = Pieces_Field_Text(q.value(27).toInt());
    row.Price_Range = q.value(26);
    row.Discount_Ratio = q.value(25);
    row.Terminal = q.value(28).toString();
    row.Common = long(q.value(29).toLongLong());
    row.Live_Status = q.value(30).toInt();
    row.Last_Writer = q.value(31).toString().trimmed();
    do {
        if (q.value(23).isNull())
            continue;
        const int type = q.value(23).toInt();
        if (type >= 0 && type <= 8)
            h.Payments[size_t(type)] = Money::fromVariant(q.value(24));
    } while (q.next());
    return true;
}

bool OrderEditLogic::Load_Order(long order)
{
    Header_Row row;
    Order_Header stored;
    const bool found = Read_Header(order, stored, row);
    Show_Empty();
    m_order = order;
    m_editState = 1;
    m_newInProgress = false;
    m_deliverCommand = false;
    if (!found) {
        m_loadedStatus = -1;
        m_headerLoaded = false;
        return false;
    }
    Header = stored;
    m_loadedHeader = stored;
    m_loadedTerminal = row.Terminal;
    m_headerLoaded = true;
    m_type = row.Type;
    Lines.Set_Price_Rank(row.Price_Range.isNull() ? 0 : row.Price_Range.toInt());
    // A customer row that no longer exists gives no ratio: the order is shown without one.
    Lines.Set_Discount_Ratio(row.Discount_Ratio.isNull() ? 0 : row.Discount_Ratio.toInt());
    m_loadedStatus = stored.Status;
    m_shownCustomer = stored.Customer;
    if (row.Delivery_Hour + row.Delivery_Minute > 0) {
        m_deliveryText = Regional::Short_Date(row.Delivery_Date) + QLatin1Char(' ') + Two(row.Delivery_Hour) +
                         QLatin1Char(':') + Two(row.Delivery_Minute) + QStringLiteral(" / ") +
                         Format_Duration(Delivery_Minutes(row.Delivery_Date, row.Delivery_Hour, row.Delivery_Minute,
                                                          stored.Action_Date, row.Order_Hour, row.Order_Minute));
    }
    Lines.Load_OrderDetails(order);
    return true;
}

void OrderEditLogic::Start_New_Order()
{
    m_type = 3;
    Show_Empty();
    const QDateTime now = m_env.Now();
    Header.Action_Date = now.date();
    Header.Order_Time_Text = now.toString(QStringLiteral("hh:mm"));
    m_order = 0;
    m_loadedStatus = -1;
    m_editState = 1;
    m_newInProgress = true;
    Propose_Target();
    Lines.Set_Price_Rank(0);
    Lines.Set_Discount_Ratio(0);
    Lines.Append_Items_Defaults();
}

void OrderEditLogic::Clear_Fields()
{
    const int payMethod = Header.Pay_Method;
    Show_Empty();
    Header.Pay_Method = payMethod;
    Header.Pieces_Text = QStringLiteral("1");
    const QDateTime now = m_env.Now();
    Header.Action_Date = now.date();
    Header.Order_Time_Text = now.toString(QStringLiteral("hh:mm"));
    Propose_Target();
    m_order = 0;
    m_loadedStatus = -1;
    m_editState = 0;
    m_newInProgress = false;
}

void OrderEditLogic::Customer_Selected(long customer)
{
    Lines.Set_Price_Rank(0);
    Lines.Set_Discount_Ratio(0);
    if (customer <= 0) {
        Header.Delivery_Address.clear();
        Header.Address_Description.clear();
        if (!Served_At_The_Till()) {
            Header.Courier = 0;
            Header.Dispatch_Group = 0;
        }
        Header.Customer = customer;
        Mark_Changed();
        return;
    }
    Database& db = *m_env.Db;
    QSqlQuery q = db.query(
        QStringLiteral("SELECT CST_Distinc_Address, CST_Path_Defination, CST_Region_Code, RGN_Owner_Employee, RGN_MDP_Group, "
                       "RGN_Price_Range, CST_Discount_Ratio_1, CST_Lat, CST_Lon, CST_Default_Item, "
                       "(SELECT COUNT(*) FROM SCHEDULES WHERE SCH_Customer = CST_Sequence AND SCH_Period = 5) "
                       "FROM CUSTOMERS LEFT JOIN REGIONS ON CUSTOMERS.CST_Region_Code = REGIONS.RGN_Code "
                       "WHERE CUSTOMERS.CST_Sequence = ?"),
        {qlonglong(customer)});
    Header.Customer = customer;
    if (q.next()) {
        Header.Delivery_Address = Right_Trimmed(q.value(0).toString());
        Header.Address_Description = Right_Trimmed(q.value(1).toString());
        const double lat = q.value(7).toDouble();
        const double lon = q.value(8).toDouble();
        Header.Latitude = lat > 0 && lon > 0 ? lat : 0;
        Header.Longitude = lat > 0 && lon > 0 ? lon : 0;
        const QString region = q.value(2).toString();
        if (Served_At_The_Till()) {
            // The bill's waiter and its plan are the till's, not the customer's region's.
        } else if (m_env.MassDispatch_Mode) {
            long group = long(q.value(4).toLongLong());
            QDate route;
            const QDate today = m_env.Now().date();
            if (m_env.MDGroups && ModuleMDGroups::FindDispatchGroup(*m_env.MDGroups, region, 1, route, group, today)) {
                Header.Target_Date = route;
            } else {
                Header.Target_Date = today;
                Propose_Target();
            }
            Header.Dispatch_Group = group;
        } else {
            Header.Courier = long(q.value(3).toLongLong());
            // The proposal follows the order time, not the customer: a stored order keeps its plan.
            if (m_newInProgress)
                Propose_Target();
        }
        const long defaultItem = long(q.value(9).toLongLong());
        const bool everyOrder = q.value(10).toInt() > 0;
        Lines.Set_Price_Rank(q.value(5).toInt());
        Lines.Set_Discount_Ratio(q.value(6).toInt());
        m_shownCustomer = customer;
        if (m_newInProgress) {
            Lines.Clear_Auto_Added_Items();
            Lines.Append_Customer_Default(defaultItem);
            Lines.Append_Items_Defaults();
            Lines.Append_Region_Defaults(region);
            if (everyOrder)
                Lines.Append_Scheduled_Defaults(customer);
        }
        Lines.Change_Table_Prices();
    }
    Mark_Changed();
}

bool OrderEditLogic::Served_At_The_Till() const
{
    // A table bill and the hot sales: ORH_Porter_Employee holds the waiter who serves it.
    return m_type == 1 || m_type == 2 || m_type == 6;
}

bool OrderEditLogic::Can_Set_Customer_Default(int line) const
{
    return m_shownCustomer > 0 && line >= 0 && line < Lines.Count() && Lines.Line(line).Is_Item();
}

OrderEditLogic::Result OrderEditLogic::Set_Customer_Default(int line)
{
    if (!Can_Set_Customer_Default(line))
        return {Outcome::Declined, QString(), false};
    const long item = Lines.Line(line).Item;
    const long customer = m_shownCustomer;
    // The customer's card only: the order being edited stays as it is.
    return In_Transaction([&] {
        Execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Default_Item = ? WHERE CST_Sequence = ?"),
                {qlonglong(item), qlonglong(customer)});
    });
}

// ---- Save ---------------------------------------------------------------------------------------

bool OrderEditLogic::Closed_Elsewhere(int storedStatus) const
{
    return m_order >= 1 && m_loadedStatus >= 0 && m_loadedStatus <= 7 && storedStatus > 7;
}

OrderEditLogic::Result OrderEditLogic::Closed_Elsewhere_Result()
{
    Result result;
    result.Status = Outcome::Refused;
    result.Message = kClosedElsewhereText;
    Database& db = *m_env.Db;
    QString reason;
    {
        QSqlQuery q = db.query(QStringLiteral("SELECT ORH_Status, ORH_Cancel_Reason FROM ORDERS_H WHERE ORH_Sequence = ?"),
                               {qlonglong(m_order)});
        if (!q.next() || !CountedOrders::Is_Merged_Away(q.value(0).toInt(), q.value(1).toString()))
            return result;
        reason = q.value(1).toString();
    }
    // Merged into another table's bill: said with that bill, and the stored order is shown, as a
    // bill moved away is; the typed changes have no bill to go to.
    const QString table = CountedOrders::Merged_Into(reason);
    const long into = long(db.scalar(QStringLiteral("SELECT TBL_Active_Order FROM TABLEDEFS WHERE "
                                                    "(RTRIM(TBL_Description) = ? OR RTRIM(TBL_Code) = ?) "
                                                    "AND TBL_Active_Order > 0 ORDER BY TBL_Code"),
                                     {table, table})
                               .toLongLong());
    result.Message = kMergedElsewhereText.arg(into > 0 ? QStringLiteral("%1 (Sipariş #%2)").arg(table).arg(into) : table);
    Load_Order(m_order);
    result.Reloaded = true;
    return result;
}

bool OrderEditLogic::No_Table_Holds_Order(long order)
{
    return !m_env.Db->exists(QStringLiteral("SELECT TBL_Code FROM TABLEDEFS WHERE TBL_Active_Order = ?"),
                             {qlonglong(order)});
}

Money OrderEditLogic::Collected_Of(const Order_Header& h)
{
    Money sum;
    if (h.Collected)
        for (const Money& m : h.Payments)
            if (m > Money())
                sum += m;
    return sum;
}

std::vector<OrderEditLogic::Header_Field> OrderEditLogic::Header_Fields(const Order_Header& h) const
{
    const SqlDialect& d = m_env.Db->dialect();
    std::vector<Header_Field> f;
    const auto add = [&](const char* name, const char* set, QVariantList binds) {
        f.push_back({QString::fromUtf8(name), QString::fromLatin1(set), binds, binds});
    };
    add("Müşteri", "ORH_Customer = ?", {qlonglong(h.Customer < 1 ? m_env.Auto_Assigned_Account : h.Customer)});
    add("Teslimat Adresi", "ORH_Delivery_Address = ?", {Right_Trimmed(h.Delivery_Address).left(255)});
    add("Adres Tarifi", "ORH_Address_Description = ?", {Right_Trimmed(h.Address_Description).left(255)});
    add("Adet", "ORH_Total_Pieces = ?", {Pieces_Value(h.Pieces_Text, m_env.Scan_Pieces)});
    // An invalid date or time leaves its columns as they are.
    if (h.Action_Date.isValid())
        add("Sipariş Zamanı", "ORH_Action_Date = ?", {d.bindDate(h.Action_Date)});
    else
        add("Sipariş Zamanı", "", {});
    if (Time_Text_Valid(h.Order_Time_Text))
        add("Sipariş Zamanı", "ORH_Order_Hour = ?, ORH_Order_Minute = ?",
            {Part_Value(h.Order_Time_Text, 0, 2), Part_Value(h.Order_Time_Text, 3, 2)});
    else
        add("Sipariş Zamanı", "", {});
    if (h.Target_Date.isValid())
        add("Teslimat Planı", "ORH_Target_Date = ?", {d.bindDate(h.Target_Date)});
    else
        add("Teslimat Planı", "", {});
    add("Teslimat Planı", "ORH_Target_Hour = ?, ORH_Target_Minute = ?",
        {Part_Value(h.Target_Window_Text, 0, 2), Part_Value(h.Target_Window_Text, 3, 2)});
    add("Sipariş Notu", "ORH_Note = ?", {Right_Trimmed(h.Note)});
    add("İptal Sebebi", "ORH_Cancel_Reason = ?", {Right_Trimmed(h.Cancel_Reason).left(255)});
    add("Şikayet Notu", "ORH_Note_Complaint = ?", {Right_Trimmed(h.Complaint_Note).left(255)});
    add("Aşama", "ORH_Status = ?", {h.Status});
    add("Teslimatçı / Araç", "ORH_Porter_Employee = ?", {qlonglong(h.Courier)});
    add("Sevkiyat Grubu", "ORH_MDP_Group = ?", {qlonglong(m_env.MassDispatch_Mode ? h.Dispatch_Group : 0)});
    add("Tercih Edilen Ödeme Şekli", "ORH_PayMethod = ?", {h.Pay_Method});
    add("Tahsil Edildi", "ORH_Toll_Collected = ?, ORH_Total_Collected = ?",
        {SqlDialect::bindBool(h.Collected), Collected_Of(h).toVariant()});
    // The payment rows belong to the collection: a box changed is the collection changed.
    for (const Money& m : h.Payments)
        f.back().Key << (h.Collected && m > Money() ? m.toVariant() : QVariant(0));
    add("Coğrafi Konum", "ORH_Lat = ?, ORH_Lon = ?", {h.Latitude, h.Longitude});
    return f;
}

void OrderEditLogic::Store_Header(long order, const std::vector<Header_Field>& fields, const std::vector<bool>& write,
                                  bool stamp, int status, const QDateTime& now, Stored_Links& links)
{
    Database& db = *m_env.Db;
    const SqlDialect& d = db.dialect();
    QString sql = QStringLiteral("UPDATE ORDERS_H SET ORH_Terminal = ?, ORH_Last_Writer = ?, ORH_Live_Status = 0");
    QVariantList binds = {m_env.Terminal_ID, m_env.Terminal_ID};
    for (size_t i = 0; i < fields.size(); ++i)
        if (write[i] && !fields[i].Set.isEmpty()) {
            sql += QStringLiteral(", ") + fields[i].Set;
            binds << fields[i].Binds;
        }
    // The header totals are the sums of the stored line amounts, known from the lines' save:
    // written only when it changed a row.
    if (const auto& amounts = Lines.Saved_Amounts(); amounts && Lines.Rows_Written()) {
        sql += QStringLiteral(", ORH_Order_Total = ?, ORH_Order_VAT = ?, ORH_Grand_Total = ?");
        binds << (amounts->Price - amounts->VAT).toVariant() << amounts->VAT.toVariant() << amounts->Price.toVariant();
    }
    if (stamp) {
        sql += QStringLiteral(", ORH_Delivery_Hour = ?, ORH_Delivery_Minute = ?");
        binds << (status == 8 ? now.time().hour() : 0) << (status == 8 ? now.time().minute() : 0);
        if (status == 8) {
            sql += QStringLiteral(", ORH_Delivery_Date = ?");
            binds << d.bindDate(now.date());
        }
    }
    sql += QStringLiteral(" WHERE ORH_Sequence = ?");
    binds << qlonglong(order);
    Hook();
    // A header inserted by this save has neither voucher nor fiche; the write waits for the
    // next round trip.
    if (links.Known) {
        db.queue(sql, binds);
        return;
    }
    // The voucher and fiche numbers are not changed here: the stored ones come back.
    sql += QStringLiteral(" RETURNING ORH_Voucher_Sequence, ORH_Stock_Fiche");
    db.forEachRow(sql, binds, [&](const QSqlQuery& q) {
        links.Voucher = long(q.value(0).toLongLong());
        links.Fiche = long(q.value(1).toLongLong());
        links.Known = !q.value(0).isNull() && !q.value(1).isNull();
    });
}

std::optional<OrderEditLogic::Result> OrderEditLogic::Refusal_Before_Save()
{
    Result result;
    if (!Can_Save(&result.Message)) {
        result.Status = Outcome::Refused;
        return result;
    }
    if (m_order < 1)
        return std::nullopt;
    const QVariant stored = m_env.Db->scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?"),
                                             {qlonglong(m_order)});
    if (stored.isValid() && Closed_Elsewhere(stored.toInt()))
        return Closed_Elsewhere_Result();
    if (stored.isValid() && stored.toInt() > 7 && !(Ask.Save_Closed_Order && Ask.Save_Closed_Order())) {
        Load_Order(m_order);
        result.Status = Outcome::Declined;
        return result;
    }
    return std::nullopt;
}

bool OrderEditLogic::Insert_Header(long order, const QDateTime& now)
{
    const SqlDialect& d = m_env.Db->dialect();
    return Execute(QStringLiteral(
                       "INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Action_Date, ORH_Target_Date, "
                       "ORH_Order_Hour, ORH_Target_Hour, ORH_Order_Minute, ORH_Target_Minute, ORH_Delivery_Hour, "
                       "ORH_Delivery_Minute, ORH_Order_Total, ORH_Order_VAT, ORH_Grand_Total, ORH_Total_Collected, "
                       "ORH_Voucher_Sequence, ORH_PayMethod, ORH_Porter_Employee, ORH_Operator, ORH_Live_Status, "
                       "ORH_Common_Sequence, ORH_Stock_Fiche, ORH_MDP_Sequence, ORH_MDP_Group, ORH_Total_Pieces, "
                       "ORH_TV_Price_Rank, ORH_Toll_Collected, ORH_Status_Changed, ORH_Terminal, ORH_WayBill_Number, "
                       "ORH_Invoice_Number, ORH_Table_Code, ORH_Note, ORH_ysOrderId, ORH_Note_Complaint, "
                       "ORH_Cancel_Reason, ORH_LoyalityId, ORH_Customer) "
                       "VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, ?, "
                       "'', '', '', '', '', '', '', '', 0) ON CONFLICT (ORH_Sequence) DO NOTHING"),
                   {qlonglong(order), m_type, d.bindDate(now.date()), d.bindDate(now.date()), now.time().hour(),
                    now.time().hour(), now.time().minute(), now.time().minute(), m_env.Terminal_ID})
        > 0;
}

OrderEditLogic::Header_Lock OrderEditLogic::Lock_Header(const QDateTime& now)
{
    Database& db = *m_env.Db;
    Header_Lock lock;
    lock.Order = m_order;
    if (lock.Order < 1) {
        Hook();
        lock.Order = ModuleSequencer::Get_Sequence(db, QStringLiteral("ORH_Sequence"));
        // A fresh key has no header: the insert is the lock, with no read before it.
        lock.Is_New = Insert_Header(lock.Order, now);
    }
    while (!lock.Is_New) {
        // The header stays locked to the commit: a second workstation saving the same order
        // waits here and then merges its lines with these.
        Hook();
        const QVariant stored = db.scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?")
                                              + db.dialect().rowLockClause(),
                                          {qlonglong(lock.Order)});
        if (stored.isValid()) {
            lock.Closed = Closed_Elsewhere(stored.toInt());
            break;
        }
        // Vanished since it was loaded: written anew, or read locked when another
        // workstation wrote it meanwhile.
        lock.Is_New = Insert_Header(lock.Order, now);
    }
    return lock;
}

void OrderEditLogic::Queue_Payments(long order)
{
    Queue(QStringLiteral("DELETE FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"), {qlonglong(order)});
    if (!Header.Collected)
        return;
    RowBatch payments(QStringLiteral("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment)"),
                      QStringLiteral("(?, ?, ?)"));
    for (int box = 0; box <= 8; ++box) {
        const Money amount = Header.Payments[size_t(box)];
        if (amount > Money())
            payments.add({qlonglong(order), box, amount.toVariant()});
    }
    payments.queue(*m_env.Db, [this] { Hook(); });
}

void OrderEditLogic::Post_Saved_Order(long order, int status, const Stored_Links& stored)
{
    Database& db = *m_env.Db;
    // Without a stored voucher an order not delivered has none to post or remove: the
    // postings would only read the header. A delivered one is posted from one read of the
    // order for the voucher and the fiche.
    long voucher = 0;
    long fiche = 0;
    if (status == ModuleAccounting::kDelivered) {
        Hook();
        const ModuleAccounting::Posted_Order posted =
            ModuleAccounting::Post_Order(db, m_books, order, status, Money::fromInt(-1), [this] { Hook(); });
        voucher = posted.voucher;
        fiche = posted.fiche;
    } else {
        if (stored.Voucher != 0) {
            Hook();
            voucher = ModuleAccounting::Post_Order_Vouchers(db, m_books, order, status);
        }
        Hook();
        fiche = ModuleAccounting::Create_Order_Stock_Fiche(db, m_books, order, status, voucher);
    }
    // Only a delivered order has a stock fiche, taken again by the next delivery, as at the till.
    fiche = ModuleAccounting::Stock_Fiche_To_Store(fiche, stored.Fiche);
    if (!stored.Known || voucher != stored.Voucher || fiche != stored.Fiche)
        Queue(QStringLiteral("UPDATE ORDERS_H SET ORH_Voucher_Sequence = ?, ORH_Stock_Fiche = ? WHERE ORH_Sequence = ?"),
              {qlonglong(voucher), qlonglong(fiche), qlonglong(order)});
}

BillLines::Writer OrderEditLogic::Writer_Of(long order, const Header_Row& row) const
{
    // Every terminal's save names itself in ORH_Last_Writer, which the web change clears (this
    // editor's own name there tells nothing of who came after it). Rows
    // saved before it came: the editor's and the handhelds' saves name themselves in
    // ORH_Terminal, the tills' do not. Only an order that came from the web ordering service (its
    // common sequence is the service's, not its own key) is changed by the web change alone.
    if (!row.Last_Writer.isEmpty() && row.Last_Writer != m_env.Terminal_ID.trimmed())
        return {BillLines::Header_Writer::Other_Terminal, row.Last_Writer};
    if (row.Terminal.trimmed() != m_loadedTerminal.trimmed())
        return {BillLines::Header_Writer::Other_Terminal, row.Terminal};
    if (row.Common > 0 && row.Common != order)
        return {BillLines::Header_Writer::Web_Order, {}};
    return {BillLines::Header_Writer::Unknown, {}};
}

bool OrderEditLogic::Announced_By_Upload(int loaded, int stored, const Header_Row& row) const
{
    // The web router's upload of an order at stage 0 announces it (stage 1) and marks the upload
    // in ORH_Live_Status, which every save here sets back to 0; nobody else wrote meanwhile.
    return loaded == 0 && stored == 1 && row.Live_Status > 0 && row.Terminal.trimmed() == m_loadedTerminal.trimmed();
}

void OrderEditLogic::Check_Header_Elsewhere(long order, const std::vector<Header_Field>& window,
                                            const std::vector<Header_Field>& loaded, const std::vector<bool>& write)
{
    // Under the lock: a field changed here that another writer changed otherwise meanwhile
    // refuses the save, as a line does.
    Order_Header stored;
    Header_Row row;
    Hook();
    if (!Read_Header(order, stored, row))
        return;
    const BillLines::Writer by = Writer_Of(order, row);
    Lines.Set_Writer(by);
    // The program's own step after the load is no other writer's change: the stage it announced
    // is taken as loaded, and a stage chosen here stands over it.
    if (Announced_By_Upload(m_loadedHeader.Status, stored.Status, row)) {
        m_loadedHeader.Status = stored.Status;
        m_loadedStatus = stored.Status;
    }
    const std::vector<Header_Field> storedNow = Header_Fields(stored);
    const std::vector<Header_Field> loadedNow = Header_Fields(m_loadedHeader);
    for (size_t i = 0; i < window.size(); ++i) {
        m_othersMet = m_othersMet || storedNow[i].Key != loaded[i].Key;
        if (!write[i] || storedNow[i].Key == loadedNow[i].Key || storedNow[i].Key == window[i].Key)
            continue;
        m_headerRefusal = BillLines::Header_Conflict_Message(window[i].Name, by);
        throw DbError(m_headerRefusal);
    }
}

bool OrderEditLogic::Write_Saved_Order(const Header_Lock& lock, long customer, int status, const QDateTime& now)
{
    const long order = lock.Order;
    // The header fields this window changed since it loaded them; a new or vanished header takes
    // them all.
    const bool whole = lock.Is_New || !m_headerLoaded;
    const std::vector<Header_Field> window = Header_Fields(Header);
    const std::vector<Header_Field> loaded = whole ? window : Header_Fields(m_loadedHeader);
    std::vector<bool> write(window.size(), true);
    if (!whole) {
        for (size_t i = 0; i < window.size(); ++i)
            write[i] = window[i].Key != loaded[i].Key;
        // Delivering again is a change of its own: it stamps the delivery anew.
        write[Field_Status] = write[Field_Status] || m_deliverCommand;
        Check_Header_Elsewhere(order, window, loaded, write);
    }
    // The journal rows of the save and of its postings would begin and end inside this
    // transaction: only the clearing of older ones, at the end, is written.
    Lines.Save_OrderDetails(order, Pieces_Value(Header.Pieces_Text, m_env.Scan_Pieces), !lock.Is_New);
    const bool headerChanged = std::find(write.begin(), write.end(), true) != write.end();
    if (!whole && !headerChanged && !Lines.Rows_Written())
        return false; // nothing changed: nothing is written
    const bool statusChanged = whole || write[Field_Status];
    const bool collectionChanged = whole || write[Field_Collection];
    Stored_Links stored;
    stored.Known = lock.Is_New;
    Store_Header(order, window, write, statusChanged || status == 8, status, now, stored);
    if (collectionChanged)
        Queue_Payments(order);
    Post_Saved_Order(order, status, stored);
    // The customer's record goes to the web ordering service again.
    Queue(QStringLiteral("UPDATE CUSTOMERS SET CST_Live_Status = 0 WHERE CST_Sequence = ?"), {qlonglong(customer)});
    m_tx.Hold(ModuleAccounting::kCustomerChanged, customer, 0, 0);
    m_tx.Hold(lock.Is_New ? kOrderNew : kOrderChanged, order, 0, 0);
    if (lock.Is_New || status != m_loadedStatus)
        m_tx.Hold(kOrderStatusChanged, order, m_loadedStatus, status);
    Hook();
    CI::End_Operations(*m_env.Db, {CI::Order_Save, CI::Order_Postings}, order);
    return true;
}

QString OrderEditLogic::Delivered_Text(const QDateTime& now) const
{
    int oh = 0, om = 0;
    if (Time_Text_Valid(Header.Order_Time_Text)) {
        oh = Part_Value(Header.Order_Time_Text, 0, 2);
        om = Part_Value(Header.Order_Time_Text, 3, 2);
    }
    return Regional::Short_Date(now.date()) + QLatin1Char(' ') + Two(now.time().hour()) + QLatin1Char(':') +
           Two(now.time().minute()) + QStringLiteral(" / ") +
           Format_Duration(Delivery_Minutes(now.date(), now.time().hour(), now.time().minute(),
                                            Header.Action_Date.isValid() ? Header.Action_Date : now.date(), oh, om));
}

OrderEditLogic::Result OrderEditLogic::Save_Order()
{
    // Any command ends the new order in progress: a customer chosen afterwards adds no lines.
    m_newInProgress = false;
    // The window may still show what it had before a save whose outcome is unknown: written now,
    // it could store it a second time. A new order found not stored is saved now.
    if (!m_unknownText.isEmpty()) {
        Result shown = Show_Stored_After_Unknown(m_order, m_unknownText, m_unknownNew);
        if (shown.Reloaded || shown.Pending) {
            m_deliverCommand = false;
            return shown;
        }
    }
    // The questions come before the transaction, so that nothing is locked while the operator
    // reads them.
    if (std::optional<Result> refused = Refusal_Before_Save()) {
        m_deliverCommand = false;
        return *refused;
    }
    int status = Header.Status;
    if (Header.Collected && status != 8 && Ask.Mark_Delivered && Ask.Mark_Delivered()) {
        status = 8;
        Header.Status = 8;
    }
    const QDateTime now = m_env.Now();
    const long customer = Header.Customer < 1 ? m_env.Auto_Assigned_Account : Header.Customer;
    Header_Lock lock;
    bool written = false;
    std::shared_ptr<const Prepared_Work_Orders> kitchen;
    Result result = In_Transaction([&] {
        // Run again from here when the server rolled back a conflicting run.
        m_headerRefusal.clear();
        m_othersMet = false;
        kitchen.reset();
        lock = Lock_Header(now);
        written = !lock.Closed && Write_Saved_Order(lock, customer, status, now);
        // The kitchen's sheet is owed with the save, whatever happens after its commit.
        if (written && m_env.Prepare_Kitchen)
            kitchen = m_env.Prepare_Kitchen(lock.Order, status == 9);
    });
    m_deliverCommand = false;
    if (result.Status == Outcome::Failed && Sql::writeUnknown(result.Message))
        return Show_Stored_After_Unknown(lock.Order, result.Message, !m_headerLoaded);
    if (result.ok() && lock.Closed)
        result = Closed_Elsewhere_Result();
    if (!result.ok() && (!Lines.Refusal().isEmpty() || !m_headerRefusal.isEmpty())) {
        // A line or header field changed here was changed elsewhere too: the whole stored order
        // is shown again.
        result.Status = Outcome::Refused;
        result.Message = m_headerRefusal.isEmpty() ? Lines.Refusal() : m_headerRefusal;
        Load_Order(m_order);
        result.Reloaded = true;
    }
    if (!result.ok())
        return result;
    Lines.Saved(lock.Order);
    m_order = lock.Order;
    m_editState = 1;
    if (!written)
        return result;
    m_loadedStatus = status;
    m_shownCustomer = customer;
    m_deliveryText = status == 8 ? Delivered_Text(now) : QString();
    // What another writer stored meanwhile in the fields not changed here is shown from now on.
    Header_Row row;
    Order_Header stored;
    if (m_othersMet && Read_Header(m_order, stored, row)) {
        Header = stored;
        m_loadedTerminal = row.Terminal;
    } else {
        m_loadedTerminal = m_env.Terminal_ID;
    }
    m_loadedHeader = Header;
    m_headerLoaded = true;
    Flush_Events();
    if (m_env.Prepare_Kitchen) {
        if (kitchen && m_env.Print_Kitchen)
            m_env.Print_Kitchen(*kitchen);
    } else {
        Send_Kitchen_Changes(lock.Order, status);
    }
    return result;
}

OrderEditLogic::Result OrderEditLogic::Show_Stored_After_Unknown(long order, const QString& text, bool wasNew)
{
    Result result;
    result.Status = Outcome::Unknown;
    result.Message = text;
    const int loadedStatus = m_loadedStatus;
    try {
        Order_Header stored;
        Header_Row row;
        if (!(order > 0 && Read_Header(order, stored, row)) && wasNew) {
            // Its header is the save's own first row: not there, nothing of it was stored. The
            // window keeps its fields, and the next save stores them under the same key.
            if (order > 0)
                m_order = order;
            m_unknownText.clear();
            return result;
        }
        Load_Order(order);
    } catch (const DbError&) {
        if (order > 0)
            m_order = order;
        m_unknownText = text;
        m_unknownNew = wasNew;
        result.Pending = true;
        return result;
    }
    m_unknownText.clear();
    result.Reloaded = true;
    // What a save announces, of the order as stored: whoever listens reads it again.
    const long customer = Header.Customer < 1 ? m_env.Auto_Assigned_Account : Header.Customer;
    m_tx.Hold(ModuleAccounting::kCustomerChanged, customer, 0, 0);
    m_tx.Hold(wasNew ? kOrderNew : kOrderChanged, order, 0, 0);
    if (wasNew || m_loadedStatus != loadedStatus)
        m_tx.Hold(kOrderStatusChanged, order, wasNew ? -1 : loadedStatus, m_loadedStatus);
    Flush_Events();
    // A save that was stored left its sheet owed (or, without a preparation in the save, the
    // stored lines are compared with what the kitchen was last sent): one that was not gives
    // nothing, and what was sent is never sent again.
    Send_Kitchen_Changes(order, m_loadedStatus);
    return result;
}

void OrderEditLogic::Send_Kitchen_Changes(long order, int status)
{
    if (m_env.Kitchen_Changes)
        m_env.Kitchen_Changes(order, status == 9);
}

OrderEditLogic::Result OrderEditLogic::Deliver()
{
    Header.Status = 8;
    m_deliverCommand = true;
    Mark_Changed();
    return Save_Order();
}

OrderEditLogic::Result OrderEditLogic::Print_Order_Slip(int templateIndex, Order_Print_Handoff& preview)
{
    if (m_editState == 2) {
        const Result saved = Save_Order();
        if (!saved.ok())
            return saved;
    }
    Result result;
    if (m_order <= 0) {
        result.Status = Outcome::Declined;
        return result;
    }
    preview.Order_Fiche_Selector(m_order, templateIndex);
    return result;
}

// ---- Delete -------------------------------------------------------------------------------------

OrderEditLogic::Result OrderEditLogic::Delete_Order_Record()
{
    Result result;
    // Checked here and not only at the button: every caller of the deletion is bound by it.
    if (m_env.Operator_Sequence != 0) {
        result.Status = Outcome::Refused;
        result.Message = kAdminOnlyText;
        return result;
    }
    m_shownCustomer = -1;
    const long order = m_order;
    if (order <= 0) {
        result.Status = Outcome::Declined;
        return result;
    }
    Database& db = *m_env.Db;
    if (!No_Table_Holds_Order(order)) {
        result.Status = Outcome::Refused;
        result.Message = kTableHoldsText;
        return result;
    }
    const QString question = QStringLiteral("Sipariş Kaydı Kaydı : \n\"") + Regional::Short_Date(Header.Action_Date) +
                             QStringLiteral(" - ") + Header.Order_Time_Text +
                             QStringLiteral("\"\nSilinecektir. Onaylıyor musunuz?");
    if (!(Ask.Confirm_Delete && Ask.Confirm_Delete(question))) {
        result.Status = Outcome::Declined;
        return result;
    }
    const int stored =
        db.scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)}).toInt();
    if (stored > 7 && !(Ask.Delete_Closed_Order && Ask.Delete_Closed_Order())) {
        result.Status = Outcome::Declined;
        return result;
    }
    result = In_Transaction([&] {
        long customer = 0, voucher = 0, fiche = 0;
        Hook();
        {
            QSqlQuery q = db.query(QStringLiteral("SELECT ORH_Customer, ORH_Voucher_Sequence, ORH_Stock_Fiche FROM ORDERS_H "
                                                  "WHERE ORH_Sequence = ?"),
                                   {qlonglong(order)});
            if (q.next()) {
                customer = long(q.value(0).toLongLong());
                voucher = long(q.value(1).toLongLong());
                fiche = long(q.value(2).toLongLong());
            }
        }
        std::vector<std::pair<int, long>> operations = {{CI::Order_Delete, order}};
        if (voucher > 0)
            operations.push_back({CI::Voucher_Remove, voucher});
        if (fiche > 0)
            operations.push_back({CI::Stock_Fiche_Delete, fiche});
        operations.push_back({CI::Account_Change, customer});
        const QDateTime now = m_env.Now();
        for (const auto& [operation, operand] : operations) {
            Hook();
            CI::Begin_Operation(db, operation, operand, now);
        }
        const QVariant key = qlonglong(order);
        Execute(QStringLiteral("DELETE FROM ORDERS_H WHERE ORH_Sequence = ?"), {key});
        Execute(QStringLiteral("DELETE FROM ORDERS_D WHERE ORD_Sequence = ?"), {key});
        // Without a voucher or fiche there is nothing to delete: key 0 may belong to rows of
        // other documents.
        if (voucher > 0)
            Execute(QStringLiteral("DELETE FROM VOUCHERS WHERE VCH_Sequence = ?"), {qlonglong(voucher)});
        if (fiche > 0) {
            Execute(QStringLiteral("DELETE FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(fiche)});
            Execute(QStringLiteral("DELETE FROM STOCKS_D WHERE STD_Sequence = ?"), {qlonglong(fiche)});
        }
        Execute(QStringLiteral("DELETE FROM OPROPERTIES WHERE OPR_Order_Sequence = ?"), {key});
        Execute(QStringLiteral("DELETE FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"), {key});
        Execute(QStringLiteral("DELETE FROM WORKSHOPLIST WHERE WSL_Order_Sequence = ?"), {key});
        Execute(QStringLiteral("UPDATE CALLS SET CAL_Order_Sequence = 0 WHERE CAL_Order_Sequence = ?"), {key});
        Execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0 WHERE TBL_Active_Order = ?"), {key});
        Hook();
        ModuleAccounting::Update_Customer_Totals(db, m_books, customer);
        for (const auto& [operation, operand] : operations) {
            Hook();
            CI::End_Operation(db, operation, operand);
        }
        m_tx.Hold(kOrderDeleted, order, 0, 0);
    });
    if (!result.ok())
        return result;
    Show_Empty();
    m_order = 0;
    m_loadedStatus = -1;
    m_editState = 0;
    m_newInProgress = false;
    Flush_Events();
    return result;
}

QString OrderEditLogic::Stage_List(const QString& statusList, int status, const QString& cancelReason)
{
    if (!CountedOrders::Is_Merged_Away(status, cancelReason))
        return statusList;
    const QString key = QString::number(status);
    const QString entry = key + QLatin1Char('|') + Texts::rightTrimmed(cancelReason);
    QStringList entries = statusList.split(QLatin1Char('\t'));
    bool named = false;
    for (QString& e : entries)
        if (e.section(QLatin1Char('|'), 0, 0) == key) {
            e = entry;
            named = true;
        }
    if (!named)
        entries << entry;
    return entries.join(QLatin1Char('\t'));
}
