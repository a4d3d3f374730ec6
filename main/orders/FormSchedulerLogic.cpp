/*
 * Carries the periodic-order dialog's state from the due list through the parameters to the
 * finished run. Load() sets the proposed texts and reads today's list into m_state, from which the
 * status, the caption, the rows and the run all draw. The setters keep the typed text even when it
 * is no date, and parse it to decide whether the list is read again or the button enabled. Press()
 * moves the step forward, and Run() is meant to follow when it returns Action::Run. Dates stay as
 * text until the run parses them.
 */
#include "FormSchedulerLogic.h"

#include "ModuleLocalization.h"
#include "Regional.h"

namespace {

// A number in a unit's display format ("#0.000"): its decimals, the regional separator, no
// grouping.
QString formatQuantity(double value, const QString& format)
{
    // For "#0.000" the point is at index 2 of 6 characters, which gives 6 - 2 - 1 = 3 decimals. A
    // format without a point gives none.
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : int(format.size() - point - 1);
    QLocale locale = Regional::Turkish();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

} // namespace

FormSchedulerLogic::FormSchedulerLogic(Environment env) : m_env(std::move(env)) {}

std::optional<QDateTime> FormSchedulerLogic::Parse_Date(const QString& text)
{
    // Extra spaces are collapsed first, since the formats expect exactly one between date and
    // time. The first format that fits the whole text wins: "5.3.2024 9:05" fails every two-digit
    // date form and is accepted by "d.M.yyyy H:mm". A date alone gives midnight.
    const QString t = text.simplified();
    static const char* const kDates[] = {"dd.MM.yyyy", "d.M.yyyy"};
    static const char* const kTimes[] = {"", " HH:mm", " H:mm", " HH:mm:ss", " H:mm:ss"};
    for (const char* date : kDates)
        for (const char* time : kTimes) {
            const QString format = QString::fromLatin1(date) + QString::fromLatin1(time);
            const QDateTime when = QDateTime::fromString(t, format);
            if (when.isValid())
                return when;
        }
    return std::nullopt;
}

QString FormSchedulerLogic::Date_Time_Text(const QDateTime& when)
{
    return Regional::Short_Date(when.date()) + QLatin1Char(' ') + when.time().toString(QStringLiteral("HH:mm"));
}

void FormSchedulerLogic::Load()
{
    // The three texts come from one reading of the clock, so they cannot fall on different sides
    // of midnight.
    const QDateTime now = m_env.Now();
    m_orderText = Date_Time_Text(now);
    m_deliveryText = Date_Time_Text(ModuleScheduler::Shift_Business_Date(m_env.Target_Offset, now));
    m_createdText.clear();
    m_processingText = Regional::Short_Date(now.date());
    m_choice = 2;
    m_step = Step::Due_List;
    m_buttonEnabled = true;
    readDue(now.date());
}

void FormSchedulerLogic::readDue(const QDate& day)
{
    // Passes both the chosen day and the real current date, which differ when the user types
    // another processing date.
    ModuleScheduler::Get_Due_Schedules(*m_env.Creation.db, m_state, day, m_env.Now().date());
}

QString FormSchedulerLogic::Status_Nothing_Due()
{
    return QStringLiteral("Oluşturulması gereken herhangi bir çizelgeli sipariş yok.");
}

QString FormSchedulerLogic::Status_Text() const
{
    if (m_state.Due_Schedules.empty())
        return Status_Nothing_Due();
    return QStringLiteral("Toplam %1 adet çizelgeli sipariş \nsırada bekliyor. Siparişleri şimdi oluşturmak için İleri "
                          "butonuna tıklayın.")
        .arg(m_state.Due_Schedules.size());
}

QString FormSchedulerLogic::Button_Caption() const
{
    // The first caption depends on the list: with nothing due the button closes the dialog instead
    // of leading on. The default covers the running, done and closed steps.
    switch (m_step) {
    case Step::Due_List: return m_state.Due_Schedules.empty() ? QStringLiteral("Kapat") : QStringLiteral("İleri >>");
    case Step::Parameters: return QStringLiteral("Uygula");
    default: return QStringLiteral("Kapat");
    }
}

std::vector<FormSchedulerLogic::Due_Row> FormSchedulerLogic::Due_Rows() const
{
    std::vector<Due_Row> rows;
    int number = 0;
    for (const ModuleScheduler::Due_Schedule& d : m_state.Due_Schedules) {
        Due_Row r;
        r.Number = QString::number(++number);
        r.Customer = d.Subscriber_Code + QLatin1Char('-') + d.Customer_Name;
        r.Item = d.Item_Code + QLatin1Char('-') + d.Item_Description;
        // Without a profile the quantity falls back to three decimals and the unit to "--".
        const QString format = m_env.Profile ? ModuleLocalization::Unit_Format(*m_env.Profile, d.Item_Unit)
                                             : QStringLiteral("#0.000");
        const QString unit = m_env.Profile ? ModuleLocalization::Unit_Name(*m_env.Profile, d.Item_Unit)
                                           : QStringLiteral("--");
        r.Quantity = formatQuantity(double(d.Quantity), format) + QLatin1Char(' ') + unit;
        r.Period = m_env.Describe ? m_env.Describe(d.Period, int(d.Timing)) : QString();
        // The line's last order and the day it was made for.
        r.Last_Order = d.Last_Order > 0 ? QString::number(d.Last_Order) : QStringLiteral("--");
        r.Last_Action = d.Last_Order > 0 && d.Last_Action.isValid() ? Regional::Short_Date(d.Last_Action)
                                                                    : QStringLiteral("--");
        rows.push_back(r);
    }
    return rows;
}

bool FormSchedulerLogic::Set_Processing_Date(const QString& text)
{
    m_processingText = text;
    const std::optional<QDateTime> day = Parse_Date(text);
    // The text is kept either way, but the list is read again only in the first step. Later steps
    // work on the list the user has already accepted, which must not change under them.
    if (!day || m_step != Step::Due_List)
        return false;
    readDue(day->date());
    return true;
}

void FormSchedulerLogic::Set_Order_Date(const QString& text)
{
    m_orderText = text;
    // The flag follows whichever of the two date boxes was edited last.
    m_buttonEnabled = Parse_Date(text).has_value();
}

void FormSchedulerLogic::Set_Delivery_Date(const QString& text)
{
    m_deliveryText = text;
    m_buttonEnabled = Parse_Date(text).has_value();
}

std::array<QString, 3> FormSchedulerLogic::Choice_Captions() const
{
    if (m_env.Creation.MassDispatch_Mode)
        return {QStringLiteral("Yok (Siparişler için teslimat grubu belirlenmeyecek)"),
                QStringLiteral("Oluşturulacak tüm siparişleri aşağıdaki sevkiyat grubuna ata"),
                QStringLiteral("Her bir sipariş için ilgili müşterinin sevkiyat grubunu ata")};
    return {QStringLiteral("Yok (Siparişler için teslimatçı belirlenmeyecek)"),
            QStringLiteral("Oluşturulacak tüm için siparişlere aşağıdaki personeli teslimatçı olarak ata"),
            QStringLiteral("Her bir sipariş için ilgili müşterinin bölge sorumlusu teslimatçı olarak ata")};
}

void FormSchedulerLogic::Choose(int choice)
{
    // A number outside 0 to 2 is ignored and the earlier choice stays.
    if (choice >= 0 && choice <= 2)
        m_choice = choice;
}

long FormSchedulerLogic::Courier_Value(const QString& selectorValue) const
{
    switch (m_choice) {
    case 0: return 0;
    // " 12 " gives 12. Text that is no number gives 0, the same value as choosing none.
    case 1: return selectorValue.trimmed().toLong();
    default: return -1;
    }
}

FormSchedulerLogic::Action FormSchedulerLogic::Press()
{
    switch (m_step) {
    case Step::Due_List:
        // An empty list has nothing to set parameters for, so the first press already closes.
        if (m_state.Due_Schedules.empty()) {
            m_step = Step::Closed;
            return Action::Close;
        }
        m_step = Step::Parameters;
        return Action::Show_Parameters;
    case Step::Parameters:
        // Both texts are parsed here because the button's flag tells only of the last edited box.
        // On failure the step does not move.
        if (!Parse_Date(m_orderText) || !Parse_Date(m_deliveryText))
            return Action::Show_Parameters; // the button is disabled meanwhile
        m_step = Step::Running;
        return Action::Run;
    default:
        m_step = Step::Closed;
        return Action::Close;
    }
}

std::vector<long> FormSchedulerLogic::Run(const QString& selectorValue, const ModuleScheduler::Run_Callbacks& callbacks)
{
    ModuleScheduler::Run_Parameters run;
    // After Press() has returned Run both texts are known to parse; a direct call with other text
    // passes on an invalid time.
    run.Order_Time = Parse_Date(m_orderText).value_or(QDateTime());
    run.Target_Time = Parse_Date(m_deliveryText).value_or(QDateTime());
    run.Courier = Courier_Value(selectorValue);
    run.Console_Mode = m_env.Console_Mode;
    run.Now = m_env.Now();
    // A copy, so that setting the day of this run leaves the stored environment as it was.
    ModuleOrderManuplate::Order_Creation_Context creation = m_env.Creation;
    creation.Today = run.Now.date();
    ModuleScheduler::Run_Callbacks report = callbacks;
    // Records the number first and then forwards it, so the caller's callback already finds it in
    // the text: orders 101 and 102 leave "101, 102". The caller's callbacks are captured by
    // reference, which holds because report is local to this call.
    report.Order_Created = [this, &callbacks](long order) {
        if (!m_createdText.isEmpty())
            m_createdText += QStringLiteral(", ");
        m_createdText += QString::number(order);
        if (callbacks.Order_Created)
            callbacks.Order_Created(order);
    };
    m_buttonEnabled = false;
    std::vector<long> made = ModuleScheduler::Create_Scheduled_Orders(creation, m_state, run, report);
    m_step = Step::Done;
    m_buttonEnabled = true;
    return made;
}

void FormSchedulerLogic::Unload()
{
    m_state.Due_Schedules.clear();
}
