/*
 * Turns framed requests into framed answers, one at a time: RunHost reads a frame, AnswerRequest
 * parses its JSON, settles the store and draws, and the answer is written before the next frame is
 * read. A bad request becomes an error answer and the loop goes on. Only the end of the input, a
 * cut-off frame or a failed read or write ends it.
 */
#include "host/host_run.h"

#include <string>
#include <variant>

#include "host/host_request.h"
#include "host/messages.h"
#include "host/native_frames.h"
#include "host/round_only_platform.h"
#include "rotator/messages.h"
#include "rotator/print_run.h"

namespace plumo {
namespace {

// A failure of --print in the words plumo --print uses, on one line.
std::string FailureText(const RunFailure& failure) {
  // Each CR or LF becomes one space, so "a\r\nb" gives "a  b". The space added after each part
  // keeps message and hint apart; the trailing ones, also those an empty hint leaves, are taken
  // off at the end.
  std::string text;
  for (const std::string& part : {MessageText(failure), FailureHint(failure)}) {
    for (char c : part) text += c == '\r' || c == '\n' ? ' ' : c;
    text += ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

HostAnswer AnswerRequest(Platform& platform, std::string_view json) {
  auto parsed = ParseHostRequest(json);
  if (const auto* error = std::get_if<RequestError>(&parsed)) return HostAnswer::Error(error->text);
  const HostRequest& request = std::get<HostRequest>(parsed);

  // The home store is asked for only when the request names none.
  std::optional<std::string> store = request.store ? request.store : platform.HomeStore();
  if (!store) return HostAnswer::Error(host_message::NoHomeStore());
  // Thunderbird's working directory is none the user chose.
  if (!platform.IsAbsolute(*store)) return HostAnswer::Error(host_message::RelativeStore(*store));

  // BuildSignature must get this wrapper and not `platform`, or the draw could write beyond the
  // round's state file. The store has to be settled first, since the wrapper's limits follow from
  // its path.
  RoundOnlyPlatform round_only(platform, *store);
  PrintedSignature printed;
  const PrintRequest print{*store, EntryFilter{}, request.message, request.draw};
  if (auto failure = BuildSignature(round_only, print, &printed)) {
    return HostAnswer::Error(FailureText(*failure));
  }
  // Tested before the text, because without a draw a missing text does not mean that a rule says
  // none.
  if (!request.draw) return HostAnswer::RuleOnly(printed.rule);
  return printed.text ? HostAnswer::Text(*printed.text, printed.rule)
                      : HostAnswer::None(printed.rule);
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
    // The cut-off request has been answered above; with its end unknown there is no next frame to
    // look for.
    if (frame.kind == Frame::Kind::kTruncated) {
      platform.WriteStandardError("plumo-thunderbird-host: " + host_message::TruncatedRequest() +
                                  "\n");
      return 1;
    }
  }
}

}  // namespace plumo
