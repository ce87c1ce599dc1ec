// The aircraft page's autopilot and radio groups: their controls, the rule by which an operation
// reaches the target agent or the local simulator, and their part of each refresh.
#include "pages/aircrafttab.h"
#include "pages/unavailablecontrols.h"

#include "platform/appdir.h"
#include "sim/simnames.h"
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
    SimOperation::AutopilotModes mode;
    int row;
    int column;
};

// "AP" first: it spans two columns of row 0.
const AutopilotButton autopilotButtons[9] = {
    {"AP", SimOperation::Master, 0, 0},
    {"HDG", SimOperation::HeadingHold, 1, 0},
    {"ALT", SimOperation::AltitudeHold, 1, 1},
    {"NAV", SimOperation::NavHold, 2, 0},
    {"APR", SimOperation::ApproachHold, 2, 1},
    {"SPD", SimOperation::SpeedHold, 3, 0},
    {"V/S", SimOperation::VerticalSpeedHold, 3, 1},
    {"LNAV", SimOperation::Lnav, 4, 0},
    {"VNAV", SimOperation::Vnav, 4, 1},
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
    SimOperation::AutopilotTargets target;
};

const AutopilotTarget autopilotTargets[4] = {
    {"ALT:", "apAltitudeBox", 0, 60000, 100, " ft", false, SimOperation::TargetAltitude},
    {"HDG:", "apHeadingBox", 0, 360, 10, " °", true, SimOperation::TargetHeading},
    {"SPD:", "apSpeedBox", 0, 500, 1, " kt", false, SimOperation::TargetSpeed},
    {"VS:", "apVerticalSpeedBox", -6000, 6000, 100, " fpm", false, SimOperation::TargetVerticalSpeed},
};

struct Radio
{
    const char* name;
    const char* objectPrefix;
    double minimum;
    double maximum;
    SimOperation::Radios radio;
};

const Radio radios[4] = {
    {"COM1", "com1", 118.0, 136.975, SimOperation::Com1},
    {"COM2", "com2", 118.0, 136.975, SimOperation::Com2},
    {"NAV1", "nav1", 108.0, 117.95, SimOperation::Nav1},
    {"NAV2", "nav2", 108.0, 117.95, SimOperation::Nav2},
};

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

// The line below a group naming what of it the aircraft acted on cannot take; hidden while empty.
QLabel* unavailableNote(const QString& name)
{
    auto* note = new QLabel;
    note->setObjectName(name);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #888;"));
    note->hide();
    return note;
}

void showNote(QLabel* note, const QString& text)
{
    note->setText(text);
    note->setHidden(text.isEmpty());
}

// Sets a box from a record unless the user is editing it. Never sent back: a box sends only what
// the user commits. A value below what the box takes is held to its lowest real value, never to the
// one that stands for "not known".
template<typename Box, typename Value>
void setFromRecord(Box* box, Value value)
{
    if (box->hasFocus())
        return;
    const QSignalBlocker blocker(box);
    if (!box->wrapping() && !box->specialValueText().isEmpty() && !(value > box->minimum()))
        value = Value(box->minimum() + box->singleStep());
    box->setValue(value);
}

// A box's lowest value, one step below what it takes, stands for "not known": it shows "--" and is
// never sent. A box is unknown until a value of the aircraft shown is known.
template<typename Box>
void allowUnknown(Box* box)
{
    // A box that wraps (the heading) would step from its top into "--"; it keeps a value.
    if (box->wrapping())
        return;
    box->setMinimum(box->minimum() - box->singleStep());
    box->setSpecialValueText(QStringLiteral("--"));
    box->setValue(box->minimum());
}

template<typename Box>
bool isUnknown(const Box* box)
{
    return !box->wrapping() && box->value() == box->minimum();
}

template<typename Box>
void showUnknown(Box* box)
{
    if (box->wrapping())
        return;
    const QSignalBlocker blocker(box);
    box->setValue(box->minimum());
}

// A code from a record as an integer, bounded first so that no conversion can overflow.
int wholeCode(double code, double maximum)
{
    return int(std::trunc(qBound(0.0, code, maximum)));
}

} // namespace

struct AircraftTab::RadioValues
{
    bool targetsKnown;
    bool flags[9];
    double targets[4];
    double active[4];
    double standby[4];
    double adf;
    double transponder;
};

