#pragma once

#include "SketchLogic.h"

#include <QImage>
#include <QMainWindow>
#include <functional>

class Database;
class QFrame;
class QLabel;
class QMenu;
class QAction;
class QPainter;
class UCListSelector;

// "Salon Krokisi": gives a lounge a sketch picture and marks where each of its tables stands.
// The picture is decoded in memory from the file's or the row's bytes; a file that holds no
// picture is refused. Saving stores the bytes unchanged and every table's rectangle at once.
class FormSketch : public QMainWindow
{
    Q_OBJECT
public:
    struct Dialogs {
        std::function<bool(const QString& title, const QString& text)> ask; // yes/no
        std::function<void(const QString& text)> tell;
        std::function<QString()> choosePicture; // empty when cancelled
    };

    explicit FormSketch(Database& db, QWidget* parent = nullptr);
    void setDialogs(Dialogs dialogs);

    // Opens a lounge on a picture's bytes; false (with a message) when they hold no picture.
    bool Set_Parameters(const QString& code, const QString& description, const QByteArray& picture);

    // The menu commands.
    void newSketch(const QString& code, const QString& description);
    void editSketch(const QString& code);
    void saveSketch();
    void deleteSketch(const QString& code, const QString& description);
    void apply();
    void cancelAssignment();

    void Build_Menus();
    QMenu* newMenu() const { return m_newMenu; }
    QMenu* editMenu() const { return m_editMenu; }
    QMenu* deleteMenu() const { return m_deleteMenu; }
    QAction* saveAction() const { return m_save; }
    QWidget* canvas() const { return m_canvas; }
    QFrame* assignmentPanel() const { return m_panel; }
    UCListSelector* tableList() const { return m_tableList; }
    QLabel* zoomLine() const { return m_zoomLine; }
    QLabel* selectionLine() const { return m_selectionLine; }
    bool isLoungeOpen() const { return !m_code.isEmpty(); }
    bool hasChanges() const { return m_dirty; }
    const SketchLogic::Fit& fit() const { return m_fit; }
    const std::vector<SketchLogic::Table_Entry>& tables() const { return m_tables; }

    // The canvas's mouse work, in display pixels.
    void pressAt(QPoint p);
    void moveTo(QPoint p);
    void releaseAt(QPoint p);
    void paintCanvas(QPainter& painter) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void reset();
    bool confirmDiscard(const QString& second);
    void refit();

    Database& m_db;
    Dialogs m_dialogs;
    QString m_code;
    QString m_description;
    QByteArray m_bytes;
    QImage m_picture;
    SketchLogic::Fit m_fit;
    std::vector<SketchLogic::Table_Entry> m_tables;
    QString m_chosen;
    bool m_dirty = false;
    bool m_dragging = false;
    QPoint m_start;
    QPoint m_end;
    SketchLogic::Rect m_selection;
    QMenu* m_newMenu;
    QMenu* m_editMenu;
    QMenu* m_deleteMenu;
    QAction* m_save;
    QWidget* m_area;
    QWidget* m_canvas;
    QLabel* m_startText;
    QLabel* m_instructions;
    QLabel* m_zoomLine;
    QLabel* m_mouseLine;
    QLabel* m_selectLine;
    QFrame* m_panel;
    QLabel* m_selectionLine;
    UCListSelector* m_tableList;
};
