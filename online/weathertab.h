#pragma once

#include "online/metardecoder.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class NavDataProvider;
class QComboBox;
class QDoubleSpinBox;
class QEvent;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;
class SimOperationDispatcher;
class WeatherService;

// The weather page: looks up an airport's METAR and shows it raw and decoded, shows the weather the
// simulator reports every two seconds, and injects weather set by hand, copied from a report or
// taken from a preset, through the dispatcher to the aircraft it acts on; the weather shown as the
// simulator's is that aircraft's too. A report's cloud heights, which are above its station,
// enter the cloud rows as heights above sea level with the station's elevation from the
// navigation data; the page says when that elevation is unknown, and when a report says nothing
// of the sky (an injection then writes no clouds at all). Service, dispatcher and
// navigation data are not owned.
class WeatherTab : public QWidget
{
    Q_OBJECT
public:
    explicit WeatherTab(QWidget* parent = nullptr);

    void setWeatherService(WeatherService* service);
    void setDispatcher(SimOperationDispatcher* dispatcher);
    // Where station elevations come from; GUI thread.
    void setNavData(NavDataProvider* navData);
    WeatherService* weatherService() const;
    SimOperationDispatcher* dispatcher() const;
    NavDataProvider* navData() const;

    void applyInjectionUI();
    void retranslateUi();

public Q_SLOTS:
    void onFetch();
    void onMetarReceived(const QString& icao, const MetarData& data);
    void onFetchError(const QString& icao, const QString& message);
    // Shows the weather the simulator reports; the page's timer calls it every two seconds.
    void refreshSimulatorWeather();

protected:
    void changeEvent(QEvent* event) override;

private:
    enum class Injection { NoDispatcher, Sent, NotConnected };
    // What the line under the cloud rows says about them.
    enum class CloudNote { None, KeptAsTheyAre, HeightsUnknown, AboveStation, ElevationUnknown };

    struct CloudRow
    {
        QComboBox* type = nullptr;
        QSpinBox* base = nullptr;
    };

    struct Preset
    {
        const char* name;
        bool translated;
        int windDirection, windSpeed, windGust, visibility, temperature, dewPoint, qnh, precipitation;
        double turbulence;
        int cloudType, cloudBase;
    };

    static const Preset presets[6];

    void buildUi();
    QLabel* translatedLabel(const char* source);
    Injection inject();
    void applyPreset(const Preset& preset);
    void fillPrecipitationItems();
    bool lookUpStation(const QString& station);
    void copyClouds(const MetarData& data, bool elevationKnown);
    void cloudRowSet();
    void showCloudNote(CloudNote note);
    void refreshCloudNote();

    QPointer<WeatherService> m_service;
    QPointer<SimOperationDispatcher> m_dispatcher;
    QPointer<NavDataProvider> m_navData;
    QTimer* m_simTimer = nullptr;

    // The last report left the sky unknown and nobody set the cloud rows since: an injection
    // writes no clouds, so the simulator keeps its own.
    bool m_keepClouds = false;
    // The elevation (ft) of the station whose report filled the rows, 0 when unknown or when the
    // values are a preset's.
    int m_stationElevationFt = 0;
    QString m_cloudStation;
    CloudNote m_cloudNote = CloudNote::None;

    // Every control whose text is a translated source text, with that source.
    QList<QPair<QObject*, const char*>> m_translated;

    QLineEdit* m_icao = nullptr;
    QLabel* m_status = nullptr;
    // Which aircraft an injection reaches, following the dispatcher's target.
    QLabel* m_actingOn = nullptr;
    QLabel* m_simWind = nullptr;
    QLabel* m_simVisibility = nullptr;
    QLabel* m_simTemperature = nullptr;
    QLabel* m_simQnh = nullptr;
    QLabel* m_raw = nullptr;
    QLabel* m_decodedWind = nullptr;
    QLabel* m_decodedVisibility = nullptr;
    QLabel* m_decodedClouds = nullptr;
    QLabel* m_decodedTemperature = nullptr;
    QLabel* m_decodedQnh = nullptr;
    QLabel* m_decodedWeather = nullptr;
    QSpinBox* m_windDirection = nullptr;
    QSpinBox* m_windSpeed = nullptr;
    QSpinBox* m_windGust = nullptr;
    QSpinBox* m_visibility = nullptr;
    QSpinBox* m_temperature = nullptr;
    QSpinBox* m_dewPoint = nullptr;
    QSpinBox* m_qnh = nullptr;
    QComboBox* m_precipitation = nullptr;
    QDoubleSpinBox* m_turbulence = nullptr;
    CloudRow m_clouds[3];
    QLabel* m_cloudNoteLabel = nullptr;
};
