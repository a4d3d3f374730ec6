#pragma once

#include "StockCodeExpression.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <functional>

namespace ModuleLocalization {
struct Localization;
}

// What the filter panel of the report centre holds when a report runs, and the program's
// settings the reports read. Plain values.
struct ReportFilters {
    int code = 0;
    int option = 0;            // the report's option group (distribution, totals)
    QDate min = QDate::currentDate();
    QDate max = QDate::currentDate();
    int dateBasis = 0;         // 0 order date, 1 promised delivery date
    int status = 0;            // 0 all, 1 open, 2 delivered, 3 cancelled
    QString courierKey = QStringLiteral("999"); // "999" all, "000" none, else the courier
    QString regionCode;        // empty: every region
    QString orderSourceKey = QStringLiteral("0"); // k > 0 selects ORH_Type k - 1
    QString groupKey = QStringLiteral("000");     // dispatch group
    StockCodeExpression::Result item = StockCodeExpression::Initial();
    // The second to fourth item-code boxes (cross sales).
    std::array<StockCodeExpression::Result, 3> moreItems{StockCodeExpression::Initial(), StockCodeExpression::Initial(),
                                                         StockCodeExpression::Initial()};
    int accountMode = 0;       // customer lists: 0 all, 1 debit balances, 2 credit balances
    bool periodic = false;     // customer lists: the totals of the second period, not the running ones
    QDate min2 = QDate::currentDate();
    QDate max2 = QDate::currentDate();
    long customer = 0;         // the chosen customer account, 0 none
    QDate today = QDate::currentDate(); // the day the ordering trends count to
    QString warehouseKey = QStringLiteral("000"); // stock movements: "000" every warehouse
    QString ficheTypeKey = QStringLiteral("99");  // stock fiches: "99" every type
    QString cashBoxKey = QStringLiteral("XX");  // "XX" every cash box, else the box's number
    QString operationKey = QStringLiteral("00"); // "00" every cash operation, else its number
    QList<bool> checks;        // the check boxes of the report's options panel, in order

    // Settings of the run.
    bool massDispatchMode = false;
    int styleIndex = 0;                       // Application_Style_Index
    QStringList payTypeNames;                 // pay types 0 to 8
    QStringList quantityCaptions;             // of the active style, at most three
    const ModuleLocalization::Localization* profile = nullptr; // unit formats; none: "#"
    // Sees every statement a report reads, with its values, before it runs (benchmarks).
    std::function<void(const QString& sql, const QVariantList& binds)> watch;
};
