#ifndef PLUMO_STORE_PENDING_RESULT_H_
#define PLUMO_STORE_PENDING_RESULT_H_

namespace plumo {

// The one result code that every failing text-file operation records, until the
// program examines it. Success leaves the record as it is.
class PendingResult {
 public:
  void Record(int code) {
    if (code != 0) code_ = code;
  }
  // Returns the most recent failure since the last examination, or 0, and resets it.
  int Examine() {
    int code = code_;
    code_ = 0;
    return code;
  }

 private:
  int code_ = 0;
};

}  // namespace plumo

#endif  // PLUMO_STORE_PENDING_RESULT_H_
