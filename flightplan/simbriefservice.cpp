#include "flightplan/simbriefservice.h"

#include "flightplan/flightplanfiles.h"
#include "navdata/onlinenavparsers.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

#include <limits>
#include <optional>

namespace {

using flightplanfiles::nextText;

const char fetcherPath[] = "/api/xml.fetcher.php";
const char abortReasonProperty[] = "simbriefAbortReason";
const int maxRedirects = 5;

bool fitsInt(qint64 value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// An integer in the int range, or 0.
qint64 integerOrZero(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// "h:mm" as minutes; any other shape adds nothing.
qint64 minutesOf(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 2)
        return 0;
    return integerOrZero(parts.at(0)) * 60 + integerOrZero(parts.at(1));
}

// "pos_lat" and "pos_long" of a group, in degrees; known only when both are numbers in range.
struct PlaceReader
{
    std::optional<double> lat;
    std::optional<double> lon;

    // True when the element was one of the two (and was read to its end).
    bool take(QXmlStreamReader& xml)
    {
        if (xml.name() == QLatin1String("pos_lat"))
            lat = flightplanfiles::finiteNumber(xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed());
        else if (xml.name() == QLatin1String("pos_long"))
            lon = flightplanfiles::finiteNumber(xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed());
        else
            return false;
        return true;
    }
    SimBriefService::OFPData::Place place() const
    {
        SimBriefService::OFPData::Place place;
        if (lat && lon && qAbs(*lat) <= 90 && qAbs(*lon) <= 180)
            place = {*lat, *lon, true};
        return place;
    }
};

void readNavlog(QXmlStreamReader& xml, SimBriefService::OFPData* data)
{
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("navlog"))
            return;
        if (!xml.isStartElement() || xml.name() != QLatin1String("fix"))
            continue;
        SimBriefService::OFPData::Fix fix;
        PlaceReader place;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("fix"))
                break;
            if (!xml.isStartElement() || place.take(xml))
                continue;
            if (xml.name() == QLatin1String("ident")) {
                const QString ident = nextText(xml).trimmed();
                if (!data->navlogFixes.isEmpty())
                    data->navlogFixes.append(QLatin1Char(' '));
                data->navlogFixes.append(ident);
                fix.ident = ident;
            } else if (xml.name() == QLatin1String("type")) {
                fix.type = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            }
        }
        fix.place = place.place();
        data->navlog.append(fix);
    }
}

// An airport as the service writes it, a group holding "icao_code" and its position (beside its
// name and runway), or as plain text; the code trimmed and in upper case. Reads on to the
// element's end tag.
QString airportCode(QXmlStreamReader& xml, SimBriefService::OFPData::Place* where)
{
    QString text;
    QString icao;
    bool grouped = false;
    PlaceReader place;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement())
            break;
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement()) {
            grouped = true;
            if (xml.name() == QLatin1String("icao_code"))
                icao = xml.readElementText(QXmlStreamReader::SkipChildElements);
            else if (!place.take(xml))
                xml.skipCurrentElement();
        }
    }
    *where = place.place();
    return (grouped ? icao : text).trimmed().toUpper();
}

// The status line the fetcher puts in its error replies ("Error: Unknown UserID"); empty when the
// body holds none.
QString fetchStatus(const QByteArray& body)
{
    QXmlStreamReader xml(body);
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && !path.isEmpty()) {
            path.removeLast();
        } else if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("status") && !path.isEmpty() && path.constLast() == QLatin1String("fetch"))
                return xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            path.append(xml.name().toString());
        }
    }
    return QString();
}

} // namespace

SimBriefService::SimBriefService(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    qRegisterMetaType<SimBriefService::OFPData>();
}

void SimBriefService::fetchOFP(const QString& userName)
{
    if (userName.isEmpty()) {
        Q_EMIT ofpError(tr("用户名不能为空"));
        return;
    }
    QUrl url;
    url.setScheme(m_endpoint.scheme);
    url.setHost(m_endpoint.host);
    if (m_endpoint.port > 0)
        url.setPort(m_endpoint.port);
    url.setPath(QLatin1String(fetcherPath));
    // QUrlQuery would leave "+" as it is, which the server reads as a blank.
    url.setQuery(onlinenav::encodeQuery({{QStringLiteral("username"), userName}, {QStringLiteral("json"), QStringLiteral("0")}}),
                 QUrl::StrictMode);
    send(QNetworkRequest(url));
}

