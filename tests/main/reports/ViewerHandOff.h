#pragma once

#include "Regional.h"
#include "ReportExport.h"
#include "ReportGridModel.h"
#include "ReportHandOff.h"
#include "ReportModel.h"
#include "Spreadsheet.h"

#include <QDir>
#include <gtest/gtest.h>

// Hands the table to `viewer` as "Yazdır" does (the report file in `folder`), exports the
// viewer's workbook there and reads its first sheet back.
inline QList<QList<QVariant>> Hand_Off_And_Export(const ReportTable::Table& t, const QString& folder, ReportModel& viewer)
{
    const QString path = QDir(folder).filePath(QStringLiteral("RAPTEMP.TXT"));
    EXPECT_TRUE(ReportFile::Write_Report_File(path, ReportHandOff::Build_Report_File(ReportGridModel::To_Report_Grid(t))));
    EXPECT_TRUE(viewer.Load_Report_File(path).ok());
    const QString book = QDir(folder).filePath(QStringLiteral("rapor.xlsx"));
    QString error;
    EXPECT_TRUE(ReportExport::Export_Workbook(viewer, book, Regional::Turkish(), &error)) << error.toStdString();
    const auto sheets = Spreadsheet::read(book, &error);
    EXPECT_TRUE(sheets && !sheets->isEmpty()) << error.toStdString();
    return sheets && !sheets->isEmpty() ? sheets->at(0).rows : QList<QList<QVariant>>{};
}
