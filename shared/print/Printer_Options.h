#pragma once

#include <QString>

class QPrinter;

namespace PrintForms {

// Paper sizes as the print settings name them: 0 the printer's own, 10 A4, 11 A5.
constexpr int kPaperOwn = 0;
constexpr int kPaperA4 = 10;
constexpr int kPaperA5 = 11;

// The orientation a template slot or a caller names: "Dikey" portrait (1), anything else
// landscape (2).
int Orientation_Of(const QString& text);

// Applies the options to a printer: copies (at least 1), orientation (1 portrait, 2 landscape)
// and paper (kPaperOwn keeps the printer's own).
void Apply_Options(QPrinter& printer, int copies, int orientation, int paper = kPaperOwn);

} // namespace PrintForms
