#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <functional>

struct TavloContext;

// The call simulator without its window: the five fields, the port, the clock and random-port
// choices, the button's enable rule and the generated call. UI thread.
class FormDebugerLogic
{
public:
    enum Field { Month = 0, Day = 1, Hour = 2, Minute = 3, Number = 4 };
    static constexpr int kPortCount = 6; // "A" to "F"
    // The number the window opens with.
    static constexpr char kSampleNumber[] = "4440000";
    static constexpr char kDeviceSerial[] = "PSDOCALL";

    explicit FormDebugerLogic(TavloContext& ctx);

    static QString Help_Text();
    static QString Button_Caption() { return QStringLiteral("Çağrı Üret"); }

    // Fills month, day, hour and minute from `now` (two digits each), the sample number and
    // port A.
    void Load(const QDateTime& now);

    QString field(Field f) const { return m_fields[f]; }
    void setField(Field f, const QString& text) { m_fields[f] = text; }
    int port() const { return m_port; }
    void setPort(int index) { m_port = index; }
    bool useClock() const { return m_useClock; }
    void setUseClock(bool on) { m_useClock = on; }
    bool randomPort() const { return m_randomPort; }
    void setRandomPort(bool on) { m_randomPort = on; }
    bool timerStopped() const { return m_timerStopped; }

    // Month "01" to "12", day "01" to "31", hour "00" to "23", minute "00" to "59" compared as
    // texts, and a number the profile's masks accept.
    bool Button_Enabled() const;

    // The one-second tick: the clock fields and the random port, until the first call.
    // `random` gives a value in [0, 1).
    void Tick(const QDateTime& now, const std::function<double()>& random);

    // Hands the call to the call intake, then puts the number's value plus one into the number
    // field. Returns the call's sequence (0 when the intake dropped it).
    qint32 Generate_Call(const QDate& today);

private:
    TavloContext& m_ctx;
    std::array<QString, 5> m_fields;
    int m_port = 0;
    bool m_useClock = false;
    bool m_randomPort = false;
    bool m_timerStopped = false;
};
