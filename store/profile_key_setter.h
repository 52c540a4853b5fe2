#ifndef PLUMO_STORE_PROFILE_KEY_SETTER_H_
#define PLUMO_STORE_PROFILE_KEY_SETTER_H_

#include <string>
#include <string_view>

#include "platform/buffered_output.h"
#include "platform/file_system.h"

namespace plumo {

// Sets one key of a profile file while the file's bytes pass through on their way to
// `out`, as the Windows profile functions set it: in the first section named `section`
// (without regard to case), the first key of that name gets `value` in place; a missing
// key is added at the end of its section, a missing section at the end of the file.
// Every other byte passes unchanged, a byte-order mark at the start included, and the
// lines it adds end as the line before them does. Lines are read as the profile
// functions read them: they end at CR, LF or CR LF.
//
// As a File, it takes what is written to it as the file's next bytes and finishes when
// closed, so that a writer can make the file and set its key in one pass.
class ProfileKeySetter final : public File {
 public:
  ProfileKeySetter(std::string_view section, std::string_view key, std::string_view value,
                   BufferedOutput& out);

  // The file's next bytes.
  void Put(std::string_view bytes);
  // The file has ended: adds the key, and its section, where they were missing. A
  // second call does nothing.
  void Finish();

  std::ptrdiff_t Read(char* data, size_t size, int* code) override;
  int Write(std::string_view data) override;
  int Seek(uint64_t offset) override;
  // Finishes; returns the output's first failure.
  int Close() override;

 private:
  enum class Place { kBeforeSection, kInSection, kDone };
  enum class State { kFileStart, kBetweenLines, kHead, kHeadFull, kCopyRest, kSkipRest, kAfterCr };

  void PutByteOrderMarkPart(std::string_view* bytes);
  void PutHead(std::string_view* bytes);
  void PutRest(std::string_view* bytes);
  void PutLineEnd(std::string_view* bytes);
  // Decides what the line whose head is collected is, and writes what that asks for.
  void TakeHead(bool complete);
  void EndLine(std::string_view line_end);

  std::string section_;
  std::string key_;
  std::string value_;
  BufferedOutput& out_;
  Place place_ = Place::kBeforeSection;
  State state_ = State::kFileStart;
  std::string head_;
  std::string line_end_ = "\r\n";
};

}  // namespace plumo

#endif  // PLUMO_STORE_PROFILE_KEY_SETTER_H_
