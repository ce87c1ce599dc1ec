/*
 * Feeds hand-built SimConnect messages to the decoders and checks what they accept, shorten or
 * refuse. FakeSimConnect builds the bytes, a test may truncate, extend or relabel them, and
 * SimConnectMessage wraps the result for a decode call. Once the header is sound, the usable
 * length is the smaller of the claimed size and the bytes delivered. Two further tests cover the
 * API seam: the default one refuses to open, and a fake replaces it for its own lifetime.
 */
#include "support/fakesimconnect.h"
#include "platform/simconnectapi.h"
#include "platform/simconnectmessage.h"

#include <QTest>
#include <QtEndian>

using namespace platform;

namespace {

SimConnectMessage message(const QByteArray& bytes)
{
    return SimConnectMessage{bytes};
}

// Overwrites the first four bytes, the header's size field, in little-endian order. The array must
// already hold four bytes, as nothing is checked here; its real length stays as it was.
void setClaimedSize(QByteArray& bytes, quint32 size)
{
    qToLittleEndian(size, bytes.data());
}

} // namespace

class tst_SimConnectMessage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void machineLayerCannotOpen()
    {
        std::unique_ptr<SimConnectConnection> connection;
        const qint32 result = simConnectApi()->open("Tolmar", 0, &connection);
        QVERIFY(result < 0);
        QVERIFY(!connection);
    }

    void overrideIsInstalledAndRemoved()
    {
        ISimConnectApi* machine = simConnectApi();
        {
            FakeSimConnect fake;
            QCOMPARE(simConnectApi(), static_cast<ISimConnectApi*>(&fake));
        }
        QCOMPARE(simConnectApi(), machine);
    }

    void header_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("size");
        QTest::addColumn<quint32>("id");

        QTest::newRow("empty") << QByteArray() << false << 0 << 0u;
        // One byte short of the 12 that a bare header takes: an incomplete header reports size 0
        // and id 0, not partial values.
        QTest::newRow("eleven bytes") << FakeSimConnect::quitMessage().left(11) << false << 0 << 0u;
        QTest::newRow("quit") << FakeSimConnect::quitMessage() << true << 12 << 3u;
        QByteArray claimsLess = FakeSimConnect::quitMessage();
        // All 12 bytes are there, but a claim of 8 cannot hold the header itself, so the message
        // is invalid instead of being cut to 8.
        setClaimedSize(claimsLess, 8);
        QTest::newRow("header claims less than a header") << claimsLess << false << 0 << 0u;
        QByteArray claimsMore = FakeSimConnect::exceptionMessage(15);
        // The claim of 4000 is cut down to the 24 bytes that arrived.
        setClaimedSize(claimsMore, 4000);
        QTest::newRow("claims more than delivered") << claimsMore << true << 24 << 1u;
        QByteArray extra = FakeSimConnect::exceptionMessage(15) + QByteArray(100, 'x');
        QTest::newRow("delivered more than claimed") << extra << true << 24 << 1u;
    }

    void header()
    {
        QFETCH(QByteArray, bytes);
        const SimConnectMessage m = message(bytes);
        QTEST(m.isValid(), "valid");
        QTEST(m.size(), "size");
        QTEST(m.id(), "id");
    }

    void openName_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("major");

        QTest::newRow("plain") << FakeSimConnect::openMessage("KittyHawk", 11) << true
                               << "KittyHawk" << 11u;
        QTest::newRow("utf-8") << FakeSimConnect::openMessage("Sim \xc3\xa9t\xc3\xa9", 12) << true
                               << QString::fromUtf8("Sim \xc3\xa9t\xc3\xa9") << 12u;
        // A name filling its whole block without a zero byte stops at the block's end, never
        // running into the version words behind it.
        QByteArray full = FakeSimConnect::openMessage(QByteArray(256, 'A'), 0x41414141);
        // The version 0x41414141 is four more 'A' bytes, so a name read past its block would come
        // out longer than 256 characters.
        QTest::newRow("no zero in 256 bytes") << full << true << QString(256, 'A') << 0x41414141u;
        QByteArray truncated = FakeSimConnect::openMessage("Microsoft Flight Simulator", 12);
        // Leaves two of the version's four bytes; the decode fails as a whole although the name is
        // complete.
        truncated.truncate(SimConnectOpen::VersionMajorOffset + 2);
        QTest::newRow("ends inside the version") << truncated << false << QString() << 0u;
        QByteArray claimsShort = FakeSimConnect::openMessage("Microsoft Flight Simulator", 12);
        // Every byte is present, but the claim of 100 ends inside the 256-byte name block, which
        // puts the version outside the message.
        setClaimedSize(claimsShort, 100);
        QTest::newRow("header claims 100 bytes") << claimsShort << false << QString() << 0u;
        QTest::newRow("other message") << FakeSimConnect::quitMessage() << false << QString() << 0u;
    }

    void openName()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decoded);
        SimConnectOpen open;
        QCOMPARE(SimConnectOpen::decode(message(bytes), &open), decoded);
        if (decoded) {
            QTEST(open.applicationName, "name");
            QTEST(open.applicationVersionMajor, "major");
        }
    }

    void simObjectData_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<QList<double>>("values");

        const QList<double> three{1.5, -2.25, 3e9};
        QTest::newRow("three values") << FakeSimConnect::dataMessage(7, 7, three) << true << three;
        QTest::newRow("no values") << FakeSimConnect::dataMessage(7, 7, {}) << true << QList<double>();
        // The count is only an upper limit: 1000000 with three values present gives three, and 2
        // gives the first two.
        QTest::newRow("count says more than arrived")
            << FakeSimConnect::dataMessage(7, 7, three, 1000000) << true << three;
        QTest::newRow("count says fewer than arrived")
            << FakeSimConnect::dataMessage(7, 7, three, 2) << true << QList<double>{1.5, -2.25};
        // The values start at byte 40 and take 8 bytes each, so 20 more bytes hold two whole
        // values and half of the third, which is dropped.
        QTest::newRow("last value cut in half")
            << FakeSimConnect::dataMessage(7, 7, three).left(40 + 20) << true
            << QList<double>{1.5, -2.25};
        QByteArray claims = FakeSimConnect::dataMessage(7, 7, three);
        // 48 - 40 leaves room for one value, although all three arrived.
        setClaimedSize(claims, 48);
        QTest::newRow("header size cuts the values") << claims << true << QList<double>{1.5};
        // Two bytes short of the fixed 40-byte part, so the decode is refused; a short value list
        // is merely shortened.
        QTest::newRow("ends before the value count")
            << FakeSimConnect::dataMessage(7, 7, three).left(38) << false << QList<double>();
    }

    void simObjectData()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decoded);
        QFETCH(QList<double>, values);
        SimConnectSimObjectData data;
        QCOMPARE(SimConnectSimObjectData::decode(message(bytes), &data), decoded);
        if (!decoded)
            return;
        QCOMPARE(data.requestId, 7u);
        QCOMPARE(data.defineId, 7u);
        QCOMPARE(data.values(), values);
        // The first index past the end and -1 both read as 0.0.
        QCOMPARE(data.value(values.size()), 0.0);
        QCOMPARE(data.value(-1), 0.0);
    }

    void smallMessages()
    {
        SimConnectEvent event;
        QVERIFY(SimConnectEvent::decode(message(FakeSimConnect::eventMessage(1, 201, 7)), &event));
        QCOMPARE(event.groupId, 1u);
        QCOMPARE(event.eventId, 201u);
        QCOMPARE(event.data, 7u);
        // An event is the 12-byte header and three 32-bit words, 24 bytes in all, so 22 cut the
        // last word in half.
        QVERIFY(!SimConnectEvent::decode(message(FakeSimConnect::eventMessage(1, 201, 7).left(22)),
                                         &event));

        SimConnectException exception;
        QVERIFY(SimConnectException::decode(message(FakeSimConnect::exceptionMessage(15)),
                                            &exception));
        QCOMPARE(exception.exception, 15u);
        QVERIFY(!SimConnectException::decode(message(FakeSimConnect::quitMessage()), &exception));

        SimConnectWeatherObservation observation;
        QVERIFY(SimConnectWeatherObservation::decode(
            message(FakeSimConnect::weatherObservationMessage(1, "EDDF 121250Z 27010KT CAVOK")),
            &observation));
        QCOMPARE(observation.metar, QStringLiteral("EDDF 121250Z 27010KT CAVOK"));
        // Without its zero byte the text ends with the message.
        QByteArray unterminated = FakeSimConnect::weatherObservationMessage(1, "EDDF CAVOK");
        unterminated.chop(1);
        // The size has to follow the chop: the old claim would be one byte too long and take in
        // the J of the JUNK appended below.
        setClaimedSize(unterminated, quint32(unterminated.size()));
        QVERIFY(SimConnectWeatherObservation::decode(message(unterminated + "JUNK"), &observation));
        QCOMPARE(observation.metar, QStringLiteral("EDDF CAVOK"));
    }
};

QTEST_GUILESS_MAIN(tst_SimConnectMessage)
#include "tst_simconnectmessage.moc"
