// The aircraft page's autopilot and radio groups: their controls, the rule by which an operation
// reaches the target agent or the local simulator, and their part of each refresh.
#include "pages/aircrafttab.h"

#include "platform/appdir.h"
#include "sim/isimbackend.h"
#include "sim/simoperationdispatcher.h"

#include <QDebug>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString buttonStyle = QStringLiteral("QPushButton { padding: 4px 8px; font-weight: bold; }");
const QString litButtonStyle =
    QStringLiteral("QPushButton { background-color: #27ae60; color: white; font-weight: bold; padding: 4px 8px; }");

struct AutopilotButton
{
    const char* text;
    const char* event;
    const char* command;
    int row;
    int column;
};

// "AP" first: it spans two columns of row 0.
const AutopilotButton autopilotButtons[9] = {
    {"AP", "AP_MASTER", "sim/autopilot/servos_toggle", 0, 0},
    {"HDG", "AP_PANEL_HEADING_HOLD", "sim/autopilot/heading", 1, 0},
    {"ALT", "AP_ALT_HOLD", "sim/autopilot/altitude_hold", 1, 1},
    {"NAV", "AP_NAV1_HOLD", "sim/autopilot/NAV", 2, 0},
    {"APR", "AP_APR_HOLD", "sim/autopilot/approach", 2, 1},
    {"SPD", "AUTOPILOT_AIRSPEED_HOLD", "sim/autopilot/speed_hold", 3, 0},
    {"V/S", "AP_PANEL_VS_HOLD", "sim/autopilot/vertical_speed", 3, 1},
    {"LNAV", "LNAV", "sim/autopilot/lnav", 4, 0},
    {"VNAV", "VNAV", "sim/autopilot/vnav", 4, 1},
};

struct AutopilotTarget
{
    const char* caption;
    const char* name;
    double minimum;
    double maximum;
    double step;
    const char* suffix;
    bool wraps;
    const char* simvar;
    const char* unit;
    const char* event; // none: Prepar3D and FSX have no event that takes this target
    const char* dataref;
};

const AutopilotTarget autopilotTargets[4] = {
    {"ALT:", "apAltitudeBox", 0, 60000, 100, " ft", false, "AUTOPILOT ALTITUDE LOCK VAR", "feet",
     "AP_ALT_VAR_SET_ENGLISH", "sim/cockpit/autopilot/altitude"},
    {"HDG:", "apHeadingBox", 0, 360, 10, " °", true, "AUTOPILOT HEADING LOCK DIR", "degrees", nullptr,
     "sim/cockpit/autopilot/heading_mag"},
    {"SPD:", "apSpeedBox", 0, 500, 1, " kt", false, "AUTOPILOT AIRSPEED HOLD VAR", "knots", nullptr,
     "sim/cockpit2/autopilot/airspeed_dial_kts"},
    {"VS:", "apVerticalSpeedBox", -6000, 6000, 100, " fpm", false, "AUTOPILOT VERTICAL HOLD VAR",
     "feet per minute", "AP_VS_VAR_SET_ENGLISH", "sim/cockpit/autopilot/vertical_velocity"},
};

struct Radio
{
    const char* name;
    const char* objectPrefix;
    double minimum;
    double maximum;
    const char* standbySimvar;
    const char* standbyEvent;
    const char* standbyDataref;
    const char* activeSimvar;
    const char* swapEvent;
    const char* swapCommand;
};

const Radio radios[4] = {
    {"COM1", "com1", 118.0, 136.975, "COM STANDBY FREQUENCY:1", "COM_STBY_RADIO_SET",
     "sim/cockpit/radios/com1_stdby_freq_hz", "COM ACTIVE FREQUENCY:1", "COM_STBY_RADIO_SWAP",
     "sim/radios/com1_standy_flip"},
    {"COM2", "com2", 118.0, 136.975, "COM STANDBY FREQUENCY:2", "COM2_STBY_RADIO_SET",
     "sim/cockpit/radios/com2_stdby_freq_hz", "COM ACTIVE FREQUENCY:2", "COM2_RADIO_SWAP",
     "sim/radios/com2_standy_flip"},
    {"NAV1", "nav1", 108.0, 117.95, "NAV STANDBY FREQUENCY:1", "NAV1_STBY_SET",
     "sim/cockpit/radios/nav1_stdby_freq_hz", "NAV ACTIVE FREQUENCY:1", "NAV1_RADIO_SWAP",
     "sim/radios/nav1_standy_flip"},
    {"NAV2", "nav2", 108.0, 117.95, "NAV STANDBY FREQUENCY:2", "NAV2_STBY_SET",
     "sim/cockpit/radios/nav2_stdby_freq_hz", "NAV ACTIVE FREQUENCY:2", "NAV2_RADIO_SWAP",
     "sim/radios/nav2_standy_flip"},
};

