#pragma once

#include "online/vatsimfeed.h"
#include "online/vatsimfetcher.h"

#include <QList>
#include <QObject>
#include <QString>

class QByteArray;
class QThread;
class QTimer;

// Polls the public VATSIM data feed and keeps the pilots and controllers of the last feed that
// parsed. Lives on the GUI thread, but the feed (several MB at busy hours, tens from a broken
// server) is fetched, bounded, read and parsed on a worker thread of its own (VatsimFetcher): the
// GUI thread gets the parsed lists or the error only, one answer at a time, in the order the
// answers came. One fetch runs at a time: a new one aborts the one in flight, and neither its
// answer nor one still being parsed reaches the lists afterwards.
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
    // Aborts the fetch in flight and drops every answer still on its way (Disconnect): nothing
    // fetched before this call is signalled after it.
    void cancelFetch();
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
    // The worker that fetches and parses; it lives on the worker thread. Tests and benchmarks
    // watch its delivered() signal while they hold the GUI thread.
    const VatsimFetcher* fetcher() const { return m_fetcher; }

Q_SIGNALS:
    void dataReceived(int pilots, int controllers);
    void fetchError(const QString& message);

private:
    void take(VatsimFetcher::Answer answer);

    // Counts fetches and cancellations; an answer of an earlier count is dropped.
    quint64 m_generation = 0;
    QThread* m_workerThread = nullptr;
    VatsimFetcher* m_fetcher = nullptr; // lives on m_workerThread
    QTimer* m_refreshTimer = nullptr;
    QString m_baseUrl = QString::fromLatin1(defaultBaseUrl);
    int m_transferTimeoutMs = transferTimeoutMs;
    QList<VatsimPilot> m_pilots;
    QList<VatsimController> m_controllers;
};
