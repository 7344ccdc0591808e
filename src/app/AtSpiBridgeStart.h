#pragma once

namespace QuorvelApp {

// Has the platform's AT-SPI bridge (Qt 5.15, xcb) start only once its
// connection to the accessibility bus is open, so that the client shows on
// that bus whatever was started first.
//
// When it is made, the bridge asks the session bus for the accessibility
// bus's address and, without waiting for the answer, queues a check that
// turns it on if accessibility is wanted. When the accessibility bus is up
// before the client (the order of every desktop), that check usually runs
// before the address has come back: the bridge then puts its objects and the
// application's registration on a connection that is not open, they go
// nowhere, and it never tries again, so the client stays off the bus and a
// screen reader says nothing. Started the other way round, the bus comes
// later and the bridge is turned on only once connected.
//
// `settle()` makes the bridge, withdraws that early check and leaves the
// turning on to the bridge's own signal that comes once the connection is
// open (or turns it on at once when that connection was already open, as when
// the address was read from the X server). Called once, right after the
// QApplication is made and before any event is processed; on another
// platform (offscreen, a future Qt) it does nothing.
class AtSpiBridgeStart
{
public:
    static void settle();
};

} // namespace QuorvelApp
