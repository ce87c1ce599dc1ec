#pragma once

#include "recording/flightrecorder.h"
#include "simtypes/aircraftdata.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class ISimBackend;
class LineChartWidget;
class NavDataProvider;
class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;
class QWidget;
struct AirportRecord;

// The statistics page. While the user records it samples the local aircraft once a second into
// six time charts, keeps the recording's extremes, counts take-offs and landings and scores each
// touchdown; during an approach to the nearest runway (started by hand or detected from the
// aircraft's position) it plots the lateral deviation and the height against a 3° glide path over
// the distance to the threshold. Its recording also starts and stops the flight recorder, so
// every statistics recording is a session in the flight-record database; during a playback the
// main window feeds it the played-back samples.
//
// The back-end, the navigation data and the recorder are borrowed and may each be missing: the
// steps that need one then do nothing, and the page records its statistics alone. GUI thread only.
class StatisticsTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SampleIntervalMs = 1000;
    // The farthest airport the runway pick accepts, in metres.
    static constexpr double MaxAirportDistanceM = 50000.0;

    explicit StatisticsTab(QWidget* parent = nullptr);

    void setSimBackend(const ISimBackend* backend);
    void setNavData(NavDataProvider* navData);
    void setFlightRecorder(FlightRecorder* recorder);

    // One played-back sample at `x` seconds: charts only, nothing counted or scored.
    void injectPlaybackPoint(double x, const AircraftData& data);

public Q_SLOTS:
    void onStartRecording();
    void onStopRecording();
    void onClearCharts();
    void onSampleData();
    void onGenerateSummary();
    void onStartApproach();
    void onStopApproach();
    void checkAutoApproach();

protected:
    void changeEvent(QEvent* event) override;

private:
    void onRecorderFailed(const QString& reason);
    // The line under the controls: what the recorder's file takes (the students when agents are
    // there, else this aircraft) beside what the charts show (always this aircraft).
    void onRecorderTick(FlightRecorder::Subject subject, int rows);
    void showRecordingNote(const QString& text, bool failure);
    // Lets the page's tests read the state no widget shows and call the geometry directly.
    friend struct StatisticsTabProbe;

    // The charts in the order the page clears them: six time charts, then the two approach charts.
    enum Chart { AltitudeChart, SpeedChart, VerticalSpeedChart, AttitudeChart, GForceChart, N1Chart,
                 LocChart, GlidePathChart, ChartCount };

    void setupUi();
    void retranslateUi();
    // Appends one sample to the six time charts; `clampN1` plots negative N1 as 0.
    void appendTimeCharts(double t, const AircraftData& d, bool clampN1);
    void updateExtremes(double t, const AircraftData& d);
    void onTouchdown(const AircraftData& d);
    void approachSample(const AircraftData& d);
    void detectNearestRunway();
    // The airport nearest to the point (the first of equals, in the provider's order), with its
    // distance in metres, among those that may lie within MaxAirportDistanceM; false when there
    // is none.
    QList<AirportRecord> candidateAirports(double lat, double lon) const;
    bool nearestAirport(double lat, double lon, AirportRecord* airport, double* distanceM) const;
    void setApproachButtons(bool running);
    void resetLandingLabels();

    double haversineM(double lat1, double lon1, double lat2, double lon2) const;
    double calcBearing(double lat1, double lon1, double lat2, double lon2) const;
    double crossTrackDistanceM(double distance, double bearing, double course) const;

    QPointer<const ISimBackend> m_backend;
    QPointer<NavDataProvider> m_navData;
    QPointer<FlightRecorder> m_recorder;
    QTimer* m_sampleTimer = nullptr;

    // Recording.
    bool m_recording = false;
    qint64 m_startMs = 0;
    int m_sampleCount = 0;
    bool m_firstSample = true;
    bool m_prevOnGround = false;
    double m_elapsedSec = 0;
    int m_takeoffs = 0;
    int m_landings = 0;

    // Extremes of the current recording.
    double m_maxAlt = 0;
    double m_maxIas = 0;
    double m_minVs = 0;
    double m_maxVs = 0;
    double m_maxG = 0;
    double m_minG = 0;
    double m_maxBank = 0;
    double m_initialFuel = 0;

    // Approach.
    bool m_approach = false;
    QString m_airportIcao;
    QString m_runwayIdent;
    double m_thresholdLat = 0;
    double m_thresholdLon = 0;
    double m_runwayHeading = 0;
    double m_elevationFt = 0;
    bool m_within05Nm = false;
    double m_prevDistanceNm = 999;
    double m_touchdownLat = 0;
    double m_touchdownLon = 0;

    // Widgets.
    QPushButton* m_startRecButton = nullptr;
    QPushButton* m_stopRecButton = nullptr;
    QPushButton* m_clearButton = nullptr;
    QPushButton* m_summaryButton = nullptr;
    QLabel* m_airportLabel = nullptr;
    QLabel* m_runwayLabel = nullptr;
    QPushButton* m_startApproachButton = nullptr;
    QPushButton* m_stopApproachButton = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_recordingNote = nullptr;
    QLabel* m_scoreLabel = nullptr;
    QLabel* m_vsLabel = nullptr;
    QLabel* m_gLabel = nullptr;
    QLabel* m_pitchLabel = nullptr;
    QLabel* m_bankLabel = nullptr;
    QLabel* m_distanceLabel = nullptr;
    QLabel* m_centrelineLabel = nullptr;
    QTextEdit* m_summaryBox = nullptr;
    QWidget* m_approachPanel = nullptr;
    LineChartWidget* m_charts[ChartCount] = {};
};
