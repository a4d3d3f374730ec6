#pragma once

#include "FormSearchOrderLogic.h"
#include "TouchGlide.h"
#include "TouchPicture.h"

#include <QWidget>
#include <array>
#include <functional>

class TavloShell;
class UCWButton;
class QLineEdit;

// "Arama": finds orders by number, order date, target date, customer name or telephone number
// as the operator types, in a touch list of at most 50, and opens the chosen one through the
// window slots. Not modal; closing hides it, and Reload makes it new again. UI thread.
class FormSearchOrder : public QWidget
{
    Q_OBJECT
public:
    explicit FormSearchOrder(TavloShell& shell, QWidget* parent = nullptr);

    // Empty fields and list, no selection, the number box to be focused at the next showing.
    void Reload();
    // Makes the order window when the chosen order needs a new one; without it nothing opens.
    // Replaces an opener set before.
    void Set_Order_Window_Maker(std::function<QWidget*()> make)
    {
        m_makeOrderWindow = std::move(make);
        m_openOrderWindow = nullptr;
    }
    // Opens the chosen order's window itself (source, order), in place of a maker.
    void Set_Order_Window_Opener(std::function<void(QObject*, qint32)> open) { m_openOrderWindow = std::move(open); }
    // "Sip.Aç" and a double tap on a selected row: the selected order's window.
    void Open_Selected_Order();

    const FormSearchOrderLogic& logic() const { return m_logic; }
    QLineEdit* box(int field) const { return m_boxes[size_t(field)]; }
    QWidget* listSurface() const { return m_slider; }
    UCWButton* openButton() const { return m_open; }
    UCWButton* closeButton() const { return m_close; }
    int activeField() const { return m_active; }
    bool glideRunning() const { return m_glide.Running(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange();
    void Enter_Field(int field);
    void Leave_Field(int field);
    void Run_Search(int field, const QString& text);
    void Update_Open_Button();

    void Draw_Header();
    void Draw_Fields();
    void Draw_List();
    void Draw_Outline(QWidget* panel);

    void List_Press(int y);
    void List_Move(int y);
    void List_Release();

    TavloShell& m_shell;
    FormSearchOrderLogic m_logic;
    std::function<QWidget*()> m_makeOrderWindow;
    std::function<void(QObject*, qint32)> m_openOrderWindow;
    bool m_loading = true;
    int m_active = -1;
    TouchGlide m_glide;
    TouchPicture m_searchIcon, m_orderIcon, m_customerIcon;

    QWidget* m_header;
    QWidget* m_cases;
    QWidget* m_orders;
    QWidget* m_slider;
    UCWButton* m_close;
    UCWButton* m_open;
    std::array<QLineEdit*, FormSearchOrderLogic::kFieldCount> m_boxes{};
};