void SimBriefService::importFromUrl(const QString& url)
{
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    // Only web addresses: the network manager would also read local files for "file:" and "qrc:".
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        Q_EMIT ofpError(QStringLiteral("Unsupported address: %1").arg(url));
        return;
    }
    send(QNetworkRequest(address));
}

void SimBriefService::send(const QNetworkRequest& base)
{
    QNetworkRequest request(base);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    QNetworkReply* reply = m_network->get(request);
    bound(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            QString reason = reply->property(abortReasonProperty).toString();
            // An unknown user or a missing plan comes as an HTTP error whose body says which.
            if (reason.isEmpty() && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400) {
                const QString status = fetchStatus(reply->readAll());
                if (!status.isEmpty())
                    reason = QStringLiteral("SimBrief: %1").arg(status);
            }
            Q_EMIT ofpError(reason.isEmpty() ? reply->errorString() : reason);
            return;
        }
        parseOFPXml(reply->readAll());
    });
}

// Qt's own transfer time-out restarts with every byte, so a trickled body is bounded by one
// deadline instead; the size is checked on the declared length and on what has arrived.
void SimBriefService::bound(QNetworkReply* reply)
{
    const QPointer<QNetworkReply> guarded(reply);
    auto refuse = [guarded](const QString& reason) {
        if (!guarded || guarded->isFinished())
            return;
        guarded->setProperty(abortReasonProperty, reason);
        guarded->abort();
    };
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    const int timeoutMs = m_endpoint.timeoutMs;
    connect(deadline, &QTimer::timeout, reply, [refuse, timeoutMs] {
        refuse(QStringLiteral("SimBrief request took longer than %1 ms").arg(timeoutMs));
    });
    deadline->start(timeoutMs);

    const qint64 maxBytes = m_endpoint.maxReplyBytes;
    auto checkSize = [refuse, maxBytes](qint64 bytes) {
        if (bytes > maxBytes)
            refuse(QStringLiteral("SimBrief reply larger than %1 bytes").arg(maxBytes));
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, checkSize] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid())
            checkSize(declared.toLongLong());
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, checkSize] { checkSize(reply->bytesAvailable()); });
}

namespace {

using Setter = void (*)(SimBriefService::OFPData& data, const QString& text);

int intOrZero(const QString& text)
{
    return int(integerOrZero(text));
}

double numberOrZero(const QString& text)
{
    return flightplanfiles::numberOrZero(text.trimmed());
}

// Each value by where the service's own reply holds it ("group/name") and by the flat name read
// wherever it stands. The grouped value wins where present: the flat names also occur elsewhere
// in a real reply (the alternate's distance, the ATC route). A flat value is the text right after
// its start tag, and a later element of the same name replaces the earlier one.
struct Field
{
    const char* grouped;
    const char* flat;
    Setter set;
};
using D = SimBriefService::OFPData;
const Field fields[] = {
    {"general/route", "route", [](D& d, const QString& t) { d.route = t.trimmed(); }},
    {"aircraft/icaocode", "aircraftICAO", [](D& d, const QString& t) { d.aircraftIcao = t.trimmed(); }},
    {"aircraft/name", "aircraftName", [](D& d, const QString& t) { d.aircraftName = t.trimmed(); }},
    {"general/initial_altitude", nullptr, [](D& d, const QString& t) { d.cruiseAltitude = intOrZero(t); }},
    {nullptr, "flightlevel", [](D& d, const QString& t) {
         const qint64 feet = integerOrZero(t) * 100;
         d.cruiseAltitude = fitsInt(feet) ? int(feet) : 0;
     }},
    {"general/cruise_tas", "cruisektas", [](D& d, const QString& t) { d.cruiseKtas = intOrZero(t); }},
    {"general/route_distance", "distance", [](D& d, const QString& t) { d.distance = numberOrZero(t); }},
    // Seconds en route; the record holds whole minutes.
    {"times/est_time_enroute", nullptr, [](D& d, const QString& t) { d.estimatedMinutes = int((integerOrZero(t) + 30) / 60); }},
    {"fuel/plan_ramp", "fuel_plan_ramp", [](D& d, const QString& t) { d.fuelRamp = numberOrZero(t); }},
    {"weights/payload", "payload", [](D& d, const QString& t) { d.payload = numberOrZero(t); }},
    {"weights/est_zfw", "zfw", [](D& d, const QString& t) { d.zfw = numberOrZero(t); }},
    {"weights/est_tow", "tow", [](D& d, const QString& t) { d.tow = numberOrZero(t); }},
    {"weights/est_ldw", "ldw", [](D& d, const QString& t) { d.ldw = numberOrZero(t); }},
};

Setter setterFor(QStringView name, bool grouped)
{
    for (const Field& field : fields) {
        const char* key = grouped ? field.grouped : field.flat;
        if (key && name == QLatin1String(key))
            return field.set;
    }
    return nullptr;
}

} // namespace

