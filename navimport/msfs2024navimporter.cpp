#include "navimport/msfs2024navimporter.h"

#include "core/applogger.h"
#include "navimport/bgldbvalues.h"
#include "navimport/msfs2024navimporter_p.h"
#include "platform/simconnectapi.h"
#include "platform/simconnectmessage.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Messages one GetNextDispatch pass takes at most before the caller looks at its state again.
constexpr int MaxMessagesPerPass = 100000;

// Which facility definitions have been registered on which connection (by the connection's
// serial). Import and taxi request share it, so nothing is registered twice on one connection
// and a new connection gets its own registration.
QHash<quint64, QSet<int>>& definitionRegistry()
{
    static QHash<quint64, QSet<int>> registry;
    return registry;
}

// Serials of the connections an importer is pumping right now.
QSet<quint64>& connectionsInUse()
{
    static QSet<quint64> inUse;
    return inUse;
}

} // namespace

void msfs2024::logError(const QString& message)
{
    AppLogger::instance()->log(AppLogger::Error, QStringLiteral("Msfs2024"), message);
}

QString runwayDesignatorStr(int designator)
{
    // MSFS 2024 adds water runways to the letters the BGL records know.
    if (designator == 4)
        return QStringLiteral("W");
    return bgldb::runwayDesignatorText(designator);
}

Msfs2024NavImporter::Msfs2024NavImporter(QObject* parent)
    : QObject(parent)
{
}

Msfs2024NavImporter::~Msfs2024NavImporter()
{
    releaseConnection();
}

void Msfs2024NavImporter::setSimConnectHandle(platform::SimConnectConnection* connection)
{
    simConnect = connection;
    m_connectionSerial = connection ? connection->serial() : 0;
}

bool Msfs2024NavImporter::isFacilityApiAvailable() const
{
    return true;
}

QString Msfs2024NavImporter::navaidKey(const QString& ident, const QString& region, int type) const
{
    return QStringLiteral("%1:%2:%3").arg(type).arg(ident, region);
}

bool Msfs2024NavImporter::isDefinitionRegistered(const platform::SimConnectConnection* connection,
                                                 int definition)
{
    return connection && definitionRegistry().value(connection->serial()).contains(definition);
}

void Msfs2024NavImporter::markRegistered(const platform::SimConnectConnection* connection,
                                         int definition)
{
    definitionRegistry()[connection->serial()].insert(definition);
}

bool Msfs2024NavImporter::isConnectionInUse(const platform::SimConnectConnection* connection)
{
    return connection && connectionsInUse().contains(connection->serial());
}

bool Msfs2024NavImporter::claimConnection()
{
    if (connectionsInUse().contains(m_connectionSerial))
        return false;
    connectionsInUse().insert(m_connectionSerial);
    m_claimedSerial = m_connectionSerial;
    return true;
}

void Msfs2024NavImporter::releaseConnection()
{
    if (m_claimedSerial != 0)
        connectionsInUse().remove(m_claimedSerial);
    m_claimedSerial = 0;
}

// The back-end may have closed the connection while events were processed; its serial tells.
bool Msfs2024NavImporter::connectionAlive() const
{
    return simConnect && platform::SimConnectConnection::isAlive(m_connectionSerial);
}

