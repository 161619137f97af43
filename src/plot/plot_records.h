// Record-by-record reading of the plotting program's library and molecule
// files: fixed-column fields (Iw, Fw.d) and list-directed reads that begin
// on a new record and take as many records as they need.  A record that does
// not fit its format, or a file that ends where the format needs more, ends
// the run with a line naming the routine, the file and the line number.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace PLOT_RECORDS {

// A real read as Fw.d: blanks ignored, a blank field is 0, a field without
// a decimal point has d implied decimals.  False when the field is not a
// number that single precision holds.
bool fixed_real(std::string_view f, int d, float& x);
// An integer read as Iw: blanks ignored, a blank field is 0.
bool fixed_int(std::string_view f, int& i);

// One library file open on an input unit, read record by record; messages
// go to the log unit.  The routine name tags the messages.
class Records {
 public:
  // Opens the file with status "old" (a missing file is reported and stops
  // the run there).
  Records(int iu, int iout, std::string_view routine, std::string_view file);
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;

  // The next record; false at the end of the file.
  bool next(std::string& rec);
  // The next record, which the format needs: the end of the file ends the run.
  std::string need();
  // Skips n records, which the format needs.
  void skip(int n);
  // A list-directed read of out.size() values, beginning on a new record; a
  // null value leaves its element as it was.
  void reals(std::span<float> out);
  void ints(std::span<int> out);
  int one_int();
  // Fields of a record, columns first to last (1-based).
  float real_field(std::string_view rec, int first, int last, int d);
  int int_field(std::string_view rec, int first, int last);

  // Closes the unit.
  void close();
  // Writes a line to the log.
  void log(std::string_view text) const;
  // Writes text to the log as it stands, closes the unit and ends the run.
  [[noreturn]] void stop(std::string_view text);
  // The same for a record that does not fit its format: the routine's
  // error prefix, what was wrong, the line number and the file.
  [[noreturn]] void bad(std::string_view what);

  const std::string& file() const { return file_; }
  int line() const { return line_; }

 private:
  // The routine name padded with "_" to 8 characters, or followed by one "_"
  // when it is longer.
  std::string prefix() const;
  int iu_, iout_;
  std::string routine_, file_;
  int line_ = 0;
};

}  // namespace PLOT_RECORDS
