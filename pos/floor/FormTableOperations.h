#pragma once

#include "TableOperations.h"

#include <QDialog>
#include <array>

class QLabel;
class TavloShell;
class UCOpTableSelector;
class UCWButton;

// "Masa İşlemleri": moves the source table's bill to a free table or adds another table's bill
// to it, after the touch question. Modal over the floor; a choice done or answered "Hayır" closes it. A failing
// operation changes nothing and is shown as a touch message. UI thread.
class FormTableOperations : public QDialog
{
    Q_OBJECT
public:
    enum Mode { Move = 0, Merge = 1, Split = 2 };

    FormTableOperations(TavloShell& shell, QWidget* parent = nullptr);

    // The table to act on; switches to moving.
    void Set_Source_Table(const QString& code, const QString& description);
    void Mode_Button(int index);
    // The picker's choice: asks and, on "Evet", runs the mode's operation; then closes. An
    // operation another terminal made impossible meanwhile is shown with its reason and the
    // tables are read again (the window closes when the source's bill itself is gone).
    void Table_Chosen(const QString& code, const QString& description);
    // The message for an operation refused on `chosen` (its description); `fate` says where the
    // gone bill went ("Adisyon bu arada … masasına taşındı."), empty when that is not known.
    QString Refusal_Text(TableOperations::Outcome outcome, const QString& chosen, const QString& fate = {}) const;
    // Where `order`, loaded from `table`, went: closed, merged, moved, cancelled or deleted; empty
    // while it is still open there or cannot be read.
    QString Gone_Sentence(qint32 order, const QString& table) const;

    int mode() const { return m_mode; }
    UCOpTableSelector* picker() const { return m_picker; }
    UCWButton* modeButton(int index) const { return m_modes[size_t(index)]; }
    UCWButton* closeButton() const { return m_close; }
    QLabel* title() const { return m_label1; }
    QLabel* prompt() const { return m_label2; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    TavloShell& m_shell;
    UCOpTableSelector* m_picker;
    std::array<UCWButton*, 3> m_modes{};
    UCWButton* m_close;
    QLabel* m_label1;
    QLabel* m_label2;
    QString m_source;
    QString m_sourceDescription;
    qint32 m_sourceOrder = 0; // the source's bill when the window was set to it
    int m_mode = Move;
};
