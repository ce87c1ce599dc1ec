/*
 * Walks a tab widget through its pages and saves a PNG of each page that has a name in the list.
 * start() resets the position, then captureNext() and shoot() schedule each other through the
 * event loop until pages or names run out, which ends the application with code 0.
 */
#include "app/tabcapturer.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

TabCapturer::TabCapturer(QApplication* app, QTabWidget* tabs, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_tabs(tabs)
{
}

QStringList TabCapturer::fileNames()
{
    return {QStringLiteral("01_Map"),      QStringLiteral("02_FlightPlan"), QStringLiteral("03_Weather"),
            QStringLiteral("04_Aircraft"), QStringLiteral("05_PFD"),        QStringLiteral("06_Pushback"),
            QStringLiteral("07_Failures"), QStringLiteral("08_Network"),    QStringLiteral("09_Settings")};
}

void TabCapturer::start()
{
    m_names = fileNames();
    m_index = 0;
    captureNext();
}

void TabCapturer::captureNext()
{
    const int pages = m_tabs ? m_tabs->count() : 0;
    if (m_index < pages && m_index < m_names.size()) {
        m_tabs->setCurrentIndex(m_index);
        // The delay leaves the event loop 600 ms to lay out and paint the new page before it is
        // grabbed.
        QTimer::singleShot(600, this, &TabCapturer::shoot);
        return;
    }
    QCoreApplication::exit(0);
}

void TabCapturer::shoot()
{
    if (QWidget* page = m_tabs->currentWidget()) {
        const QPixmap pixmap = page->grab();
        const QString path = QStringLiteral("screenshots/%1.png").arg(m_names.at(m_index));
        if (pixmap.save(path))
            qDebug() << "Saved" << path << pixmap.size();
    }
    ++m_index;
    QTimer::singleShot(100, this, &TabCapturer::captureNext);
}
