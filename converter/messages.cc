/*
 * Builds the converter's texts from fixed wording and the product's shared notice and error text.
 * Message lines are parted by CR, while the note for standard error ends in LF.
 */
#include "converter/messages.h"

#include "product/messages.h"
#include "product/product.h"

namespace plumo {

std::string ConverterCaption() { return "Plumo95 1.x to 2.0 " + std::string(kCopyrightNotice); }

std::string MessageText(const ConversionFailure& failure) {
  std::string text;
  switch (failure.kind) {
    case ConversionFailure::Kind::kDataFileMissing:
      text = "Plumo.dat was not found!";
      break;
    case ConversionFailure::Kind::kIoError:
      text = IoErrorText(failure.code);
      break;
    case ConversionFailure::Kind::kNoBody:
      text = "Plumo.dat has no [Body] section!";
      break;
    case ConversionFailure::Kind::kBackupFailed:
      // This kind uses the code as well, so its message has three lines.
      text = "Could not keep a copy of Plumo.ini as Plumo.ini.bak!\r" + IoErrorText(failure.code);
      break;
  }
  // Added for every kind, so a failure may be returned only while the old store is still in place.
  return text + "\rPlumo.ini was left unchanged.";
}

std::string CompletionText() {
  return "Conversion complete!\rTime Interval setting was not copied.\r"
         "Use Plumo Editor for modifications.";
}

std::string BackupNote() {
  return "plumo1_2: the store it replaced was kept as Plumo.ini.bak (the copy of the previous "
         "conversion, if any, is gone).\n";
}

}  // namespace plumo
