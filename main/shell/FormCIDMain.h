#pragma once

#include <QMainWindow>

struct PravikContext;

// The main window of the program; it owns the run's connection until it closes.
class FormCIDMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit FormCIDMain(PravikContext& ctx, QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    PravikContext& m_ctx;
};
