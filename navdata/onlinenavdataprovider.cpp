/*
 * Sends the requests of the online provider and decides which answers still count. A fetch method
 * builds its request with makeRequest() and gives the reply to onFinished(), which does the
 * bookkeeping and then calls the matching handler. Requests that must not be doubled put a key
 * into m_inFlight before sending, and onFinished() takes it out again. setSource() raises
 * m_generation, which separates new keys from old ones and marks source-bound answers already
 * under way as outdated.
 */
#include "navdata/onlinenavdataprovider.h"

#include "navdata/onlinenavparsers.h"

#include <QDebug>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

// Joined to m_baseUrl as plain text, so the base address should not end in a slash. The closing
// slash here lets the endpoint name follow directly.
const QString apiPath = QStringLiteral("/api/v1/tolmar/nav/");
const int maxRedirects = 5;

} // namespace

// The cache directory is accepted for the facade's sake; nothing of the service is kept on disk.
OnlineNavDataProvider::OnlineNavDataProvider(const QString& baseUrl, const QString& cacheDir, const QString& token,
                                             QObject* parent)
    : QObject(parent)
    , m_baseUrl(baseUrl)
    , m_token(token)
    , m_network(new QNetworkAccessManager(this))
    , m_debounce(new QTimer(this))
{
    // The clock has to run before the version request below is sent, since request start times for
    // the time-out come from it.
    Q_UNUSED(cacheDir)
    m_clock.start();
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(500);
    // The box is read from the members when the timer fires, not when it was started, so the
    // latest one is sent.
    connect(m_debounce, &QTimer::timeout, this, [this] {
        fetchBboxFromApi(m_pendingMinLat, m_pendingMinLon, m_pendingMaxLat, m_pendingMaxLon, m_pendingZoom);
    });

    // The connection test; it is sent before any caller can set the source, so it asks for the
    // default source.
    QNetworkReply* reply = m_network->get(makeRequest(apiPath + QStringLiteral("version?source=") + sourceName()));
    // No key, as nothing repeats this request, and not bound to the source: the answer still tells
    // about the connection after a switch.
    onFinished(reply, QString(), false, [this](QNetworkReply* r) { handleVersion(r); });
}

OnlineNavDataProvider::~OnlineNavDataProvider() = default;

// The name goes into both requests and in-flight keys. NavDataXPlane12 has no case of its own and
// gets its name from the final return, as does any value not listed.
QString OnlineNavDataProvider::sourceName() const
{
    switch (m_source) {
    case NavDataXPlane11: return QStringLiteral("xplane11");
    case NavDataP3D: return QStringLiteral("p3d");
    case NavDataMsfs2020: return QStringLiteral("msfs2020");
    case NavDataMsfs2024: return QStringLiteral("msfs2024");
    default: break;
    }
    return QStringLiteral("xplane12");
}

void OnlineNavDataProvider::setSource(NavDataSource source)
{
    if (source == m_source)
        return;
    // Source, generation and stores are all changed before the signal, so a slot that fetches at
    // once asks for the new source under a new key. m_inFlight is left alone: its old keys carry
    // the old generation and go when their replies finish. A debounced box still waiting is sent
    // with the new source.
    m_source = source;
    ++m_generation;
    m_detailsAnswered.clear();
    clearStores();
    Q_EMIT dataChanged();
}

// The index hashes hold positions in the navaid, waypoint and airway lists, so they must be
// emptied together with them; a leftover position would point past the end of an empty list.
void OnlineNavDataProvider::clearStores()
{
    m_airports.clear();
    m_navaids.clear();
    m_waypoints.clear();
    m_airways.clear();
    m_airspaces.clear();
    m_runways.clear();
    m_parkings.clear();
    m_towers.clear();
    m_frequencies.clear();
    m_taxiwayNodes.clear();
    m_taxiwayEdges.clear();
    m_procedures.clear();
    m_procedureLegs.clear();
    m_navaidIndex.clear();
    m_waypointIndex.clear();
    m_airwayIndex.clear();
}

void OnlineNavDataProvider::setStatus(Status status)
{
    if (status == m_status)
        return;
    // Stored before the signal, so a slot that calls status() sees the new value.
    m_status = status;
    Q_EMIT statusChanged(status);
}

QString OnlineNavDataProvider::statusMessage() const
{
    switch (m_status) {
    case Connected: return tr("已连接 · %1").arg(sourceName());
    case Connecting: return tr("正在连接...");
    case OfflineCache: return tr("离线模式（使用缓存）");
    case ConnectionFailed: return tr("连接失败");
    }
    return QString();
}

