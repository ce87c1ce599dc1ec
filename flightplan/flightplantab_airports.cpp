// The airport row of the flight-plan page: typing an airport fills its runway box, a runway fills
// the procedure box with the procedures that fit it, and a chosen procedure becomes the plan's SID
// or STAR legs. Offline every step reads the database at once; online the page asks the service
// and finishes each step when the facade reports the answer.
#include "flightplan/flightplantab.h"

#include "flightplan/flightplanservice.h"
#include "flightplan/procedureconstraint.h"
#include "navdata/navdataprovider.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QCompleter>
#include <QLineEdit>
#include <QSet>
#include <QShowEvent>

namespace {

constexpr int completerRows = 20;

QString leadingDigits(const QString& text)
{
    int n = 0;
    while (n < text.size() && text.at(n).isDigit() && text.at(n).unicode() < 128)
        ++n;
    return text.left(n);
}

// A procedure of runway "09B" serves both 09L and 09R, one of "09" every runway 09; a procedure
// without a runway (X-Plane writes "ALL") serves every runway of its airport.
bool procedureFitsRunway(const QString& procedureRunway, const QString& runway)
{
    if (procedureRunway.isEmpty() || procedureRunway == QLatin1String("ALL"))
        return true;
    if (procedureRunway == runway)
        return true;
    const bool sameNumber = leadingDigits(procedureRunway) == leadingDigits(runway);
    if (procedureRunway.endsWith(QLatin1Char('B')))
        return sameNumber;
    return sameNumber && !procedureRunway.endsWith(QLatin1Char('L')) && !procedureRunway.endsWith(QLatin1Char('R'));
}

// Leg types that end at an altitude, a course or an intercept instead of a fix: without a stored
// position there is nothing to place them at.
const QSet<QString>& legTypesWithoutCoords()
{
    static const QSet<QString> types = {QStringLiteral("CA"), QStringLiteral("VA"), QStringLiteral("CI"),
                                        QStringLiteral("VI"), QStringLiteral("VM"), QStringLiteral("PI")};
    return types;
}

QString procedureType(bool origin)
{
    return origin ? QStringLiteral("SID") : QStringLiteral("STAR");
}

} // namespace

// Runway items read "09L 92° (3658ft)": the ident is what stands before the first blank.
QString FlightPlanTab::runwayIdent(const QString& text)
{
    const int blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

QComboBox* FlightPlanTab::airportCombo(Side side) const
{
    return side == Side::Origin ? m_originCombo : m_destCombo;
}

QComboBox* FlightPlanTab::runwayCombo(Side side) const
{
    return side == Side::Origin ? m_originRunwayCombo : m_destRunwayCombo;
}

QComboBox* FlightPlanTab::procedureCombo(Side side) const
{
    return side == Side::Origin ? m_sidCombo : m_starCombo;
}

QString FlightPlanTab::airportCode(Side side) const
{
    return airportCombo(side)->currentText().trimmed().toUpper();
}

// Only the facade is connected: it relays the online provider's answers, also those of a provider
// installed later, so the page never needs the concrete provider. Offline there is nothing to hear.
void FlightPlanTab::setNavData(NavDataProvider* navData)
{
    if (m_navData)
        m_navData->disconnect(this);
    m_navData = navData;
    if (!navData || !navData->activeProvider() || navData->isOffline())
        return;
    connect(navData, &NavDataProvider::runwaysReady, this, &FlightPlanTab::onRunwaysReady);
    connect(navData, &NavDataProvider::proceduresReady, this, &FlightPlanTab::onProceduresReady);
    connect(navData, &NavDataProvider::routeReady, this, &FlightPlanTab::onOnlineRouteReady);
    connect(navData, &NavDataProvider::dataChanged, this, &FlightPlanTab::onNavDataChanged);
}

void FlightPlanTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_completersInitialized || !m_navData)
        return;
    m_completersInitialized = true;
    initCompleters();
}

// The completer lists hold the airports known at the first show; the box handlers exist from then on.
void FlightPlanTab::initCompleters()
{
    if (m_navData->isOffline()) {
        QStringList codes;
        const QList<AirportRecord> airports = m_navData->airports();
        codes.reserve(airports.size());
        for (const AirportRecord& airport : airports)
            codes.append(airport.icao);
        for (QComboBox* box : {m_originCombo, m_destCombo}) {
            auto* completer = new QCompleter(codes, box);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            completer->setFilterMode(Qt::MatchStartsWith);
            completer->setCompletionMode(QCompleter::PopupCompletion);
            completer->setMaxVisibleItems(completerRows);
            box->setCompleter(completer);
        }
    }
    for (Side side : {Side::Origin, Side::Destination}) {
        connect(airportCombo(side), &QComboBox::currentTextChanged, this,
                [this, side](const QString& text) { onAirportTextChanged(side, text); });
        connect(runwayCombo(side), &QComboBox::currentTextChanged, this,
                [this, side](const QString& text) { onRunwayTextChanged(side, text); });
        connect(procedureCombo(side), &QComboBox::currentIndexChanged, this,
                [this, side](int index) { onProcedureIndexChanged(side, index); });
    }
}

