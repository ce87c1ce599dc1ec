// Runs a program while an X-Plane stand-in answers on this machine's X-Plane port, and fails when
// the program sent it anything: a test's program must reach only the peers its test started.
//
//   xplanestandin <port> <program> [arguments...]
//
// The stand-in answers every RREF subscription at once with a value, as X-Plane would, so a
// program that did connect takes the "aircraft" and shows it. Exit status: the program's, 1 when
// a datagram arrived (each is listed on standard error), 77 when the port is taken (nothing can be
// told then), 2 when the program cannot be started.

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTextStream>
#include <QUdpSocket>
#include <QtEndian>

#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 3) {
        err << "usage: xplanestandin <port> <program> [arguments...]\n";
        return 2;
    }
    const quint16 port = quint16(args.at(1).toUInt());
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::LocalHost, port)) {
        err << "UDP port " << port << " is taken: " << socket.errorString() << "\n";
        return 77;
    }
    QStringList received;
    const auto answer = [&] {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram(65536);
            const QByteArray data = datagram.data();
            received << QString::fromLatin1(data.left(24).toHex(' '));
            // "RREF", a separator, frequency and index: answer index with one value.
            if (data.startsWith("RREF") && data.size() >= 13) {
                QByteArray reply("RREF", 4);
                reply.append('\0');
                reply.append(data.mid(9, 4));
                const float value = 1000.0f;
                quint32 bits = 0;
                std::memcpy(&bits, &value, sizeof bits);
                const quint32 little = qToLittleEndian(bits);
                reply.append(reinterpret_cast<const char*>(&little), 4);
                socket.writeDatagram(reply, datagram.senderAddress(), quint16(datagram.senderPort()));
            }
        }
    };
    QObject::connect(&socket, &QUdpSocket::readyRead, answer);

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    int status = 2;
    QObject::connect(&program, &QProcess::finished, [&](int code, QProcess::ExitStatus how) {
        status = how == QProcess::NormalExit ? code : 2;
        app.quit();
    });
    QObject::connect(&program, &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            err << "cannot start " << args.at(2) << "\n";
            app.quit();
        }
    });
    program.start(args.at(2), args.mid(3));
    app.exec();
    // What the program sent just before it ended.
    answer();
    if (!received.isEmpty()) {
        err << received.size() << " datagrams reached the X-Plane port " << port << ", the first:\n";
        for (const QString& line : received.mid(0, 5))
            err << "  " << line << "\n";
        return 1;
    }
    return status;
}