quint32 AircraftTab::packBcd(quint32 n)
{
    return SimNames::bcd(n);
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
        // A target goes to the simulator once it is finished (Enter, leaving the box, a step), never
        // per keystroke: typing 12000 would otherwise set 1, 12, 120 and 1200 on the way.
        box->setKeyboardTracking(false);
        box->setFixedWidth(100);
        allowUnknown(box);
        grid->addWidget(new QLabel(QLatin1String(t.caption)), k, 2);
        grid->addWidget(box, k, 3);
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                [this, k](double value) { sendTarget(k, value); });
        m_apTargets[k] = box;
    }
    m_autopilotUnavailable = unavailableNote(QStringLiteral("autopilotUnavailableLabel"));
    grid->addWidget(m_autopilotUnavailable, 5, 0, 1, 4);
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
        row.swap = swap;
        // The active box is never shown: it only holds the value the display shows.
        row.active = new QDoubleSpinBox(this);
        row.active->setObjectName(prefix + QStringLiteral("Active"));
        row.active->hide();
        row.standby = new QDoubleSpinBox;
        row.standby->setObjectName(prefix + QStringLiteral("Standby"));
        row.standby->setFont(displayFont);
        row.standby->setMinimumHeight(32);
        row.standby->setSingleStep(0.025);
        // Tuned once the frequency is committed (Enter, leaving the box, the swap), never per keystroke.
        row.standby->setKeyboardTracking(false);
        for (QDoubleSpinBox* box : {row.active, row.standby}) {
            box->setDecimals(3);
            box->setRange(r.minimum, r.maximum);
        }
        allowUnknown(row.standby);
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
    allowUnknown(m_adfBox);
    adfLine->addWidget(radioCaption(QStringLiteral("ADF"), captionStyle), 0);
    adfLine->addWidget(m_adfDisplay, 1);
    adfLine->addSpacing(44);
    adfLine->addWidget(m_adfBox, 1);
    rows->addLayout(adfLine);
    // Like every box of the page: sent when a changed value is committed, never when the focus
    // only passes through.
    m_adfBox->setKeyboardTracking(false);
    connect(m_adfBox, &QDoubleSpinBox::valueChanged, this, &AircraftTab::sendAdf);

    auto* xpdrLine = new QHBoxLayout;
    xpdrLine->setSpacing(4);
    m_xpdrDisplay = radioDisplay(QStringLiteral("----"), displayStyle, QStringLiteral("xpdrDisplay"));
    m_xpdrBox = new QSpinBox;
    m_xpdrBox->setObjectName(QStringLiteral("xpdrBox"));
    m_xpdrBox->setRange(0, 7777);
    m_xpdrBox->setFont(displayFont);
    m_xpdrBox->setMinimumHeight(32);
    allowUnknown(m_xpdrBox);
    xpdrLine->addWidget(radioCaption(QStringLiteral("XPDR"), captionStyle), 0);
    xpdrLine->addWidget(m_xpdrDisplay, 1);
    xpdrLine->addSpacing(44);
    xpdrLine->addWidget(m_xpdrBox, 1);
    rows->addLayout(xpdrLine);
    m_xpdrBox->setKeyboardTracking(false);
    connect(m_xpdrBox, &QSpinBox::valueChanged, this, &AircraftTab::sendTransponder);
    m_radioUnavailable = unavailableNote(QStringLiteral("radioUnavailableLabel"));
    rows->addWidget(m_radioUnavailable);
}

// Every mode button, target box and radio control asks the dispatcher whether the aircraft it
// acts on can take its operation (an agent takes what the agent road has a command for); what
// cannot is greyed out with the reason, since a click there would reach nothing.
void AircraftTab::updateAutopilotAvailability()
{
    if (!m_autopilotUnavailable)
        return;
    UnavailableControls autopilot;
    for (int k = 0; k < 9; ++k) {
        const AutopilotButton& b = autopilotButtons[k];
        autopilot.show(m_apButtons[k], availability(SimOperation::toggle(b.mode)), QLatin1String(b.text));
    }
    for (int k = 0; k < 4; ++k) {
        const AutopilotTarget& t = autopilotTargets[k];
        autopilot.show(m_apTargets[k], availability(SimOperation::target(t.target, 0)),
                       QLatin1String(t.caption).chopped(1));
    }
    showNote(m_autopilotUnavailable, autopilot.note());

    UnavailableControls radio;
    for (int k = 0; k < 4; ++k) {
        const Radio& r = radios[k];
        const QString name = QLatin1String(r.name);
        radio.show(m_radios[k].standby, availability(SimOperation::standby(r.radio, r.minimum)), name);
        radio.show(m_radios[k].swap, availability(SimOperation::swap(r.radio)), name + QStringLiteral(" ⇄"));
    }
    radio.show(m_adfBox, availability(SimOperation::adf(0)), QStringLiteral("ADF"));
    radio.show(m_xpdrBox, availability(SimOperation::transponder(0)), QStringLiteral("XPDR"));
    showNote(m_radioUnavailable, radio.note());
}

// The dispatcher decides between the target agent and the local simulator; a page without one
// (before the window wires it) reaches nothing.
bool AircraftTab::perform(const SimOperation& op)
{
    return m_dispatcher && m_dispatcher->perform(op);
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
    perform(SimOperation::toggle(autopilotButtons[k].mode));
}

void AircraftTab::sendTarget(int index, double value)
{
    if (isUnknown(m_apTargets[index]))
        return;
    perform(SimOperation::target(autopilotTargets[index].target, value));
}

