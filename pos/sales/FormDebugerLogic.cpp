/*
 * Holds the call simulator's values and rules apart from its window. Load sets the starting
 * values, setField and Tick change them, and Button_Enabled checks them before a call.
 * Generate_Call does not repeat that check: it turns the texts into numbers, registers the call
 * and prepares the next number. It also sets m_timerStopped, after which Tick changes nothing.
 */
#include "FormDebugerLogic.h"

#include "ModuleLocalization.h"
#include "ModuleOrderHandler.h"
#include "ModuleTavloRecords.h"
#include "TavloContext.h"

#include <cmath>

namespace {

// Both bounds are included. "1" sorts after "01" and before "12", "9" sorts after "12", and an
// empty text sorts before every bound and fails.
bool Between(const QString& text, const char* low, const char* high)
{
    // Text order on purpose: "1" passes as a month, "9" does not.
    return text.compare(QLatin1String(low)) >= 0 && text.compare(QLatin1String(high)) <= 0;
}

// Pads with a zero, so 7 becomes "07" and compares correctly in Between.
QString Two_Digits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0'));
}

} // namespace

FormDebugerLogic::FormDebugerLogic(TavloContext& ctx) : m_ctx(ctx) {}

QString FormDebugerLogic::Help_Text()
{
    return QStringLiteral("Bu ekran çağrı oluştuğunda (Ordolin cihazınızın bağlı olduğu telefon hattı çaldığında) "
                          "programın nasıl davrandığını test etmenizi sağlamak üzere eklenmiştir.") +
           QStringLiteral("\r\n\r\n") +
           QStringLiteral("Başlamak için telefon numarası alanına bir numara yazın ve \"") + Button_Caption() +
           QStringLiteral("\" butonuna tıklayın.");
}

void FormDebugerLogic::Load(const QDateTime& now)
{
    m_fields[Month] = Two_Digits(now.date().month());
    m_fields[Day] = Two_Digits(now.date().day());
    m_fields[Hour] = Two_Digits(now.time().hour());
    m_fields[Minute] = Two_Digits(now.time().minute());
    m_fields[Number] = QLatin1String(kSampleNumber);
    m_port = 0;
}

bool FormDebugerLogic::Button_Enabled() const
{
    if (!Between(m_fields[Month], "01", "12") || !Between(m_fields[Day], "01", "31") ||
        !Between(m_fields[Hour], "00", "23") || !Between(m_fields[Minute], "00", "59"))
        return false;
    // The formatting works on a copy and its text is dropped: only whether the number is accepted
    // counts here.
    QString number = m_fields[Number];
    QString formatted;
    return ModuleTavlo::Format_Phone_Number(m_ctx, number, formatted);
}

void FormDebugerLogic::Tick(const QDateTime& now, const std::function<double()>& random)
{
    // Once a call was made, neither the clock nor the random port changes the fields any more.
    if (m_timerStopped)
        return;
    if (m_useClock) {
        m_fields[Month] = Two_Digits(now.date().month());
        m_fields[Day] = Two_Digits(now.date().day());
        m_fields[Hour] = Two_Digits(now.time().hour());
        m_fields[Minute] = Two_Digits(now.time().minute());
    }
    // The product lies from 0 to below 5, so rounding gives 0 to 5, an index for each of the six
    // ports. For example, 0.3 gives 1.5 and port C, 0.95 gives 4.75 and port F.
    if (m_randomPort && random)
        m_port = int(std::nearbyint(random() * 5)); // halves to even: A and F half as often
}

qint32 FormDebugerLogic::Generate_Call(const QDate& today)
{
    m_timerStopped = true;
    // Index 0 is "A", index 5 is "F".
    const QString port(QChar(u'A' + m_port));
    const QString number = m_fields[Number].trimmed();
    const auto byte = [](const QString& text) { return int(ModuleLocalization::Numeric_Value(text)); };
    const qint32 call = ModuleOrderHandler::Register_Call(m_ctx, port, byte(m_fields[Month]), byte(m_fields[Day]),
                                                          byte(m_fields[Hour]), byte(m_fields[Minute]), number,
                                                          QLatin1String(kDeviceSerial), QString(), today);
    // The next press comes from the next number (a leading zero is lost, as the value is shown).
    const double value = ModuleLocalization::Numeric_Value(number);
    // Converted to a whole number first, because QString::number would write a large double with
    // an exponent: 4440000 becomes "4440001", not "4.44e+06".
    m_fields[Number] = QString::number(qlonglong(std::trunc(value)) + 1);
    return call;
}
