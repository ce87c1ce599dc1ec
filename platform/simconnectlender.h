#pragma once

#include <QObject>

#include <memory>

namespace platform {

class SimConnectConnection;

// Lends an open SimConnect connection to one borrower at a time (the MSFS 2024 navigation
// import, one airport-diagram request), who pumps it itself while the lease lives. Whoever owns
// the connection (the simulator back-end) stops reading it meanwhile and reads it again when the
// lease ends. Borrowers need no more than this, so they do not depend on the back-ends.
//
// GUI thread only. A lease may outlive its lender.
class SimConnectLender : public QObject
{
    Q_OBJECT
public:
    enum class Refusal {
        None,          // granted
        NotConnected,  // no open SimConnect connection to lend
        Busy           // another lease holds the connection
    };

    // One lent connection, given back when the lease is destroyed.
    class Lease
    {
    public:
        virtual ~Lease() = default;
        // The lent connection, or null once its owner or that connection is gone.
        virtual SimConnectConnection* connection() const = 0;
    };

    using QObject::QObject;

    // The object that owns the connection a lease would borrow now (lent or not), or null when no
    // open connection can be lent. A new owner is a new object, so a borrower can tell a step
    // scheduled for one connection's owner from the next one's.
    virtual QObject* connectionOwner() const = 0;
    // The simulator at the other end of the owner's connection, as the simulator types number it;
    // meaningful only while there is an owner.
    virtual int ownerSimulator() const = 0;
    // Whether a lease holds the owner's connection now.
    virtual bool isLent() const = 0;
    // Lends the connection; null with the reason in `refusal` when there is none or it is lent.
    // The end of the lease is announced by simConnectReturned().
    virtual std::unique_ptr<Lease> lend(Refusal* refusal = nullptr) = 0;

Q_SIGNALS:
    // The owner may have changed: a connection was opened or lost.
    void connectionOwnerChanged();
    // A lease handed out by lend() ended: work held back while the connection was lent can go on.
    void simConnectReturned();
};

} // namespace platform