// The plan follows the typed airport silently: the user is still typing, and the announced edits
// come with the runway and the procedures.
void FlightPlanTab::onAirportTextChanged(Side side, const QString& text)
{
    importedChoice(side).reset();
    QComboBox* runways = runwayCombo(side);
    runways->blockSignals(true);
    runways->clear();
    const QString code = text.trimmed().toUpper();
    if (!m_navData || code.size() != 4) {
        runways->blockSignals(false);
        return;
    }
    if (m_planService) {
        FlightPlan& plan = m_planService->plan();
        QString& field = side == Side::Origin ? plan.origin : plan.destination;
        if (field != code) {
            field = code;
            // Route text the page wrote for the other airport is no route for this one.
            if (routeBoxFromPlan()) {
                m_routeEdit->clear();
                m_planRouteText.clear();
            }
            const int type = side == Side::Origin ? FlightWaypoint::Origin : FlightWaypoint::Destination;
            for (FlightWaypoint& waypoint : plan.waypoints) {
                if (waypoint.type != type)
                    continue;
                waypoint.ident = code;
                const AirportRecord airport = m_navData->airport(code);
                if (!airport.icao.isEmpty()) {
                    waypoint.lat = airport.lat;
                    waypoint.lon = airport.lon;
                    waypoint.altitude = airport.elevation;
                }
                break;
            }
        }
    }
    // Online the box stays blocked and empty until the runways arrive.
    populateRunways(runways, code);
}

void FlightPlanTab::populateRunways(QComboBox* box, const QString& icao)
{
    if (!m_navData)
        return;
    if (!m_navData->isOffline()) {
        m_navData->requestRunways(icao);
        return;
    }
    fillRunways(box, icao);
}

// One item per runway ident, then the runway handler runs once for the new list.
void FlightPlanTab::fillRunways(QComboBox* box, const QString& icao)
{
    box->blockSignals(true);
    box->clear();
    addRunwayItems(box, icao);
    box->blockSignals(false);
    Q_EMIT box->currentTextChanged(box->currentText());
}

void FlightPlanTab::addRunwayItems(QComboBox* box, const QString& icao)
{
    QSet<QString> added;
    for (const RunwayRecord& runway : m_navData->runways(icao)) {
        if (added.contains(runway.ident))
            continue;
        added.insert(runway.ident);
        box->addItem(QStringLiteral("%1 %2° (%3ft)")
                         .arg(runway.ident, QString::number(runway.heading, 'f', 0), QString::number(runway.length)));
    }
}

// After an import the boxes show the new plan's runways and procedures: those the file names,
// else none chosen, never the previous plan's. Nothing here runs a box handler: the imported
// route must not be planned again.
void FlightPlanTab::showImportedChoices(const FlightPlan& plan, bool cruiseFromFile)
{
    if (cruiseFromFile) {
        const QSignalBlocker blocker(m_cruiseAltSpin);
        m_cruiseAltSpin->setValue(plan.cruiseAltitude);
    }
    struct Row
    {
        Side side;
        QString runway;
        QString procedure;
        const char* type;
    };
    for (const Row& row : {Row{Side::Origin, plan.runwayOrigin, plan.sid, "SID"},
                           Row{Side::Destination, plan.runwayDest, plan.star, "STAR"}}) {
        QComboBox* runways = runwayCombo(row.side);
        QComboBox* procedures = procedureCombo(row.side);
        const QSignalBlocker runwayBlocker(runways);
        const QSignalBlocker procedureBlocker(procedures);
        runways->clear();
        procedures->clear();
        importedChoice(row.side).reset();
        const QString icao = row.side == Side::Origin ? plan.origin : plan.destination;
        if (m_navData && !m_navData->isOffline() && !icao.isEmpty()) {
            // Online the lists come with the service's answers; the choices are shown then.
            askImportedChoices(row.side, icao.trimmed().toUpper(), row.runway, row.procedure);
            continue;
        }
        if (m_navData && m_navData->isOffline() && !icao.isEmpty()) {
            addRunwayItems(runways, icao);
            fillProcedures(procedures, icao, QLatin1String(row.type), row.runway);
        }
        runways->setCurrentIndex(-1);
        for (int i = 0; i < runways->count(); ++i) {
            if (!row.runway.isEmpty() && runwayIdent(runways->itemText(i)) == row.runway) {
                runways->setCurrentIndex(i);
                break;
            }
        }
        procedures->setCurrentIndex(row.procedure.isEmpty() ? -1 : procedures->findText(row.procedure));
    }
}