const QString adfDataref = QStringLiteral("sim/cockpit/radios/adf1_freq_hz");
const QString transponderDataref = QStringLiteral("sim/cockpit/radios/transponder_code");

bool isXPlane(SimType type)
{
    return type == XPlane11 || type == XPlane12;
}

// The seven-segment font is looked up once per process: registering the same file again would
// add a second copy of its family.
QString ledFontFamily()
{
    static QString family = QStringLiteral("Digital-7 Mono");
    static bool loaded = false;
    if (loaded)
        return family;
    const QStringList paths = {
        platform::applicationDirectory() + QStringLiteral("/fonts/digital-7-mono-3.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/digital-7-mono/digital-7-mono-3.ttf"),
        QStringLiteral("/usr/share/fonts/digital-7-mono-3.ttf"),
        QStringLiteral("/usr/local/share/fonts/digital-7-mono-3.ttf"),
    };
    for (const QString& path : paths) {
        if (!QFile::exists(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) {
            qDebug() << "[AircraftTab] LED font load failed:" << path;
            continue;
        }
        loaded = true;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            family = families.first();
        qDebug() << "[AircraftTab] LED font loaded:" << family << "from" << path;
        return family;
    }
    qDebug() << "[AircraftTab] LED font not found in any search path";
    return family;
}

QLabel* radioCaption(const QString& text, const QString& style)
{
    auto* caption = new QLabel(text);
    caption->setStyleSheet(style);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return caption;
}

QLabel* radioDisplay(const QString& text, const QString& style, const QString& name)
{
    auto* display = new QLabel(text);
    display->setObjectName(name);
    display->setStyleSheet(style);
    display->setAlignment(Qt::AlignCenter);
    display->setFixedWidth(140);
    return display;
}

// Sets a box from a record unless the user is editing it.
template<typename Box, typename Value>
void setFromRecord(Box* box, Value value, bool block)
{
    if (box->hasFocus())
        return;
    const QSignalBlocker blocker(block ? box : nullptr);
    box->setValue(value);
}

// A code from a record as an integer, bounded first so that no conversion can overflow.
int wholeCode(double code, double maximum)
{
    return int(std::trunc(qBound(0.0, code, maximum)));
}

} // namespace

struct AircraftTab::RadioValues
{
    bool flags[9];
    double targets[4];
    double active[4];
    double standby[4];
    double adf;
    double transponder;
};

quint32 AircraftTab::packBcd(quint32 n)
{
    quint32 bcd = 0;
    for (int shift = 0; n > 0 && shift < 32; shift += 4, n /= 10)
        bcd |= (n % 10) << shift;
    return bcd;
}

void AircraftTab::buildAutopilotGroup(QGridLayout* grid)
{
    for (int k = 0; k < 9; ++k) {
        const AutopilotButton& b = autopilotButtons[k];
        auto* button = new QPushButton(QLatin1String(b.text));
        button->setObjectName(QStringLiteral("autopilot") + QLatin1String(b.text));
        button->setProperty("autopilotIndex", k);
        button->setStyleSheet(buttonStyle);
        grid->addWidget(button, b.row, b.column, 1, k == 0 ? 2 : 1);
        connect(button, &QPushButton::clicked, this, &AircraftTab::onAutopilotButtonClicked);
        m_apButtons[k] = button;
    }

    for (int k = 0; k < 4; ++k) {
        const AutopilotTarget& t = autopilotTargets[k];
        auto* box = new QDoubleSpinBox;
        box->setObjectName(QLatin1String(t.name));
        box->setDecimals(0);
        box->setRange(t.minimum, t.maximum);
        box->setSingleStep(t.step);
        box->setSuffix(QString::fromUtf8(t.suffix));
        box->setWrapping(t.wraps);
        box->setFixedWidth(100);
        grid->addWidget(new QLabel(QLatin1String(t.caption)), k, 2);
        grid->addWidget(box, k, 3);
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                [this, k](double value) { sendTarget(k, value); });
        m_apTargets[k] = box;
    }
}

