/*
 * Gives tests one place from which to reach into a StatisticsTab, through static functions that
 * each take the tab as an argument and keep no state. They name the tab's members directly, so
 * renaming one there stops this header from compiling. A test typically stops the sample timer,
 * feeds samples itself, and then compares the labels, chart points and counters with what it
 * expects. The tab is passed as const except where the timer is stopped.
 */
#pragma once

#include "navdata/navdataprovider.h"
#include "recording/flightrecorder.h"
#include "recording/linechartwidget.h"
#include "recording/statisticstab.h"
#include "sim/isimbackend.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

// The statistics page's internals for its tests and benchmark: its widgets, the counts and
// extremes no widget shows, the borrowed pointers, and the geometry functions.
// Header only: whoever includes it links the recording library.
struct StatisticsTabProbe
{
    // These values index m_charts, so their order must follow the order in which the tab fills
    // that array: Altitude is 0 and GlidePath is 7. Count is therefore 8, the number of charts
    // named here, and is not itself a valid index.
    enum Chart { Altitude, Speed, VerticalSpeed, Attitude, GForce, N1, Loc, GlidePath, Count };

    // The index is not checked here; pass a Chart value below Count.
    static LineChartWidget* chart(const StatisticsTab& t, int index) { return t.m_charts[index]; }
    // Returns the points by value, so a test can keep the list from before a sample and compare it
    // with the one after. The series must already exist in the chart; 0 is the first.
    static QList<QPointF> points(const StatisticsTab& t, int chart, int series = 0)
    {
        return t.m_charts[chart]->series().at(series).points;
    }
    // Constness of the tab covers its pointers but not the widgets behind them, so a test can also
    // click or edit what these accessors return.
    static QLabel* status(const StatisticsTab& t) { return t.m_statusLabel; }
    static QLabel* recordingNote(const StatisticsTab& t) { return t.m_recordingNote; }
    static QLabel* airport(const StatisticsTab& t) { return t.m_airportLabel; }
    static QLabel* runway(const StatisticsTab& t) { return t.m_runwayLabel; }
    static QLabel* score(const StatisticsTab& t) { return t.m_scoreLabel; }
    static QLabel* vs(const StatisticsTab& t) { return t.m_vsLabel; }
    static QLabel* g(const StatisticsTab& t) { return t.m_gLabel; }
    static QLabel* pitch(const StatisticsTab& t) { return t.m_pitchLabel; }
    static QLabel* bank(const StatisticsTab& t) { return t.m_bankLabel; }
    static QLabel* distance(const StatisticsTab& t) { return t.m_distanceLabel; }
    static QLabel* centreline(const StatisticsTab& t) { return t.m_centrelineLabel; }
    static QTextEdit* summary(const StatisticsTab& t) { return t.m_summaryBox; }
    static QWidget* approachPanel(const StatisticsTab& t) { return t.m_approachPanel; }
    static QPushButton* startRecording(const StatisticsTab& t) { return t.m_startRecButton; }
    static QPushButton* stopRecording(const StatisticsTab& t) { return t.m_stopRecButton; }
    static QPushButton* summaryButton(const StatisticsTab& t) { return t.m_summaryButton; }
    static QPushButton* startApproach(const StatisticsTab& t) { return t.m_startApproachButton; }
    static QPushButton* stopApproach(const StatisticsTab& t) { return t.m_stopApproachButton; }

    // The sample timer would add samples of its own while a test waits; tests call onSampleData.
    static void stopSampleTimer(StatisticsTab& t) { t.m_sampleTimer->stop(); }
    // In milliseconds. Stopping a QTimer leaves its interval alone, so this still answers after
    // stopSampleTimer().
    static int sampleInterval(const StatisticsTab& t) { return t.m_sampleTimer->interval(); }

    // This and the values below are copies made at the call, so read them again after each new
    // sample.
    static int sampleCount(const StatisticsTab& t) { return t.m_sampleCount; }
    static int takeoffs(const StatisticsTab& t) { return t.m_takeoffs; }
    static int landings(const StatisticsTab& t) { return t.m_landings; }
    static double maxAltitude(const StatisticsTab& t) { return t.m_maxAlt; }
    static bool approachRunning(const StatisticsTab& t) { return t.m_approach; }
    static QString runwayIdent(const StatisticsTab& t) { return t.m_runwayIdent; }

    // Const, unlike the next two: a test can check which back-end the tab holds but not operate it
    // through this pointer.
    static const ISimBackend* simBackend(const StatisticsTab& t) { return t.m_backend; }
    static NavDataProvider* navData(const StatisticsTab& t) { return t.m_navData; }
    static FlightRecorder* flightRecorder(const StatisticsTab& t) { return t.m_recorder; }

    // Latitude comes before longitude for both points. All four are plain doubles, so the compiler
    // does not catch a swapped pair.
    static double haversineM(const StatisticsTab& t, double lat1, double lon1, double lat2, double lon2)
    {
        return t.haversineM(lat1, lon1, lat2, lon2);
    }
    static double calcBearing(const StatisticsTab& t, double lat1, double lon1, double lat2, double lon2)
    {
        return t.calcBearing(lat1, lon1, lat2, lon2);
    }
    // The bearing comes before the course, and swapping them compiles without complaint.
    static double crossTrackDistanceM(const StatisticsTab& t, double distance, double bearing, double course)
    {
        return t.crossTrackDistanceM(distance, bearing, course);
    }
};
