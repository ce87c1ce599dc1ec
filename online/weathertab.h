#pragma once

#include "online/metardecoder.h"

#include <QList>
#include <QPointer>
#include <QWidget>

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
// simulator's is that aircraft's too. Service and dispatcher are not owned.
class WeatherTab : public QWidget
{
    Q_OBJECT
public:
    explicit WeatherTab(QWidget* parent = nullptr);

    void setWeatherService(WeatherService* service);
    void setDispatcher(SimOperationDispatcher* dispatcher);
    WeatherService* weatherService() const;
    SimOperationDispatcher* dispatcher() const;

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

    QPointer<WeatherService> m_service;
    QPointer<SimOperationDispatcher> m_dispatcher;
    QTimer* m_simTimer = nullptr;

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
};
