#pragma once

#include "navdata/onlinenavdataprovider.h"
#include "support/localhttpserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// An online provider talking to a local stand-in of the navigation service, past its connection test.
struct OnlineFixture
{
    // The service's paths all start here.
    static inline const QByteArray apiPath = "/api/v1/tolmar/nav/";

    LocalHttpServer server;
    std::unique_ptr<OnlineNavDataProvider> provider;

    explicit OnlineFixture(const QString& token = QStringLiteral("secret-token"), bool answerVersion = true);

    // Makes the server answer the connection test with cycle 2405 of "xplane12".
    static void answerVersion(LocalHttpServer& server);

    // Waits until the provider left its connecting state.
    bool connected();

    // Sends an area request, answered with the given body, and waits for its handling.
    bool area(const QByteArray& body, int status = 200);

    static QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
};
