// One writer run per file: a run claims each file it opens to write for the
// rest of the run, and a second run on this machine that would write the
// same file is told which process holds it.  The claim is a Unix socket
// bound in the abstract namespace under a name made from the file's
// identity; the kernel drops it when the process ends, however it ends
// (SIGKILL too), so nothing a run leaves on disk blocks the next run.
#pragma once

#include <sys/types.h>

#include <string>

namespace velk::claims {

// What claim() or probe() found.  taken: another process holds the file
// (holder: its process id, 0 when it could not be learnt).  ancestor: the
// holder is an ancestor of this process (holder: its process id), which is
// no conflict, so taken is false; this process then holds no claim on the
// file.
struct Claim {
  bool taken = false;
  pid_t holder = 0;
  bool ancestor = false;
};

// Claims the file that path names for writing (the file its name leads to,
// links of the last component followed) until the process ends.  A file
// this process claimed before is its own again.  Devices and pipes are not
// claimed (they are written in place, by any number of runs).  A name whose
// directory does not exist, or a claim the system cannot make (no Unix
// sockets, no descriptor left), is passed as not taken: the opening then
// goes as it would without the claim.  A file an ancestor of this process
// holds (a run whose shell command started this one, and waits for it) is
// not taken: this process goes on without the claim.
Claim claim(const std::string& path);

// Whether another process holds the claim of the file that path names, as
// claim() says, without taking it (a removal holds nothing afterwards).
Claim probe(const std::string& path);

// The identity of the file a name stands for: the device and inode of its
// directory and its last component, so that every name of one directory
// entry ("a.pdb", "./a.pdb", "/abs/dir/a.pdb", "link/a.pdb") gives the same
// text.  Links of the last component are not followed.  The name itself
// when its directory does not exist.
std::string identity(const std::string& path);

}  // namespace velk::claims
