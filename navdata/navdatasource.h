#pragma once

#include <QMetaType>
#include <QString>

// Whose navigation data is used. Numbered differently from SimType; one value covers Prepar3D and FSX.
// Stored as an int in the settings file, so any other value can arrive and must be handled.
enum NavDataSource : int {
    NavDataXPlane11 = 0,
    NavDataXPlane12 = 1,
    NavDataP3D = 2,
    NavDataMsfs2020 = 3,
    NavDataMsfs2024 = 4
};

// Where navigation data comes from: 0 the online service, any other value the offline database.
enum DataFetchMode : int {
    FetchOnline = 0,
    FetchOffline = 1
};

// The offline database file of a source, inside the application directory; values outside the
// list get the X-Plane 11 file.
QString navDatabaseFileName(int source);

Q_DECLARE_METATYPE(NavDataSource)
Q_DECLARE_METATYPE(DataFetchMode)
