#include "support/simpeerlink.h"

#include "sim/simconnectbackend.h"
#include "sim/vantrelclient.h"
#include "sim/xplanebackend.h"
#include "support/bridgepeer.h"
#include "support/fakesimconnect.h"
#include "support/xplanepeer.h"

#include <QHash>
#include <QJsonObject>
#include <QTest>
#include <QtEndian>

namespace {

constexpr int TimeoutMs = 5000;
constexpr int AnHour = 3600 * 1000;
const QString Marker = QStringLiteral("SIMPEERLINK_MARK");

// Single-precision numbers (X-Plane datagrams, SimConnect camera arguments) with the digits a
// float holds, doubles with ten; adding 0.0 turns a negative zero (the bridge's negated camera
// pitch) into a plain one.
QString figure(double value, int digits)
{
    return QString::number(value + 0.0, 'g', digits);
}

QString cameraLine(const QList<double>& values, int digits)
{
    QStringList parts{QStringLiteral("camera")};
    for (double value : values)
        parts.append(figure(value, digits));
    return parts.join(QLatin1Char(' '));
}

QString xplaneLine(const QByteArray& datagram)
{
    // The explicit length keeps the zero byte in the prefix; without it the array would end after
    // "CMND".
    if (datagram.startsWith(QByteArray("CMND\0", 5))) {
        const char* path = datagram.constData() + 5;
        // The length limit stops the read at the end of the datagram when the path has no closing
        // zero byte.
        return QStringLiteral("CMND ") + QString::fromUtf8(path, qsizetype(qstrnlen(path, uint(datagram.size() - 5))));
    }
    QByteArray path;
    float value = 0;
    if (XPlanePeer::decodeDref(datagram, &path, &value))
        return QStringLiteral("DREF %1 %2").arg(QString::fromUtf8(path), figure(value, 7));
    // Neither a command nor a DREF: the empty line tells all() to skip the datagram.
    return QString();
}

QString bridgeLine(const QJsonObject& o, const QByteArray& raw)
{
    const QString cmd = o.value(QStringLiteral("cmd")).toString();
    // A missing key reads as 0, so an event without data ends in " 0", as the marker line does.
    const auto n = [&o](const char* key) { return figure(o.value(QLatin1String(key)).toDouble(), 10); };
    if (cmd == QLatin1String("event"))
        return QStringLiteral("event %1 %2").arg(o.value(QStringLiteral("name")).toString(), n("data"));
    if (cmd == QLatin1String("set"))
        return QStringLiteral("set %1 %2 %3")
            .arg(o.value(QStringLiteral("var")).toString(), n("value"), o.value(QStringLiteral("units")).toString());
    if (cmd == QLatin1String("weather"))
        return QStringLiteral("weather ") + o.value(QStringLiteral("metar")).toString();
    if (cmd == QLatin1String("camera")) {
        QList<double> values;
        for (const char* key : {"dx", "dy", "dz", "pitch", "bank", "heading"})
            values.append(o.value(QLatin1String(key)).toDouble());
        return cameraLine(values, 10);
    }
    // A command without a form of its own is kept as its received text, so it still shows up in a
    // comparison.
    return QString::fromUtf8(raw);
}

} // namespace

struct SimPeerLink::Private
{
    Family family;
    bool up = false;
    int consumed = 0;
    // Declared before the back-ends: the scripted SimConnect must outlive the back-end using it.
    std::unique_ptr<FakeSimConnect> fake;
    std::unique_ptr<XPlanePeer> xplanePeer;
    std::unique_ptr<BridgePeer> bridgePeer;
    std::unique_ptr<ISimBackend> backend;

    // Every operation line the stand-in holds, in arrival order.
    QStringList all() const
    {
        QStringList lines;
        switch (family) {
        case XPlane:
            for (const XPlanePeer::Datagram& d : xplanePeer->datagrams()) {
                const QString line = xplaneLine(d.data);
                if (!line.isEmpty())
                    lines.append(line);
            }
            break;
        case Bridge: {
            const QList<QJsonObject> objects = bridgePeer->objects();
            // The raw line at index k is taken as the text of object k, so both lists must stay in
            // step.
            for (int k = 0; k < objects.size(); ++k)
                lines.append(bridgeLine(objects.at(k), bridgePeer->lines().at(k)));
            break;
        }
        case SimConnect: lines = simConnectLines(); break;
        }
        return lines;
    }

