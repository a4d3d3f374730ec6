#pragma once

#include "ModuleViewer.h"
#include "ReportFile.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

// Helpers of the viewer's tests.
namespace ViewerTest {

// A checked-in fixture by file name.
QString Fixture(const QString& name);
QByteArray Read_File(const QString& path);
void Write_File(const QString& path, const QByteArray& bytes);

// Turkish regional settings, as the reports are written on the restaurant's machines. The code
// under test gets QLocale(), the default that the programs' start (and the test main) sets;
// this one is for expected texts, so that a run under LC_ALL=C still compares with Turkish.
QLocale Turkish();

// Settings with a font that every test machine has.
ModuleViewer::ViewerSettings Test_Settings();

// A report of `rows` data rows with the columns Sıra No (N), Ürün (T), Tutar (C, summed):
// row n holds n, "Ürün n" and n,00.
ReportFile::Report Numbered_Report(int rows, const QString& title = QStringLiteral("DENEME RAPORU"));

// pdfinfo's page count, -1 when it fails; pdftotext's text of one page (1-based).
int Pdf_Pages(const QString& pdf);
QString Pdf_Text(const QString& pdf, int page);

} // namespace ViewerTest