void AircraftTab::buildRadioGroup(QVBoxLayout* rows)
{
    const QString family = ledFontFamily();
    const QString displayStyle =
        QStringLiteral("QLabel { font-family: '%1'; font-size: 22px; color: #2ecc71; background: #1a1a2e; "
                       "border: 1px solid #333; border-radius: 4px; padding: 2px 8px; }")
            .arg(family);
    QFont displayFont(family);
    displayFont.setPixelSize(20);
    displayFont.setWeight(QFont::Bold);
    const QString swapStyle = QStringLiteral(
        "QPushButton { font-size: 18px; min-width: 40px; min-height: 36px; background: #34495e; color: white; "
        "border-radius: 6px; }QPushButton:pressed { background: #2980b9; }");
    const QString captionStyle =
        QStringLiteral("QLabel { font-size: 12px; font-weight: bold; color: #bbb; background: transparent; "
                       "border: none; padding: 0; min-width: 40px; }");

    for (int k = 0; k < 4; ++k) {
        const Radio& r = radios[k];
        const QString prefix = QLatin1String(r.objectPrefix);
        RadioRow& row = m_radios[k];
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        row.display = radioDisplay(QStringLiteral("---.---"), displayStyle, prefix + QStringLiteral("Display"));
        auto* swap = new QPushButton(QStringLiteral("⇄"));
        swap->setObjectName(prefix + QStringLiteral("Swap"));
        swap->setStyleSheet(swapStyle);
        // The active box is never shown: it only holds the value the display shows.
        row.active = new QDoubleSpinBox(this);
        row.active->setObjectName(prefix + QStringLiteral("Active"));
        row.active->hide();
        row.standby = new QDoubleSpinBox;
        row.standby->setObjectName(prefix + QStringLiteral("Standby"));
        row.standby->setFont(displayFont);
        row.standby->setMinimumHeight(32);
        row.standby->setSingleStep(0.025);
        for (QDoubleSpinBox* box : {row.active, row.standby}) {
            box->setDecimals(3);
            box->setRange(r.minimum, r.maximum);
        }
        line->addWidget(radioCaption(QLatin1String(r.name), captionStyle), 0);
        line->addWidget(row.display, 1);
        line->addWidget(swap, 0);
        line->addWidget(row.standby, 1);
        rows->addLayout(line);
        connect(row.standby, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                [this, k](double mhz) { sendStandby(k, mhz); });
        connect(swap, &QPushButton::clicked, this, [this, k] { swapRadio(k); });
    }

    auto* adfLine = new QHBoxLayout;
    adfLine->setSpacing(4);
    m_adfDisplay = radioDisplay(QStringLiteral("---.-"), displayStyle, QStringLiteral("adfDisplay"));
    m_adfBox = new QDoubleSpinBox;
    m_adfBox->setObjectName(QStringLiteral("adfBox"));
    m_adfBox->setRange(190.0, 1799.5);
    m_adfBox->setDecimals(1);
    m_adfBox->setSingleStep(0.5);
    m_adfBox->setFont(displayFont);
    m_adfBox->setMinimumHeight(32);
    adfLine->addWidget(radioCaption(QStringLiteral("ADF"), captionStyle), 0);
    adfLine->addWidget(m_adfDisplay, 1);
    adfLine->addSpacing(44);
    adfLine->addWidget(m_adfBox, 1);
    rows->addLayout(adfLine);
    connect(m_adfBox, &QDoubleSpinBox::editingFinished, this, &AircraftTab::sendAdf);

    auto* xpdrLine = new QHBoxLayout;
    xpdrLine->setSpacing(4);
    m_xpdrDisplay = radioDisplay(QStringLiteral("----"), displayStyle, QStringLiteral("xpdrDisplay"));
    m_xpdrBox = new QSpinBox;
    m_xpdrBox->setObjectName(QStringLiteral("xpdrBox"));
    m_xpdrBox->setRange(0, 7777);
    m_xpdrBox->setFont(displayFont);
    m_xpdrBox->setMinimumHeight(32);
    xpdrLine->addWidget(radioCaption(QStringLiteral("XPDR"), captionStyle), 0);
    xpdrLine->addWidget(m_xpdrDisplay, 1);
    xpdrLine->addSpacing(44);
    xpdrLine->addWidget(m_xpdrBox, 1);
    rows->addLayout(xpdrLine);
    connect(m_xpdrBox, &QSpinBox::editingFinished, this, &AircraftTab::sendTransponder);
}

