// The report grid's header sort of 150,000 rows (a money column with many ties broken by the
// name column to its right) against std::stable_sort of the same keys.
#include "Interleaved.h"
#include "ReportTable.h"

#include <QCoreApplication>
#include <QRandomGenerator>

using ReportTable::Kind;
using ReportTable::Table;

namespace {

Table generated(int rows)
{
    Table t;
    t.captions = QStringList{"Sıra No", "Müşteri", "Tutar", "Ad", ""};
    t.types = QStringLiteral("NTCTT");
    t.sumFlags = QStringList(5, QStringLiteral("??"));
    t.kinds = {Kind::Whole, Kind::Text, Kind::Money, Kind::Text, Kind::Text};
    QRandomGenerator random(46);
    t.rows.reserve(size_t(rows) + 1);
    for (int i = 0; i < rows; ++i) {
        ReportTable::Row r;
        r.cells.resize(5);
        r.cells[0].value = qint64(i + 1);
        r.cells[1].value = QStringLiteral("M%1").arg(random.bounded(20000));
        r.cells[2].value = qint64(random.bounded(5000)) * 100; // many equal amounts
        r.cells[3].value = QStringLiteral("Ürün %1").arg(random.bounded(2000));
        t.rows.push_back(std::move(r));
    }
    ReportTable::Row totals;
    totals.role = ReportTable::RowRole::Totals;
    totals.exported = false;
    totals.cells.resize(5);
    t.rows.push_back(std::move(totals));
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 15;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds")); at >= 0 && at + 1 < args.size())
        rounds = args[at + 1].toInt();
    bench::Pin_To_One_Core();
    const Table source = generated(150000);

    // The reference: the same keys, taken out beforehand, sorted with their tie-breaker.
    struct Key {
        qint64 amount;
        QString name;
        int row;
    };
    std::vector<Key> sourceKeys;
    for (int i = 0; i < 150000; ++i)
        sourceKeys.push_back({source.rows[size_t(i)].cells[2].value.toLongLong(),
                              source.rows[size_t(i)].cells[3].value.toString(), i});

    Table table;
    std::vector<Key> keys;
    bench::RatioTable results;
    results.add(bench::Compare(
        "header sort of 150,000 rows", rounds, [&] { ReportTable::Sort_Rows(table, 2, false); },
        [&] {
            std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
                if (a.amount != b.amount)
                    return a.amount < b.amount;
                return a.name.compare(b.name, Qt::CaseSensitive) < 0;
            });
        },
        1,
        [&] {
            table = source;
            keys = sourceKeys;
        }));
    results.print("Report grid sort", "header sort", "std::stable_sort");
    return 0;
}
