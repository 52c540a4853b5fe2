#include "host/host_run.h"

#include <string>
#include <variant>

#include "host/host_request.h"
#include "host/messages.h"
#include "host/native_frames.h"
#include "host/printed_signature.h"
#include "host/round_only_platform.h"

namespace plumo {
namespace {

HostAnswer AnswerOf(const PrintedSignature& printed) {
  switch (printed.kind) {
    case PrintedSignature::Kind::kText:
      return HostAnswer::Text(printed.text);
    case PrintedSignature::Kind::kNone:
      return HostAnswer::None();
    case PrintedSignature::Kind::kFailure:
      break;
  }
  return HostAnswer::Error(printed.text);
}

}  // namespace

HostAnswer AnswerRequest(Platform& platform, std::string_view json) {
  auto parsed = ParseHostRequest(json);
  if (const auto* error = std::get_if<RequestError>(&parsed)) return HostAnswer::Error(error->text);
  const HostRequest& request = std::get<HostRequest>(parsed);

  std::optional<std::string> store = request.store ? request.store : platform.HomeStore();
  if (!store) return HostAnswer::Error(host_message::NoHomeStore());
  // Thunderbird's working directory is none the user chose.
  if (!platform.IsAbsolute(*store)) return HostAnswer::Error(host_message::RelativeStore(*store));

  RoundOnlyPlatform round_only(platform, *store);
  return AnswerOf(SignatureFor(round_only, *store, request.message, EntryFilter{}));
}

int RunHost(Platform& platform, File& input, File& output) {
  FrameReader requests(input);
  for (;;) {
    const Frame frame = requests.Next();
    HostAnswer answer;
    switch (frame.kind) {
      case Frame::Kind::kEnd:
        return 0;
      case Frame::Kind::kReadFailed:
        platform.WriteStandardError(host_message::ReadFailed(frame.code) + "\n");
        return 1;
      case Frame::Kind::kMessage:
        answer = AnswerRequest(platform, frame.body);
        break;
      case Frame::Kind::kOversized:
        answer = HostAnswer::Error(host_message::OversizedRequest(frame.length));
        break;
      case Frame::Kind::kTruncated:
        answer = HostAnswer::Error(host_message::TruncatedRequest());
        break;
    }
    if (const int code = output.Write(FrameOf(AnswerJson(answer)))) {
      platform.WriteStandardError(host_message::WriteFailed(code) + "\n");
      return 1;
    }
    if (frame.kind == Frame::Kind::kTruncated) {
      platform.WriteStandardError("plumo-thunderbird-host: " + host_message::TruncatedRequest() +
                                  "\n");
      return 1;
    }
  }
}

}  // namespace plumo
