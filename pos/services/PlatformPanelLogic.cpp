#include "PlatformPanelLogic.h"

#include "Database.h"
#include "DbError.h"
#include "LineIdentifiers.h"
#include "ModuleOrderHandler.h"
#include "ModuleTavlo.h"
#include "ModuleTavloRecords.h"
#include "OrderQuantities.h"
#include "SchemaCatalogue.h"
#include "SqlDialect.h"
#include "TavloAccounting.h"
#include "TavloContext.h"
#include "Texts.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>

using namespace ModuleYemekSepeti;

namespace {

constexpr int kPlatformOrderType = 3;
constexpr int kNoteSize = 4096;
// The portion of every imported line: the platform sells whole portions.
constexpr float kStoredPortion = 1;
constexpr char kLogPlace[] = "YS_NewOrder_Arrived";

// " (mesaj ID)" of a message's MESSAGEID attribute wherever it stands, control bytes escaped;
// empty when it has none.
QString messageIdOf(const QString& message)
{
    static const QRegularExpression attribute(QStringLiteral("\\bMESSAGEID\\s*=\\s*\"([^\"]{1,64})\""),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = attribute.match(message);
    return m.hasMatch() ? QStringLiteral(" (mesaj %1)").arg(Texts::escapedControls(m.captured(1))) : QString();
}

// The stored width of a platform order id: a longer id is refused whole, never cut, since two
// ids sharing their start would otherwise meet in one order.
int platformIdSize()
{
    static const int width = Schema::findColumn("ORDERS_H", "ORH_ysOrderId")->width;
    return width;
}

} // namespace

PlatformPanelLogic::PlatformPanelLogic(TavloContext& ctx, Client& client, Hooks hooks)
    : m_ctx(ctx)
    , m_client(client)
    , m_hooks(std::move(hooks))
{
}

PlatformPanelLogic::~PlatformPanelLogic() = default;

QDateTime PlatformPanelLogic::now() const
{
    return m_hooks.now ? m_hooks.now() : QDateTime::currentDateTime();
}

void PlatformPanelLogic::changed()
{
    if (m_hooks.stateChanged)
        m_hooks.stateChanged();
}

void PlatformPanelLogic::ysClearWDT()
{
    m_watchdog = 0;
    m_connected = true;
}

void PlatformPanelLogic::ask(int operation, const QString& text1, const QString& text2, const QString& reason,
                             std::function<void(qint16)> done)
{
    m_client.Start_Delivery_Service(
        operation, text1, text2, reason, [this, alive = std::weak_ptr<int>(m_alive), done = std::move(done)](qint16 result) {
            if (alive.expired())
                return;
            done(result);
            // A status change that waited for this exchange goes now, unless a pass took it.
            if (!alive.expired() && !m_client.Waiting())
                runQueuedStatus({});
        });
}

void PlatformPanelLogic::StartThis(std::function<void(Start_Result)> done)
{
    const auto finish = [this, done](Start_Result result) {
        m_starting = false;
        changed();
        if (done)
            done(result);
    };
    if (m_connected || m_starting) {
        if (done)
            done(Start_Result::Already);
        return;
    }
    if (m_client.service().password.isEmpty()) {
        finish(Start_Result::Not_Configured);
        return;
    }
    m_starting = true;
    ask(GetMenu, {}, {}, {}, [this, finish](qint16 menu) {
        if (menu == kNegative) {
            m_connected = false;
            finish(Start_Result::Wrong_Credentials);
            return;
        }
        if (menu == kNotEnvelope || menu == kRequestFailed) {
            m_connected = false;
            finish(Start_Result::No_Link);
            return;
        }
        if (menu != kSuccess) {
            finish(Start_Result::Unanswered);
            return;
        }
        m_client.Read_Platform_Menu(m_ctx.db());
        bool related = false;
        try {
            related = m_client.Check_Order_Relations(m_ctx.db());
        } catch (const DbError&) {
            related = false;
        }
        if (!related) {
            finish(Start_Result::Unrelated);
            return;
        }
        ask(GetPaymentTypes, {}, {}, {}, [this, finish](qint16 types) {
            if (types != kSuccess) {
                finish(Start_Result::No_Payment_Types);
                return;
            }
            m_client.Read_Platform_Payment_Types(m_ctx.db());
            m_poll = kPollTicks;
            m_timersOn = true;
            ysClearWDT();
            Query_Restaurant_State([finish] { finish(Start_Result::Started); });
        });
    });
}

void PlatformPanelLogic::Poll_Tick()
{
    if (!m_timersOn)
        return;
    ++m_poll;
    // A tick while a pass runs only counts.
    if (m_poll > kPollTicks && !m_inPass) {
        m_poll = 0;
        Poll_Pass([this] {
            if (++m_state > kStatePasses) {
                m_state = 0;
                Query_Restaurant_State();
            }
        });
    }
    changed();
}

void PlatformPanelLogic::Watchdog_Tick()
{
    if (!m_timersOn)
        return;
    if (++m_watchdog > kWatchdogTicks) {
        m_watchdog = 0;
        m_connected = false;
        changed();
    }
}

void PlatformPanelLogic::Poll_Pass(std::function<void()> done)
{
    if (m_inPass)
        return;
    m_inPass = true;
    m_passPolls = 0;
    m_passDone = std::move(done);
    nextPoll();
}

void PlatformPanelLogic::nextPoll()
{
    queueRecheck();
    // A status change the cashier waits for goes before the next message.
    if (runQueuedStatus([this] { nextPoll(); }))
        return;
    ++m_passPolls;
    Poll_Platform_Message([this](bool more) {
        if (more && m_passPolls < kPassLimit)
            nextPoll();
        else
            endPass();
    });
}

void PlatformPanelLogic::endPass()
{
    if (runQueuedStatus([this] { endPass(); }))
        return;
    m_inPass = false;
    if (std::function<void()> done = std::exchange(m_passDone, {}))
        done();
}

void PlatformPanelLogic::acknowledge(const QString& messageId, std::function<void()> then)
{
    ask(MessageSuccessful, messageId, {}, {}, [this, then = std::move(then)](qint16 result) {
        if (result == kSuccess)
            ysClearWDT();
        then();
    });
}

void PlatformPanelLogic::Poll_Platform_Message(std::function<void(bool more)> done)
{
    ask(GetMessageV2, {}, {}, {}, [this, done = std::move(done)](qint16 result) {
        const auto finish = [this, done](bool more) {
            changed();
            if (done)
                done(more);
        };
        // A refused reply or message (too large, unreadable, a DTD) is not acknowledged, since
        // it may hold an order: the platform keeps it and sends it again. The pass ends on it,
        // so that it is asked for once a pass and not as often as the pass allows, and the
        // watchdog shows the link down while nothing else comes.
        if (result == kNotEnvelope || (result == kRequestFailed && !m_client.lastRefusal().isEmpty())) {
            logRefusal();
            finish(false);
        } else if (result == kNegative) {
            acknowledge(QStringLiteral("0"), [this, finish] {
                ysClearWDT();
                finish(false);
            });
        } else if (result == kSuccess) {
            const int read = m_client.Read_Platform_Orders();
            if (read == 1) {
                const Platform_Order& o = m_client.Received_Platform_Order;
                if (Import_Platform_Order() >= 0) {
                    acknowledge(o.MessageId, [finish] { finish(true); });
                } else if (!m_refusedForGood.isEmpty()) {
                    // It can never be taken: said once; acknowledged, when it names its message,
                    // so that the orders behind it come.
                    const QString messageId = o.MessageId;
                    sayRefusal(messageId + u'\n' + o.Id + u'\n' + m_refusedForGood,
                               QStringLiteral("Yemek Sepeti siparişi alınamadı (YS Order Id : %1, mesaj %2): %3")
                                   .arg(o.Id.left(2 * platformIdSize()), messageId, m_refusedForGood));
                    if (messageId.isEmpty())
                        finish(false);
                    else
                        acknowledge(messageId, [finish] { finish(true); });
                } else {
                    // Not acknowledged: the platform sends it again; the pass ends here.
                    ModuleTavlo::Write_Log(m_ctx, QLatin1String(kLogPlace), 1,
                                           QStringLiteral("Sipariş Oluşturulamadı : YS Order Id : ")
                                               + o.Id.left(2 * platformIdSize()));
                    if (m_hooks.importFailed)
                        m_hooks.importFailed();
                    finish(false);
                }
            } else if (read == 0) {
                // A readable message without an order is answered as "no message" ("0"), not by
                // its own id: what it holds may be something this program cannot take. So it
                // stays in front and the later orders wait behind it: said as an unreadable one.
                if (!m_client.Platform_Reply.Text.trimmed().isEmpty())
                    sayHeld(QStringLiteral("Yemek Sepeti mesajında sipariş yok, onaylanmadı") + messageIdOf(m_client.Platform_Reply.Text),
                            QStringLiteral("Platformun sonraki siparişleri, platform bu mesajı kaldırana kadar onun arkasında "
                                           "bekliyor ve alınamıyor."));
                acknowledge(QStringLiteral("0"), [finish] { finish(false); });
            } else {
                logRefusal();
                finish(false);
            }
        } else {
            finish(false);
        }
    });
}

void PlatformPanelLogic::sayRefusal(const QString& key, const QString& reason, const QString& told)
{
    if (m_told.contains(key))
        return;
    m_told.insert(key);
    ModuleTavlo::Write_Log(m_ctx, QLatin1String(kLogPlace), 1, reason);
    if (m_hooks.orderRefused)
        m_hooks.orderRefused(told.isEmpty() ? reason : told);
}

void PlatformPanelLogic::logRefusal()
{
    sayHeld(QStringLiteral("Yemek Sepeti mesajı reddedildi ve onaylanmadı : ") + m_client.lastRefusal(),
            QStringLiteral("Platformun sonraki siparişleri, platform bu okunamayan mesajı kaldırana kadar onun arkasında "
                           "bekliyor ve alınamıyor."));
}

void PlatformPanelLogic::sayHeld(const QString& line, const QString& held)
{
    // The same message comes again each pass and holds every later order behind it until the
    // platform drops it: the log has it at each pass, the till says it once.
    const QByteArray digest =
        QCryptographicHash::hash(m_client.Platform_Reply.Text.toUtf8(), QCryptographicHash::Sha256).toHex();
    const QString key = QString::fromLatin1(digest) + u'\n' + line;
    if (m_told.contains(key)) {
        ModuleTavlo::Write_Log(m_ctx, QLatin1String(kLogPlace), 1, line);
        return;
    }
    sayRefusal(key, line, line + QStringLiteral("\r\n\r\n") + held);
}

qint32 PlatformPanelLogic::Import_Platform_Order()
{
    qint32 order = -1;
    qint32 call = -1;
    bool resent = false;
    m_refusedForGood.clear();
    const QString refusal = Refusal_Of(m_client.Received_Platform_Order);
    if (!refusal.isEmpty()) {
        m_refusedForGood = refusal;
        return -1;
    }
    try {
        // The shared records' lock: a second terminal finds the order the first one made.
        TransactionScope tx(m_ctx.db(), QLatin1String(ModuleTavlo::kRecordsLock));
        QString reason;
        order = importOrder(call, resent, reason);
        if (order <= 0) {
            m_refusedForGood = reason; // an id stored for another customer's order
            return -1;
        }
        tx.commit();
    } catch (const DbError& e) {
        ModuleTavlo::Write_Log(m_ctx, QLatin1String(kLogPlace), 1, e.message());
        return -1;
    }
    if (resent)
        ModuleTavlo::Write_Log(m_ctx, QLatin1String(kLogPlace), 2,
                               QStringLiteral("Aktarılmaya çalışılan sipariş zaten veri tabanında kayıtlı, YS Tekrar "
                                              "Gönderdi Kayıt güncellendi: YS Order Id : ")
                                   + m_client.Received_Platform_Order.Id);
    if (m_hooks.newOrder)
        m_hooks.newOrder(order, call);
    return order;
}

QString PlatformPanelLogic::Refusal_Of(const Platform_Order& o)
{
    // An empty id would find every order that did not come from the platform.
    if (o.Id.isEmpty())
        return QStringLiteral("Sipariş reddedildi: YS Order Id boş.");
    if (o.Id.size() > platformIdSize())
        return QStringLiteral("Sipariş reddedildi: YS Order Id %1 karakterden uzun : %2")
            .arg(platformIdSize())
            .arg(o.Id.left(platformIdSize()));
    if (!o.Refused_Number.isEmpty())
        return QStringLiteral("Sipariş reddedildi: YS Order Id %1 geçersiz sayı içeriyor : %2").arg(o.Id, o.Refused_Number);
    return {};
}

qint32 PlatformPanelLogic::importOrder(qint32& call, bool& resent, QString& reason)
{
    Database& db = m_ctx.db();
    const Platform_Order& o = m_client.Received_Platform_Order;
    const QString& platformId = o.Id;
    qint32 order = -1;
    int status = 1;
    QSqlQuery found = db.query(QStringLiteral("SELECT ORH_Sequence, ORH_Status, CST_Subscriber_Code "
                                              "FROM ORDERS_H LEFT JOIN CUSTOMERS ON CST_Sequence = ORH_Customer "
                                              "WHERE ORH_ysOrderId = ? ORDER BY ORH_Sequence"),
                               {platformId});
    if (found.next()) {
        order = found.value(0).toInt();
        status = std::max(1, found.value(1).toInt());
        const QString storedCustomer = Texts::rightTrimmed(found.value(2).toString());
        found.finish();
        // Only the same order sent again may replace it: under another platform customer it is
        // another order, whose lines must not take the stored one's place.
        if (storedCustomer.startsWith(QLatin1String("YS.")) && storedCustomer != o.CustomerId) {
            reason = QStringLiteral("Sipariş reddedildi: YS Order Id %1 başka bir siparişte kayıtlı (sipariş %2, müşteri %3).")
                         .arg(platformId)
                         .arg(order)
                         .arg(storedCustomer);
            return -1;
        }
        // Sent again: lines, options and payments are written anew, the kitchen snapshot and a
        // status the order has reached stay, the postings are redone below.
        resent = true;
        const QVariant c = db.scalar(QStringLiteral("SELECT CAL_Sequence FROM CALLS WHERE CAL_Order_Sequence = ? "
                                                    "ORDER BY CAL_Sequence DESC"),
                                     {order});
        call = c.isValid() && !c.isNull() ? c.toInt() : -1;
        db.execute(QStringLiteral("UPDATE CALLS SET CAL_New_Added = ? WHERE CAL_Order_Sequence = ?"),
                   {SqlDialect::bindBool(true), order});
        db.execute(QStringLiteral("DELETE FROM ORDERS_D WHERE ORD_Sequence = ?"), {order});
        db.execute(QStringLiteral("DELETE FROM OPROPERTIES WHERE OPR_Order_Sequence = ?"), {order});
        db.execute(QStringLiteral("DELETE FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"), {order});
    } else {
        found.finish();
        const QDate today = now().date();
        qint32 customer = 0;
        if (o.CustomerId.isEmpty()) {
            customer = m_ctx.Fast_Sale_Customer > 0 ? m_ctx.Fast_Sale_Customer
                                                    : ModuleTavlo::Get_Fast_Sale_Customer(m_ctx, today);
        } else {
            const QString code = o.CustomerId; // "YS." and the platform's id
            customer = ModuleOrderHandler::Find_Customer_By_Code(m_ctx, code);
            if (customer <= 0)
                customer = ModuleTavlo::Create_Web_Customer(m_ctx, code, Texts::oneLine(o.CustomerName),
                                                            Texts::oneLine(o.Address), Texts::oneLine(o.AddressDescription),
                                                            o.CustomerPhone, o.CustomerPhone2, today);
        }
        if (customer <= 0)
            return -1;
        const ModuleTavlo::Manual_Order made =
            ModuleTavlo::Create_Manual_Order(m_ctx, kPlatformOrderType, customer, QString(), now());
        if (made.Order <= 0)
            return -1;
        order = made.Order;
        call = made.Call;
    }

    // The own pay type of the order's payment method; a relation without a choice (-1) and no
    // match at all both give 0.
    int payMethod = 0;
    for (const Platform_Payment_Type& t : m_client.Platform_Payment_Types)
        if (Leading_Number(t.Id) == double(o.PaymentMethodId))
            payMethod = std::max<int>(0, t.Own_Pay_Type);
    // Both programs show the note in a one-line box.
    const QString note = Texts::oneLine((o.OrderNote.left(kNoteSize) + o.PaymentNote).left(kNoteSize));
    // An order sent without a delivery time is due now, as one with an unreadable time is: an
    // invalid time stored its hour and minute as -1 ("-1--1" in the order's delivery plan).
    const QDateTime delivery = o.DeliveryTime.isValid() ? o.DeliveryTime : now();
    const SqlDialect& d = db.dialect();
    db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = ?, ORH_Note = ?, ORH_Order_Total = ?, "
                              "ORH_Delivery_Address = ?, ORH_Address_Description = ?, ORH_Target_Date = ?, "
                              "ORH_Target_Hour = ?, ORH_Target_Minute = ?, ORH_ysOrderId = ?, ORH_PayMethod = ? "
                              "WHERE ORH_Sequence = ?"),
               {status, note, o.OrderTotal.toVariant(), Texts::oneLine(o.Address), Texts::oneLine(o.AddressDescription),
                delivery.isValid() ? d.bindDate(delivery.date()) : QVariant(), delivery.time().hour(),
                delivery.time().minute(), platformId, payMethod, order});
    Money net, vat;
    writeLines(order, net, vat);
    db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Order_Total = ?, ORH_Order_VAT = ?, ORH_Grand_Total = ? "
                              "WHERE ORH_Sequence = ?"),
               {net.toVariant(), vat.toVariant(), (net + vat).toVariant(), order});
    if (resent)
        TavloAccounting::Post_Order(db, TavloAccounting::Environment_Of(m_ctx), order);
    return order;
}