// The target agent while the agent server knows it, else the connected local back-end in the form
// its simulator takes. A standby box stays silent while an attached dispatcher is down, so a tuning
// meant for an agent that has not reported never lands in the local simulator.
AircraftTab::Road AircraftTab::road(bool standby) const
{
    if (m_dispatcher && m_dispatcher->isConnected() && !m_dispatcher->target().isEmpty())
        return Road::Agent;
    if (standby && m_dispatcher && !m_dispatcher->isConnected())
        return Road::None;
    if (!m_simBackend || !m_simBackend->isConnected())
        return Road::None;
    switch (m_simBackend->simType()) {
    case XPlane11:
    case XPlane12: return Road::XPlane;
    case P3D:
    case FSX: return Road::Event;
    default: return Road::Simvar;
    }
}

void AircraftTab::onAutopilotButtonClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    bool ok = false;
    const int k = button->property("autopilotIndex").toInt(&ok);
    if (!ok || k < 0 || k >= 9)
        return;
    const AutopilotButton& b = autopilotButtons[k];
    switch (road(false)) {
    case Road::None: return;
    case Road::Agent:
        m_dispatcher->transmitEvent(QLatin1String(isXPlane(m_dispatcher->simType()) ? b.command : b.event), 0);
        return;
    case Road::XPlane: m_simBackend->transmitEvent(QLatin1String(b.command), 0); return;
    case Road::Event:
    case Road::Simvar: m_simBackend->transmitEvent(QLatin1String(b.event), 0); return;
    }
}

void AircraftTab::sendTarget(int index, double value)
{
    const AutopilotTarget& t = autopilotTargets[index];
    switch (road(false)) {
    case Road::None: return;
    case Road::Agent: m_dispatcher->setData(QLatin1String(t.simvar), value, QLatin1String(t.unit)); return;
    case Road::XPlane: m_simBackend->setData(QLatin1String(t.dataref), value); return;
    case Road::Event:
        // Whole units; a negative vertical speed travels as its two's complement.
        if (t.event)
            m_simBackend->transmitEvent(QLatin1String(t.event), quint32(qint32(std::trunc(value))));
        return;
    case Road::Simvar: m_simBackend->setData(QLatin1String(t.simvar), value, QLatin1String(t.unit)); return;
    }
}

void AircraftTab::sendStandby(int radio, double mhz)
{
    if (!m_radios[radio].standby->hasFocus())
        return;
    const Radio& r = radios[radio];
    switch (road(true)) {
    case Road::None: return;
    case Road::Agent:
        m_dispatcher->setFrequency(QLatin1String(r.standbySimvar), QLatin1String(r.standbyEvent),
                                   QLatin1String(r.standbyDataref), mhz);
        return;
    case Road::XPlane: m_simBackend->setData(QLatin1String(r.standbyDataref), mhz * 100); return;
    case Road::Event:
        m_simBackend->transmitEvent(QLatin1String(r.standbyEvent), SimOperationDispatcher::frequencyBcd(mhz));
        return;
    case Road::Simvar: m_simBackend->setData(QLatin1String(r.standbySimvar), mhz, QStringLiteral("MHz")); return;
    }
}

void AircraftTab::swapRadio(int radio)
{
    const Radio& r = radios[radio];
    RadioRow& row = m_radios[radio];
    const double oldActive = row.active->value();
    {
        const QSignalBlocker blockActive(row.active);
        const QSignalBlocker blockStandby(row.standby);
        row.active->setValue(row.standby->value());
        row.standby->setValue(oldActive);
    }
    switch (road(false)) {
    case Road::None: break;
    case Road::Agent:
        m_dispatcher->transmitEvent(QLatin1String(isXPlane(m_dispatcher->simType()) ? r.swapCommand : r.swapEvent), 0);
        break;
    case Road::XPlane: m_simBackend->transmitEvent(QLatin1String(r.swapCommand), 0); break;
    case Road::Event: m_simBackend->transmitEvent(QLatin1String(r.swapEvent), 0); break;
    case Road::Simvar: {
        const QString active = QLatin1String(r.activeSimvar);
        QString standby = active;
        standby.replace(QStringLiteral("ACTIVE"), QStringLiteral("STANDBY"));
        m_simBackend->setData(active, row.active->value(), QStringLiteral("MHz"));
        m_simBackend->setData(standby, row.standby->value(), QStringLiteral("MHz"));
        break;
    }
    }
    updateActiveFreqLabels();
}

