#pragma once

#include "sim/agentstatusfields.h"
#include "simtypes/remoteaircraft.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QStringList>
#include <QJsonValue>
#include <QString>

#include <array>

// Reads an agent's "status" line without building a JSON object: nearly all the agent traffic is
// these lines, and parsing each into a QJsonObject to read seventy known keys out of it cost the
// server most of its time. It takes the flat line agents write — one object of scalars and arrays
// of scalars, strings of plain ASCII without escapes — and nothing else: any line it cannot read
// whole goes the general way (AgentProtocol::parseLine, then applyStatusTo), so what a status line
// changes in a record is the same either way, and a line the general way refuses is never taken
// here. Bounded: at most MaxMembers keys, MaxElements array elements and MaxNumberChars per number.
class AgentStatusLine
{
public:
    static constexpr int MaxMembers = 128;
    static constexpr int MaxElements = 256;
    static constexpr int MaxNumberChars = 64;

    AgentStatusLine();

    // True when `line` is a "status" message read whole; false for any other line (another type,
    // or one this reader does not take: an escape or a byte beyond ASCII in a string, an object or
    // array inside an array or as a value, a status key twice, a number beyond a double, more than
    // the bounds above, anything that is not JSON). The line must outlive the reads below.
    bool read(QByteArrayView line);

    // After a successful read: the sender's id as the record takes it, and the line applied.
    QString agentId() const { return value(AgentStatusFields::AgentId).toString(); }
    // The same id as the line has it, without a copy; empty when the id is not a string.
    QLatin1StringView agentIdText() const;
    void applyTo(RemoteAircraft& aircraft, qint64 nowMs) const;

    // The source of AgentStatusFields::apply.
    QJsonValue value(AgentStatusFields::Key key) const;
    template<typename F>
    void elements(AgentStatusFields::Key key, F take) const
    {
        const Field& field = m_fields[size_t(key)];
        if (field.kind != Field::Array)
            return;
        for (int i = 0; i < field.count; ++i)
            take(qsizetype(i), scalarValue(m_elements[size_t(field.first + i)]));
    }
    bool text(AgentStatusFields::Key key, QString& target) const;
    void texts(AgentStatusFields::Key key, QStringList& target) const;

private:
    struct Scalar
    {
        enum Kind : quint8 { Integer, Double, True, False, Null, String };
        Kind kind = Null;
        qint64 integer = 0;
        double number = 0;
        int begin = 0; // a string's bytes in the line
        int length = 0;
    };
    struct Field
    {
        enum Kind : quint8 { Absent, Value, Array };
        Kind kind = Absent;
        Scalar scalar;
        int first = 0; // an array's elements in m_elements
        int count = 0;
    };

    bool readObject();
    bool readString(int& begin, int& length);
    bool readScalar(Scalar& scalar);
    bool readNumber(Scalar& scalar);
    bool readWord(const char* word, Scalar::Kind kind, Scalar& scalar);
    void skipSpace();
    QJsonValue scalarValue(const Scalar& scalar) const;
    // A string scalar's bytes as text.
    QLatin1StringView textOf(const Scalar& scalar) const
    {
        return QLatin1StringView(m_data + scalar.begin, scalar.length);
    }

    const char* m_data = nullptr;
    int m_size = 0;
    int m_at = 0;
    int m_elementCount = 0;
    std::array<Field, AgentStatusFields::Count> m_fields;
    // The key met at each place in the line before: agents write their keys in the same order
    // line after line, so one comparison mostly finds the key without a search.
    std::array<qint8, MaxMembers> m_keyAt;
    std::array<Scalar, MaxElements> m_elements;
};
