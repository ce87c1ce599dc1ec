#pragma once

#include <QWidget>

class QLabel;

// Holds a page's place in the tab order until the page itself is built.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    PlaceholderPage(const char* sourceName, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    const char* m_sourceName;
    QLabel* m_label;
};
