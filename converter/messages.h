#ifndef PLUMO_CONVERTER_MESSAGES_H_
#define PLUMO_CONVERTER_MESSAGES_H_

#include <string>

namespace plumo {

// What ends a conversion early, with the message it shows.
struct ConversionFailure {
  enum class Kind {
    kDataFileMissing,
    kIoError,
    kNoBody,
    kBackupFailed,  // the copy of the store it would replace could not be kept
  };
  Kind kind;
  int code = 0;  // for kIoError

  bool operator==(const ConversionFailure&) const = default;
};

std::string ConverterCaption();
// Lines are separated by a single CR. Each failure's text says the store was left as it was.
std::string MessageText(const ConversionFailure& failure);
std::string CompletionText();
// On standard error only, after the completion: where the replaced store went.
std::string BackupNote();

}  // namespace plumo

#endif  // PLUMO_CONVERTER_MESSAGES_H_