void AircraftTab::sendAdf()
{
    const double khz = m_adfBox->value();
    switch (road(false)) {
    case Road::None: return;
    case Road::Agent: m_dispatcher->setData(adfDataref, khz); return;
    case Road::XPlane: m_simBackend->setData(adfDataref, khz); return;
    case Road::Event: m_simBackend->transmitEvent(QStringLiteral("ADF_SET"), packBcd(quint32(qRound(khz)))); return;
    case Road::Simvar: m_simBackend->setData(QStringLiteral("ADF ACTIVE FREQUENCY:1"), khz, QStringLiteral("KHz")); return;
    }
}

void AircraftTab::sendTransponder()
{
    const int code = m_xpdrBox->value();
    switch (road(false)) {
    case Road::None: return;
    case Road::Agent:
        if (isXPlane(m_dispatcher->simType()))
            m_dispatcher->setData(transponderDataref, code);
        else
            m_dispatcher->transmitEvent(QStringLiteral("XPNDR_SET"), quint32(code));
        return;
    case Road::XPlane: m_simBackend->setData(transponderDataref, code); return;
    case Road::Event: m_simBackend->transmitEvent(QStringLiteral("XPNDR_SET"), packBcd(quint32(code))); return;
    case Road::Simvar: m_simBackend->setData(QStringLiteral("TRANSPONDER CODE:1"), code, QStringLiteral("number")); return;
    }
}

void AircraftTab::updateActiveFreqLabels()
{
    for (const RadioRow& row : m_radios)
        row.display->setText(QString::number(row.active->value(), 'f', 3));
}

void AircraftTab::refreshAutopilotRadio(const AircraftData& d)
{
    showAutopilotRadio({{d.apMaster, d.apHeadingHold, d.apAltitudeHold, d.apNav, d.apApproach, d.apSpeedHold,
                         d.apVerticalSpeedHold, d.apLnav, d.apVnav},
                        {d.apAltitude, d.apHeading, d.apSpeed, d.apVerticalSpeed},
                        {d.com1, d.com2, d.nav1, d.nav2},
                        {d.com1Standby, d.com2Standby, d.nav1Standby, d.nav2Standby},
                        d.adf,
                        d.transponder},
                       false);
}

void AircraftTab::refreshAutopilotRadio(const RemoteAircraft& a)
{
    showAutopilotRadio({{a.ap_on, a.ap_hdg, a.ap_alt, a.ap_nav, a.ap_app, a.ap_spd, a.ap_vs, a.ap_lnav, a.ap_vnav},
                        {a.ap_tgt_alt, a.ap_tgt_hdg, a.ap_tgt_spd, a.ap_tgt_vs},
                        {a.com1, a.com2, a.nav1, a.nav2},
                        {a.com1_stby, a.com2_stby, a.nav1_stby, a.nav2_stby},
                        a.adf,
                        a.xpdr},
                       true);
}

// A local ADF value goes into the box unblocked: the box sends only when editing finishes.
void AircraftTab::showAutopilotRadio(const RadioValues& v, bool remote)
{
    if (v.adf > 0)
        setFromRecord(m_adfBox, v.adf, remote);
    if (v.transponder > 0)
        setFromRecord(m_xpdrBox, wholeCode(v.transponder, 7777), remote);
    for (int k = 0; k < 9; ++k)
        m_apButtons[k]->setStyleSheet(v.flags[k] ? litButtonStyle : buttonStyle);
    for (int k = 0; k < 4; ++k)
        setFromRecord(m_apTargets[k], v.targets[k], true);
    for (int k = 0; k < 4; ++k) {
        const RadioRow& row = m_radios[k];
        setFromRecord(row.active, v.active[k], true);
        if (v.active[k] > 0)
            row.display->setText(QString::number(v.active[k], 'f', 3));
        setFromRecord(row.standby, v.standby[k], true);
    }
    if (v.adf > 0)
        m_adfDisplay->setText(QString::number(v.adf, 'f', 1));
    if (v.transponder > 0)
        m_xpdrDisplay->setText(QStringLiteral("%1").arg(wholeCode(v.transponder, 2147483647.0), 4, 10, QLatin1Char('0')));
}
