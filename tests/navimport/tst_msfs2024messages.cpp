/*
 * Builds raw messages with FakeSimConnect, damages some of them by cutting bytes off or rewriting
 * the size field, and compares what the static decode functions return and fill in with the
 * expected values. Two of the tests are table driven: Qt Test runs a slot once per row of the slot
 * with the same name plus _data, and QFETCH finds a column by its name and type, so both slots
 * must change together. Each decoder is also given input it has to reject.
 */
#include "platform/simconnectmessage.h"
#include "support/fakesimconnect.h"

#include <QTest>
#include <QtEndian>

using platform::SimConnectAirportList;
using platform::SimConnectFacilityData;
using platform::SimConnectFacilityDataEnd;
using platform::SimConnectMessage;

namespace {

// Overwrites the first four bytes, where the header keeps its size, and leaves the real length
// alone. The array must hold at least four bytes. The non-const data() detaches, so a copy changed
// here leaves its source message intact for other rows.
void setClaimedSize(QByteArray& bytes, quint32 size)
{
    qToLittleEndian(size, bytes.data());
}

} // namespace

// The facility messages of the SimConnect layer: what the decoders take from a message, and that
// they take nothing from beyond the delivered bytes or the size the header claims.
class tst_Msfs2024Messages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void airportList_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<QStringList>("idents");
        QTest::addColumn<quint32>("part");
        QTest::addColumn<quint32>("parts");

        const QByteArray three = FakeSimConnect::airportListMessage(100, {"EGLL", "EGKK", "LFPG"}, 1, 3);
        QTest::newRow("three entries") << three << true << QStringList{"EGLL", "EGKK", "LFPG"} << 1u << 3u;
        // The trailing 50 is the claimed entry count; only the two entries present may come out.
        QTest::newRow("claims more entries than arrived")
            << FakeSimConnect::airportListMessage(100, {"EGLL", "EGKK"}, 0, 1, 50) << true
            << QStringList{"EGLL", "EGKK"} << 0u << 1u;
        QTest::newRow("claims fewer entries than arrived")
            << FakeSimConnect::airportListMessage(100, {"EGLL", "EGKK"}, 0, 1, 1) << true
            << QStringList{"EGLL"} << 0u << 1u;
        // One missing byte makes the third entry incomplete. It is dropped whole, while the
        // message still decodes with the two before it.
        QTest::newRow("last entry cut off") << three.left(three.size() - 1) << true
                                            << QStringList{"EGLL", "EGKK"} << 1u << 3u;
        QByteArray claimsLess = three;
        // An entry takes 36 bytes, so this claim ends exactly after the second one, although the
        // third was delivered.
        setClaimedSize(claimsLess, quint32(three.size() - 36));
        QTest::newRow("header claims less than delivered") << claimsLess << true
                                                           << QStringList{"EGLL", "EGKK"} << 1u << 3u;
        QByteArray noZero = FakeSimConnect::airportListMessage(100, {"X"}, 0, 1);
        // Swaps 36 bytes for 36, so the total length still matches the header. With no terminator
        // left, the ident has to stop at the entry's end, at 36 characters.
        noZero.replace(SimConnectAirportList::EntriesOffset, 36, QByteArray(36, 'A'));
        QTest::newRow("ident without its zero stays inside the entry")
            << noZero << true << QStringList{QString(36, QLatin1Char('A'))} << 0u << 1u;
        QTest::newRow("ends before the part count") << three.left(26) << false << QStringList() << 0u << 0u;
        QTest::newRow("another message") << FakeSimConnect::facilityDataEndMessage(100) << false
                                         << QStringList() << 0u << 0u;
    }

    void airportList()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decoded);
        QFETCH(QStringList, idents);
        QFETCH(quint32, part);
        QFETCH(quint32, parts);

        SimConnectAirportList list;
        QCOMPARE(SimConnectAirportList::decode(SimConnectMessage{bytes}, &list), decoded);
        // Rejected rows carry only filler for the remaining columns, so the fields are not
        // compared.
        if (!decoded)
            return;
        QCOMPARE(list.requestId, 100u);
        QCOMPARE(QStringList(list.idents), idents);
        QCOMPARE(list.partNumber, part);
        QCOMPARE(list.partCount, parts);
    }

    void facilityData_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<QByteArray>("data");

        const QByteArray element("0123456789", 10);
        // The element starts at offset 40, so this message is 50 bytes long: cut to 45 it leaves 5
        // element bytes, and a claimed size of 44 leaves 4.
        const QByteArray full = FakeSimConnect::facilityDataMessage(7, 21, element);
        QTest::newRow("whole element") << full << true << element;
        QTest::newRow("delivered short") << full.left(45) << true << element.left(5);
        QByteArray claimsLess = full;
        setClaimedSize(claimsLess, 44);
        QTest::newRow("header claims less") << claimsLess << true << element.left(4);
        // At 40 bytes the fixed fields are complete and an empty element is accepted; one byte
        // less is a failure.
        QTest::newRow("no element bytes") << full.left(40) << true << QByteArray();
        QTest::newRow("ends inside the fixed fields") << full.left(39) << false << QByteArray();
        QTest::newRow("another message") << FakeSimConnect::exceptionMessage(1) << false << QByteArray();
    }

    void facilityData()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decoded);
        QFETCH(QByteArray, data);

        SimConnectFacilityData element;
        QCOMPARE(SimConnectFacilityData::decode(SimConnectMessage{bytes}, &element), decoded);
        if (!decoded)
            return;
        QCOMPARE(element.requestId, 7u);
        QCOMPARE(element.type, 21u);
        QCOMPARE(element.data, data);
    }

    void facilityDataEnd()
    {
        SimConnectFacilityDataEnd end;
        // This id does not fit in 16 bits, so a decoder reading too narrow a field would fail the
        // comparison.
        const QByteArray bytes = FakeSimConnect::facilityDataEndMessage(300004);
        QVERIFY(SimConnectFacilityDataEnd::decode(SimConnectMessage{bytes}, &end));
        QCOMPARE(end.requestId, 300004u);
        // Fifteen bytes cut into the request id, which must fail the decode.
        QVERIFY(!SimConnectFacilityDataEnd::decode(SimConnectMessage{bytes.left(15)}, &end));
        QCOMPARE(SimConnectMessage{bytes}.id(), quint32(SimConnectMessage::FacilityDataEnd));
    }
};

QTEST_GUILESS_MAIN(tst_Msfs2024Messages)
#include "tst_msfs2024messages.moc"
