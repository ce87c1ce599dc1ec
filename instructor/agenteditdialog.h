#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QSpinBox;

// A small form for an agent's host, port and label.
class AgentEditDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AgentEditDialog(QWidget* parent = nullptr);

    // Host and label without surrounding white space.
    QString host() const;
    int port() const;
    QString label() const;

    void setHost(const QString& host);
    void setPort(int port);
    void setLabel(const QString& label);

private:
    QLineEdit* m_hostEdit = nullptr;
    QSpinBox* m_portSpin = nullptr;
    QLineEdit* m_labelEdit = nullptr;
};
