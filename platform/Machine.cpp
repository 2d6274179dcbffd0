/*
 * Keeps one process-wide table of service pointers; installing copies the pointers only, so the
 * services must outlive their use.
 */
#include "Machine.h"

namespace platform {

namespace {
Machine g_machine;
}

Machine& machine() { return g_machine; }

void installMachine(const Machine& m) { g_machine = m; }

}  // namespace platform
