#pragma once

#include "UCLocationTextLogic.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

// A one-line box for a position ("latitude, longitude") with a map button: the button opens
// the map page in a browser application window and, when the browser ends, takes the position
// the page left on the clipboard. Hosts: the customer card, the order editor, the preferences.
class UCLocationText : public QWidget
{
    Q_OBJECT
public:
    explicit UCLocationText(QWidget* parent = nullptr);

    // Where the map page lies and its centre; `browsers` are tried in order (program names
    // or absolute paths), Chrome first.
    void setMapSettings(const UCLocationTextLogic::Map_Settings& settings) { m_settings = settings; }
    void setBrowsers(const QStringList& browsers) { m_browsers = browsers; }
    // Shows a failure of the map window; a message box unless a host or test sets another.
    void setMessageHandler(std::function<void(const QString&)> show) { m_showMessage = std::move(show); }

    // Setting the text parses it and raises LocationChanged.
    QString Text() const;
    void setText(const QString& text);
    double Lat() const { return m_logic.Lat(); }
    double Lon() const { return m_logic.Lon(); }
    void setMapCaption(const QString& caption) { m_logic.setMapCaption(caption); }
    QString mapCaption() const { return m_logic.mapCaption(); }

    // The map button's work: opens the page on the current position and waits for the browser,
    // keeping the event loop running. False when the browser could not be started (the
    // message was shown).
    bool Open_Map();

    QLineEdit* textBox() const { return m_text; }
    QToolButton* mapButton() const { return m_gps; }

signals:
    // After every change of the text, typed or set, with the parsed values.
    void LocationChanged(double lat, double lon);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    UCLocationTextLogic m_logic;
    UCLocationTextLogic::Map_Settings m_settings;
    QStringList m_browsers;
    std::function<void(const QString&)> m_showMessage;
    QLineEdit* m_text;
    QToolButton* m_gps;
};
