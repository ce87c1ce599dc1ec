#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace platform {

// A helper program started as a child of the program (the simulator bridge). The object can be
// started again once its program has ended; destroying it ends a program that still runs.
class HelperProcess : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the program with the arguments, its standard streams open for reading and writing,
    // in the program's own current directory. A failure is reported only through errorOccurred.
    virtual void start(const QString& program, const QStringList& arguments) = 0;
    virtual bool isRunning() const = 0;

Q_SIGNALS:
    void errorOccurred();
};

// The one way the program starts its helper programs, the simulator bridge and the updater.
// Tests install a launcher of their own that records the calls instead of starting anything.
class HelperLauncher
{
public:
    virtual ~HelperLauncher() = default;

    // A child-process object owned by `parent`; nothing is started yet.
    virtual HelperProcess* createProcess(QObject* parent) = 0;

    // Starts a program that outlives this one. Returns false when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               const QString& workingDirectory) = 0;

    // The installed launcher: the one given to setInstance, else the real one.
    static HelperLauncher* instance();
    // Does not take ownership; nullptr brings back the real launcher.
    static void setInstance(HelperLauncher* launcher);
};

// The bridge program and the updater, as the program expects them in its folders.
QString bridgeProgramPath();                         // application directory + "/vantrel.exe"
QString updaterProgramPath(const QString& installDir); // install directory + "/norix-updater"

} // namespace platform
