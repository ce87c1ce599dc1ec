#pragma once

#include "navimport/scenerydiscovery.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class DatabaseBuilder;

class QThread;

namespace platform {
class SimConnectConnection;
}

// One navigation import from a simulator folder into one database file, without any window: it
// finds the folder's data, runs the database builder's importers in their order, and reports
// progress on the way and, at the end, the stage that decided the run, its success and the rows
// the database then holds.
//
// Kinds and their final stage:
// - XPlane: navaids, fixes, airways, the global airports and then every custom airport file of
//   scenery_packs.ini, and the CIFP procedures last, so that a new database keeps them. The run
//   ends on "procedures" when a CIFP folder was found, on "airports" otherwise. A failed stage
//   on the way is logged; only the final one decides.
// - NavigraphFolder: a Navigraph data folder in X-Plane's layout; ends on "navigraph_native",
//   and fails as well when one of its parts (navaids, fixes, procedures ...) reported failure.
// - Prepar3D: the simulator's own scenery list; ends on "p3d_scenery".
// - Msfs2020: ends on "msfs_scenery"; when that succeeded and the folder also holds Navigraph's
//   packages for MSFS (and the overlay is allowed), they are laid over it on the same database
//   and the run ends on their "navigraph_msfs" instead.
// - Msfs2024: MSFS 2024's facilities read through a SimConnect connection the caller lends for
//   the run; ends on "msfs2024". When that succeeded, Navigraph's packages are laid over it the
//   same way as for MSFS 2020: from the folder when it holds them, otherwise from the folder the
//   chooser names (when it names one that holds them). The connection is not read after
//   "msfs2024" is reported, so the caller may take it back then.
//
// run() does everything on the calling thread and emits the signals from within it. start() runs
// the same on a thread of its own, so the caller's thread (the window's) stays free; the signals
// then come from that thread and finished() brings the result back to the runner's own thread.
// cancel() stops an X-Plane or navigation-data folder run between its rows: the stage that was
// running keeps its old rows, the stages after it do not run, and the result says so.
class ImportRunner : public QObject
{
    Q_OBJECT
public:
    enum class Kind { XPlane, NavigraphFolder, Prepar3D, Msfs2020, Msfs2024 };

    // Rows of the tables the import summaries name, read back from the database.
    struct Counts
    {
        qint64 airports = 0;
        qint64 navaids = 0;
        qint64 waypoints = 0;
        qint64 airways = 0;
        qint64 procedures = 0;
        qint64 procedureLegs = 0;
        qint64 airportMetadata = 0;
    };

    struct Result
    {
        // False when the folder held nothing to import (an X-Plane folder without apt.dat);
        // nothing was then written.
        bool started = false;
        // The stage whose report ends the run.
        QString finalStage;
        // That stage's report; false as well when it never came.
        bool success = false;
        // MSFS 2020 and 2024: Navigraph's packages were laid over the data.
        bool navigraphOverlay = false;
        // Every stage that reported failure, in order, the final one included.
        QStringList failedStages;
        // cancel() stopped the run; success is then false.
        bool cancelled = false;
        // Read only after a successful run; zeros otherwise.
        Counts counts;
    };

    ImportRunner(Kind kind, const QString& folder, const QString& databasePath, QObject* parent = nullptr);
    // A run started and not yet over is cancelled and waited for.
    ~ImportRunner() override;

    // The kind of an X-Plane import folder: a Navigraph data folder ("earth_nav.dat" beside a
    // "CIFP" folder) or an X-Plane installation.
    static Kind xplaneFolderKind(const QString& folder);

    Kind kind() const { return m_kind; }
    QString folder() const { return m_folder; }
    QString databasePath() const { return m_databasePath; }

    // Whether the MSFS runs may lay Navigraph's packages over their data (default true).
    void setNavigraphOverlayAllowed(bool allowed) { m_overlayAllowed = allowed; }
    // MSFS 2024: the open connection the facilities are read through; without one the run fails.
    void setSimConnectConnection(platform::SimConnectConnection* connection) { m_connection = connection; }
    // MSFS 2024: asked, after a successful facility import, for Navigraph's folder when the run's
    // own folder does not hold the packages; an empty answer means no overlay.
    void setNavigraphFolderChooser(std::function<QString()> chooser) { m_chooseFolder = std::move(chooser); }

    // False only for an X-Plane folder without an airport file: run() would not start.
    bool hasSources() const;
    // The files the X-Plane run reads, found when the runner was made (empty for the other kinds).
    const scenery::XPlaneSources& xplaneSources() const { return m_xplane; }

    // Runs the whole import and returns when it is over. Call once (this or start()).
    Result run();
    // Runs the whole import on a thread of its own and returns at once; finished() follows on the
    // runner's thread. MSFS 2024 reads through a connection that belongs to the caller's thread,
    // so that kind runs through run() only.
    void start();
    // From any thread; the run stops at its next look at the flag.
    void cancel() { m_cancel.store(true, std::memory_order_relaxed); }
    bool cancelRequested() const { return m_cancel.load(std::memory_order_relaxed); }

Q_SIGNALS:
    // Percent, 0 to 100: of the running importer, or for the X-Plane chain of the whole chain
    // (each step its share, by the size of what it reads); there the value only ever grows, so a
    // bar never moves back.
    void progress(int percent);
    // Every report of the builder, on the way and at the end.
    void stageFinished(const QString& stage, bool success);
    // The MSFS 2020 run goes on with the Navigraph overlay; progress starts from zero again.
    void overlayStarted();
    // The run start() began is over.
    void finished(const ImportRunner::Result& result);

private:
    void reportProgress(int current, int total);
    // The X-Plane chain's steps share the bar by the size of what each reads: the next step's
    // reports fill the part [startPercent, startPercent + spanPercent).
    void setProgressSpan(double startPercent, double spanPercent);
    void runXPlane(DatabaseBuilder& builder);
    bool importMsfs2024Facilities();
    QString navigraphOverlayFolder() const;

    Kind m_kind;
    QString m_folder;
    QString m_databasePath;
    scenery::XPlaneSources m_xplane;
    bool m_overlayAllowed = true;
    platform::SimConnectConnection* m_connection = nullptr;
    std::function<QString()> m_chooseFolder;
    int m_lastPercent = -1;
    double m_spanStart = 0;
    double m_spanWidth = 100;
    std::atomic_bool m_cancel{false};
    std::unique_ptr<QThread> m_thread;
    Result m_result;
};
