#pragma once

#include <QDialog>

// The handheld-server window until the server is built: shown modal, again and again.
class FormHttpServer : public QDialog
{
    Q_OBJECT
public:
    explicit FormHttpServer(QWidget* parent = nullptr);
};
