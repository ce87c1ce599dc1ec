// The map page's search: airports, then waypoints, then navaids matching the box's text, and the
// result list's clicks. A search the user starts may hand a text nothing matches to the online
// service once; the answer arrives as a data change, whose refresh never asks again.
#include "map/maptab.h"

#include "map/airportinfodialog.h"
#include "map/mapwidget.h"
#include "navdata/navdataprovider.h"
#include "navdata/navtexts.h"

#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kResultListHeight = 150;
constexpr int kResultZoom = 11;

QString navaidItemText(const NavaidRecord& navaid)
{
    return QStringLiteral("[%1] %2 %3").arg(navaid.type, navaid.ident, navtexts::frequencyText(navaid.type, navaid.freq));
}

void addResult(QListWidget* list, const QString& text, double lat, double lon)
{
    auto* item = new QListWidgetItem(text, list);
    item->setData(Qt::UserRole, lat);
    item->setData(Qt::UserRole + 1, lon);
}

// How well a result's ident answers the search: the ident itself, an ident it begins, or only a
// name or a city that holds the text. Lower comes first in the list.
int identRank(const QString& ident, const QString& query)
{
    if (ident.compare(query, Qt::CaseInsensitive) == 0)
        return 0;
    return ident.startsWith(query, Qt::CaseInsensitive) ? 1 : 2;
}

// A VOR/DME is one station the data lists twice, as a VOR and as a DME of the same ident at the
// same place: the list shows it once, as the VOR/DME it is.
bool pairedWith(const NavaidRecord& navaid, const char* otherType, const QList<NavaidRecord>& navaids)
{
    constexpr double sameStationDeg = 0.02; // about a mile: the two antennas of one station
    for (const NavaidRecord& other : navaids) {
        if (other.type == QLatin1String(otherType) && other.ident == navaid.ident
            && std::abs(other.lat - navaid.lat) < sameStationDeg && std::abs(other.lon - navaid.lon) < sameStationDeg)
            return true;
    }
    return false;
}

} // namespace

void MapTab::onSearch()
{
    runSearch(true);
}

// One refresh per data change of the online provider, counted here; it refills the list from what
// the provider now holds.
void MapTab::refreshSearch()
{
    if (m_searchEdit->text().trimmed().isEmpty())
        return;
    ++m_searchRefreshes;
    runSearch(false);
}

void MapTab::hideResults()
{
    m_searchResults->hide();
    m_searchResults->setMaximumHeight(0);
}

void MapTab::runSearch(bool userStarted)
{
    if (!m_navData)
        return;
    const QString query = m_searchEdit->text().trimmed();
    if (query.isEmpty()) {
        hideResults();
        return;
    }
    m_searchResults->clear();
    // The list reads airports, waypoints, navaids; within that order, exact idents first, then
    // idents that begin with the text, then names and cities that hold it.
    struct Result
    {
        int rank;
        QString text;
        double lat;
        double lon;
    };
    QList<Result> results;
    const QList<AirportRecord> airports = m_navData->searchAirports(query);
    for (const AirportRecord& a : airports) {
        // Many sources give no city: the brackets go with it.
        const QString text = a.city.isEmpty() ? tr("[机场] %1 - %2").arg(a.icao, a.name)
                                              : tr("[机场] %1 - %2 (%3)").arg(a.icao, a.name, a.city);
        results.append({identRank(a.icao, query), text, a.lat, a.lon});
    }
    const QList<WaypointRecord> waypoints = m_navData->searchWaypoints(query);
    for (const WaypointRecord& w : waypoints)
        results.append({identRank(w.ident, query), tr("[航路点] %1").arg(w.ident), w.lat, w.lon});
    const QList<NavaidRecord> navaids = m_navData->searchNavaids(query);
    for (NavaidRecord n : navaids) {
        if (n.type == QLatin1String("DME") && pairedWith(n, "VOR", navaids))
            continue;
        if (n.type == QLatin1String("VOR") && pairedWith(n, "DME", navaids))
            n.type = QStringLiteral("VOR/DME");
        results.append({identRank(n.ident, query), navaidItemText(n), n.lat, n.lon});
    }
    std::stable_sort(results.begin(), results.end(),
                     [](const Result& a, const Result& b) { return a.rank < b.rank; });
    for (const Result& r : results)
        addResult(m_searchResults, r.text, r.lat, r.lon);

    if (airports.isEmpty() && waypoints.isEmpty() && navaids.isEmpty()) {
        if (userStarted && !m_navData->isOffline())
            m_navData->requestSearch(query, QStringLiteral("all"));
        hideResults();
        return;
    }
    m_searchResults->show();
    m_searchResults->setMaximumHeight(kResultListHeight);
}

// A result at exactly (0, 0) carries no position and leaves the view as it is.
void MapTab::onResultClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    const double lat = item->data(Qt::UserRole).toDouble();
    const double lon = item->data(Qt::UserRole + 1).toDouble();
    if (lat != 0.0 || lon != 0.0) {
        // The card belongs to the place the user leaves.
        m_map->closeInfoCard();
        m_map->setCenter(QPointF(lat, lon));
        m_map->setZoom(kResultZoom);
    }
    m_searchEdit->clear();
    hideResults();
}

// A single click already hides the list, so in practice a double click's second press never
// reaches it; kept for a list that stays open.
void MapTab::onResultDoubleClicked(QListWidgetItem* item)
{
    if (!item || !m_navData || !item->text().startsWith(tr("[机场]")))
        return;
    const QString code = item->text().split(QLatin1Char(' ')).value(1);
    if (!code.isEmpty())
        AirportInfoDialog::showInfo(code, m_navData, this);
}

void MapTab::onAirportClicked(const QString& icao)
{
    if (m_navData)
        AirportInfoDialog::showInfo(icao, m_navData, this);
}
