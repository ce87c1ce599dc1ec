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

void readNavlog(QXmlStreamReader& xml, QString* fixes)
{
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("navlog"))
            return;
        if (!xml.isStartElement() || xml.name() != QLatin1String("fix"))
            continue;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("fix"))
                break;
            if (xml.isStartElement() && xml.name() == QLatin1String("ident")) {
                const QString ident = nextText(xml).trimmed();
                if (!fixes->isEmpty())
                    fixes->append(QLatin1Char(' '));
                fixes->append(ident);
            }
        }
    }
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
        Q_EMIT ofpError(QStringLiteral("用户名不能为空"));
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
            const QString reason = reply->property(abortReasonProperty).toString();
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

SimBriefService::OFPData SimBriefService::parse(const QByteArray& body)
{
    OFPData data;
    data.rawXml = QString::fromUtf8(body);
    qint64 minutes = 0;

    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QString name = xml.name().toString();
        if (name == QLatin1String("navlog")) {
            readNavlog(xml, &data.navlogFixes);
            continue;
        }
        if (name == QLatin1String("estgroundtime") || name == QLatin1String("estflighttime")) {
            minutes += minutesOf(nextText(xml));
            continue;
        }
        // The remaining names each fill one field from the text right after the start tag.
        if (name == QLatin1String("origin")) {
            data.origin = nextText(xml).trimmed().toUpper();
        } else if (name == QLatin1String("destination")) {
            data.destination = nextText(xml).trimmed().toUpper();
        } else if (name == QLatin1String("route")) {
            data.route = nextText(xml).trimmed();
        } else if (name == QLatin1String("aircraftICAO")) {
            data.aircraftIcao = nextText(xml).trimmed();
        } else if (name == QLatin1String("aircraftName")) {
            data.aircraftName = nextText(xml).trimmed();
        } else if (name == QLatin1String("flightlevel")) {
            const qint64 feet = integerOrZero(nextText(xml)) * 100;
            data.cruiseAltitude = fitsInt(feet) ? int(feet) : 0;
        } else if (name == QLatin1String("cruisektas")) {
            data.cruiseKtas = int(integerOrZero(nextText(xml)));
        } else if (name == QLatin1String("distance")) {
            data.distance = flightplanfiles::numberOrZero(nextText(xml));
        } else if (name == QLatin1String("fuel_plan_ramp")) {
            data.fuelRamp = flightplanfiles::numberOrZero(nextText(xml));
        } else if (name == QLatin1String("payload")) {
            data.payload = flightplanfiles::numberOrZero(nextText(xml));
        } else if (name == QLatin1String("zfw")) {
            data.zfw = flightplanfiles::numberOrZero(nextText(xml));
        } else if (name == QLatin1String("tow")) {
            data.tow = flightplanfiles::numberOrZero(nextText(xml));
        } else if (name == QLatin1String("ldw")) {
            data.ldw = flightplanfiles::numberOrZero(nextText(xml));
        }
    }
    // A total no int can hold comes from no real flight.
    data.estimatedMinutes = fitsInt(minutes) ? int(minutes) : 0;
    data.valid = !data.origin.isEmpty() && !data.destination.isEmpty();
    return data;
}

void SimBriefService::parseOFPXml(const QByteArray& body)
{
    const OFPData data = parse(body);
    if (data.valid)
        Q_EMIT ofpReceived(data);
    else
        Q_EMIT ofpError(QStringLiteral("解析 SimBrief XML 失败"));
}
