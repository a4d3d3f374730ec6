#pragma once

#include <QString>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

// The frame the definition pages of the settings share: on the left a caption and the New,
// Edit and Delete buttons over the list (a tree widget), on the right the detail panel
// (#FAFAFA) with Save and Cancel in a strip under it. The widgets belong to `page`.
struct DefinitionFrame {
    QTreeWidget* list = nullptr;
    QWidget* detail = nullptr; // the caller gives it its layout
    QPushButton* newButton = nullptr;
    QPushButton* edit = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;

    static DefinitionFrame Build(QWidget* page, const QString& caption, const QString& newCaption);
    // Entering the box selects its whole text.
    static void Select_On_Entry(QLineEdit* box);
};