// Called for a committed value only: the records fill the box with its signals blocked. The
// focus has often left the box by then (Tab, a click elsewhere, the swap button).
void AircraftTab::sendStandby(int radio, double mhz)
{
    if (isUnknown(m_radios[radio].standby))
        return;
    perform(SimOperation::standby(radios[radio].radio, mhz));
}

void AircraftTab::swapRadio(int radio)
{
    RadioRow& row = m_radios[radio];
    // The swap uses the standby box: a frequency typed there and not yet committed goes out
    // first, so that the simulator swaps in what the page shows.
    row.standby->interpretText();
    const double oldActive = row.active->value();
    {
        const QSignalBlocker blockActive(row.active);
        const QSignalBlocker blockStandby(row.standby);
        row.active->setValue(row.standby->value());
        row.standby->setValue(oldActive);
    }
    perform(SimOperation::swap(radios[radio].radio));
    updateActiveFreqLabels();
}

void AircraftTab::sendAdf()
{
    if (isUnknown(m_adfBox))
        return;
    perform(SimOperation::adf(m_adfBox->value()));
}

void AircraftTab::sendTransponder()
{
    if (isUnknown(m_xpdrBox))
        return;
    perform(SimOperation::transponder(m_xpdrBox->value()));
}

void AircraftTab::updateActiveFreqLabels()
{
    for (const RadioRow& row : m_radios)
        row.display->setText(QString::number(row.active->value(), 'f', 3));
}

void AircraftTab::refreshAutopilotRadio(const AircraftData& d)
{
    showAutopilotRadio({true,
                        {d.apMaster, d.apHeadingHold, d.apAltitudeHold, d.apNav, d.apApproach, d.apSpeedHold,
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
    // An agent's simulator may only become known after the agent was chosen.
    updateAutopilotAvailability();
    showAutopilotRadio({a.has(RemoteAircraft::AutopilotTargets),
                        {a.ap_on, a.ap_hdg, a.ap_alt, a.ap_nav, a.ap_app, a.ap_spd, a.ap_vs, a.ap_lnav, a.ap_vnav},
                        {a.ap_tgt_alt, a.ap_tgt_hdg, a.ap_tgt_spd, a.ap_tgt_vs},
                        {a.com1, a.com2, a.nav1, a.nav2},
                        {a.com1_stby, a.com2_stby, a.nav1_stby, a.nav2_stby},
                        a.adf,
                        a.xpdr},
                       true);
}

// An agent's record holds 0 for a radio it does not report: its box and display show "--", never the
// value this simulator or an earlier aircraft left there.
void AircraftTab::showAutopilotRadio(const RadioValues& v, bool remote)
{
    const QString none = QStringLiteral("--");
    if (v.adf > 0)
        setFromRecord(m_adfBox, v.adf);
    else if (remote && !m_adfBox->hasFocus())
        showUnknown(m_adfBox);
    if (v.transponder > 0)
        setFromRecord(m_xpdrBox, wholeCode(v.transponder, 7777));
    else if (remote && !m_xpdrBox->hasFocus())
        showUnknown(m_xpdrBox);
    for (int k = 0; k < 9; ++k)
        m_apButtons[k]->setStyleSheet(v.flags[k] ? litButtonStyle : buttonStyle);
    for (int k = 0; k < 4; ++k) {
        if (v.targetsKnown)
            setFromRecord(m_apTargets[k], v.targets[k]);
        else if (!m_apTargets[k]->hasFocus())
            showUnknown(m_apTargets[k]);
    }
    for (int k = 0; k < 4; ++k) {
        const RadioRow& row = m_radios[k];
        // A radio an agent does not report is unknown: 0 is no frequency.
        if (!remote || v.active[k] > 0 || v.standby[k] > 0) {
            setFromRecord(row.active, v.active[k]);
            setFromRecord(row.standby, v.standby[k]);
        } else if (!row.standby->hasFocus()) {
            showUnknown(row.standby);
        }
        if (v.active[k] > 0)
            row.display->setText(QString::number(v.active[k], 'f', 3));
        else if (remote)
            row.display->setText(none);
    }
    if (v.adf > 0)
        m_adfDisplay->setText(QString::number(v.adf, 'f', 1));
    else if (remote)
        m_adfDisplay->setText(none);
    if (v.transponder > 0)
        m_xpdrDisplay->setText(QStringLiteral("%1").arg(wholeCode(v.transponder, 2147483647.0), 4, 10, QLatin1Char('0')));
    else if (remote)
        m_xpdrDisplay->setText(none);
}

void AircraftTab::clearAutopilotRadio()
{
    for (QPushButton* button : m_apButtons)
        button->setStyleSheet(buttonStyle);
    for (QDoubleSpinBox* box : m_apTargets)
        showUnknown(box);
    for (const RadioRow& row : m_radios) {
        showUnknown(row.standby);
        row.display->setText(QStringLiteral("--"));
    }
    showUnknown(m_adfBox);
    showUnknown(m_xpdrBox);
    m_adfDisplay->setText(QStringLiteral("--"));
    m_xpdrDisplay->setText(QStringLiteral("--"));
}