    // Calls carry numeric ids, so the event names and variable definitions are looked up from the
    // same connection's earlier calls. Calls of other connections are skipped, as their ids may
    // mean something else.
    QStringList simConnectLines() const
    {
        const int connection = fake->latestConnection();
        QHash<quint32, QString> events;
        for (const FakeSimConnect::Call& call : fake->callsOf("MapClientEventToSimEvent", connection))
            events.insert(call.args.at(0).toUInt(), QString::fromUtf8(call.args.at(1).toByteArray()));
        const QMap<quint32, QList<FakeSimConnect::Variable>> definitions = fake->dataDefinitions(connection);
        QStringList lines;
        for (const FakeSimConnect::Call& call : fake->calls()) {
            if (call.connection != connection)
                continue;
            if (call.function == "TransmitClientEvent") {
                lines.append(QStringLiteral("event %1 %2")
                                 .arg(events.value(call.args.at(1).toUInt()), QString::number(call.args.at(2).toUInt())));
            } else if (call.function == "SetDataOnSimObject") {
                const QList<FakeSimConnect::Variable> variables = definitions.value(call.args.at(0).toUInt());
                // The eight bytes are read as one double, which fits a definition of a single
                // variable; other shapes give no line.
                if (variables.size() != 1 || call.data.size() != 8)
                    continue;
                lines.append(QStringLiteral("set %1 %2 %3")
                                 .arg(QString::fromUtf8(variables.first().first),
                                      figure(qFromLittleEndian<double>(call.data.constData()), 10),
                                      QString::fromUtf8(variables.first().second)));
            } else if (call.function == "WeatherSetObservation") {
                lines.append(QStringLiteral("weather ") + QString::fromUtf8(call.args.at(1).toByteArray()));
            } else if (call.function == "CameraSetRelative6DOF") {
                QList<double> values;
                for (const QVariant& arg : call.args)
                    values.append(arg.toDouble());
                lines.append(cameraLine(values, 7));
            }
        }
        return lines;
    }
};

SimPeerLink::SimPeerLink(Family family)
    : d(new Private)
{
    // In each case the back-end is stored before the first step that can fail, and a failing step
    // breaks out with up still false.
    d->family = family;
    switch (family) {
    case XPlane: {
        d->xplanePeer = std::make_unique<XPlanePeer>();
        auto* xplane = new XPlaneBackend;
        d->backend.reset(xplane);
        xplane->setXPlaneVersion(12);
        xplane->setSilenceTimeout(AnHour);
        d->up = d->xplanePeer->isBound() && d->xplanePeer->bringUp(*xplane, {{8, 90.0f}});
        break;
    }
    case Bridge: {
        d->bridgePeer = std::make_unique<BridgePeer>();
        auto* client = new VantrelClient;
        d->backend.reset(client);
        if (!d->bridgePeer->listen())
            break;
        client->setPort(d->bridgePeer->port());
        client->connect();
        BridgePeer* peer = d->bridgePeer.get();
        if (!QTest::qWaitFor([peer] { return peer->hasClient(); }, TimeoutMs))
            break;
        // A socket connection is not enough: the client is told which simulator it reached, and
        // its own isConnected() decides whether the link is up.
        peer->sendObject({{"type", "connected"}, {"app", "Lockheed Martin Prepar3D v5"}});
        d->up = QTest::qWaitFor([client] { return client->isConnected(); }, TimeoutMs);
        break;
    }
    case SimConnect: {
        d->fake = std::make_unique<FakeSimConnect>();
        auto* simConnect = new SimConnectBackend;
        d->backend.reset(simConnect);
        simConnect->setDispatchInterval(5);
        if (!simConnect->connect())
            break;
        // Queued once connect() has succeeded; the wait then runs the event loop until the
        // back-end has taken it in.
        d->fake->queueOpen("Microsoft Flight Simulator", 11);
        d->up = QTest::qWaitFor([simConnect] { return simConnect->isConnected(); }, TimeoutMs);
        break;
    }
    }
    // Lines from bringing the link up count as already read, so the first takeReceived starts with
    // the caller's own work.
    d->consumed = int(d->all().size());
}

SimPeerLink::~SimPeerLink()
{
    // The back-end goes before the stand-ins it talks to.
    d->backend.reset();
}

bool SimPeerLink::isUp() const
{
    return d->up;
}

ISimBackend* SimPeerLink::backend() const
{
    return d->backend.get();
}

SimType SimPeerLink::simTypeOf(Family family)
{
    switch (family) {
    case XPlane: return XPlane12;
    case Bridge: return P3D;
    case SimConnect: return MSFS2020;
    }
    return NoSim;
}

bool SimPeerLink::takeReceived(QStringList* lines)
{
    // The X-Plane line for an event holds no data, while the other two families show the name and
    // the 0 sent below.
    const QString marker = d->family == XPlane ? QStringLiteral("CMND ") + Marker : QStringLiteral("event %1 0").arg(Marker);
    d->backend->transmitEvent(Marker, 0);
    QStringList all;
    const bool arrived = QTest::qWaitFor(
        [&] {
            all = d->all();
            // The search skips consumed lines, so a marker from an earlier call cannot end this
            // wait at once.
            return all.mid(d->consumed).contains(marker);
        },
        TimeoutMs);
    QStringList fresh = all.mid(d->consumed);
    // The marker is counted as well: with 3 lines consumed and two operations plus the marker new,
    // this becomes 6 and two lines are returned. The count also moves on after a timeout, when the
    // lines that did arrive are still handed over.
    d->consumed = int(all.size());
    if (arrived)
        fresh.removeAll(marker);
    *lines = fresh;
    return arrived;
}

bool SimPeerLink::receivedFrom(Family family, const std::function<bool(ISimBackend*)>& work, QStringList* lines)
{
    SimPeerLink link(family);
    // The order matters: work runs on a link that is up and reports the expected simulator, and a
    // false result here leaves *lines untouched.
    if (!link.isUp() || link.backend()->simType() != simTypeOf(family) || !work(link.backend()))
        return false;
    return link.takeReceived(lines);
}
