// The delivery platform's menu, 5,000 products and 20,000 options as the platform's data-set
// reply: grading the reply and reading the menu with every product's related item, and the
// reading alone, each against a bare QXmlStreamReader pass over the same bytes. Own and reference take turns round by round;
// each ratio is own / reference, median [min-max].
//
//   bench_delivery_menu [sqlite|postgres|both] [--rounds N] [--folder DIR]
//
// SQLite runs in a temporary folder (or DIR); PostgreSQL in a schema of its own on the server
// that the PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "Interleaved.h"
#include "ModuleYemekSepeti.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
#include <QXmlStreamReader>
#include <stdexcept>
#include <string>

namespace {

constexpr int kProducts = 5000;
constexpr int kOptionsPerProduct = 4;

QByteArray menuReply()
{
    QByteArray r = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                   "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                   "<GetMenuResponse xmlns=\"http://tempuri.org/\"><GetMenuResult><diffgr:diffgram "
                   "xmlns:diffgr=\"urn:schemas-microsoft-com:xml-diffgram-v1\"><Menu xmlns=\"\">";
    for (int i = 1; i <= kProducts; ++i)
        r += "<Products diffgr:id=\"Products" + QByteArray::number(i) + "\"><Id>P" + QByteArray::number(i)
            + "</Id><Name>Ürün " + QByteArray::number(i) + "</Name><Title>Kategori " + QByteArray::number(i % 40)
            + "</Title><Price>" + QByteArray::number(10 + i % 90) + ".50</Price><Description>Açıklama &amp; not"
              "</Description></Products>";
    for (int i = 1; i <= kProducts * kOptionsPerProduct; ++i)
        r += "<Options diffgr:id=\"Options" + QByteArray::number(i) + "\"><Id>O" + QByteArray::number(i)
            + "</Id><ProductId>P" + QByteArray::number(1 + i % kProducts) + "</ProductId><Name>Seçenek "
            + QByteArray::number(i) + "</Name><Price>1.25</Price><Type>Extra</Type></Options>";
    return r + "</Menu></diffgr:diffgram></GetMenuResult></GetMenuResponse></soap:Body></soap:Envelope>";
}

void seed(Database& db)
{
    TransactionScope tx(db);
    for (int i = 1; i <= kProducts; ++i) {
        db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Order_Default) "
                                  "VALUES (?, ?, ?, 0)"),
                   {i, QStringLiteral("U%1").arg(i), QStringLiteral("Ürün %1").arg(i)});
        db.execute(QStringLiteral("INSERT INTO CROSSREFS (CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence, "
                                  "CRF_Internal_SubSequence) VALUES (1, ?, ?, 0)"),
                   {QStringLiteral("P%1").arg(i), i});
    }
    tx.commit();
}

void runEngine(Engine engine, const QString& folder, int rounds, bench::RatioTable& table)
{
    using namespace ModuleYemekSepeti;
    benchdb::Place place(engine, folder, QStringLiteral("delivery_menu.db"));
    std::unique_ptr<Database> db = benchdb::open(place.location());
    SchemaBuilder::createDatabase(*db);
    seed(*db);
    const QString name = benchdb::Engine_Name(engine);
    benchdb::out(name + QStringLiteral(": ") + benchdb::durability(*db));
    const QByteArray reply = menuReply();
    Client client{Service()};
    int failures = 0;
    const auto own = [&] {
        if (Grade_Reply(GetMenu, reply, &client.Platform_Reply) != kSuccess)
            ++failures;
        client.Read_Platform_Menu(*db);
        if (client.Platform_Menu_Products.size() != kProducts || client.Platform_Menu_Products.back().Item_Sequence < 1
            || client.Platform_Menu_Options.size() != kProducts * kOptionsPerProduct)
            ++failures;
    };
    const auto bare = [&] {
        QXmlStreamReader r(reply);
        qint64 elements = 0;
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        if (r.hasError() || elements == 0)
            ++failures;
    };
    table.add(bench::Compare(
        (name + QStringLiteral(": grade and read the menu / bare pass")).toStdString(), rounds, own, bare, 2));
    // The reader alone, on the reply document that the grading left.
    const auto readOnly = [&] {
        client.Read_Platform_Menu(*db);
        if (client.Platform_Menu_Products.size() != kProducts)
            ++failures;
    };
    table.add(bench::Compare((name + QStringLiteral(": read the graded menu / bare pass")).toStdString(), rounds,
                             readOnly, bare, 2));
    if (failures > 0)
        throw std::runtime_error(std::to_string(failures) + " rounds failed");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchdb::Run_On_Engines(app.arguments().mid(1), 10, "Delivery platform menu", "menu reader", "bare reader",
                                   runEngine);
}
