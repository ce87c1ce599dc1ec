#pragma once

namespace platform {

// Gives memory the program has freed back to the system. The C library keeps what a thread frees
// in that thread's own arena for later use by it, so after a large structure was freed on a worker
// thread the process stays as large as before until this is called; the program's own data is
// untouched. Takes a few milliseconds per hundred megabytes freed: call it off the GUI thread,
// right after such a release.
void returnFreedMemory();

} // namespace platform