void OnlineNavDataProvider::setDebounceInterval(int ms)
{
    m_debounce->setInterval(ms);
}

int OnlineNavDataProvider::debounceInterval() const
{
    return m_debounce->interval();
}

bool OnlineNavDataProvider::mayCarryCredential(const QUrl& url)
{
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    // setAddress() parses literal addresses and makes no name lookup, so a host name other than
    // localhost fails here even if it resolves to this machine.
    return address.setAddress(host) && address.isLoopback();
}

QNetworkRequest OnlineNavDataProvider::makeRequest(const QString& path,
                                                   const QList<QPair<QString, QString>>& query) const
{
    QUrl url(m_baseUrl + path);
    // The items arrive encoded, and StrictMode keeps QUrl from trying to repair them. With an
    // empty list, a query already written into the path, as in the version request, stays as it
    // is.
    if (!query.isEmpty())
        url.setQuery(onlinenav::encodeQuery(query), QUrl::StrictMode);
    QNetworkRequest request(url);
    // Each redirect is checked before it is followed (see bound()); a chain of them stays short.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    if (!m_token.isEmpty()) {
        if (mayCarryCredential(url)) {
            request.setRawHeader("Authorization", QByteArray("Bearer ") + m_token.toUtf8());
        } else if (!m_warnedCredential) {
            // Requests are built often, so the warning is given once per provider; the flag is
            // mutable because this method is const.
            m_warnedCredential = true;
            qWarning() << "[OnlineNav] credential not sent: the service address is neither https nor this machine:"
                       << url.host();
        }
    }
    return request;
}

QString OnlineNavDataProvider::inFlightKey(const QString& request) const
{
    // The first runway request for ZSPD gets "rwy:xplane12:ZSPD@0"; after a switch away and back
    // the same request gets "@2".
    return request + QLatin1Char('@') + QString::number(m_generation);
}

template <typename Handler>
void OnlineNavDataProvider::onFinished(QNetworkReply* reply, const QString& key, bool sourceBound, Handler handler)
{
    // Taken at sending time, because both may have changed when the reply finishes.
    const quint64 generation = m_generation;
    const QString requestSource = sourceName();
    ++m_openRequests;
    bound(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, key, sourceBound, generation, requestSource, handler] {
        // The handler below still reads the reply, and this runs inside the reply's own signal, so
        // deletion has to wait for the event loop.
        reply->deleteLater();
        --m_openRequests;
        // Freed before the generation check and on errors too; otherwise a dropped or failed
        // answer would block its key for good.
        if (!key.isEmpty())
            m_inFlight.remove(key);
        // Stores hold the data of the current switch only; an older answer would mix sources, even
        // when the source was switched away and back to the one it was asked for.
        if (sourceBound && generation != m_generation) {
            qInfo() << "[OnlineNav] answer from before a source switch dropped:" << requestSource;
            return;
        }
        handler(reply);
    });
}

void OnlineNavDataProvider::requestBbox(double minLat, double minLon, double maxLat, double maxLon, int zoom)
{
    m_pendingMinLat = minLat;
    m_pendingMinLon = minLon;
    m_pendingMaxLat = maxLat;
    m_pendingMaxLon = maxLon;
    m_pendingZoom = zoom;
    // start() on a running timer begins the wait again: with 500 ms, calls at 0, 200 and 400 ms
    // give one request at 900 ms, for the third box.
    m_debounce->start();
}

void OnlineNavDataProvider::fetchBboxFromApi(double minLat, double minLon, double maxLat, double maxLon, int zoom)
{
    // Format 'f' with six decimals avoids exponents, so 31.1443 is sent as 31.144300.
    QNetworkRequest request = makeRequest(apiPath + QStringLiteral("query"), {
        {QStringLiteral("source"), sourceName()},
        {QStringLiteral("minLat"), QString::number(minLat, 'f', 6)},
        {QStringLiteral("minLon"), QString::number(minLon, 'f', 6)},
        {QStringLiteral("maxLat"), QString::number(maxLat, 'f', 6)},
        {QStringLiteral("maxLon"), QString::number(maxLon, 'f', 6)},
        {QStringLiteral("zoom"), QString::number(zoom)},
        {QStringLiteral("layers"), QStringLiteral("airports,navaids,waypoints,airways,runways,airspaces")},
    });
    request.setRawHeader("Accept", "application/json");
    onFinished(m_network->get(request), QString(), true, [this](QNetworkReply* r) { handleArea(r); });
}

