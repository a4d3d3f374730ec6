#pragma once

#include <functional>

class QDialog;
class QHBoxLayout;

// The viewer's dialogs end with one row of two buttons at the lower right.
struct DialogButton {
    const char* caption; // UTF-8, with its "&" access key
    const char* name;    // the control's name
};

// The button row: the first button runs `onAccept`, the second rejects the dialog. The
// buttons belong to `dialog`; the caller puts the returned layout into the dialog's layout.
QHBoxLayout* Dialog_Button_Row(QDialog* dialog, DialogButton accept, DialogButton reject,
                               const std::function<void()>& onAccept);
