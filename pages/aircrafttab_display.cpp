// The aircraft page's read-only state display, from this computer's record or from an agent's.
// Values come as the simulator or the agent sent them; only "--" rules replace them, and only the
// throttle bars and the surface picture, which need integers, guard against broken numbers.
#include "pages/aircrafttab.h"

#include "pages/controlsurfacewidget.h"
#include "sim/simoperationdispatcher.h"

#include <QLabel>
#include <QProgressBar>

#include <cmath>
#include <limits>

namespace {

const QString noValue = QStringLiteral("--");

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString textOrDash(const QString& text)
{
    return text.isEmpty() ? noValue : text;
}

// Engine-type names of the local record, by its index.
const char* const localEngineTypes[] = {
    QT_TRANSLATE_NOOP("AircraftTab", "活塞"), QT_TRANSLATE_NOOP("AircraftTab", "喷气"),
    QT_TRANSLATE_NOOP("AircraftTab", "涡桨"), QT_TRANSLATE_NOOP("AircraftTab", "直升机"),
    QT_TRANSLATE_NOOP("AircraftTab", "火箭"),
};

} // namespace

// A throttle of 0..1 as a bar of 0..100; one that cannot be scaled to an integer shows 0.
void AircraftTab::setThrottle(QProgressBar* bar, double throttle)
{
    const int percent = ControlSurfaceWidget::scaledOffset(throttle, 100, std::numeric_limits<int>::max());
    bar->setValue(qBound(0, percent, 100));
}

// Shows row `index` when it is below the engine count, else hides its values (its number stays).
const AircraftTab::EngineRow* AircraftTab::engineRow(int index, int engineCount)
{
    const EngineRow& engine = m_engines[index];
    const bool visible = index < engineCount;
    engine.state->setVisible(visible);
    engine.n1->setVisible(visible);
    engine.egt->setVisible(visible);
    engine.fuelFlow->setVisible(visible);
    engine.throttle->setVisible(visible);
    return visible ? &engine : nullptr;
}

// The numbers of one engine row: N1 in percent for a turbine, else the propeller's RPM.
void AircraftTab::fillEngineValues(const EngineRow& engine, bool turbine, double n1, double rpm, double egt,
                                   double fuelFlow, double throttle)
{
    engine.n1->setText(turbine ? QStringLiteral("%1%").arg(number(n1, 1)) : QStringLiteral("%1 RPM").arg(number(rpm, 0)));
    engine.egt->setText(QStringLiteral("%1°C").arg(number(egt, 0)));
    engine.fuelFlow->setText(QStringLiteral("%1 kg/h").arg(number(fuelFlow, 0)));
    setThrottle(engine.throttle, throttle);
}