void Msfs2024NavImporter::handleDispatch(const platform::SimConnectMessage& message)
{
    if (!message.isValid())
        return;
    switch (message.id()) {
    case platform::SimConnectMessage::Exception:
        ++exceptionCount;
        break;
    case platform::SimConnectMessage::AirportList: {
        platform::SimConnectAirportList list;
        // Only the list this importer asked for; a part that came before adds nothing again.
        if (!platform::SimConnectAirportList::decode(message, &list) || list.requestId != 100
            || m_listParts.contains(list.partNumber))
            break;
        m_listParts.insert(list.partNumber);
        for (const QString& ident : std::as_const(list.idents)) {
            const QString trimmed = ident.trimmed();
            if (!trimmed.isEmpty())
                airportIdents.append({trimmed});
        }
        // Complete once every part arrived, in whatever order they came. A list that claims no
        // parts never completes.
        if (list.partCount > 0 && quint32(m_listParts.size()) >= list.partCount) {
            bool all = true;
            for (quint32 part = 0; part < list.partCount && all; ++part)
                all = m_listParts.contains(part);
            listComplete = all;
        }
        break;
    }
    case platform::SimConnectMessage::FacilityData: {
        platform::SimConnectFacilityData element;
        if (platform::SimConnectFacilityData::decode(message, &element))
            handleFacilityDataInner(element);
        ++answeredCount;
        break;
    }
    case platform::SimConnectMessage::FacilityDataEnd: {
        ++answeredCount;
        platform::SimConnectFacilityDataEnd end;
        if (!platform::SimConnectFacilityDataEnd::decode(message, &end))
            break;
        const auto it = m_requests.find(end.requestId);
        if (it == m_requests.end())
            break;
        if (taxiActive && it->definition == 1008)
            taxiDone = true;
        m_requests.erase(it);
        ++m_completedRequests;
        break;
    }
    default:
        break;
    }
}

int Msfs2024NavImporter::getNextDispatchPass()
{
    int taken = 0;
    while (taken < MaxMessagesPerPass && connectionAlive()) {
        platform::SimConnectMessage message;
        if (!platform::SimConnectResult::succeeded(simConnect->getNextDispatch(&message))
            || message.bytes.isEmpty())
            break;
        ++taken;
        handleDispatch(message);
    }
    return taken;
}

void Msfs2024NavImporter::callDispatchPass()
{
    if (!connectionAlive())
        return;
    simConnect->callDispatch(
        [this](const platform::SimConnectMessage& message) { handleDispatch(message); });
}

void Msfs2024NavImporter::pause(int ms)
{
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

// Takes what is still queued from before the import: passes until one brings no facility answer.
void Msfs2024NavImporter::drain(int passes)
{
    for (int i = 0; i < passes && connectionAlive(); ++i) {
        answeredCount = 0;
        callDispatchPass();
        pause(m_limits.drainSleepMs);
        if (answeredCount == 0)
            break;
    }
}

// Waits until `sent` requests are done: each has brought its end message or the simulator
// refused one with an exception. The events of the application are processed after every pass
// so the window stays responsive. With `idleBound` the limit counts passes in a row without any
// answer (the navaid walk, whose batches can be long), otherwise all passes.
bool Msfs2024NavImporter::waitForRequests(int sent, int maxPasses, int sleepMs, bool idleBound)
{
    const int exceptionsBefore = exceptionCount;
    const auto done = [&]() {
        return m_completedRequests + (exceptionCount - exceptionsBefore) >= sent;
    };
    int passes = 0;
    while (!done()) {
        if (!connectionAlive() || passes >= maxPasses)
            return false;
        const int answeredBefore = answeredCount + exceptionCount;
        if (idleBound)
            callDispatchPass();
        else
            getNextDispatchPass();
        QCoreApplication::processEvents();
        if (done())
            break;
        if (idleBound && answeredCount + exceptionCount != answeredBefore)
            passes = 0;
        else
            ++passes;
        pause(sleepMs);
    }
    return true;
}

// Sends one facility request and remembers it, so that its answer is read with its definition.
bool Msfs2024NavImporter::sendFacilityRequest(int definition, quint32 requestId,
                                              const QString& icao, const QString& region,
                                              int type, bool ex1)
{
    if (!connectionAlive())
        return false;
    const QByteArray icaoBytes = icao.toLatin1();
    qint32 result = platform::SimConnectResult::Fail;
    if (ex1)
        result = simConnect->requestFacilityDataEx1(quint32(definition), requestId, icaoBytes,
                                                    region.toLatin1(), char(type));
    if (!platform::SimConnectResult::succeeded(result))
        result = simConnect->requestFacilityData(quint32(definition), requestId, icaoBytes,
                                                 QByteArray());
    if (!platform::SimConnectResult::succeeded(result))
        return false;
    RequestContext context;
    context.definition = definition;
    context.icao = icao;
    m_requests.insert(requestId, context);
    return true;
}
