#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Fetches a SimBrief user's latest operational flight plan (OFP) as XML and reads the few values the
// flight-plan page needs. Each fetch is independent and ends in exactly one of the two signals, in
// the order the replies finish. Every reply is bounded: one deadline from sending to the last byte,
// a size limit, and a short redirect chain. GUI thread only.
class SimBriefService : public QObject
{
    Q_OBJECT
public:
    struct OFPData
    {
        QString origin;          // upper case
        QString destination;     // upper case
        QString route;
        QString aircraftIcao;
        QString aircraftName;
        int cruiseAltitude = 0;  // feet (the flight level × 100)
        int cruiseKtas = 0;
        double distance = 0;
        int estimatedMinutes = 0; // every ground and flight time of the reply, added up
        double fuelRamp = 0;
        double payload = 0;
        double zfw = 0;
        double tow = 0;
        double ldw = 0;
        QString navlogFixes;     // the navlog's fix idents, separated by single blanks
        QString rawXml;
        bool valid = false;      // both airports read, and no status other than "Success"
        QString fetchStatus;     // the fetcher's "fetch/status"; empty when the reply has none

        // Where the service's own layout gives them: the airports' positions and, per navlog fix,
        // its kind ("wpt", "vor", "apt", "ltlg" …) and position.
        struct Place
        {
            double lat = 0;
            double lon = 0;
            bool known = false;
        };
        struct Fix
        {
            QString ident;
            QString type;
            Place place;
        };
        Place originPlace;
        Place destinationPlace;
        QList<Fix> navlog;
    };

    // Where the OFP fetcher is; the defaults are SimBrief's public service.
    struct Endpoint
    {
        QString scheme = QStringLiteral("https");
        QString host = QStringLiteral("www.simbrief.com");
        int port = -1;                       // the scheme's own
        int timeoutMs = 30000;               // from sending to the last byte
        qint64 maxReplyBytes = 16 * 1024 * 1024; // an OFP with its briefing text is a few MB
    };

    explicit SimBriefService(QObject* parent = nullptr);

    void setEndpoint(const Endpoint& endpoint) { m_endpoint = endpoint; }
    Endpoint endpoint() const { return m_endpoint; }

    // GET "/api/xml.fetcher.php" with "username" = the name (every reserved character
    // percent-encoded, so it arrives as one item holding the name as typed) and "json" = "0".
    void fetchOFP(const QString& userName);
    // GET of any http or https address, its reply handled like an OFP's.
    void importFromUrl(const QString& url);
    // Parses an OFP and emits ofpReceived when both airports were read, ofpError otherwise.
    void parseOFPXml(const QByteArray& body);

    // The reading alone, without a signal.
    static OFPData parse(const QByteArray& body);

Q_SIGNALS:
    void ofpReceived(const SimBriefService::OFPData& data);
    void ofpError(const QString& message);

private:
    void send(const QNetworkRequest& request);
    void bound(QNetworkReply* reply);

    Endpoint m_endpoint;
    QNetworkAccessManager* m_network = nullptr;
};

Q_DECLARE_METATYPE(SimBriefService::OFPData)
