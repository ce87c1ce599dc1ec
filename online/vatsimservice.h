#pragma once

#include "online/vatsimfeed.h"

#include <QList>
#include <QObject>
#include <QString>

class QByteArray;
class QNetworkAccessManager;
class QThread;
class QTimer;

// Polls the public VATSIM data feed and keeps the pilots and controllers of the last feed that
// parsed. Lives on the GUI thread, but a fetched feed (several MB at busy hours) is parsed on a
// worker thread of its own; the lists and the signals come back to the GUI thread one reply at a
// time, in the order the replies arrived, so of overlapping requests the last reply decides.
class VatsimService : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* defaultBaseUrl = "https://data.vatsim.net";
    static constexpr const char* feedPath = "/v3/vatsim-data.json";
    // The whole feed is a few MB; a server that goes silent or sends without end must still
    // end in an error the page can show.
    static constexpr int transferTimeoutMs = 20000;
    static constexpr int requestDeadlineMs = 120000;
    static constexpr qint64 maxFeedBytes = 64LL * 1024 * 1024;

    explicit VatsimService(QObject* parent = nullptr);
    ~VatsimService() override;

    // The data service's address without the path; tests point it at a loopback server.
    void setBaseUrl(const QString& url);
    QString baseUrl() const { return m_baseUrl; }
    // How long a request may move no data before it is aborted.
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }

    void fetchOnlineData();
    void setAutoRefresh(int seconds);
    void stopAutoRefresh();
    bool isAutoRefreshing() const;
    int autoRefreshIntervalMs() const;

    // Parses on the calling thread and signals at once.
    void parseVatsimJson(const QByteArray& data);
    // Parses on the worker thread; the result is taken and signalled on this object's thread
    // after every feed handed over before it.
    void parseInBackground(const QByteArray& data);
    QList<VatsimPilot> pilots() const { return m_pilots; }
    int controllerCount() const { return int(m_controllers.size()); }

Q_SIGNALS:
    void dataReceived(int pilots, int controllers);
    void fetchError(const QString& message);

private Q_SLOTS:
    void onDataFetched();

private:
    void take(bool parsed, vatsimfeed::Feed feed);

    QNetworkAccessManager* m_network = nullptr;
    QThread* m_parserThread = nullptr;
    QObject* m_parser = nullptr; // lives on m_parserThread
    QTimer* m_refreshTimer = nullptr;
    QString m_baseUrl = QString::fromLatin1(defaultBaseUrl);
    int m_transferTimeoutMs = transferTimeoutMs;
    QList<VatsimPilot> m_pilots;
    QList<VatsimController> m_controllers;
};
