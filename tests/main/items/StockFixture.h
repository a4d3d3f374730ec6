#pragma once

#include "BooksFixture.h"
#include "ModuleCheckIntegrations.h"
#include "StockEditLogic.h"

#include <QSqlRecord>
#include <memory>

// A fresh database per engine with accounts, items of two VAT ratios, three warehouses and a
// stock editor whose clock, routing entry and statement hook the test holds.
class StockFixture : public BooksFixture
{
protected:
    static inline const QDate kToday = QDate(2026, 5, 14);
    static constexpr long kAutoAccount = 900;

    void SetUp() override
    {
        BooksFixture::SetUp();
        if (IsSkipped())
            return;
        env.Stock_Type_Names[8] = QStringLiteral("Sayım Açılış Fişi");
        env.Stock_Type_Names[9] = QStringLiteral("Depolararası Sevk Fişi");
        customer(5);
        customer(6);
        customer(kAutoAccount);
        stockItem(11, "1.25", 18, 8);
        stockItem(12, "1.333", 18, 1);
        stockItem(13, "10", 8, 18);
        db().execute(QStringLiteral("INSERT INTO WAREHOUSES (WRH_Sequence, WRH_Description) VALUES (2, 'Mutfak'), (3, 'Bar')"));
        editor = makeEditor();
    }

    std::unique_ptr<StockEditLogic> makeEditor()
    {
        StockEditLogic::Environment e;
        e.Db = &db();
        e.Books = env;
        e.Message_Routing = [this](int code, long record, int, int) { announced.push_back({code, record}); };
        e.Auto_Assigned_Account = kAutoAccount;
        e.Today = [] { return kToday; };
        e.Statement_Hook = [this](int statement) {
            ++statements;
            if (failAt > 0 && statement == failAt)
                throw DbError(QStringLiteral("kesildi"));
        };
        return std::make_unique<StockEditLogic>(e);
    }

    // An item "S<key>" with a first price, a sales and a purchase VAT ratio.
    void stockItem(long key, const char* price, double vat, double vat2)
    {
        item(key, M(price), vat, false);
        db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Vat_Ratio2 = ?, ITM_Unit = 0 WHERE ITM_Sequence = ?"),
                     {vat2, qlonglong(key)});
    }

    // A new fiche of a type with lines of (item code, quantity), saved.
    StockEditLogic::Result newFiche(int type, const std::vector<std::pair<const char*, float>>& lines, long account = 5,
                                    long warehouse1 = 1, long warehouse2 = 2)
    {
        editor->Start_New_Fiche();
        editor->Apply_Fiche_Type(type);
        editor->Header.Account = account;
        editor->Header.Warehouse_1 = warehouse1;
        editor->Header.Warehouse_2 = warehouse2;
        for (const auto& [code, quantity] : lines) {
            const int row = editor->Lines.Count();
            editor->Lines.Enter_Item(row, QString::fromUtf8(code));
            editor->Lines.Set_Quantity(row, quantity);
        }
        editor->Mark_Changed();
        return editor->Save_Stock();
    }

    // The stock of an item in a warehouse: Σ quantity × operand.
    double stock(long item, long warehouse)
    {
        return value(QStringLiteral("SELECT COALESCE(SUM(STD_Quantity * STD_Operand), 0) FROM STOCKS_D "
                                    "WHERE STD_Item_Sequence = ? AND STD_WareHouse = ?"),
                     {qlonglong(item), qlonglong(warehouse)})
            .toDouble();
    }

    int rows(const char* table, const char* where = "1 = 1", const QVariantList& binds = {})
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(QLatin1String(table), QLatin1String(where)),
                     binds);
    }

    // Whether a voucher's debits equal its credits.
    bool balanced(long voucher)
    {
        return money(QStringLiteral("SELECT SUM(VCH_Debit) FROM VOUCHERS WHERE VCH_Sequence = ?"), {qlonglong(voucher)})
               == money(QStringLiteral("SELECT SUM(VCH_Credit) FROM VOUCHERS WHERE VCH_Sequence = ?"), {qlonglong(voucher)});
    }

    // Every row of the tables a fiche save or delete touches, as text, in key order.
    QString snapshot()
    {
        static const char* const kTables[][2] = {
            {"STOCKS_H", "STH_Sequence"},
            {"STOCKS_D", "STD_Sequence, STD_Sub_Sequence"},
            {"VOUCHERS", "VCH_Sequence, VCH_Sub_Sequence"},
            {"CUSTOMERS", "CST_Sequence"},
            {"TRNSCONTROL", "TRC_Time, TRC_Operation, TRC_Operand"},
            {"SEQUENCER", "SEQ_Table_Name, SEQ_Seq_Field"},
        };
        QString out;
        for (const auto& t : kTables) {
            QSqlQuery q = db().query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(QLatin1String(t[0]), QLatin1String(t[1])));
            out += QLatin1String(t[0]) + QLatin1Char('\n');
            while (q.next()) {
                const QSqlRecord r = q.record();
                for (int i = 0; i < r.count(); ++i)
                    out += r.value(i).toString() + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
        }
        return out;
    }

    std::unique_ptr<StockEditLogic> editor;
    std::vector<Route> announced;
    int failAt = 0;
    int statements = 0;
};
