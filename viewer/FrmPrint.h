#pragma once

#include "PrintSelection.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QRadioButton;
class QSpinBox;

// "Yazdır": the printer and the pages to print. It prints nothing itself: after "&Yazdır" the
// choice is in handOff() and printer(); "&Vazgeç" and the close box reject the dialog.
class FrmPrint : public QDialog
{
    Q_OBJECT
public:
    // The last entry of the printer list: printing into a PDF file, which also lets the viewer
    // print on a machine without printers.
    static constexpr char kPdfEntry[] = "PDF dosyası";

    // `printers` in the system's order; `current` is selected (the first entry when it is not
    // in the list).
    FrmPrint(const QStringList& printers, const QString& current, qint64 pageCount, QWidget* parent = nullptr);

    PrintSelection::HandOff handOff() const { return m_handOff; }
    QString printer() const { return m_printer; }

    QComboBox* printerList() const { return m_printers; }
    QRadioButton* option(PrintSelection::Choice choice) const { return m_options[int(choice)]; }
    QSpinBox* rangeBox(int index) const { return index == 0 ? m_from : m_to; }

private:
    void updateRange();
    void print();

    qint64 m_pageCount;
    QComboBox* m_printers = nullptr;
    QRadioButton* m_options[4] = {};
    QSpinBox* m_from = nullptr;
    QSpinBox* m_to = nullptr;
    PrintSelection::HandOff m_handOff;
    QString m_printer;
};