void AircraftTab::updateData(const AircraftData& data)
{
    // The aircraft acted on, from the dispatcher: a student's record is never mixed with this
    // simulator's values.
    if (m_dispatcher) {
        const ActedOnAircraft acted = m_dispatcher->actedOn();
        if (acted.isAgent) {
            updateDataFromRemote(acted.agent);
            return;
        }
    }

    m_typeLabel->setText(textOrDash(data.aircraftModel));
    m_registrationLabel->setText(textOrDash(data.registration));
    m_icaoLabel->setText(textOrDash(data.icaoType));
    if (data.engineType >= 0 && data.engineType <= 4)
        m_enginesLabel->setText(QStringLiteral("%1 x %2").arg(data.engineCount).arg(tr(localEngineTypes[data.engineType])));
    else
        m_enginesLabel->setText(noValue);
    m_weightLabel->setText(data.totalWeight > 0 ? QStringLiteral("%1 kg").arg(number(data.totalWeight, 0)) : noValue);
    m_cgLabel->setText(data.cg != 0 ? QStringLiteral("%1% MAC").arg(number(data.cg, 1)) : noValue);

    m_latLabel->setText(number(data.latitude, 5));
    m_lonLabel->setText(number(data.longitude, 5));
    m_altLabel->setText(QStringLiteral("%1 ft").arg(number(data.indicatedAltitude, 0)));
    m_hdgLabel->setText(QStringLiteral("%1°").arg(number(data.heading, 1)));
    m_iasLabel->setText(QStringLiteral("%1 kt").arg(number(data.ias, 0)));
    m_vsLabel->setText(QStringLiteral("%1 fpm").arg(number(data.verticalSpeed, 0)));
    m_gsLabel->setText(QStringLiteral("%1 kt").arg(number(data.groundSpeed, 0)));
    m_machLabel->setText(QStringLiteral("M %1").arg(number(data.mach, 3)));
    m_pitchLabel->setText(QStringLiteral("%1°").arg(number(data.pitch, 1)));
    m_bankLabel->setText(QStringLiteral("%1°").arg(number(data.bank, 1)));
    m_aglLabel->setText(QStringLiteral("%1 ft").arg(number(data.altitudeAgl, 0)));
    m_tasLabel->setText(QStringLiteral("%1 kt").arg(number(data.tas, 0)));

    if (data.gearDown) {
        m_gearLabel->setText(QStringLiteral("DOWN ✓"));
        m_gearLabel->setStyleSheet(QStringLiteral("color: #2ecc71;"));
    } else {
        m_gearLabel->setText(QStringLiteral("UP"));
        m_gearLabel->setStyleSheet(QStringLiteral("color: #e67e22;"));
    }
    m_flapsLabel->setText(QString::number(data.flaps));
    m_brakeLabel->setText(data.parkingBrake < 1 ? tr("释放") : QStringLiteral("%1%").arg(data.parkingBrake));
    m_spoilerLabel->setText(data.spoiler > 0.01 ? QStringLiteral("%1%").arg(number(data.spoiler * 100, 0)) : tr("收回"));
    if (data.onGround) {
        m_groundLabel->setText(QStringLiteral("ON GROUND"));
        m_groundLabel->setStyleSheet(QStringLiteral("color: #2ecc71; font-weight: bold;"));
    } else {
        m_groundLabel->setText(QStringLiteral("IN FLIGHT"));
        m_groundLabel->setStyleSheet(QStringLiteral("color: #3498db; font-weight: bold;"));
    }
    m_elevatorTrimLabel->setText(number(data.elevatorTrim, 2));
    m_rudderTrimLabel->setText(number(data.rudderTrim, 2));
    m_aileronTrimLabel->setText(number(data.aileronTrim, 2));

    for (int k = 0; k < 4; ++k) {
        const EngineRow* engine = engineRow(k, data.engineCount);
        if (!engine)
            continue;
        fillEngineValues(*engine, data.engineType != 0, data.engineN1[k], data.rpm[k], data.egt[k], data.fuelFlow[k],
                         data.throttle[k]);
        if (data.engineFire[k]) {
            engine->state->setText(QStringLiteral("🔥") + tr("着火"));
            engine->state->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
        } else if (data.engineRunning[k]) {
            engine->state->setText(tr("运行"));
            engine->state->setStyleSheet(QStringLiteral("color: #2ecc71;"));
        } else {
            engine->state->setText(tr("停止"));
            engine->state->setStyleSheet(QStringLiteral("color: #999;"));
        }
    }

    m_surface->aileron = data.bank / 30;
    m_surface->elevator = data.pitch / 30;
    m_surface->rudder = (data.headingTrue - data.track) / 30;
    m_surface->spoiler = data.spoiler;
    m_surface->flap = data.flaps / 40.0;
    m_surface->update();
    refreshAutopilotRadio(data);
    refreshFuel(data);
}

