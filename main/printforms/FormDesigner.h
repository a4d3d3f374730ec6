#pragma once

#include "DesignerLogic.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>

class Database;
class DesignPage;
class DesignRuler;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QScrollArea;
class UCListSelector;

namespace PrintForms {
class Printer_Access;
}

// The template designer: the field list, the property panels, the A4 page with its rulers and
// the "Dosya" menu (new design, open, save, print the view, make default, close). The window
// asks, picks files and prints; `DesignerLogic` holds the design. Used on the UI thread.
class FormDesigner : public QMainWindow
{
    Q_OBJECT
public:
    // What the window asks of the user and the platform; tests replace what they watch.
    struct Services {
        // A Yes/No question under the title "Ordolin"; a message box when empty.
        std::function<bool(const QString& text)> Ask;
        // A message under the title "Ordolin"; a message box when empty.
        std::function<void(const QString& text)> Inform;
        // The file dialogs; "" when cancelled. File dialogs when empty.
        std::function<QString()> Open_File_Name;
        std::function<QString(const QString& proposed)> Save_File_Name;
        std::function<QString()> Picture_File_Name;
        // The printers of the print command; the system's printers when empty.
        std::function<std::unique_ptr<PrintForms::Printer_Access>()> Printers;
    };

    // `db` takes the default templates (not owned; none: the default command reports it).
    explicit FormDesigner(Database* db, Services services = {}, QWidget* parent = nullptr);
    ~FormDesigner() override;

    const PrintForms::DesignerLogic& logic() const { return m_logic; }

    // The menu commands.
    void New_Design(int type);
    void Open_Template();
    // The save command with its dialog; false when nothing was written.
    bool Save_Template();
    void Print_Design();
    void Make_Default();
    void Close_Designer();

    // For tests.
    QAction* newAction(int type) const { return m_new[size_t(type - 1)]; }
    QAction* openAction() const { return m_open; }
    QAction* saveAction() const { return m_save; }
    QAction* printAction() const { return m_print; }
    QAction* defaultAction() const { return m_default; }
    QAction* closeAction() const { return m_close; }
    QListWidget* fieldList() const { return m_list; }
    DesignPage* page() const { return m_page; }
    QWidget* panel(int i) const { return m_panels[size_t(i)]; }
    QLineEdit* captionBox() const { return m_text; }
    UCListSelector* selector(int i) const { return m_selectors[size_t(i)]; }
    QCheckBox* check(int i) const { return m_checks[size_t(i)]; }
    QLabel* helpLabel() const { return m_help; }
    QLabel* picturePreview() const { return m_preview; }
    QLabel* pictureLabel() const { return m_pictureLabel; }
    // The picture command of the picture panel (its double click).
    void Choose_Picture();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The window's parts: the menu, the left column (the field list over the three detail
    // panels) and the page between its rulers.
    void buildMenu();
    QWidget* buildColumn(QWidget* central);
    void buildTextPanel(QWidget* panelArea);
    void buildPicturePanel(QWidget* panelArea);
    void buildHelpPanel(QWidget* panelArea);
    QWidget* buildPageFrame(QWidget* central);

    bool ask(const QString& text);
    void inform(const QString& text);
    // Saves to the chosen name without a dialog (an opened file only after the overwrite
    // question; "Hayır" opens the dialog); with no name chosen yet, the save command. False
    // when nothing was written.
    bool saveChanges();
    bool writeTo(const QString& fileName);
    void showDesign();
    void redraw();
    void showPanel(int i);
    void showProperties(int field);
    void showPicturePreview();
    void itemChanged(QListWidgetItem* item);
    void pressed(QPointF mm);
    void moved(QPointF mm);
    void released();

    Database* m_db;
    Services m_services;
    PrintForms::DesignerLogic m_logic;
    bool m_filling = false;

    std::array<QAction*, 7> m_new{};
    QAction* m_open;
    QAction* m_save;
    QAction* m_print;
    QAction* m_default;
    QAction* m_close;
    QListWidget* m_list;
    std::array<QWidget*, 3> m_panels{};
    QLineEdit* m_text;
    std::array<UCListSelector*, 3> m_selectors{};
    std::array<QCheckBox*, 4> m_checks{};
    QLabel* m_preview;
    QLabel* m_pictureLabel;
    QLabel* m_help;
    DesignPage* m_page;
    DesignRuler* m_hRuler;
    DesignRuler* m_vRuler;
    QScrollArea* m_scroll;
};
