/*
 * Scripts the local server, creates the provider against its address, and gives tests bounded
 * waits for the provider's asynchronous work.
 */
#include "support/onlinefixture.h"

OnlineFixture::OnlineFixture(const QString& token, bool answerVersion)
{
    // Set before the provider exists, so its connection test cannot meet the server's default 404.
    // The class name is needed because the parameter hides the function.
    if (answerVersion)
        OnlineFixture::answerVersion(server);
    provider = std::make_unique<OnlineNavDataProvider>(server.baseAddress(), QStringLiteral("/nonexistent"), token);
    provider->setDebounceInterval(30);
    provider->setRequestTimeout(3000);
}

void OnlineFixture::answerVersion(LocalHttpServer& server)
{
    server.setReply(apiPath + "version", R"({"versions":[{"cycle":"2405","source":"xplane12"}]})");
}

bool OnlineFixture::connected()
{
    // Any other status ends the wait, so true does not by itself mean that the connection
    // succeeded.
    return QTest::qWaitFor([this] { return provider->status() != INavDataProvider::Connecting; }, 3000);
}

bool OnlineFixture::area(const QByteArray& body, int status)
{
    const QByteArray path = apiPath + "query";
    server.setReply(path, body, status);
    // Counted beforehand so that an earlier request to the same path does not end the wait.
    const int before = int(server.requestsTo(path).size());
    QSignalSpy changed(provider.get(), &OnlineNavDataProvider::dataChanged);
    QSignalSpy statusSpy(provider.get(), &OnlineNavDataProvider::statusChanged);
    provider->fetchBboxFromApi(-90, -180, 90, 180, 10);
    // The answer is handled once the request was seen and a signal or a settled state followed.
    if (!QTest::qWaitFor([&] { return server.requestsTo(path).size() > before; }, 3000))
        return false;
    (void)QTest::qWaitFor([&] { return !changed.isEmpty() || !statusSpy.isEmpty(); }, 500);
    // True says that the request arrived; the 500 ms wait for a signal may have run out.
    return true;
}