PlatformPanelLogic::Line_Amounts PlatformPanelLogic::Amounts_Of(Money unitPrice, double quantity, double vatRatio)
{
    Line_Amounts a;
    a.total = unitPrice * quantity;
    a.net = (a.total / (1.0 + vatRatio / 100.0)).roundHalfEven2();
    a.vat = a.total - a.net;
    return a;
}

namespace {

constexpr qsizetype kValuesPerStatement = 500;

// Runs `sql` + "(?, ?, …)" for the values in slices, so that no statement passes the engines'
// limits on bound values.
void forEachInSlices(Database& db, const QString& sql, const QVariantList& values,
                     const std::function<void(const QSqlQuery&)>& row)
{
    for (qsizetype from = 0; from < values.size(); from += kValuesPerStatement) {
        const QVariantList slice = values.mid(from, kValuesPerStatement);
        QString marks;
        for (qsizetype i = 0; i < slice.size(); ++i)
            marks += i ? QLatin1String(", ?") : QLatin1String("?");
        db.forEachRow(sql + marks + u')', slice, row);
    }
}

} // namespace

void PlatformPanelLogic::writeLines(qint32 order, Money& net, Money& vat)
{
    Database& db = m_ctx.db();
    const QList<Platform_Order_Product>& products = m_client.Received_Platform_Order.Products;
    const QList<Platform_Order_Option>& options = m_client.Received_Platform_Order.Options;
    // The related items and item options of the whole order, each in one statement.
    struct Related_Item {
        qint32 item = 0;
        QString code;
        Money listPrice;
        double vatRatio = 0;
        bool vatIncluded = false;
    };
    QHash<QString, Related_Item> items;
    QHash<QString, QVariantList> itemOptions;
    QVariantList productIds, optionIds;
    for (qsizetype i = 0; i + 1 < products.size(); ++i)
        productIds << products[i].Id;
    for (qsizetype i = 0; i + 1 < options.size(); ++i)
        optionIds << options[i].Id;
    forEachInSlices(db,
                    QStringLiteral("SELECT CRF_External_Code, ITM_Sequence, ITM_User_Code, ITM_VAT_Ratio, ITM_VAT_Included, "
                                   "ITM_Unit, ITM_Price_Rank_1, ITM_Price_Rank_2, ITM_Price_Rank_3, ITM_Price_Rank_4, "
                                   "ITM_Price_Rank_5, ITM_Price_Rank_6 FROM ITEMS INNER JOIN CROSSREFS ON ITM_Sequence = "
                                   "CRF_Internal_Sequence WHERE CRF_Token_Type = 1 AND CRF_External_Code IN ("),
                    productIds, [&](const QSqlQuery& q) {
                          // A line is stored as one whole portion (Qty_1 1): its list price is the
                          // item's price for that portion, as the till prices it.
                          const int rank = OrderQuantities::Portion_Price_Index(m_ctx.Profile, q.value(5).toInt(),
                                                                                 kStoredPortion);
                          items.insert(q.value(0).toString(), {q.value(1).toInt(), q.value(2).toString(),
                                                               Money::fromVariant(q.value(6 + rank)), q.value(3).toDouble(),
                                                               q.value(4).toInt() != 0});
                      });
    forEachInSlices(db,
                    QStringLiteral("SELECT CRF_External_Code, IPR_Sub_Sequence, IPR_Description, IPR_Procedure, "
                                   "IPR_PriceOrRatio, IPR_Stock_Link FROM IPROPERTIES INNER JOIN CROSSREFS ON "
                                   "IPR_Item_Sequence = CRF_Internal_Sequence AND IPR_Sub_Sequence = "
                                   "CRF_Internal_SubSequence WHERE CRF_Token_Type = 2 AND CRF_External_Code IN ("),
                    optionIds, [&](const QSqlQuery& q) {
                          itemOptions.insert(q.value(0).toString(),
                                             {q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)});
                      });

    for (qsizetype i = 0; i + 1 < products.size(); ++i) {
        const Platform_Order_Product& p = products[i];
        Related_Item r{0, p.Name, p.Price, 0, false};
        if (const auto found = items.constFind(p.Id); found != items.constEnd())
            r = *found;
        const Money unitPrice = p.Joker ? r.listPrice : p.Price;
        const double quantity = p.Joker ? 1.0 : double(p.Quantity);
        // Platform prices include VAT, whatever the item says.
        const Line_Amounts a = Amounts_Of(unitPrice, quantity, r.vatRatio);
        const int line = int(i) + 1;
        db.execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                  "ORD_Unit_Price, ORD_Price_In_Parameter, ORD_VAT_Ratio, ORD_VAT_Included, "
                                  "ORD_Total_Price, ORD_Total_VAT, ORD_Qty_1, ORD_Qty_2, ORD_Qty_3, ORD_Qty_4, ORD_Qty_5, "
                                  "ORD_Qty_6, ORD_Promo_Sequence, ORD_Promo_Name, ORD_Promo_Type, ORD_Promo_Price1, "
                                  "ORD_Promo_Price2, ORD_Detail_Status, ORD_Unique_Identifier, ORD_Total_Discount) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, -1, ?, 0, 0, 0, 0, ?, 0)"),
                   {order, line, r.item, r.code.left(50), unitPrice.toVariant(), r.listPrice.toVariant(), r.vatRatio,
                    SqlDialect::bindBool(r.vatIncluded), a.total.toVariant(), a.vat.toVariant(), double(kStoredPortion),
                    quantity, quantity,
                    QString(""), LineIdentifiers::Next_Line_Identifier()});
        net += a.net;
        vat += a.vat;
        writeLineOptions(order, line, p.OrderIndex, itemOptions);
    }
}