void OnlineNavDataProvider::fetchSearch(const QString& query, const QString& type)
{
    const QNetworkRequest request = makeRequest(apiPath + QStringLiteral("search"), {
        {QStringLiteral("source"), sourceName()},
        {QStringLiteral("q"), query},
        {QStringLiteral("type"), type},
    });
    onFinished(m_network->get(request), QString(), true, [this](QNetworkReply* r) { handleSearch(r); });
}

void OnlineNavDataProvider::fetchAirportDetails(const QString& icao)
{
    const QString segment = onlinenav::pathSegment(icao);
    const QString key = inFlightKey(QStringLiteral("details:%1:%2").arg(sourceName(), icao));
    // Nothing is sent for an ICAO that gives no usable path segment, for a request under way or
    // for one already answered.
    if (segment.isEmpty() || m_inFlight.contains(key) || m_detailsAnswered.contains(key))
        return;
    m_inFlight.insert(key);
    QNetworkRequest request = makeRequest(apiPath + QStringLiteral("airport/") + segment + QStringLiteral("/details"),
                                          {{QStringLiteral("source"), sourceName()}});
    onFinished(m_network->get(request), key, true, [this, icao, key](QNetworkReply* r) {
        // Any answer counts, even one without a usable body: its repaint would otherwise ask again
        // at once, for ever.
        if (r->error() == QNetworkReply::NoError)
            m_detailsAnswered.insert(key);
        // Runs for errors as well. The answered mark is set first, so a repaint caused by the
        // handler does not send the request again.
        handleDetails(r, icao);
    });
}

// Unlike details, answered runways are not remembered, so a call after the reply has finished asks
// the service again.
void OnlineNavDataProvider::fetchRunways(const QString& icao)
{
    const QString segment = onlinenav::pathSegment(icao);
    const QString key = inFlightKey(QStringLiteral("rwy:%1:%2").arg(sourceName(), icao));
    if (segment.isEmpty() || m_inFlight.contains(key))
        return;
    m_inFlight.insert(key);
    QNetworkRequest request = makeRequest(apiPath + QStringLiteral("airport/") + segment + QStringLiteral("/runways"),
                                          {{QStringLiteral("source"), sourceName()}});
    onFinished(m_network->get(request), key, true, [this, icao](QNetworkReply* r) { handleRunways(r, icao); });
}

// The runway is accepted for the callers' sake; the service lists all procedures of the airport.
void OnlineNavDataProvider::fetchProcedures(const QString& icao, const QString& type, const QString& runway)
{
    Q_UNUSED(runway)
    const QString key = inFlightKey(QStringLiteral("proc:%1:%2:%3").arg(sourceName(), icao, type));
    if (m_inFlight.contains(key))
        return;
    m_inFlight.insert(key);
    // Only the exact text "STAR" selects the arrivals; another type, an empty one included, asks
    // for the departures, while the handler still gets the type as passed in.
    const QString path = type == QLatin1String("STAR") ? QStringLiteral("route/stars") : QStringLiteral("route/sids");
    QNetworkRequest request = makeRequest(apiPath + path);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QJsonObject body;
    body.insert(QStringLiteral("source"), sourceName());
    body.insert(QStringLiteral("icao"), icao);
    QNetworkReply* reply = m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Indented));
    onFinished(reply, key, true, [this, icao, type](QNetworkReply* r) { handleProcedures(r, icao, type); });
}

void OnlineNavDataProvider::fetchRoute(const QString& origin, const QString& destination,
                                       const QString& originRunway, const QString& departureProcedure,
                                       const QString& destRunway, const QString& arrivalProcedure)
{
    QJsonObject body;
    body.insert(QStringLiteral("source"), sourceName());
    body.insert(QStringLiteral("origin"), origin);
    body.insert(QStringLiteral("destination"), destination);
    // Leaves an empty choice out of the body altogether, so the service gets a missing key instead
    // of an empty text.
    auto optional = [&body](const char* key, const QString& value) {
        if (!value.isEmpty())
            body.insert(QLatin1String(key), value);
    };
    optional("origin_runway", originRunway);
    optional("departure_procedure", departureProcedure);
    optional("dest_runway", destRunway);
    optional("arrival_procedure", arrivalProcedure);
    QNetworkRequest request = makeRequest(apiPath + QStringLiteral("route"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Indented));
    // Not bound to the source, so a route asked for before a switch is still handled, and without
    // a key repeated calls each send a request.
    onFinished(reply, QString(), false, [this](QNetworkReply* r) { handleRoute(r); });
}
