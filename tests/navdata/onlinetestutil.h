#pragma once

#include "navdata/onlinenavdataprovider.h"
#include "support/localhttpserver.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// An online provider talking to a local stand-in of the navigation service, past its connection test.
struct OnlineFixture
{
    LocalHttpServer server;
    std::unique_ptr<OnlineNavDataProvider> provider;

    explicit OnlineFixture(const QString& token = QStringLiteral("secret-token"), bool answerVersion = true)
    {
        if (answerVersion)
            server.setReply("/api/v1/tolmar/nav/version", R"({"versions":[{"cycle":"2405","source":"xplane12"}]})");
        provider = std::make_unique<OnlineNavDataProvider>(server.baseAddress(), QStringLiteral("/nonexistent"), token);
        provider->setDebounceInterval(30);
        provider->setTransferTimeout(3000);
    }

    // Waits until the provider left its connecting state.
    bool connected()
    {
        return QTest::qWaitFor([this] { return provider->status() != INavDataProvider::Connecting; }, 3000);
    }

    // Sends an area request, answered with the given body, and waits for its handling.
    bool area(const QByteArray& body, int status = 200)
    {
        server.setReply("/api/v1/tolmar/nav/query", body, status);
        const int before = int(server.requestsTo("/api/v1/tolmar/nav/query").size());
        QSignalSpy changed(provider.get(), &OnlineNavDataProvider::dataChanged);
        QSignalSpy statusSpy(provider.get(), &OnlineNavDataProvider::statusChanged);
        provider->fetchBboxFromApi(-90, -180, 90, 180, 10);
        // The answer is handled once the request was seen and a signal or a settled state followed.
        if (!QTest::qWaitFor([&] { return server.requestsTo("/api/v1/tolmar/nav/query").size() > before; }, 3000))
            return false;
        (void)QTest::qWaitFor([&] { return !changed.isEmpty() || !statusSpy.isEmpty(); }, 500);
        return true;
    }

    static QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
};
