#pragma once

#include "clsOrderPrinting.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <memory>

struct TavloContext;
class UCButton;
class UCListSelector;

// The order fiche's preview: where to print it (this terminal's slip printers or one installed
// printer) and the fiche drawn on an A4 page that the finger drags around. UI thread.
class FormPrintOrderFiche : public QDialog
{
    Q_OBJECT
public:
    // `printers`: the installed printers (the system's queues when empty).
    explicit FormPrintOrderFiche(TavloContext& ctx, QWidget* parent = nullptr,
                                 std::function<std::unique_ptr<PrintForms::Printer_Access>()> printers = {});
    ~FormPrintOrderFiche() override;

    // Remembers the order, prepares its fiche and draws it on the page.
    void Prepare_Fiche(qint32 order);
    // As "Yazdır": prepares again, prints to the chosen printer and closes.
    void ImmediatePrint();

    // Where the parts go in a window of `size`.
    struct Layout {
        QRect band;     // the gradient band
        QRect title;    // the title's top-left corner and room
        QRect list;     // the printer list (its width; the list sets its own height)
        QRect print;    // "Yazdır"
        QRect cancel;   // "Yazdırma"
        QRect viewport; // the preview
    };
    static Layout Arrange(QSize size);

    UCListSelector* printerList() const { return m_list; }
    UCButton* printButton() const { return m_print; }
    UCButton* cancelButton() const { return m_cancel; }
    QWidget* viewport() const { return m_viewport; }
    QWidget* page() const { return m_page; }
    clsOrderPrinting& printing() { return m_printing; }
    qint32 order() const { return m_order; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Draw_Page();

    TavloContext& m_ctx;
    clsOrderPrinting m_printing;
    qint32 m_order = 0;
    UCListSelector* m_list;
    UCButton* m_print;
    UCButton* m_cancel;
    QWidget* m_viewport;
    QWidget* m_page;
    QImage m_pageImage;
    bool m_dragging = false;
    QPoint m_dragFrom;
    QPoint m_pageFrom;
};