void PlatformPanelLogic::writeLineOptions(qint32 order, int line, const QString& orderIndex,
                                          const QHash<QString, QVariantList>& related)
{
    // The order's option rows were emptied before its lines were written.
    Database& db = m_ctx.db();
    const double index = Leading_Number(orderIndex);
    const QList<Platform_Order_Option>& options = m_client.Received_Platform_Order.Options;
    int n = 0;
    for (qsizetype i = 0; i + 1 < options.size(); ++i) {
        const Platform_Order_Option& o = options[i];
        if (double(o.ProductOrderId) != index)
            continue;
        QVariantList row{order, line, ++n, -1, o.Name.left(255), 0, 0.0, 0};
        if (const auto found = related.constFind(o.Id); found != related.constEnd())
            for (int k = 0; k < 5; ++k)
                row[3 + k] = found->at(k);
        db.execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
                                  "OPR_Property_Index, OPR_Description, OPR_Procedure, OPR_PriceOrRatio, OPR_Stock_Link) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   row);
    }
}

void PlatformPanelLogic::UpdateOrderStatus(const QString& platformOrderId, int status, Result_Done done)
{
    const auto answer = [&done](int result) {
        if (done)
            done(result);
    };
    if (!m_connected)
        return answer(kNotSent);
    QString state, reason;
    switch (status) {
    case 2: state = QStringLiteral("Accepted"); break;
    case 4: state = QStringLiteral("OnDelivery"); break;
    case 8: state = QStringLiteral("Delivered"); break;
    case 9:
        state = QStringLiteral("Cancelled");
        reason = QStringLiteral("Sipariş Müşteri Tarafından İptal Edildi/Reddedildi");
        break;
    default: return answer(1);
    }
    if (m_queuedStatus || m_statusSending)
        return answer(kRequestFailed); // one at a time: the cashier waits for the first
    m_queuedStatus = Status_Change{platformOrderId, state, reason, std::move(done)};
    // A running pass sends it after its exchange; otherwise it goes now.
    if (!m_client.Waiting())
        runQueuedStatus({});
}

