#pragma once

#include "platform/simconnectapi.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QQueue>
#include <QVariant>

// A scripted SimConnect for tests. While it lives it is the process's SimConnect layer (it
// installs itself on construction and removes itself on destruction, so declare it before the
// back-ends that use it). It records every call on every connection it opened, and tests queue
// the messages the latest connection hands out.
class FakeSimConnect : public platform::ISimConnectApi
{
public:
    struct Call
    {
        int connection = -1;        // index of the connection, in open order
        QByteArray function;        // "AddToDataDefinition", "SetDataOnSimObject", …
        QVariantList args;          // numbers as quint32/float, texts as QByteArray
        QByteArray data;            // the bytes of SetDataOnSimObject
    };

    FakeSimConnect();
    ~FakeSimConnect() override;

    qint32 open(const QByteArray& clientName, quint32 configIndex,
                std::unique_ptr<platform::SimConnectConnection>* connection) override;

    // Behaviour.
    bool openSucceeds = true;
    qint32 flightPlanLoadResult = platform::SimConnectResult::Ok;
    // When set, every successful open queues this open message on its new connection.
    void setAutoOpenMessage(const QByteArray& applicationName, quint32 versionMajor);
    void clearAutoOpenMessage();

    // What happened.
    int openAttempts() const { return m_openAttempts; }
    QList<QByteArray> openedClientNames() const { return m_clientNames; }
    int connectionCount() const { return int(m_connections.size()); }
    int latestConnection() const { return connectionCount() - 1; }
    bool isOpen(int connection) const;
    QList<Call> calls() const { return m_calls; }
    QList<Call> callsOf(const QByteArray& function, int connection = -1) const;
    void clearCalls() { m_calls.clear(); }
    // The variables (name, unit) of each data definition of a connection as the calls left it
    // (a ClearDataDefinition empties one).
    using Variable = QPair<QByteArray, QByteArray>;
    QMap<quint32, QList<Variable>> dataDefinitions(int connection) const;

    // Messages for the latest connection.
    void queueMessage(const QByteArray& raw);
    void queueOpen(const QByteArray& applicationName, quint32 versionMajor);
    void queueQuit();
    void queueException(quint32 exception);
    void queueEvent(quint32 groupId, quint32 eventId, quint32 data);
    void queueData(quint32 requestId, quint32 defineId, const QList<double>& values);
    void queueWeatherObservation(quint32 requestId, const QByteArray& metar);
    int queuedMessages(int connection = -1) const;

    // Message builders, in the layout the library delivers.
    static QByteArray header(quint32 id, int totalSize);
    static QByteArray openMessage(const QByteArray& applicationName, quint32 versionMajor);
    static QByteArray quitMessage();
    static QByteArray exceptionMessage(quint32 exception);
    static QByteArray eventMessage(quint32 groupId, quint32 eventId, quint32 data);
    // `defineCount` < 0 means values.size().
    static QByteArray dataMessage(quint32 requestId, quint32 defineId, const QList<double>& values,
                                  int defineCount = -1);
    static QByteArray weatherObservationMessage(quint32 requestId, const QByteArray& metar);

private:
    friend class FakeSimConnectConnection;
    struct ConnectionState
    {
        bool open = true;
        QQueue<QByteArray> messages;
    };

    void record(int connection, const QByteArray& function, const QVariantList& args,
                const QByteArray& data = QByteArray());

    int m_openAttempts = 0;
    QList<QByteArray> m_clientNames;
    QList<ConnectionState> m_connections;
    QList<Call> m_calls;
    bool m_autoOpen = false;
    QByteArray m_autoOpenName;
    quint32 m_autoOpenVersion = 0;
};