void FlightPlanTab::populateProcedures(QComboBox* box, const QString& icao, const QString& type,
                                       const QString& runway)
{
    if (!m_navData)
        return;
    if (!m_navData->isOffline()) {
        m_navData->requestProcedures(icao, type, runway);
        return;
    }
    box->clear();
    fillProcedures(box, icao, type, runway);
}

void FlightPlanTab::fillProcedures(QComboBox* box, const QString& icao, const QString& type, const QString& runway)
{
    QSet<QString> added;
    for (const INavDataProvider::Procedure& procedure : m_navData->procedures(icao, type)) {
        if (added.contains(procedure.name))
            continue;
        if (!runway.isEmpty() && !procedureFitsRunway(procedure.runway, runway))
            continue;
        added.insert(procedure.name);
        box->addItem(procedure.name);
    }
}

// What the procedure box shows is what the plan flies. Offline a new runway keeps the plan's
// procedure where the runway has it (its legs for this runway), else the first one it has; the
// plan is then planned again. Online the first procedure is applied when the list arrives.
void FlightPlanTab::onRunwayTextChanged(Side side, const QString& text)
{
    importedChoice(side).reset();
    if (!m_navData)
        return;
    const QString code = airportCode(side);
    if (code.size() != 4)
        return;
    const QString runway = runwayIdent(text);
    if (m_planService) {
        if (side == Side::Origin)
            m_planService->setRunwayOrigin(runway);
        else
            m_planService->setRunwayDest(runway);
    }
    QComboBox* procedures = procedureCombo(side);
    procedures->blockSignals(true);
    procedures->clear();
    populateProcedures(procedures, code, procedureType(side == Side::Origin), runway);
    const bool offline = m_navData->isOffline();
    const QString applied = m_planService && offline
        ? (side == Side::Origin ? m_planService->currentPlan().sid : m_planService->currentPlan().star)
        : QString();
    int shown = -1;
    if (offline && procedures->count() > 0) {
        shown = applied.isEmpty() ? -1 : procedures->findText(applied);
        if (shown < 0)
            shown = 0;
        procedures->setCurrentIndex(shown);
    }
    procedures->blockSignals(false);
    if (shown >= 0) {
        onProcedureIndexChanged(side, shown);
        return;
    }
    // A runway without procedures flies none.
    if (!applied.isEmpty()) {
        if (side == Side::Origin)
            m_planService->setSid(QString(), {});
        else
            m_planService->setStar(QString(), {});
    }
    if (procedures->count() == 0)
        replanEnroute();
}

void FlightPlanTab::onProcedureIndexChanged(Side side, int index)
{
    if (!m_planService || index < 0)
        return;
    const bool origin = side == Side::Origin;
    auto setProcedure = [this, origin](const QString& name, const QList<FlightWaypoint>& legs) {
        if (origin)
            m_planService->setSid(name, legs);
        else
            m_planService->setStar(name, legs);
    };
    const QString name = procedureCombo(side)->currentText();
    if (name.isEmpty()) {
        setProcedure(QString(), {});
        replanEnroute();
        return;
    }
    const QString code = airportCode(side);
    if (code.size() != 4 || !m_navData)
        return;
    const QString runway = runwayIdent(runwayCombo(side)->currentText());
    // Online the legs come with the service's route.
    const QList<FlightWaypoint> legs =
        m_navData->isOffline() ? placeProcedureLegs(side, code, name, runway) : QList<FlightWaypoint>();
    setProcedure(name, legs);
    replanEnroute();
}