bool PlatformPanelLogic::runQueuedStatus(std::function<void()> then)
{
    if (!m_queuedStatus)
        return false;
    Status_Change change = std::move(*m_queuedStatus);
    m_queuedStatus.reset();
    m_statusSending = true;
    m_sending = {change.id, change.state, change.reason, {}};
    ask(UpdateOrder, change.id, change.state, change.reason,
        [this, done = std::move(change.done), then = std::move(then)](qint16 result) {
            m_statusSending = false;
            if (done)
                done(result);
            if (then)
                then();
        });
    return true;
}

void PlatformPanelLogic::queueRecheck()
{
    if (!m_recheck || m_queuedStatus || m_statusSending)
        return;
    Status_Change change = std::move(*m_recheck);
    m_recheck.reset();
    const QString id = change.id;
    const QString state = change.state;
    change.done = [this, id, state, reason = change.reason](int result) {
        if (result == kRequestFailed || result == kNotEnvelope || result == kNoResponse) {
            if (!m_recheck) // still unanswered: asked again at the next poll
                m_recheck = Status_Change{id, state, reason, {}};
            return;
        }
        const bool taken = result == kSuccess;
        ModuleTavlo::Write_Log(m_ctx, QLatin1String(kLogPlace), 1,
                               QStringLiteral("Yanıtı beklenmeyen durum bildirimi (YS Order Id : %1, %2) yeniden gönderildi: %3")
                                   .arg(id, state, taken ? QStringLiteral("platform aldı") : QStringLiteral("platform reddetti")));
        if (!taken || state != QLatin1String("Accepted"))
            return;
        try {
            m_ctx.db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 2 WHERE ORH_ysOrderId = ? AND ORH_Status < 2"),
                               {id});
        } catch (const DbError& e) {
            ModuleTavlo::Write_Log(m_ctx, QLatin1String(kLogPlace), 1, e.message());
        }
        changed();
    };
    m_queuedStatus = std::move(change);
}

