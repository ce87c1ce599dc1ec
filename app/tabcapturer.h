#pragma once

#include <QObject>
#include <QStringList>

class QApplication;
class QTabWidget;

// Shows the pages one after another and saves the first nine as PNG files in "screenshots".
class TabCapturer : public QObject
{
    Q_OBJECT
public:
    TabCapturer(QApplication* app, QTabWidget* tabs, QObject* parent = nullptr);

    void start();
    static QStringList fileNames();

public Q_SLOTS:
    void captureNext();

private:
    void shoot();

    QApplication* m_app;
    QTabWidget* m_tabs;
    QStringList m_names;
    int m_index = 0;
};
