#pragma once

#include "ImportLimits.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QFile;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// The three-step import window shared by the imports: the source file, the mapping of sheet
// columns to import fields (a pop-up list over the entered column), and the check grid with a
// mark and a note per row; "Aktar !" opens only after a clean check. A subclass gives the
// fields, the mapping check, the row checks and the import. Used on the GUI thread.
class ImportWizardFrame : public QDialog
{
    Q_OBJECT
public:
    // The check of one row: empty when it passed.
    struct Checked {
        QList<QStringList> records; // one per sheet row, one text per field, as they will be stored
        QStringList notes;
        bool passed = false;
    };

    ImportWizardFrame(const QString& title, const QString& firstPageText, QWidget* parent = nullptr);

    // The error boxes and the closing summary (text); tests catch them.
    std::function<void(const QString&)> Show_Error;
    std::function<void(const QString&)> Show_Info;

    // The closing words of every import: how many records were written and how many were not,
    // then `detail` (may be empty) on its own line.
    static QString Import_Summary(int written, int refused, const QString& detail = {});

    // The frame every import window shares: the step panel, the pages with the file page
    // first, and "İptal" (closes), "İleri >>" and "Aktar !" (disabled) below them.
    struct Frame_Parts {
        QList<QLabel*> stepLabels;
        QStackedWidget* pages = nullptr;
        QLineEdit* path = nullptr;
        QPushButton* cancel = nullptr;
        QPushButton* next = nullptr;
        QPushButton* import = nullptr;
    };
    // `filter`: the file dialog's filter of "Gözat".
    static Frame_Parts Build_Frame(QDialog* dialog, const QStringList& stepCaptions, const QString& firstPageText,
                                   const QString& filter);
    // The current step's caption in bold.
    static void Show_Step(const QList<QLabel*>& stepLabels, int step);

    // The preview page of the imports without a mapping step: `text` above a grid whose clicked
    // rows go to `rowClicked`.
    static QTableWidget* Add_Preview_Page(QDialog* dialog, QStackedWidget* pages, const QString& text,
                                          std::function<void(int)> rowClicked);
    // The mark of a preview row in its column 0.
    static void Show_Row_Mark(QTableWidget* grid, int row, bool included);
    // The file at `path`, open for reading, after the one check every import makes before
    // reading: it exists and is no larger than ImportLimits::kMaxFileBytes. Null after the
    // check's message.
    static std::unique_ptr<QFile> Open_Source(const QString& path, const std::function<void(const QString&)>& showError);
    // The message of an import's refusal (Refusal::None: empty).
    static QString Refusal_Text(ImportLimits::Refusal refusal);
    // The file at `path` opened as Open_Source opens it and given to `read`, which reports a
    // refusal through its second argument and gives false when the file is not of its kind.
    // False after the message of the file check, of the refusal, or `unreadable`.
    static bool Read_Source(const QString& path, const std::function<void(const QString&)>& showError,
                            const std::function<bool(QFile&, ImportLimits::Refusal*)>& read, const QString& unreadable);

    // The spreadsheet's own name of a column counted from 1: "A" … "Z", "AA", "AB" …
    static QString Column_Name(int column);

    int step() const { return m_step; }
    QLineEdit* pathBox() const { return m_frame.path; }
    QTableWidget* sheetGrid() const { return m_grid1; }
    QTableWidget* checkGrid() const { return m_grid2; }
    QListWidget* fieldList() const { return m_fields; }
    QFrame* fieldPopup() const { return m_popup; }
    QLabel* checkLabel() const { return m_label6; }
    // "İlk satır sütun başlıklarıdır": the check page leaves the sheet's first row out.
    QCheckBox* titlesBox() const { return m_titles; }
    QPushButton* cancelButton() const { return m_frame.cancel; }
    QPushButton* nextButton() const { return m_frame.next; }
    QPushButton* importButton() const { return m_frame.import; }
    // For each field the sheet column (from 0) it is mapped to, -1 when none.
    const QList<int>& mapping() const { return m_mapping; }

    void Next_Step();
    void Import_Records();

protected:
    // Called from the subclass's constructor; again when its field list changes, which drops the mapping.
    void setFields(const QStringList& captions);
    // The message that stops the mapping step; empty when the mapping serves.
    virtual QString mappingMessage(const QList<int>& mapping) const = 0;
    // Runs the row checks over the sheet's texts (rows, then cells).
    virtual Checked checkRows(const QList<QStringList>& sheet, const QList<int>& mapping) = 0;
    // What a write did: `failure` says why nothing was written (empty when it was written),
    // `summary` what was written.
    struct Import_Outcome {
        QString failure;
        QString summary;
    };
    // Writes the checked records.
    virtual Import_Outcome importRecords(const QList<QStringList>& records) = 0;

    void resizeEvent(QResizeEvent* event) override;

private:
    bool Check_Source_File();
    bool Read_Sheet();
    void Prepare_Check_Grid();
    void Arrange_Steps();
    void openPopup(int column);
    void closePopup();
    void fieldChecked(QListWidgetItem* item);
    void paintColumn(int column);
    void error(const QString& text);

    int m_step = 0;
    QStringList m_captions;
    QList<int> m_mapping;
    QList<QStringList> m_sheet;
    QList<QStringList> m_records;
    int m_popupColumn = -1;

    Frame_Parts m_frame;
    QTableWidget* m_grid1 = nullptr;
    QTableWidget* m_grid2 = nullptr;
    QFrame* m_popup = nullptr;
    QListWidget* m_fields = nullptr;
    QLabel* m_popupCaption = nullptr;
    QLabel* m_label6 = nullptr;
    QCheckBox* m_titles = nullptr;
};