SimBriefService::OFPData SimBriefService::parse(const QByteArray& body)
{
    OFPData data;
    data.rawXml = QString::fromUtf8(body);
    qint64 flatMinutes = 0;
    QList<QPair<Setter, QString>> grouped; // applied once the flat values are in

    QXmlStreamReader xml(body);
    QStringList path; // the open elements, outermost first
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            if (!path.isEmpty())
                path.removeLast();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QString name = xml.name().toString();
        if (name == QLatin1String("navlog")) {
            readNavlog(xml, &data);
            continue;
        }
        if (name == QLatin1String("origin")) {
            data.origin = airportCode(xml, &data.originPlace);
            continue;
        }
        if (name == QLatin1String("destination")) {
            data.destination = airportCode(xml, &data.destinationPlace);
            continue;
        }
        const QString group = path.isEmpty() ? QString() : path.constLast();
        if (name == QLatin1String("status") && group == QLatin1String("fetch")) {
            data.fetchStatus = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            continue;
        }
        if (const Setter set = setterFor(QString(group + QLatin1Char('/') + name), true)) {
            grouped.append({set, xml.readElementText(QXmlStreamReader::SkipChildElements)});
            continue;
        }
        path.append(name);
        const Setter set = setterFor(name, false);
        const bool time = name == QLatin1String("estgroundtime") || name == QLatin1String("estflighttime");
        if (!set && !time)
            continue;
        // The text right after the start tag. That step may land on the element's end tag or on a
        // child's start tag, which the path follows.
        const QString text = nextText(xml);
        if (xml.isEndElement())
            path.removeLast();
        else if (xml.isStartElement())
            path.append(xml.name().toString());
        if (time)
            flatMinutes += minutesOf(text);
        else
            set(data, text);
    }
    // A reply cut off on the way (a dropped connection, a truncated body) or no XML at all is
    // refused as a whole: a navlog read up to the cut would be a shorter route shown as the plan.
    if (xml.hasError()) {
        OFPData refused;
        refused.rawXml = data.rawXml;
        return refused;
    }
    // A total no int can hold comes from no real flight.
    data.estimatedMinutes = fitsInt(flatMinutes) ? int(flatMinutes) : 0;
    for (const auto& [set, text] : grouped)
        set(data, text);
    // The fetcher answers an unknown user or a failed plan with its status; what else such a reply
    // holds is no plan, whatever airports it names.
    const bool refusedByService = !data.fetchStatus.isEmpty() && data.fetchStatus != QLatin1String("Success");
    data.valid = !data.origin.isEmpty() && !data.destination.isEmpty() && !refusedByService;
    return data;
}

void SimBriefService::parseOFPXml(const QByteArray& body)
{
    const OFPData data = parse(body);
    if (data.valid)
        Q_EMIT ofpReceived(data);
    else if (!data.fetchStatus.isEmpty() && data.fetchStatus != QLatin1String("Success"))
        Q_EMIT ofpError(QStringLiteral("SimBrief: %1").arg(data.fetchStatus));
    else
        Q_EMIT ofpError(tr("解析 SimBrief XML 失败"));
}