void PlatformPanelLogic::Cancel_Order_Status()
{
    // Sent or about to be: the platform may take it, so it is asked again at the next poll
    // (not within this pass, which the ended wait lets go on).
    std::optional<Status_Change> given;
    if (m_queuedStatus) {
        given = Status_Change{m_queuedStatus->id, m_queuedStatus->state, m_queuedStatus->reason, {}};
        const Result_Done done = std::move(m_queuedStatus->done);
        m_queuedStatus.reset();
        if (done)
            done(kRequestFailed);
    } else if (m_statusSending) {
        given = m_sending;
        m_client.Cancel();
    }
    if (given)
        m_recheck = std::move(given);
}

void PlatformPanelLogic::Query_Restaurant_State(std::function<void()> done)
{
    ask(IsRestaurantOpen, {}, {}, {}, [this, done = std::move(done)](qint16 result) {
        // A failed question keeps what was known.
        if (result == kSuccess)
            m_open = true;
        else if (result == kNegative)
            m_open = false;
        changed();
        if (done)
            done();
    });
}

void PlatformPanelLogic::Ask_Restaurant_State(Result_Done done)
{
    if (!m_connected) {
        done(kNotSent);
        return;
    }
    ask(IsRestaurantOpen, {}, {}, {}, [done = std::move(done)](qint16 result) { done(result); });
}

void PlatformPanelLogic::Set_Restaurant_State(int button, Result_Done done)
{
    static const char* const states[] = {"Open", "Closed", "HugeDemand"};
    if (button < 0 || button > 2) {
        if (done)
            done(kNotSent);
        return;
    }
    ask(UpdateRestaurantState, QString(), QLatin1String(states[button]), {},
        [this, button, done = std::move(done)](qint16 result) {
            if (result == kSuccess)
                m_open = button == 0;
            changed();
            if (done)
                done(result);
        });
}
