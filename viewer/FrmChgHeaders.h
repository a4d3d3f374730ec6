#pragma once

#include <QDialog>

#include <array>

class QLineEdit;

// "Rapor Başlığı": edits the first three title lines of the report. Apply closes up the empty
// boxes (see ModuleViewer::Apply_Titles) and accepts; cancel and the close box leave the
// titles as they were.
class FrmChgHeaders : public QDialog
{
    Q_OBJECT
public:
    // `titles` is changed on apply only; it must outlive the dialog.
    explicit FrmChgHeaders(std::array<QString, 10>& titles, QWidget* parent = nullptr);

    QLineEdit* box(int index) const { return m_boxes[size_t(index)]; }

private:
    void apply();

    std::array<QString, 10>& m_titles;
    std::array<QLineEdit*, 3> m_boxes{};
};
