// Signals noted for a run to stop at a boundary of its own.
#include "platform/stopsignals.h"

#include <signal.h>
#include <unistd.h>

#include "platform/temporaryfiles.h"

namespace platform {

StopSignals::StopSignals() { detail::deferCleanupSignals(true); }

StopSignals::~StopSignals() { detail::deferCleanupSignals(false); }

int stopSignal() { return detail::deferredCleanupSignal(); }

void noteStopSignal(int signalNumber) { detail::noteCleanupSignal(signalNumber); }

void endAsSignalled(int signalNumber) {
  ::signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signalNumber);
  ::_exit(signalExitStatus(signalNumber));
}

}  // namespace platform
