// A run ended from outside (SIGTERM, SIGINT, SIGHUP, SIGQUIT, a closed pipe's
// SIGPIPE, a CPU-time limit's SIGXCPU, and every other signal that ends a
// process by default, the real-time signals SIGRTMIN..SIGRTMAX among them,
// but for those of a fault in the program): the files
// that only an orderly end would settle are settled by the handler.
// Temporary files go, a name that the run made for an output still being
// written goes, what an append added is taken back when nobody wrote after
// it (else it is left, and the log names the file), a file written in
// place gets back the bytes it held; every other file that existed stays
// as it was.  The handler's last line names the files the run finished
// before the signal (replaced, made or removed): it never says "kept" of
// a file the run replaced.  The handler writes its lines to the log (to
// standard error when the log takes no more) and ends the process by the
// same signal.  Everything the handler touches lives in a fixed table
// filled before it is needed, since a handler may not allocate.
#pragma once

#include <sys/types.h>

#include <string>

namespace velk::signal_end {

// Catches the ending signals (a signal ignored when the program started,
// as under nohup, stays ignored), and ignores the signals in ignored_set.
void install();

// Signals the program ignores for itself (a file-size limit's SIGXFSZ, so
// that a write past it fails and is reported): a child program gets their
// default handling back.  ignored_count() entries of ignored_signals().
const int* ignored_signals();
int ignored_count();

// Entries of the table; each returns a handle for forget (-1 when the
// table is full or the name too long: the file is then left).
// A file removed at the signal; entered before the file is made, so that
// no moment leaves it behind.
int remove_file(const std::string& path);
// The entry's file is now path (a temporary name tried again).
void set_path(int handle, const std::string& path);
// A name about to be made by the run, removed at the signal: before made()
// while it is an empty regular file of this user, then while it is the file
// made (device and inode), and only while empty unless any_size (a file
// the run writes in place, having held nothing before).
int remove_made(const std::string& path);
void made(int handle, dev_t dev, ino_t ino, bool any_size);
// A file the run appends to on fd (path names it in the log).  appended()
// tells where the run's bytes begin and end in it and whether they lie back
// to back; at the signal they are cut off when the file still ends at end,
// and left (the log names the file) otherwise.
int cut_back(int fd, const std::string& path);
void appended(int handle, off_t start, off_t end, bool contiguous);
// A file the run writes in place (fd, writable), whose old bytes are kept
// in copy (a descriptor) or, when copy is -1, at mem: at the signal they
// are put back (the log names the file where that fails).  The kept bytes
// must stay until the entry is forgotten.
int put_back(int fd, int copy, const char* mem, off_t size, const std::string& path);
// Writes the kept bytes over the start of fd and ends the file after them;
// false (errno set) when they could not be written whole.  Safe in a
// signal handler.
bool put_back_bytes(int fd, int copy, const char* mem, off_t size);
// The entry is settled by the program itself.
void forget(int handle);

// The descriptor of the log (-1: standard output).
void set_log_fd(int fd);

// The files this run finished, named in the handler's last line.  Each is
// done and recorded with the ending signals held off, so that no signal
// between the two has the line call "kept" a file the run replaced.
// put_in_place renames temp over target (true when it did): the output
// whose name is path replaced the file there when replaced, else it took a
// name its opening made.  remove_now removes path (true when it did).  A
// name's first record says whether its file was there before the run: a
// file the run made and then replaced is still one it made, and one it
// made and removed is no more named.  The line is made here, in the
// program, into a fixed buffer that the handler only reads.
bool put_in_place(const std::string& temp, const std::string& target, const std::string& path, bool replaced);
bool remove_now(const std::string& path);

}  // namespace velk::signal_end
