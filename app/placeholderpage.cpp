/*
 * Shows one centred, translated line of text and translates it again whenever the language
 * changes.
 */
#include "app/placeholderpage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

// The pointer is kept, not the characters, so pass a string literal or text that outlives the
// page.
PlaceholderPage::PlaceholderPage(const char* sourceName, QWidget* parent)
    : QWidget(parent)
    , m_sourceName(sourceName)
    , m_label(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
    retranslate();
}

void PlaceholderPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void PlaceholderPage::retranslate()
{
    // Looked up in the "MainWindow" context, where the text must have its translation.
    m_label->setText(QCoreApplication::translate("MainWindow", m_sourceName));
}