// Legs stored without a position are placed at the fix of their ident nearest the previous placed
// fix (the airport for the first), so a name shared around the world does not pull the route away.
QList<FlightWaypoint> FlightPlanTab::placeProcedureLegs(Side side, const QString& icao, const QString& name,
                                                       const QString& runway) const
{
    const QList<INavDataProvider::ProcedureLeg> legs =
        m_navData->procedureLegs(icao, name, procedureType(side == Side::Origin), runway);
    const AirportRecord airport = m_navData->airport(icao);
    double refLat = airport.lat;
    double refLon = airport.lon;
    QList<FlightWaypoint> placed;
    for (const INavDataProvider::ProcedureLeg& leg : legs) {
        if (leg.fixIdent.isEmpty())
            continue;
        FlightWaypoint waypoint;
        waypoint.ident = leg.fixIdent;
        procedureconstraint::apply(leg, waypoint);
        waypoint.lat = leg.lat;
        waypoint.lon = leg.lon;
        if (leg.lat == 0 && leg.lon == 0) {
            if (legTypesWithoutCoords().contains(leg.legType))
                continue;
            if (leg.fixType3.startsWith(QLatin1Char('V')) || leg.fixType1 == QLatin1String("D")) {
                const NavaidRecord navaid = m_navData->findNavaid(leg.fixIdent, leg.fixRegion);
                if (navaid.lat != 0) {
                    waypoint.lat = navaid.lat;
                    waypoint.lon = navaid.lon;
                }
            }
            if (waypoint.lat == 0 && waypoint.lon == 0) {
                const WaypointRecord fix = m_navData->findWaypointNearest(leg.fixIdent, refLat, refLon);
                if (!fix.ident.isEmpty()) {
                    waypoint.lat = fix.lat;
                    waypoint.lon = fix.lon;
                }
            }
            if (waypoint.lat == 0 && waypoint.lon == 0)
                continue;
        }
        placed.append(waypoint);
        refLat = waypoint.lat;
        refLon = waypoint.lon;
    }
    return placed;
}

// The imported plan's choices wait for the service's lists of their airport. Nothing runs a box
// handler on the way: the imported route must not be planned again.
void FlightPlanTab::askImportedChoices(Side side, const QString& icao, const QString& runway,
                                       const QString& procedure)
{
    importedChoice(side) = ImportedChoice{icao, runway, procedure, false};
    m_navData->requestRunways(icao);
}

// Both rows are filled when origin and destination are the same airport.
void FlightPlanTab::onRunwaysReady(const QString& icao)
{
    if (!m_navData)
        return;
    for (Side side : {Side::Origin, Side::Destination}) {
        if (airportCode(side) != icao)
            continue;
        std::optional<ImportedChoice>& imported = importedChoice(side);
        if (!imported || imported->icao != icao || imported->runwaysShown) {
            imported.reset();
            fillRunways(runwayCombo(side), icao);
            continue;
        }
        QComboBox* runways = runwayCombo(side);
        {
            const QSignalBlocker blocker(runways);
            runways->clear();
            addRunwayItems(runways, icao);
            runways->setCurrentIndex(-1);
            for (int i = 0; i < runways->count(); ++i) {
                if (!imported->runway.isEmpty() && runwayIdent(runways->itemText(i)) == imported->runway) {
                    runways->setCurrentIndex(i);
                    break;
                }
            }
        }
        imported->runwaysShown = true;
        m_navData->requestProcedures(icao, procedureType(side == Side::Origin), imported->runway);
    }
}

// Online the first procedure is applied at once: its legs come with the route it asks for. The
// list for an imported plan shows the plan's own procedure instead, applied already.
void FlightPlanTab::onProceduresReady(const QString& icao, const QString& type)
{
    if (!m_navData)
        return;
    for (Side side : {Side::Origin, Side::Destination}) {
        if (type != procedureType(side == Side::Origin) || airportCode(side) != icao)
            continue;
        std::optional<ImportedChoice>& imported = importedChoice(side);
        if (imported && imported->icao == icao && imported->runwaysShown) {
            QComboBox* box = procedureCombo(side);
            const QSignalBlocker blocker(box);
            box->clear();
            fillProcedures(box, icao, type, imported->runway);
            box->setCurrentIndex(imported->procedure.isEmpty() ? -1 : box->findText(imported->procedure));
            imported.reset();
            continue;
        }
        QComboBox* box = procedureCombo(side);
        box->blockSignals(true);
        box->clear();
        fillProcedures(box, icao, type, runwayIdent(runwayCombo(side)->currentText()));
        box->blockSignals(false);
        if (box->count() > 0) {
            box->setCurrentIndex(0);
            Q_EMIT box->currentIndexChanged(0);
        }
    }
}

void FlightPlanTab::onNavDataChanged()
{
    if (!m_navData || !m_navData->isOffline())
        return;
    for (Side side : {Side::Origin, Side::Destination}) {
        const QString code = airportCode(side);
        if (code.size() != 4)
            continue;
        populateRunways(runwayCombo(side), code);
        populateProcedures(procedureCombo(side), code, procedureType(side == Side::Origin),
                           runwayIdent(runwayCombo(side)->currentText()));
    }
}