// Each value the agent has not reported shows "--": an unreported value is unknown, never 0.
void AircraftTab::updateDataFromRemote(const RemoteAircraft& aircraft)
{
    using R = RemoteAircraft;
    const auto shown = [&aircraft](R::Reported what, const QString& text) { return aircraft.has(what) ? text : noValue; };
    m_typeLabel->setText(noValue);
    m_registrationLabel->setText(textOrDash(aircraft.callsign));
    m_icaoLabel->setText(noValue);
    if (!aircraft.has(R::Engines) || aircraft.eng_count < 1) {
        m_enginesLabel->setText(noValue);
    } else {
        QString type;
        switch (aircraft.eng_type) {
        case 0: type = tr("活塞"); break;
        case 1: type = tr("喷气"); break;
        case 2: type = tr("涡桨"); break;
        default: type = tr("引擎"); break;
        }
        m_enginesLabel->setText(QStringLiteral("%1 x %2").arg(aircraft.eng_count).arg(type));
    }
    m_weightLabel->setText(aircraft.weight > 0 ? QStringLiteral("%1 kg").arg(number(aircraft.weight, 0)) : noValue);
    m_cgLabel->setText(aircraft.cg > 0 ? QStringLiteral("%1% MAC").arg(number(aircraft.cg, 1)) : noValue);

    m_latLabel->setText(shown(R::Position, number(aircraft.lat, 5)));
    m_lonLabel->setText(shown(R::Position, number(aircraft.lon, 5)));
    m_altLabel->setText(shown(R::Altitude, QStringLiteral("%1 ft").arg(number(aircraft.alt, 0))));
    m_hdgLabel->setText(shown(R::Heading, QStringLiteral("%1°").arg(number(aircraft.hdg, 0))));
    m_iasLabel->setText(shown(R::Ias, QStringLiteral("%1 kt").arg(number(aircraft.ias, 0))));
    m_vsLabel->setText(shown(R::VerticalSpeed, QStringLiteral("%1 fpm").arg(number(aircraft.vs, 0))));
    m_gsLabel->setText(shown(R::GroundSpeed, QStringLiteral("%1 kt").arg(number(aircraft.gs, 0))));
    m_machLabel->setText(aircraft.mach > 0 ? number(aircraft.mach, 2) : noValue);
    m_pitchLabel->setText(shown(R::Attitude, QStringLiteral("%1°").arg(number(aircraft.pitch, 1))));
    m_bankLabel->setText(shown(R::Attitude, QStringLiteral("%1°").arg(number(aircraft.roll, 1))));
    m_aglLabel->setText(shown(R::Agl, QStringLiteral("%1 ft").arg(number(aircraft.agl, 0))));
    m_tasLabel->setText(shown(R::Tas, QStringLiteral("%1 kt").arg(number(aircraft.tas, 0))));

    m_gearLabel->setStyleSheet(QString());
    m_gearLabel->setText(shown(R::Gear, aircraft.gear_down ? QStringLiteral("✅ ") + tr("放下")
                                                            : QStringLiteral("❌ ") + tr("收起")));
    m_flapsLabel->setText(shown(R::Flaps, QString::number(aircraft.flaps)));
    m_brakeLabel->setText(shown(R::Brake, QStringLiteral("%1%").arg(aircraft.brake)));
    // Truncated as a double: an agent's broken number is shown, never converted to an integer.
    m_spoilerLabel->setText(
        shown(R::Spoiler, QStringLiteral("%1%").arg(number(std::trunc(aircraft.spoiler * 100) + 0.0, 0))));
    m_groundLabel->setStyleSheet(QString());
    m_groundLabel->setText(shown(R::OnGround, aircraft.on_ground ? QStringLiteral("✅ ") + tr("地面")
                                                                  : QStringLiteral("🛠 ") + tr("空中")));
    m_elevatorTrimLabel->setText(shown(R::Trim, number(aircraft.trim_elv, 1)));
    m_rudderTrimLabel->setText(shown(R::Trim, number(aircraft.trim_rud, 2)));
    m_aileronTrimLabel->setText(shown(R::Trim, number(aircraft.trim_ail, 2)));

    const int engines = aircraft.has(R::Engines) ? aircraft.eng_count : 0;
    for (int k = 0; k < 4; ++k) {
        const EngineRow* engine = engineRow(k, engines);
        if (!engine)
            continue;
        fillEngineValues(*engine, aircraft.eng_type != 0, aircraft.eng_n1[k], aircraft.eng_rpm[k],
                         aircraft.eng_egt[k], aircraft.eng_ff[k], aircraft.throttle[k]);
        // An agent reports no fire state here.
        engine->state->setStyleSheet(QString());
        engine->state->setText(aircraft.eng_running[k] ? QStringLiteral("✅ ") + tr("运行")
                                                       : QStringLiteral("❌ ") + tr("停止"));
    }

    m_surface->aileron = aircraft.roll / 30;
    m_surface->elevator = aircraft.pitch / 30;
    m_surface->rudder = 0;
    m_surface->spoiler = aircraft.spoiler;
    m_surface->flap = aircraft.flaps / 40.0;
    m_surface->update();
    refreshAutopilotRadio(aircraft);
    refreshRemoteFuel(aircraft);
}

void AircraftTab::clearShownValues()
{
    for (QLabel* label : {m_typeLabel, m_registrationLabel, m_icaoLabel, m_enginesLabel, m_weightLabel, m_cgLabel,
                          m_latLabel, m_lonLabel, m_altLabel, m_hdgLabel, m_iasLabel, m_vsLabel, m_gsLabel,
                          m_machLabel, m_pitchLabel, m_bankLabel, m_aglLabel, m_tasLabel, m_gearLabel, m_flapsLabel,
                          m_brakeLabel, m_spoilerLabel, m_groundLabel, m_elevatorTrimLabel, m_rudderTrimLabel,
                          m_aileronTrimLabel}) {
        label->setText(noValue);
        label->setStyleSheet(QString());
    }
    for (int k = 0; k < 4; ++k) {
        const EngineRow& engine = m_engines[k];
        for (QLabel* label : {engine.state, engine.n1, engine.egt, engine.fuelFlow})
            label->setText(noValue);
        engine.state->setStyleSheet(QString());
        engine.throttle->hide();
    }
    m_surface->aileron = m_surface->elevator = m_surface->rudder = m_surface->spoiler = m_surface->flap = 0;
    m_surface->update();
    clearAutopilotRadio();
    clearFuel();
}
