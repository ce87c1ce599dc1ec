#pragma once

#include <QString>

// Every key of Tolmar.ini that more than one place reads or writes, with its default, written once.
// The texts are the file's own and must not change: stored settings rely on them.
namespace keys {

// General
inline const QString Language = QStringLiteral("language");
inline const QString AutoConnect = QStringLiteral("autoConnect");
inline constexpr bool AutoConnectDefault = true;
inline const QString MinimizeToTray = QStringLiteral("minimizeToTray");
inline const QString AutoCheckUpdate = QStringLiteral("autoCheckUpdate");
// The updater's keys live in the platform's native store (QSettings with the organisation and
// application names), not in Tolmar.ini.
inline const QString UpdatePendingFullPackage = QStringLiteral("update/pendingFullPackage");
inline const QString UpdatePendingVersion = QStringLiteral("update/pendingVersion");
inline const QString UpdateSkippedVersion = QStringLiteral("update/skippedVersion");
inline const QString LogLevel = QStringLiteral("logLevel");
inline constexpr int LogLevelDefault = 1;

// Simulator links
inline const QString LastSimType = QStringLiteral("lastSimType");
inline const QString LastSimTypeDefault = QStringLiteral("xplane");
inline const QString XPlaneHost = QStringLiteral("xplaneHost");
inline const QString XPlaneHostDefault = QStringLiteral("127.0.0.1");
inline const QString XPlanePort = QStringLiteral("xplanePort");
inline constexpr quint16 XPlanePortDefault = 49000;
inline const QString XPlanePath = QStringLiteral("xplanePath");
inline const QString MsfsPath = QStringLiteral("msfsPath");
inline const QString P3dPath = QStringLiteral("p3dPath");
inline const QString BridgePort = QStringLiteral("bridgePort");
inline constexpr quint16 BridgePortDefault = 48448;
inline const QString SimbriefUser = QStringLiteral("simbriefUser");

// Agent server TLS material; relative defaults are taken from the application directory.
inline const QString AgentCaCertFile = QStringLiteral("agentCaCertFile");
inline const QString AgentCaCertFileDefault = QStringLiteral("/certs/tolmar-ca.crt");
inline const QString AgentServerCertFile = QStringLiteral("agentServerCertFile");
inline const QString AgentServerCertFileDefault = QStringLiteral("/certs/tolmar-server.crt");
inline const QString AgentServerKeyFile = QStringLiteral("agentServerKeyFile");
inline const QString AgentServerKeyFileDefault = QStringLiteral("/certs/tolmar-server.key");

// Navigation data
inline const QString NavDbPath = QStringLiteral("navDbPath");
inline const QString FetchMode = QStringLiteral("fetchMode");
inline constexpr int FetchModeDefault = 1;          // 0 online service, anything else the offline database
inline const QString DefaultDatasource = QStringLiteral("defaultDatasource");
inline const QString ImportTargetSource = QStringLiteral("importTargetSource");
inline const QString AutoSwitchDatasource = QStringLiteral("autoSwitchDatasource");
inline constexpr bool AutoSwitchDatasourceDefault = true;
inline const QString NavServerUrl = QStringLiteral("navServerUrl");
inline const QString NavServerUrlDefault = QStringLiteral("https://nav.tolmar.app");
inline const QString NavServerToken = QStringLiteral("navServerToken");

// Map page; the layer flags are "layer_" followed by the map's layer name.
inline const QString MapStyle = QStringLiteral("mapStyle");
inline constexpr int MapStyleDefault = 0;
inline const QString MapCenterLat = QStringLiteral("mapCenterLat");
inline constexpr double MapCenterLatDefault = 31.14;
inline const QString MapCenterLon = QStringLiteral("mapCenterLon");
inline constexpr double MapCenterLonDefault = 121.81;
inline const QString MapZoom = QStringLiteral("mapZoom");
inline constexpr int MapZoomDefault = 7;
inline const QString LayerPrefix = QStringLiteral("layer_");

} // namespace keys
