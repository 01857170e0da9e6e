#pragma once

namespace envio {

// How long a send run waits for a row another transaction holds, in seconds: the value "EsperaBloqueo" of
// the settings file that names the installation directory, 60 when absent or not a whole number from 1 to
// 3600. When the wait runs out, the event fails with the database's lock time-out and the run goes on.
int lockWaitSeconds();

// How many destinations a send run serves at once: the value "Paralelo" of the same settings file, 8 when
// absent or not a whole number from 1 to 32. With 1 the destinations are served one after another.
int sendLanes();

// How many seconds a database server may stay silent before it counts as unreachable: the value
// "EsperaRed" of the same settings file, 30 when absent or not a whole number from 1 to 3600. It bounds the
// attachment and every later exchange; a statement that may wait on a locked row gets EsperaBloqueo more.
int networkWaitSeconds();
// The program's command line may set that wait for the whole process (envio-precios-run --network-wait):
// networkWaitSeconds() then gives `seconds` for every server, the login's included. 0 lifts it.
void setNetworkWaitOverride(int seconds);

// How many of a destination's events a send run applies together, in one message to its server: the value
// "EventosPorGrupo" of the same settings file, 100 when absent or not a whole number from 1 to 100. With 1
// every event is applied on its own.
int eventsPerGroup();

} // namespace envio
