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
  }
  return text + "\rPlumo.ini was left unchanged.";
}

std::string CompletionText() {
  return "Conversion complete!\rTime Interval setting was not copied.\r"
         "Use Plumo Editor for modifications.";
}

}  // namespace plumo
